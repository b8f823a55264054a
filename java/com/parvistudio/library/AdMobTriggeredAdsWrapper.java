// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.parvistudio.library;

import kwhost.HostLog;

public final class AdMobTriggeredAdsWrapper {
    private static final String C = "com/parvistudio/library/AdMobTriggeredAdsWrapper";

    public static boolean isTriggeredAdsReady() { return HostLog.z(C, "isTriggeredAdsReady"); }
    public static void showTriggeredAds() { HostLog.v(C, "showTriggeredAds"); }
}
