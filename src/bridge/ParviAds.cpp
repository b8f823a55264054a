/*
 * Passes the banner and interstitial questions to the host's Java wrapper classes through the JNI
 * helper, while the show and placement operations are empty and two availability questions answer
 * false. Each query asks the host afresh; the one state changed here is _allowBanner, which the
 * banner listeners read.
 */
#include "bridge/ParviAds.h"

#include "engine/jni/JniHelper.h"

namespace {
const char* const kAdMobBanner = "com/parvistudio/library/AdMobBannerWrapper";
const char* const kAdMobInterstitial = "com/parvistudio/library/AdMobInterstitialAdsWrapper";
const char* const kKidozInterstitial = "com/parvistudio/library/KidozInterstitialAdsWrapper";
}  // namespace

bool ParviAds::_allowBanner = true;
int ParviAds::_AdServiceID = 3;

// Cleared before the host call, so a host without the banner class still counts as hidden.
void ParviAds::hideBanner() {
    _allowBanner = false;
    eng::jni::callVoid(kAdMobBanner, "hideBanner");
}

void ParviAds::showBanner() {}
void ParviAds::setBannerToTop() {}
void ParviAds::setBannerToBottom() {}
void ParviAds::setBannerBackdropVisible(bool) {}
void ParviAds::showInterstitial(bool) {}
void ParviAds::showCrossInterstitial() {}
void ParviAds::showTriggeredAds() {}
void ParviAds::showInterstitialVideo() {}
bool ParviAds::isTriggeredAdsReady() { return false; }
bool ParviAds::isInterstitialVideoAvailable() { return false; }

bool ParviAds::isBannerReady() { return eng::jni::callBool(kAdMobBanner, "isBannerReady"); }

bool ParviAds::isInterstitialReady() {
    // A missing AdMob class also gives false, so Kidoz is still asked.
    if (eng::jni::callBool(kAdMobInterstitial, "isInterstitialReady")) return true;
    return eng::jni::callBool(kKidozInterstitial, "isInterstitialReady");
}
