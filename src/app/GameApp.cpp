#include "app/GameApp.h"

#include <cstdio>
#include <memory>

#include "engine/Director.h"
#include "engine/Random.h"
#include "engine/SceneRegistry.h"
#include "engine/Trace.h"
#include "engine/UserDefault.h"
#include "engine/net/Net.h"
#include "frame/GlobalVar.h"
#include "frame/ParviRes.h"
#include "services/CustomVar.h"
#include "services/ParviAudio.h"

namespace {

const eng::Size designSize(1366, 768);
const eng::Size layoutSize(1024, 768);

constexpr const char* kViewName = "ParviComponent";
constexpr const char* kSplash = "SceneSplash";
constexpr const char* kGameSelection = "ScenePilihBermain";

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
    // The view may not exist yet; launch hands the attributes to whichever view it runs on.
}

std::string GameApp::firstSceneName() {
    const std::string& start = eng::SceneRegistry::startName();
    if (!start.empty()) return start;
    if (eng::SceneRegistry::has(kSplash)) return kSplash;
    if (eng::SceneRegistry::has(kGameSelection)) return kGameSelection;
    return "";
}

void GameApp::prepareWithoutSplash() {
    auto* store = eng::UserDefault::getInstance();
    GlobalVar::language = store->getIntegerForKey("lang", 0);
    CustomVar::isFirstPlay[0] = store->getBoolForKey("FirstPlay1", true);
    CustomVar::isFirstPlay[1] = store->getBoolForKey("FirstPlay2", true);
    char pack[32];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(pack, sizeof pack, "Kiwadorin-%d", i);
        ParviRes::loadTexturePack(pack);
    }
}

bool GameApp::applicationDidFinishLaunching() {
    musicWasPlaying = false;
    // The content server's start reports carry its key in the query: traces and logs of any
    // address show it as ***.
    eng::net::addSecretQueryKey("key");

    auto* director = eng::Director::getInstance();
    eng::GLView* view = director->getOpenGLView();
    if (!view) {
        view = eng::GLView::create(kViewName);
        director->setOpenGLView(view);
    }
    const int* a = kContextAttrs;
    view->setContextAttrs(a[0], a[1], a[2], a[3], a[4], a[5]);

    director->setDisplayStats(false);
    director->setAnimationInterval(1.0f / 60);

    // The whole height always shows; screens wider than the design width letter-box instead of
    // showing more than 1366 points.
    view->setDesignResolutionSize(designSize.width, designSize.height, eng::ResolutionPolicy::FIXED_HEIGHT);
    if (director->getVisibleSize().width > designSize.width)
        view->setDesignResolutionSize(designSize.width, designSize.height, eng::ResolutionPolicy::SHOW_ALL);

    eng::Size window = director->getVisibleSize();
    GlobalVar::relativeSize = eng::Vec2((window.width - layoutSize.width) * 0.5f,
                                        (window.height - layoutSize.height) * 0.5f);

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
