// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.parvistudio.library;

import kwhost.HostLog;

public final class FacebookWrapper {
    private static final String C = "com/parvistudio/library/FacebookWrapper";

    public static void login() { HostLog.v(C, "login"); }
}
