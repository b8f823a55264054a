// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.parvistudio.library;

import kwhost.HostLog;

public final class VmaxBannerWrapperNoAPI {
    private static final String C = "com/parvistudio/library/VmaxBannerWrapperNoAPI";

    public static void showBanner() { HostLog.v(C, "showBanner"); }
    public static void hideBanner() { HostLog.v(C, "hideBanner"); }
    public static void changeBannerToTop() { HostLog.v(C, "changeBannerToTop"); }
    public static void changeBannerToBottom() { HostLog.v(C, "changeBannerToBottom"); }
}
