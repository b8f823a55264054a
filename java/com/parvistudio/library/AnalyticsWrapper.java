// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.parvistudio.library;

import kwhost.HostLog;

public final class AnalyticsWrapper {
    private static final String C = "com/parvistudio/library/AnalyticsWrapper";

    public static void logScreen(String a0) { HostLog.v(C, "logScreen", a0); }
    public static void logEvent(String a0, String a1) { HostLog.v(C, "logEvent", a0, a1); }
}
