/*
 * Turns plain C++ calls into static-looking calls on the host's Java classes. Each function pairs
 * one class path from the table below with a Java method name and hands both to the JniHelper call
 * that matches its result type, with any arguments in braces. No state is kept here, so whatever a
 * call changes lives on the Java side. GlobalVar's jni wrappers reach the host through these
 * functions.
 */
#include "bridge/HostBridge.h"

#include "engine/jni/JniHelper.h"

using eng::jni::callBool;
using eng::jni::callFloat;
using eng::jni::callInt;
using eng::jni::callString;
using eng::jni::callVoid;

namespace {
// Class paths in JNI form, with slashes in place of dots. They are matched by name at run time, so
// renaming or moving a Java class compiles here without complaint and breaks the calls that use
// its path.
const char* const kVmaxBanner = "com/parvistudio/library/VmaxBannerWrapperNoAPI";
const char* const kChartboost = "com/parvistudio/library/ChartboostWrapper";
const char* const kVmaxVideo = "com/parvistudio/library/VmaxInterstitialVideoWrapper";
const char* const kAdMobRewarded = "com/parvistudio/library/AdMobRewardedVideoWrapper";
const char* const kVmaxInterstitial = "com/parvistudio/library/VmaxInterstitialWrapper";
const char* const kAdMobTriggered = "com/parvistudio/library/AdMobTriggeredAdsWrapper";
const char* const kAdMobBanner = "com/parvistudio/library/AdMobBannerWrapper";
const char* const kAdMobInterstitial = "com/parvistudio/library/AdMobInterstitialAdsWrapper";
const char* const kFirebase = "com/parvistudio/library/FirebaseWrapper";
const char* const kAnalytics = "com/parvistudio/library/AnalyticsWrapper";
const char* const kCreative = "com/parvistudio/wrapper/CreativeWrapper";
const char* const kShareActivity = "com/dorvenix/quellamint/AppActivity";
const char* const kFacebook = "com/parvistudio/library/FacebookWrapper";
const char* const kNotifyActivity = "com/parvistudio/vintaroka/AppActivity";
const char* const kPlayGames = "com/parvistudio/wrapper/CreativePlayGames";
}  // namespace

extern "C" {

// C linkage leaves these names without parameter types, so they can't be overloaded: a variant
// with other parameters needs a name of its own.
void showBanner() { callVoid(kVmaxBanner, "showBanner"); }
void hideBanner() { callVoid(kVmaxBanner, "hideBanner"); }
void changeBannerToTop() { callVoid(kVmaxBanner, "changeBannerToTop"); }
void changeBannerToBottom() { callVoid(kVmaxBanner, "changeBannerToBottom"); }
void showInterstitial() { callVoid(kChartboost, "showCrossInterstitial"); }
void showInterstitialID() { callVoid(kChartboost, "showInterstitialID"); }
void showInterstitialEN() { callVoid(kChartboost, "showInterstitialEN"); }
void showCrossPromotion() { callVoid(kChartboost, "showCrossInterstitial"); }
void showInterstitialVideo() { callVoid(kVmaxVideo, "showInterstitialVideo"); }
// showInterstitialVideo returns nothing, so a caller that has to know whether there is a video to
// show asks this first.
bool isInterstitialVideoAvailable() { return callBool(kVmaxVideo, "isInterstitialVideoAvailable"); }
// The Java name differs from the C++ one here and in several functions below, so search the Java
// side for the quoted string.
bool isRewardVideoAvailable() { return callBool(kAdMobRewarded, "isRewardedVideoLoaded"); }
void showRewardVideo() { callVoid(kAdMobRewarded, "showRewardedVideo"); }
void showCloseAds() { callVoid(kVmaxInterstitial, "showInterstitial"); }
void showCloseAdsMust() { callVoid(kVmaxInterstitial, "showInterstitialMust"); }
bool isTriggeredAdsReady() { return callBool(kAdMobTriggered, "isTriggeredAdsReady"); }
void showTriggeredAds() { callVoid(kAdMobTriggered, "showTriggeredAds"); }
// The Java method names are the same as for showBanner and hideBanner, and only the class differs.
// Hiding one banner therefore sends nothing to the other's class.
void showBannerAdmob() { callVoid(kAdMobBanner, "showBanner"); }
void hideBannerAdmob() { callVoid(kAdMobBanner, "hideBanner"); }
void showInterstitialAdmob() { callVoid(kAdMobInterstitial, "showInterstitialAds"); }

void logScreen(const char* screenName) { callVoid(kFirebase, "logScreen", {screenName}); }
void logEvent(const char* eventName) { callVoid(kFirebase, "logScreen", {eventName}); }
void logAction(const char* category, const char* action) { callVoid(kFirebase, "logEvent", {category, action}); }
// The GA functions go to the analytics class and the ones above to the Firebase class. Neither
// forwards to the other, so reporting to both takes two calls.
void logScreenGA(const char* screenName) { callVoid(kAnalytics, "logScreen", {screenName}); }
void logEventGA(const char* category, const char* action) { callVoid(kAnalytics, "logEvent", {category, action}); }

bool isBannerLoaded() { return callBool(kCreative, "hasInternetAccess"); }
bool isInternetAvailable() { return callBool(kCreative, "hasInternetAccess"); }
// The text comes back as a std::string the caller owns, with no Java reference to release. That
// return type also means only C++ code can call it, despite the C linkage.
std::string getUUID() { return callString(kCreative, "getUUID"); }
std::string getCountry() { return callString(kCreative, "getCountry"); }
void displayToast(const char* text, int duration) { callVoid(kCreative, "showToast", {text, duration}); }
void showMore() { callVoid(kCreative, "showMore"); }
void showRate() { callVoid(kCreative, "showRate"); }
void showMail() { callVoid(kCreative, "showMail"); }
bool isAppInstalled(const char* packageName) { return callBool(kCreative, "isAppInstalled", {packageName}); }
void openOtherApps(const char* packageName) { callVoid(kCreative, "openOtherApp", {packageName}); }
// The text is the call's own result, so the calling thread waits until the Java method returns. A
// slow answer holds up whatever that thread does next.
std::string getStringFromURL(const char* url) { return callString(kCreative, "getStringFromURL", {url}); }
std::string getPackageName() { return callString(kCreative, "getPackageName"); }
void showLoadingDialog(const char* title, const char* message) {
    callVoid(kCreative, "showLoadingDialog", {title, message});
}
void hideLoadingDialog() { callVoid(kCreative, "hideLoadingDialog"); }
bool isTablet() { return callBool(kCreative, "isTablet"); }
int getVersionSDK() { return callInt(kCreative, "getVersionSDK"); }
float getAvailableMemory() { return callFloat(kCreative, "getAvailableMemory"); }
int getDeviceCapabilityCode() { return callInt(kCreative, "getDeviceCapabilityCode"); }
void showDialogUpdate(bool force) { callVoid(kCreative, "showDialogUpdate", {force}); }
// Both parameters are C strings, so swapping them would still compile: the full source path comes
// first, then the bare file name, as jniCopyScreenshot passes them.
void copyScreenshot(const char* path, const char* name) { callVoid(kCreative, "copyFileToSD", {path, name}); }
// Runs the host's own exit. GlobalVar::jniExitApp doesn't come through here; it ends the audio
// engine and the director instead.
void exitApp() { callVoid(kCreative, "exit"); }

void shareFB() { callVoid(kShareActivity, "share"); }
void loginFB() { callVoid(kFacebook, "login"); }
void clearAllNotification() { callVoid(kNotifyActivity, "clearAllNotification"); }
void updateNotification(int id, const char* title, const char* message) {
    callVoid(kNotifyActivity, "updateNotification", {id, title, message});
}

bool isGPGSignedIn() { return callBool(kPlayGames, "getSignedInGPGS"); }
void GPGOpenLeaderboard() { callVoid(kPlayGames, "getLeaderboardGPGS"); }
void GPGSubmitScore(int score, const char* leaderboard) { callVoid(kPlayGames, "submitScoreGPGS", {score, leaderboard}); }
std::string GPGGetPlayerName() { return callString(kPlayGames, "getPlayerNameGPGS"); }
// GPGGetScore returns a plain int, which can't tell a score of 0 from one that has not arrived.
// Ask this first, with the same leaderboard.
bool GPGIsScoreLoaded(const char* leaderboard) { return callBool(kPlayGames, "isScoreLoaded", {leaderboard}); }
int GPGGetScore(const char* leaderboard) { return callInt(kPlayGames, "getScore", {leaderboard}); }

}  // extern "C"
