#include "bridge/HostListeners.h"

#include "bridge/ParviAds.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "services/ParviAudio.h"

void CreativeWrapperListener::onCopyFileToSDSuccess(const std::string& path) {
    eng::messageBox(path, "Screenshot Captured");
}

void CreativeWrapperListener::onAppPaused() {
    eng::Director::getInstance()->stopAnimation();
    ParviAudio::pauseAllEffects();
    if (ParviAudio::isBackgroundMusicPlaying()) ParviAudio::pauseBackgroundMusic();
}

// Unlike the application's own foreground handling this does not ask whether the music was
// playing; resuming music that is not paused is harmless.
void CreativeWrapperListener::onAppResumed() {
    eng::Director::getInstance()->startAnimation();
    ParviAudio::resumeAllEffects();
    ParviAudio::resumeBackgroundMusic();
}

void ParviAdsListener::onInterstitialShown() {}

void ParviAdsListener::onInterstitialDismissed() {}

void ParviAdsListener::onBannerLoaded() {
    if (!ParviAds::_allowBanner) ParviAds::hideBanner();
}

void ParviAdsListener::onBannerFailedToLoad() {
    if (!ParviAds::_allowBanner) ParviAds::hideBanner();
}
