// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.parvistudio.library;

import kwhost.HostLog;

public final class VmaxInterstitialWrapper {
    private static final String C = "com/parvistudio/library/VmaxInterstitialWrapper";

    public static void showInterstitial() { HostLog.v(C, "showInterstitial"); }
    public static void showInterstitialMust() { HostLog.v(C, "showInterstitialMust"); }

    public static native void onInterstitialShown();
    public static native void onInterstitialDismissed();
}
