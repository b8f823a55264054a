// The host operations: one exported function per static method of the Java host.
//
// The names are plain C symbols because the host side and its tooling look them up by name.
// Each one is a single call through the engine's JNI call helper; nothing is cached, so a
// class the host loads late is still found. A missing class or method costs one log line and
// gives the default: false, 0, 0.0 or empty text.
#pragma once

#include <string>

// Text results come back as owned C++ strings although the names are C symbols: only this
// library calls them, and the name is what must stay unmangled (clang warns on the mix).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

extern "C" {

// --- ad networks
void showBanner();
void hideBanner();
void changeBannerToTop();
void changeBannerToBottom();
void showInterstitial();
void showInterstitialID();
void showInterstitialEN();
void showCrossPromotion();
void showInterstitialVideo();
bool isInterstitialVideoAvailable();
bool isRewardVideoAvailable();
void showRewardVideo();
void showCloseAds();
void showCloseAdsMust();
bool isTriggeredAdsReady();
void showTriggeredAds();
void showBannerAdmob();
void hideBannerAdmob();
void showInterstitialAdmob();

// --- analytics
void logScreen(const char* screenName);
void logEvent(const char* eventName);  // goes to the host's "logScreen", as the host expects
void logAction(const char* category, const char* action);
void logScreenGA(const char* screenName);
void logEventGA(const char* category, const char* action);

// --- the host's utility class
bool isBannerLoaded();  // the host answers whether it is online
bool isInternetAvailable();
std::string getUUID();
std::string getCountry();
void displayToast(const char* text, int duration);
void showMore();
void showRate();
void showMail();
bool isAppInstalled(const char* packageName);
void openOtherApps(const char* packageName);
std::string getStringFromURL(const char* url);
std::string getPackageName();
void showLoadingDialog(const char* title, const char* message);
void hideLoadingDialog();
bool isTablet();
int getVersionSDK();
float getAvailableMemory();
int getDeviceCapabilityCode();
void showDialogUpdate(bool force);
void copyScreenshot(const char* path, const char* name);
void exitApp();

// --- social, notifications
void shareFB();
void loginFB();
void clearAllNotification();
void updateNotification(int id, const char* title, const char* message);

// --- leaderboards
bool isGPGSignedIn();
void GPGOpenLeaderboard();
void GPGSubmitScore(int score, const char* leaderboard);
std::string GPGGetPlayerName();
bool GPGIsScoreLoaded(const char* leaderboard);
int GPGGetScore(const char* leaderboard);

}  // extern "C"

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
