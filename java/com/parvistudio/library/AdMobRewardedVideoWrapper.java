// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.parvistudio.library;

import kwhost.HostLog;

public final class AdMobRewardedVideoWrapper {
    private static final String C = "com/parvistudio/library/AdMobRewardedVideoWrapper";

    public static boolean isRewardedVideoLoaded() { return HostLog.z(C, "isRewardedVideoLoaded"); }
    public static void showRewardedVideo() { HostLog.v(C, "showRewardedVideo"); }
}
