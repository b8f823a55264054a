// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.parvistudio.library;

import kwhost.HostLog;

public final class VmaxInterstitialVideoWrapper {
    private static final String C = "com/parvistudio/library/VmaxInterstitialVideoWrapper";

    public static void showInterstitialVideo() { HostLog.v(C, "showInterstitialVideo"); }
    public static boolean isInterstitialVideoAvailable() { return HostLog.z(C, "isInterstitialVideoAvailable"); }
}
