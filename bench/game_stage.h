// The benchmarks' stages: a headless director with the kit and a private writable folder, and on
// it a game scene on a 16:9 screen, as the app lays it out, with the kit's texture packs loaded;
// torn down with the director. And the timing of a window's busiest frame.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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

// A fresh director with a 1920x1080 view, the kit on the search path and an empty writable
// folder of its own; no layout and no scene yet (the app's launch brings its own).
struct HeadlessStage {
    std::filesystem::path dir;

    explicit HeadlessStage(const char* folder) {
        eng::setLogToStderr(false);
        eng::Director::reset();
        eng::Director::getInstance()->setOpenGLView(eng::GLView::createWithFrameSize("bench", eng::Size(1920, 1080)));
        dir = std::filesystem::temp_directory_path() / folder;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        std::filesystem::create_directories(dir);
        auto* files = eng::FileUtils::getInstance();
        files->setSearchPaths({KW_ASSETS_DIR});
        files->setWritablePath(dir.string() + "/");
        eng::UserDefault::reset();
    }
    ~HeadlessStage() {
        eng::Director::reset();
        eng::UserDefault::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    HeadlessStage(const HeadlessStage&) = delete;
    HeadlessStage& operator=(const HeadlessStage&) = delete;

    static void step() { eng::Director::getInstance()->step(kFrame); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) step();
    }
};

// A game scene, seeded, one frame in.
template <class Game>
struct GameStage : HeadlessStage {
    Game* game = nullptr;

    GameStage(uint32_t seed, const char* folder) : HeadlessStage(folder) {
        auto* d = eng::Director::getInstance();
        GlobalVar::relativeSize = eng::applyLaunchLayout(d->getOpenGLView(), GameApp::kLaunchLayout);
        for (int i = 0; i <= 5; ++i) ParviRes::loadTexturePack("Kiwadorin-" + std::to_string(i));
        eng::RandomEngine::seed(seed);
        eng::Scene* scene = Game::scene();
        d->runWithScene(scene);
        game = dynamic_cast<Game*>(scene->getChildByTag(SceneBase::kLayerTag));
        step();
    }
};

// The busiest frame of a window that is played several times: every frame is timed alone, and
// the figure is the slowest of the per-frame medians over the windows, so one frame that the
// machine disturbed does not set it.
class FrameWindows {
public:
    explicit FrameWindows(int frames) : times_(static_cast<size_t>(frames)) {}

    // Steps one window; `after(n)` runs, untimed, after frame n (from 0).
    template <class After>
    void run(After after) {
        for (size_t n = 0; n < times_.size(); ++n) {
            auto t0 = std::chrono::steady_clock::now();
            HeadlessStage::step();
            times_[n].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            after(static_cast<int>(n));
        }
    }
    void run() {
        run([](int) {});
    }
    // The slowest median frame in seconds; `frame` gets its index (from 0).
    double slowestMedian(int* frame = nullptr) {
        double slowest = 0;
        for (size_t n = 0; n < times_.size(); ++n) {
            std::vector<double>& t = times_[n];
            if (t.empty()) continue;
            auto mid = t.begin() + static_cast<long>(t.size() / 2);
            std::nth_element(t.begin(), mid, t.end());
            if (*mid > slowest) {
                slowest = *mid;
                if (frame) *frame = static_cast<int>(n);
            }
        }
        return slowest;
    }

private:
    std::vector<std::vector<double>> times_;  // per frame index, one time a window
};

// Windows a busiest-frame benchmark plays for each of its timed iterations.
inline constexpr int kWindows = 9;

}  // namespace bench
