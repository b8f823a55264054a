// Test stand-in for the host class of the same name: each static method records its call
// and answers what the test set (see kwhost.HostLog).
package com.parvistudio.wrapper;

import kwhost.HostLog;

public final class CreativeWrapper {
    private static final String C = "com/parvistudio/wrapper/CreativeWrapper";

    public static boolean hasInternetAccess() { return HostLog.z(C, "hasInternetAccess"); }
    public static String getUUID() { return HostLog.s(C, "getUUID"); }
    public static String getCountry() { return HostLog.s(C, "getCountry"); }
    public static void showToast(String a0, int a1) { HostLog.v(C, "showToast", a0, a1); }
    public static void showMore() { HostLog.v(C, "showMore"); }
    public static void showRate() { HostLog.v(C, "showRate"); }
    public static void showMail() { HostLog.v(C, "showMail"); }
    public static boolean isAppInstalled(String a0) { return HostLog.z(C, "isAppInstalled", a0); }
    public static void openOtherApp(String a0) { HostLog.v(C, "openOtherApp", a0); }
    public static String getStringFromURL(String a0) { return HostLog.s(C, "getStringFromURL", a0); }
    public static String getPackageName() { return HostLog.s(C, "getPackageName"); }
    public static void showLoadingDialog(String a0, String a1) { HostLog.v(C, "showLoadingDialog", a0, a1); }
    public static void hideLoadingDialog() { HostLog.v(C, "hideLoadingDialog"); }
    public static boolean isTablet() { return HostLog.z(C, "isTablet"); }
    public static int getVersionSDK() { return HostLog.i(C, "getVersionSDK"); }
    public static float getAvailableMemory() { return HostLog.f(C, "getAvailableMemory"); }
    public static int getDeviceCapabilityCode() { return HostLog.i(C, "getDeviceCapabilityCode"); }
    public static void showDialogUpdate(boolean a0) { HostLog.v(C, "showDialogUpdate", a0); }
    public static void copyFileToSD(String a0, String a1) { HostLog.v(C, "copyFileToSD", a0, a1); }
    public static void exit() { HostLog.v(C, "exit"); }

    public static native void onCopyFileToSDSuccess(String a0);
    public static native void onAppPaused();
    public static native void onAppResumed();
}
