// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.dorvenix.quellamint;

import kwhost.HostLog;

public final class AppActivity {
    private static final String C = "com/dorvenix/quellamint/AppActivity";

    public static void share() { HostLog.v(C, "share"); }
}
