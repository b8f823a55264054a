// The front door: the main menu's busiest frame (all ten characters reacting, the cloud's and
// the sun's bursts at full emission) and the wall time of a headless start, from launch through
// the splash and the loading to the menu's first interactive frame.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "KiwadorinSettings.h"
#include "engine/Particles.h"
#include "engine/SceneRegistry.h"
#include "engine/net/Net.h"
#include "game_stage.h"
#include "scenes/SceneMenu.h"
#include "spine/SkeletonAnimation.h"

using namespace eng;

namespace {

// Reports and house-ads downloads go to a port where nothing listens.
struct QuietServers {
    std::string content = kw::settings::contentServer(), promo = kw::settings::crossPromotionServer();
    QuietServers() { kw::settings::contentServer() = kw::settings::crossPromotionServer() = "http://127.0.0.1:9"; }
    ~QuietServers() {
        net::shutdown();
        kw::settings::contentServer() = content;
        kw::settings::crossPromotionServer() = promo;
    }
};

// A point of each character's box that no character before it in the tap order covers, nor a
// button of the scene menu.
Vec2 ownPoint(SceneMenu* m, int c) {
    Rect box = m->characters[static_cast<size_t>(c)]->getBoundingBox();
    for (int i = 1; i < 20; ++i)
        for (int j = 1; j < 20; ++j) {
            Vec2 p(box.getMinX() + box.size.width * i / 20, box.getMinY() + box.size.height * j / 20);
            bool covered = m->menu->getItemAt(m->convertToWorldSpace(p)) != nullptr;
            for (int e = 0; e < c && !covered; ++e)
                covered = m->characters[static_cast<size_t>(e)]->getBoundingBox().containsPoint(p);
            if (!covered) return m->convertToWorldSpace(p);
        }
    return m->convertToWorldSpace(Vec2(box.getMidX(), box.getMidY()));
}

void BM_MenuBusiestFrame(benchmark::State& state) {
    QuietServers quiet;
    bench::GameStage<SceneMenu> stage(3, "kw-bench-menu");
    SceneMenu* m = stage.game;
    stage.frames(150);  // past the opening
    std::array<Vec2, SceneMenu::kCharacterCount> taps{};
    for (int c = 0; c < SceneMenu::kCharacterCount; ++c) taps[static_cast<size_t>(c)] = ownPoint(m, c);
    auto* touches = Director::getInstance()->getEventDispatcher();
    constexpr int kFrames = 60;
    int busiest = 0;
    std::vector<int> particles(kFrames);
    for (auto _ : state) {
        bench::FrameWindows windows(kFrames);
        for (int w = 0; w < bench::kWindows; ++w) {
            for (const Vec2& p : taps) {
                touches->touchBegan(0, p);
                touches->touchEnded(0, p);
            }
            windows.run([&](int n) {
                particles[static_cast<size_t>(n)] = 0;
                for (Node* c : m->getChildren())
                    if (auto* p = dynamic_cast<ParticleSystem*>(c)) particles[static_cast<size_t>(n)] += p->getParticleCount();
            });
            // Until every reaction and burst is over.
            stage.frames(120);
            for (int c = 0; c < SceneMenu::kCharacterCount; ++c)
                if (m->busyFlag(c)) state.SkipWithError("a character stayed busy");
        }
        state.SetIterationTime(windows.slowestMedian(&busiest));
    }
    state.counters["frame"] = busiest + 1;
    state.counters["particles"] = particles[static_cast<size_t>(busiest)];
}
BENCHMARK(BM_MenuBusiestFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

void BM_HeadlessStartToTheInteractiveMenu(benchmark::State& state) {
    QuietServers quiet;
    SceneRegistry::setStartName("");
    int frames = 0;
    for (auto _ : state) {
        bench::HeadlessStage stage("kw-bench-start");  // the app lays out and loads the kit itself
        RandomEngine::seed(1);
        GameApp app;
        app.applicationDidFinishLaunching();
        auto* d = Director::getInstance();
        frames = 0;
        SceneMenu* menu = nullptr;
        while (frames < 20 * 60) {
            stage.step();
            ++frames;
            Scene* running = d->getRunningScene();
            menu = running ? dynamic_cast<SceneMenu*>(running->getChildByTag(SceneBase::kLayerTag)) : nullptr;
            if (menu && !menu->freeze) break;
        }
        if (!menu || menu->freeze) state.SkipWithError("the menu never opened");
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_HeadlessStartToTheInteractiveMenu)->Unit(benchmark::kMillisecond);

}  // namespace
