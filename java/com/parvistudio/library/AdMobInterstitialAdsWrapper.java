// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.parvistudio.library;

import kwhost.HostLog;

public final class AdMobInterstitialAdsWrapper {
    private static final String C = "com/parvistudio/library/AdMobInterstitialAdsWrapper";

    public static void showInterstitialAds() { HostLog.v(C, "showInterstitialAds"); }
    public static boolean isInterstitialReady() { return HostLog.z(C, "isInterstitialReady"); }

    public static native void onInterstitialShown();
    public static native void onInterstitialDismissed();
}
