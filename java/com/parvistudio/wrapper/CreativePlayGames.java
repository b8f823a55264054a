// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.parvistudio.wrapper;

import kwhost.HostLog;

public final class CreativePlayGames {
    private static final String C = "com/parvistudio/wrapper/CreativePlayGames";

    public static boolean getSignedInGPGS() { return HostLog.z(C, "getSignedInGPGS"); }
    public static void getLeaderboardGPGS() { HostLog.v(C, "getLeaderboardGPGS"); }
    public static void submitScoreGPGS(int a0, String a1) { HostLog.v(C, "submitScoreGPGS", a0, a1); }
    public static String getPlayerNameGPGS() { return HostLog.s(C, "getPlayerNameGPGS"); }
    public static boolean isScoreLoaded(String a0) { return HostLog.z(C, "isScoreLoaded", a0); }
    public static int getScore(String a0) { return HostLog.i(C, "getScore", a0); }
}
