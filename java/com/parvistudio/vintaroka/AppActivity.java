// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.parvistudio.vintaroka;

import kwhost.HostLog;

public final class AppActivity {
    private static final String C = "com/parvistudio/vintaroka/AppActivity";

    public static void clearAllNotification() { HostLog.v(C, "clearAllNotification"); }
    public static void updateNotification(int a0, String a1, String a2) { HostLog.v(C, "updateNotification", a0, a1, a2); }
}
