// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.parvistudio.library;

import kwhost.HostLog;

public final class KidozBannerWrapper {
    private static final String C = "com/parvistudio/library/KidozBannerWrapper";

    public static native void onBannerLoaded();
    public static native void onBannerNotLoaded();
}
