// The host wrappers of GlobalVar, the names the scenes call.
#include "KiwadorinSettings.h"
#include "bridge/HostBridge.h"
#include "engine/Application.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Trace.h"
#include "frame/GlobalVar.h"

// The plain call finds the global bridge function because no member has that name. A GlobalVar
// member named showMail would be found first and hide it.
void GlobalVar::jniShowMail() { showMail(); }

void GlobalVar::jniShowRate() { showRate(); }

void GlobalVar::jniShowMore() { showMore(); }

// The host's own "exit" is not used: ending the run loop lets the engine close the
// application the way it does on its own.
void GlobalVar::jniExitApp() {
    eng::AudioEngine::getInstance()->end();
    eng::Director::getInstance()->end();
}

bool GlobalVar::jniIsTablet() { return isTablet(); }

void GlobalVar::jniCopyScreenshot(const std::string& name) {
    // The name is joined on without a separator, so the writable path has to end in a slash:
    // "/data/files/" and "shot.png" give "/data/files/shot.png". The host gets that full path and
    // the bare name.
    std::string fullPath = eng::FileUtils::getInstance()->getWritablePath() + name;
    copyScreenshot(fullPath.c_str(), name.c_str());
}

// The social page wrappers below all open through here, so they share its null check: without an
// application object the address is logged and nothing opens.
void GlobalVar::jniShowUrl(const std::string& url) {
    auto* app = eng::Application::getInstance();
    if (!app) {
        eng::log("GlobalVar::jniShowUrl: no application object to open %s", url.c_str());
        return;
    }
    app->openURL(url);
}

void GlobalVar::jniShowFB() { jniShowUrl(kw::settings::facebookPageUrl); }

void GlobalVar::jniShowInstagram() { jniShowUrl(kw::settings::instagramPageUrl); }

void GlobalVar::jniShowTwitter() { jniShowUrl(kw::settings::twitterPageUrl); }

void GlobalVar::jniShowGooglePlus() { jniShowUrl(kw::settings::googlePlusPageUrl); }

void GlobalVar::jniOpenOtherApps(const std::string& packageName) { openOtherApps(packageName.c_str()); }

void GlobalVar::jniDisplayToast(const std::string& text, int n) { displayToast(text.c_str(), n); }

bool GlobalVar::jniHasInternet() { return isInternetAvailable(); }

std::string GlobalVar::jniGetUUID() { return getUUID(); }

std::string GlobalVar::jniGetCountry() { return getCountry(); }

std::string GlobalVar::jniGetStringFromURL(const std::string& url) { return getStringFromURL(url.c_str()); }

std::string GlobalVar::jniGetName() { return {}; }

std::string GlobalVar::jniGetPackageName() { return getPackageName(); }

// Asked of the application object, not of the Java bridge as the package name is. An empty result
// can mean that no application object exists yet, so callers have to accept it.
std::string GlobalVar::jniGetVersion() {
    auto* app = eng::Application::getInstance();
    if (!app) {
        eng::log("GlobalVar::jniGetVersion: no application object; version is empty");
        return {};
    }
    return app->getVersion();
}
