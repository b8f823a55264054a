// A game scene running headless on a 16:9 screen, as the app lays it out, with the kit's texture
// packs loaded and a private writable folder; torn down with the director.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/GameApp.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/LaunchLayout.h"
#include "engine/Random.h"
#include "engine/Trace.h"
#include "engine/UserDefault.h"
#include "frame/GlobalVar.h"
#include "frame/ParviRes.h"
#include "frame/SceneBase.h"

namespace bench {

inline constexpr float kFrame = 1.0f / 60;

template <class Game>
struct GameStage {
    std::filesystem::path dir;
    Game* game = nullptr;

    GameStage(uint32_t seed, const char* folder) {
        eng::setLogToStderr(false);
        eng::Director::reset();
        auto* d = eng::Director::getInstance();
        d->setOpenGLView(eng::GLView::createWithFrameSize("bench", eng::Size(1920, 1080)));
        GlobalVar::relativeSize = eng::applyLaunchLayout(d->getOpenGLView(), GameApp::kLaunchLayout);
        dir = std::filesystem::temp_directory_path() / folder;
        std::filesystem::create_directories(dir);
        auto* files = eng::FileUtils::getInstance();
        files->setSearchPaths({KW_ASSETS_DIR});
        files->setWritablePath(dir.string() + "/");
        eng::UserDefault::reset();
        for (int i = 0; i <= 5; ++i) ParviRes::loadTexturePack("Kiwadorin-" + std::to_string(i));
        eng::RandomEngine::seed(seed);
        eng::Scene* scene = Game::scene();
        d->runWithScene(scene);
        game = dynamic_cast<Game*>(scene->getChildByTag(SceneBase::kLayerTag));
        d->step(kFrame);
    }
    ~GameStage() {
        eng::Director::reset();
        eng::UserDefault::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    GameStage(const GameStage&) = delete;
    GameStage& operator=(const GameStage&) = delete;
    static void step() { eng::Director::getInstance()->step(kFrame); }
};

}  // namespace bench
