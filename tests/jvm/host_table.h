// What the Java host must expose, written out independently of the library: every exported
// host operation with its Java class, method and signature, and every exported callback.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bridge/HostBridge.h"
#include "bridge/HostCallbacks.h"

namespace hosttable {

inline std::string text(bool v) { return v ? "true" : "false"; }
// Plain decimal with a minus sign where needed: -3 gives "-3".
inline std::string text(int v) { return std::to_string(v); }
// Uses %g, which drops trailing zeros: 1.5 gives "1.5" and 0 gives "0", where std::to_string would
// give "1.500000". The table's expected texts rely on this short form.
inline std::string text(float v) {
    // Ample: six significant digits with sign, point and exponent, as in "-3.40282e+38", take 12
    // characters and the terminator.
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
}
// For operations that already return a std::string. Do not pass a bare character pointer: it would
// convert to bool sooner than to std::string and come out as "true".
inline std::string text(const std::string& v) { return v; }

struct HostOp {
    // The C++ function's name. It only labels a failure, so it may differ from the Java method's.
    const char* native;
    // Written with slashes, as JNI's FindClass wants it. The tests join it to the method with a
    // dot for the call record and for the keys of answer().
    const char* classPath;
    // Several operations may share one: isBannerLoaded and isInternetAvailable both ask
    // hasInternetAccess, so one answer set for that method changes both.
    const char* method;
    // In JNI form, arguments in brackets and the return type last: "(ILjava/lang/String;)V" takes
    // an int and a string and returns nothing. The tests read the last character to tell which
    // kind of answer to set.
    const char* sig;
    // Calls the operation with sample arguments; the result as text ("" for an action).
    std::function<std::string()> call;
    // Joined by commas without spaces, in the order Java receives them; empty for a method without
    // arguments.
    const char* args;     // the arguments as the Java method must receive them
    // Empty for an action. The values follow the return type: "true", "7", "1.5", or "answer:" and
    // the Java method's name.
    const char* answer;   // the result with the stand-ins' default answers
    // False, zero or empty text, by return type; empty for an action too.
    const char* dflt;     // the result with no host class at all
};

// The class paths are named once because operations and callbacks share some of them. An inline
// constant is a single object however many test sources include the header.
inline const char* const kVmaxBanner = "com/parvistudio/library/VmaxBannerWrapperNoAPI";
// Holds the interstitial operations and is also the class of two callbacks. Both showInterstitial
// and showCrossPromotion reach its showCrossInterstitial.
inline const char* const kChartboost = "com/parvistudio/library/ChartboostWrapper";
inline const char* const kVmaxVideo = "com/parvistudio/library/VmaxInterstitialVideoWrapper";
// Its Java methods say Rewarded where the C++ operations say Reward, so the two names in a row
// differ.
inline const char* const kRewarded = "com/parvistudio/library/AdMobRewardedVideoWrapper";
// The two close-ads operations land here, on showInterstitial and showInterstitialMust; it also
// sends a shown and a dismissed event.
inline const char* const kVmaxInter = "com/parvistudio/library/VmaxInterstitialWrapper";
inline const char* const kTriggered = "com/parvistudio/library/AdMobTriggeredAdsWrapper";
// The class the banner events end at: whichever network reports, the hide call goes to this one.
inline const char* const kAdMobBanner = "com/parvistudio/library/AdMobBannerWrapper";
// Asked first by ParviAds when it wants to know whether an interstitial is ready.
inline const char* const kAdMobInter = "com/parvistudio/library/AdMobInterstitialAdsWrapper";
// Takes logScreen for both logScreen and logEvent, while its logEvent is reached through
// logAction. The crossing is part of the contract, so do not tidy it in the rows.
inline const char* const kFirebase = "com/parvistudio/library/FirebaseWrapper";
// Has the same two method names as the Firebase class, but here logEventGA does go to logEvent.
inline const char* const kGA = "com/parvistudio/library/AnalyticsWrapper";
// The general device and dialog class, with the most rows, and the sender of the copy, pause and
// resume events.
inline const char* const kCreative = "com/parvistudio/wrapper/CreativeWrapper";
// An AppActivity in another package than the one in kNotify. The two class names are equal, so
// only the full path keeps sharing and notifications apart.
inline const char* const kShare = "com/dorvenix/quellamint/AppActivity";
inline const char* const kFacebook = "com/parvistudio/library/FacebookWrapper";
// Receives the notification operations alone; see kShare for the class of the same name.
inline const char* const kNotify = "com/parvistudio/vintaroka/AppActivity";
inline const char* const kGames = "com/parvistudio/wrapper/CreativePlayGames";

// Wraps an action in a lambda that runs it and gives empty text, so it fits the same std::function
// as an operation with a result. Nothing runs while the table is built; the expression is
// evaluated afresh at each call.
#define KW_VOID(expr) [] { expr; return std::string(); }
// For operations with a result. The operation's return type picks the text overload, so a changed
// return type would show up as different text.
#define KW_VALUE(expr) [] { return text(expr); }

// The rows pair each operation with sample arguments and the exact text Java must see. For example
// updateNotification(-4, "Hi", "Come back") has the signature
// "(ILjava/lang/String;Ljava/lang/String;)V" and must arrive as "-4,Hi,Come back"; the negative
// number shows that the sign survives, and the ü in the toast row does the same for text beyond
// ASCII. A new row also needs the row count in the bridge test raised, and the count of results as
// well unless it returns V.
inline const std::vector<HostOp>& hostOps() {
    // Built at the first call and kept for the rest of the run.
    static const std::vector<HostOp> ops = {
        {"showBanner", kVmaxBanner, "showBanner", "()V", KW_VOID(showBanner()), "", "", ""},
        {"hideBanner", kVmaxBanner, "hideBanner", "()V", KW_VOID(hideBanner()), "", "", ""},
        {"changeBannerToTop", kVmaxBanner, "changeBannerToTop", "()V", KW_VOID(changeBannerToTop()), "", "", ""},
        {"changeBannerToBottom", kVmaxBanner, "changeBannerToBottom", "()V", KW_VOID(changeBannerToBottom()), "", "",
         ""},
        {"showInterstitial", kChartboost, "showCrossInterstitial", "()V", KW_VOID(showInterstitial()), "", "", ""},
        {"showInterstitialID", kChartboost, "showInterstitialID", "()V", KW_VOID(showInterstitialID()), "", "", ""},
        {"showInterstitialEN", kChartboost, "showInterstitialEN", "()V", KW_VOID(showInterstitialEN()), "", "", ""},
        {"showCrossPromotion", kChartboost, "showCrossInterstitial", "()V", KW_VOID(showCrossPromotion()), "", "", ""},
        {"showInterstitialVideo", kVmaxVideo, "showInterstitialVideo", "()V", KW_VOID(showInterstitialVideo()), "",
         "", ""},
        {"isInterstitialVideoAvailable", kVmaxVideo, "isInterstitialVideoAvailable", "()Z",
         KW_VALUE(isInterstitialVideoAvailable()), "", "true", "false"},
        {"isRewardVideoAvailable", kRewarded, "isRewardedVideoLoaded", "()Z", KW_VALUE(isRewardVideoAvailable()), "",
         "true", "false"},
        {"showRewardVideo", kRewarded, "showRewardedVideo", "()V", KW_VOID(showRewardVideo()), "", "", ""},
        {"showCloseAds", kVmaxInter, "showInterstitial", "()V", KW_VOID(showCloseAds()), "", "", ""},
        {"showCloseAdsMust", kVmaxInter, "showInterstitialMust", "()V", KW_VOID(showCloseAdsMust()), "", "", ""},
        {"isTriggeredAdsReady", kTriggered, "isTriggeredAdsReady", "()Z", KW_VALUE(isTriggeredAdsReady()), "", "true",
         "false"},
        {"showTriggeredAds", kTriggered, "showTriggeredAds", "()V", KW_VOID(showTriggeredAds()), "", "", ""},
        {"showBannerAdmob", kAdMobBanner, "showBanner", "()V", KW_VOID(showBannerAdmob()), "", "", ""},
        {"hideBannerAdmob", kAdMobBanner, "hideBanner", "()V", KW_VOID(hideBannerAdmob()), "", "", ""},
        {"showInterstitialAdmob", kAdMobInter, "showInterstitialAds", "()V", KW_VOID(showInterstitialAdmob()), "", "",
         ""},
        {"logScreen", kFirebase, "logScreen", "(Ljava/lang/String;)V", KW_VOID(logScreen("SceneMenu")), "SceneMenu",
         "", ""},
        {"logEvent", kFirebase, "logScreen", "(Ljava/lang/String;)V", KW_VOID(logEvent("Play")), "Play", "", ""},
        {"logAction", kFirebase, "logEvent", "(Ljava/lang/String;Ljava/lang/String;)V",
         KW_VOID(logAction("Button", "Twitter")), "Button,Twitter", "", ""},
        {"logScreenGA", kGA, "logScreen", "(Ljava/lang/String;)V", KW_VOID(logScreenGA("SceneBye")), "SceneBye", "",
         ""},
        {"logEventGA", kGA, "logEvent", "(Ljava/lang/String;Ljava/lang/String;)V",
         KW_VOID(logEventGA("Game", "Start")), "Game,Start", "", ""},
        {"isBannerLoaded", kCreative, "hasInternetAccess", "()Z", KW_VALUE(isBannerLoaded()), "", "true", "false"},
        {"isInternetAvailable", kCreative, "hasInternetAccess", "()Z", KW_VALUE(isInternetAvailable()), "", "true",
         "false"},
        {"getUUID", kCreative, "getUUID", "()Ljava/lang/String;", KW_VALUE(getUUID()), "", "answer:getUUID", ""},
        {"getCountry", kCreative, "getCountry", "()Ljava/lang/String;", KW_VALUE(getCountry()), "",
         "answer:getCountry", ""},
        {"displayToast", kCreative, "showToast", "(Ljava/lang/String;I)V", KW_VOID(displayToast("Tersimpan ü", 3)),
         "Tersimpan ü,3", "", ""},
        {"showMore", kCreative, "showMore", "()V", KW_VOID(showMore()), "", "", ""},
        {"showRate", kCreative, "showRate", "()V", KW_VOID(showRate()), "", "", ""},
        {"showMail", kCreative, "showMail", "()V", KW_VOID(showMail()), "", "", ""},
        {"isAppInstalled", kCreative, "isAppInstalled", "(Ljava/lang/String;)Z",
         KW_VALUE(isAppInstalled("com.example.other")), "com.example.other", "true", "false"},
        {"openOtherApps", kCreative, "openOtherApp", "(Ljava/lang/String;)V", KW_VOID(openOtherApps("com.example.b")),
         "com.example.b", "", ""},
        {"getStringFromURL", kCreative, "getStringFromURL", "(Ljava/lang/String;)Ljava/lang/String;",
         KW_VALUE(getStringFromURL("https://a.example/x?y=1")), "https://a.example/x?y=1", "answer:getStringFromURL",
         ""},
        {"getPackageName", kCreative, "getPackageName", "()Ljava/lang/String;", KW_VALUE(getPackageName()), "",
         "answer:getPackageName", ""},
        {"showLoadingDialog", kCreative, "showLoadingDialog", "(Ljava/lang/String;Ljava/lang/String;)V",
         KW_VOID(showLoadingDialog("Title", "Please wait")), "Title,Please wait", "", ""},
        {"hideLoadingDialog", kCreative, "hideLoadingDialog", "()V", KW_VOID(hideLoadingDialog()), "", "", ""},
        {"isTablet", kCreative, "isTablet", "()Z", KW_VALUE(isTablet()), "", "true", "false"},
        {"getVersionSDK", kCreative, "getVersionSDK", "()I", KW_VALUE(getVersionSDK()), "", "7", "0"},
        {"getAvailableMemory", kCreative, "getAvailableMemory", "()F", KW_VALUE(getAvailableMemory()), "", "1.5",
         "0"},
        {"getDeviceCapabilityCode", kCreative, "getDeviceCapabilityCode", "()I", KW_VALUE(getDeviceCapabilityCode()),
         "", "7", "0"},
        {"showDialogUpdate", kCreative, "showDialogUpdate", "(Z)V", KW_VOID(showDialogUpdate(true)), "true", "", ""},
        {"copyScreenshot", kCreative, "copyFileToSD", "(Ljava/lang/String;Ljava/lang/String;)V",
         KW_VOID(copyScreenshot("/data/w/shot.png", "shot.png")), "/data/w/shot.png,shot.png", "", ""},
        {"exitApp", kCreative, "exit", "()V", KW_VOID(exitApp()), "", "", ""},
        {"shareFB", kShare, "share", "()V", KW_VOID(shareFB()), "", "", ""},
        {"loginFB", kFacebook, "login", "()V", KW_VOID(loginFB()), "", "", ""},
        {"clearAllNotification", kNotify, "clearAllNotification", "()V", KW_VOID(clearAllNotification()), "", "", ""},
        {"updateNotification", kNotify, "updateNotification", "(ILjava/lang/String;Ljava/lang/String;)V",
         KW_VOID(updateNotification(-4, "Hi", "Come back")), "-4,Hi,Come back", "", ""},
        {"isGPGSignedIn", kGames, "getSignedInGPGS", "()Z", KW_VALUE(isGPGSignedIn()), "", "true", "false"},
        {"GPGOpenLeaderboard", kGames, "getLeaderboardGPGS", "()V", KW_VOID(GPGOpenLeaderboard()), "", "", ""},
        {"GPGSubmitScore", kGames, "submitScoreGPGS", "(ILjava/lang/String;)V", KW_VOID(GPGSubmitScore(1234, "lb1")),
         "1234,lb1", "", ""},
        {"GPGGetPlayerName", kGames, "getPlayerNameGPGS", "()Ljava/lang/String;", KW_VALUE(GPGGetPlayerName()), "",
         "answer:getPlayerNameGPGS", ""},
        {"GPGIsScoreLoaded", kGames, "isScoreLoaded", "(Ljava/lang/String;)Z", KW_VALUE(GPGIsScoreLoaded("lb2")),
         "lb2", "true", "false"},
        {"GPGGetScore", kGames, "getScore", "(Ljava/lang/String;)I", KW_VALUE(GPGGetScore("lb3")), "lb3", "7", "0"},
    };
    // Hands out the one shared table by reference, so callers can loop over it without copying the
    // std::function objects.
    return ops;
}

#undef KW_VOID
#undef KW_VALUE

// The receivers, by what they do.
enum class Receiver { CopyDone, Paused, Resumed, Shown, Dismissed, BannerLoaded, BannerNotLoaded };

// One row of the contract for calls from Java to C++: where the native method is declared, which
// function serves it, and which behaviour the test should expect.
struct Callback {
    // The exported symbol as text, used to name the row in failures.
    const char* exported;
    const char* classPath;
    // Must be the name the Java class declares, which is not the same for every network: Amazon's
    // are onAmazonInterstitialShown and onAmazonInterstitialDismissed.
    const char* method;
    // Only the copy event carries an argument, the path; the other rows are "()V".
    const char* sig;
    // An untyped pointer because that is what JNI's RegisterNatives takes. The VM calls it
    // according to sig, so the signature must match the function's real parameters.
    void* fn;
    // Chooses both the preparation before the event and the checks after it, so rows that share a
    // value must behave alike.
    Receiver receiver;
};

// These five classes appear only among the callbacks; no row of hostOps calls them.
inline const char* const kInmobiInter = "com/parvistudio/library/InmobiInterstitialAdsWrapper";
// ParviAds does ask this class whether an interstitial is ready, after AdMob has said no, though
// that call has no row above.
inline const char* const kKidozInter = "com/parvistudio/library/KidozInterstitialAdsWrapper";
inline const char* const kAmazonInter = "com/parvistudio/library/AmazonInterstitialAdsWrapper";
inline const char* const kInmobiBanner = "com/parvistudio/library/InmobiBannerAdsWrapper";
inline const char* const kKidozBanner = "com/parvistudio/library/KidozBannerWrapper";

// The exported name is spelled once: the row's symbol gives both its text and its address.
#define KW_CALLBACK(symbol, classPath, method, sig, receiver) \
    { #symbol, classPath, method, sig, reinterpret_cast<void*>(&symbol), Receiver::receiver }

// Holds the copy, pause and resume events, then six shown, six dismissed, three loaded and three
// not loaded: 21 rows, a number the bridge test checks. In each row the symbol must spell the
// class and method beside it, as JNI joins them with underscores:
// com/parvistudio/wrapper/CreativeWrapper and onAppPaused make
// Java_com_parvistudio_wrapper_CreativeWrapper_onAppPaused.
inline const std::vector<Callback>& callbacks() {
    // Taking the address of each symbol means that a callback dropped from the library breaks the
    // build of the test, not just a row at run time.
    static const std::vector<Callback> cbs = {
        KW_CALLBACK(Java_com_parvistudio_wrapper_CreativeWrapper_onCopyFileToSDSuccess, kCreative,
                    "onCopyFileToSDSuccess", "(Ljava/lang/String;)V", CopyDone),
        KW_CALLBACK(Java_com_parvistudio_wrapper_CreativeWrapper_onAppPaused, kCreative, "onAppPaused", "()V", Paused),
        KW_CALLBACK(Java_com_parvistudio_wrapper_CreativeWrapper_onAppResumed, kCreative,
                    "onAppResumed", "()V", Resumed),
        KW_CALLBACK(Java_com_parvistudio_library_AdMobInterstitialAdsWrapper_onInterstitialShown, kAdMobInter,
                    "onInterstitialShown", "()V", Shown),
        KW_CALLBACK(Java_com_parvistudio_library_VmaxInterstitialWrapper_onInterstitialShown, kVmaxInter,
                    "onInterstitialShown", "()V", Shown),
        KW_CALLBACK(Java_com_parvistudio_library_ChartboostWrapper_onInterstitialShown, kChartboost,
                    "onInterstitialShown", "()V", Shown),
        KW_CALLBACK(Java_com_parvistudio_library_InmobiInterstitialAdsWrapper_onInterstitialShown, kInmobiInter,
                    "onInterstitialShown", "()V", Shown),
        KW_CALLBACK(Java_com_parvistudio_library_KidozInterstitialAdsWrapper_onInterstitialShown, kKidozInter,
                    "onInterstitialShown", "()V", Shown),
        KW_CALLBACK(Java_com_parvistudio_library_AmazonInterstitialAdsWrapper_onAmazonInterstitialShown, kAmazonInter,
                    "onAmazonInterstitialShown", "()V", Shown),
        KW_CALLBACK(Java_com_parvistudio_library_AdMobInterstitialAdsWrapper_onInterstitialDismissed, kAdMobInter,
                    "onInterstitialDismissed", "()V", Dismissed),
        KW_CALLBACK(Java_com_parvistudio_library_VmaxInterstitialWrapper_onInterstitialDismissed, kVmaxInter,
                    "onInterstitialDismissed", "()V", Dismissed),
        KW_CALLBACK(Java_com_parvistudio_library_ChartboostWrapper_onInterstitialDismissed, kChartboost,
                    "onInterstitialDismissed", "()V", Dismissed),
        KW_CALLBACK(Java_com_parvistudio_library_InmobiInterstitialAdsWrapper_onInterstitialDismissed, kInmobiInter,
                    "onInterstitialDismissed", "()V", Dismissed),
        KW_CALLBACK(Java_com_parvistudio_library_KidozInterstitialAdsWrapper_onInterstitialDismissed, kKidozInter,
                    "onInterstitialDismissed", "()V", Dismissed),
        KW_CALLBACK(Java_com_parvistudio_library_AmazonInterstitialAdsWrapper_onAmazonInterstitialDismissed,
                    kAmazonInter, "onAmazonInterstitialDismissed", "()V", Dismissed),
        KW_CALLBACK(Java_com_parvistudio_library_AdMobBannerWrapper_onBannerLoaded, kAdMobBanner,
                    "onBannerLoaded", "()V", BannerLoaded),
        KW_CALLBACK(Java_com_parvistudio_library_InmobiBannerAdsWrapper_onBannerLoaded, kInmobiBanner,
                    "onBannerLoaded", "()V", BannerLoaded),
        KW_CALLBACK(Java_com_parvistudio_library_KidozBannerWrapper_onBannerLoaded, kKidozBanner,
                    "onBannerLoaded", "()V", BannerLoaded),
        KW_CALLBACK(Java_com_parvistudio_library_AdMobBannerWrapper_onBannerNotLoaded, kAdMobBanner,
                    "onBannerNotLoaded", "()V", BannerNotLoaded),
        KW_CALLBACK(Java_com_parvistudio_library_InmobiBannerAdsWrapper_onBannerNotLoaded, kInmobiBanner,
                    "onBannerNotLoaded", "()V", BannerNotLoaded),
        KW_CALLBACK(Java_com_parvistudio_library_KidozBannerWrapper_onBannerNotLoaded, kKidozBanner,
                    "onBannerNotLoaded", "()V", BannerNotLoaded),
    };
    // Read twice by the bridge test: once to register the functions, then to fire them in this
    // order.
    return cbs;
}

#undef KW_CALLBACK

}  // namespace hosttable
