// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.parvistudio.library;

import kwhost.HostLog;

public final class AmazonInterstitialAdsWrapper {
    private static final String C = "com/parvistudio/library/AmazonInterstitialAdsWrapper";

    public static native void onAmazonInterstitialShown();
    public static native void onAmazonInterstitialDismissed();
}
