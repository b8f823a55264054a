// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.parvistudio.library;

import kwhost.HostLog;

public final class AdMobBannerWrapper {
    private static final String C = "com/parvistudio/library/AdMobBannerWrapper";

    public static void showBanner() { HostLog.v(C, "showBanner"); }
    public static void hideBanner() { HostLog.v(C, "hideBanner"); }
    public static boolean isBannerReady() { return HostLog.z(C, "isBannerReady"); }

    public static native void onBannerLoaded();
    public static native void onBannerNotLoaded();
}
