#include "app/GameApp.h"

#include <cstdio>
#include <memory>

#include "KiwadorinSettings.h"
#include "engine/Director.h"
#include "engine/Random.h"
#include "engine/SceneRegistry.h"
#include "engine/Trace.h"
#include "engine/UserDefault.h"
#include "engine/net/Net.h"
#include "frame/GlobalVar.h"
#include "frame/ParviRes.h"
#include "frame/Routes.h"
#include "services/CustomVar.h"
#include "services/ParviAudio.h"

namespace {

constexpr const char* kViewName = "ParviComponent";
using routes::kGameSelection;
using routes::kSplash;

GameApp::ServiceInit g_houseAdsInit = nullptr;

std::unique_ptr<GameApp>& nativeApp() {
    static std::unique_ptr<GameApp> app;
    return app;
}

struct NativeHookInstaller {
    NativeHookInstaller() { eng::setNativeAppHook(&gameNativeInit); }
} g_nativeHookInstaller;

}  // namespace

void gameNativeInit(void*) {
    // A debug line under the tag "main", in the form device logs write it.
    std::fprintf(stderr, "D/main: native entry, creating the application\n");
    // A device launch draws its seed once from a non-deterministic source, or every launch
    // would deal the same boards and ask the same parental question. (The desktop runner
    // seeds from --seed instead and never comes through here.)
    eng::RandomEngine::seedFromDevice();
    nativeApp() = std::make_unique<GameApp>();
}

GameApp* gameNativeApp() { return nativeApp().get(); }

void gameNativeRelease() { nativeApp().reset(); }

GameApp::~GameApp() = default;

void GameApp::setHouseAdsInit(ServiceInit init) { g_houseAdsInit = init; }

GameApp::ServiceInit GameApp::houseAdsInit() { return g_houseAdsInit; }

void GameApp::initGLContextAttrs() {
    // Before the view exists: the surface is created with these bits.
    eng::GLView::setGLContextAttrs(kContextAttrs);
}

std::string GameApp::firstSceneName() {
    const std::string& start = eng::SceneRegistry::startName();
    if (!start.empty()) return start;
    if (eng::SceneRegistry::has(kSplash)) return kSplash;
    if (eng::SceneRegistry::has(kGameSelection)) return kGameSelection;
    return "";
}

int GameApp::languageFromStore(int stored) {
    if (stored == 0 || stored == 1) return stored;
    // Pictures and addresses are chosen by this number: an unknown one would ask for ones
    // that do not exist.
    eng::log("GameApp: stored \"lang\" %d is neither 0 nor 1; reading it as 0", stored);
    return 0;
}

void GameApp::loadPlayerChoices() {
    auto* store = eng::UserDefault::getInstance();
    GlobalVar::language = languageFromStore(store->getIntegerForKey("lang", 0));
    for (const minigames::Game& g : minigames::kGames)
        if (g.firstPlaySlot >= 0) CustomVar::isFirstPlay[g.firstPlaySlot] = store->getBoolForKey(g.firstPlayKey, true);
}

void GameApp::prepareWithoutSplash() {
    loadPlayerChoices();
    for (const char* pack : kGamePacks) ParviRes::loadTexturePack(pack);
}

bool GameApp::applicationDidFinishLaunching() {
    musicWasPlaying = false;
    // The content server's start reports carry its key in the query: traces and logs of any
    // address show it as ***.
    eng::net::addSecretQueryKey("key");
    eng::addSecretValue(kw::settings::contentServerKey);

    auto* director = eng::Director::getInstance();
    eng::GLView* view = director->getOpenGLView();
    if (!view) {
        view = eng::GLView::create(kViewName);
        director->setOpenGLView(view);
    }

    director->setDisplayStats(false);
    director->setAnimationInterval(1.0f / 60);

    GlobalVar::relativeSize = eng::applyLaunchLayout(view, kLaunchLayout);

    if (g_houseAdsInit) g_houseAdsInit();

    std::string first = firstSceneName();
    if (first.empty()) {
        eng::log("GameApp::applicationDidFinishLaunching: neither %s nor %s is in this build; no scene runs", kSplash,
                 kGameSelection);
        return true;
    }
    if (first != kSplash) prepareWithoutSplash();
    eng::Scene* scene = eng::SceneRegistry::createFirst([first] { return eng::SceneRegistry::create(first); });
    if (!scene) {
        eng::log("GameApp::applicationDidFinishLaunching: the first scene %s could not be built", first.c_str());
        return true;
    }
    director->runWithScene(scene);
    return true;
}

void GameApp::applicationDidEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
    ParviAudio::pauseAllEffects();
    if (ParviAudio::isBackgroundMusicPlaying()) {
        musicWasPlaying = true;
        ParviAudio::pauseBackgroundMusic();
    }
}

void GameApp::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
    ParviAudio::resumeAllEffects();
    // Never cleared here: resuming music that is not paused does nothing.
    if (musicWasPlaying) ParviAudio::resumeBackgroundMusic();
}
