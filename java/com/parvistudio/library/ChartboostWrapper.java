// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.parvistudio.library;

import kwhost.HostLog;

public final class ChartboostWrapper {
    private static final String C = "com/parvistudio/library/ChartboostWrapper";

    public static void showCrossInterstitial() { HostLog.v(C, "showCrossInterstitial"); }
    public static void showInterstitialID() { HostLog.v(C, "showInterstitialID"); }
    public static void showInterstitialEN() { HostLog.v(C, "showInterstitialEN"); }

    public static native void onInterstitialShown();
    public static native void onInterstitialDismissed();
}
