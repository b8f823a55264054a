// Engine costs: a frame step of a busy stage, touch dispatch, a settings write.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Ease.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/LaunchLayout.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "engine/UserDefault.h"

using namespace eng;

namespace {

Scene* freshStage() {
    setLogToStderr(false);
    Director::reset();
    auto* d = Director::getInstance();
    d->setOpenGLView(GLView::createWithFrameSize("bench", Size(1920, 1080)));
    applyLaunchLayout(d->getOpenGLView(), LaunchLayout{{1366, 768}, {1366, 768}});
    auto* scene = Scene::create();
    d->runWithScene(scene);
    d->step(1.0f / 60);
    return scene;
}

void BM_FrameStepSprites(benchmark::State& state) {
    Scene* scene = freshStage();
    auto n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* s = Sprite::create();
        s->setPosition(static_cast<float>(i % 1366), static_cast<float>((i * 7) % 768));
        auto* seq = Sequence::create(EaseSineOut::create(MoveBy::create(0.5f, Vec2(30, 10))), FadeTo::create(0.3f, 100),
                                     ScaleTo::create(0.4f, 1.2f), MoveBy::create(0.5f, Vec2(-30, -10)),
                                     FadeTo::create(0.3f, 255), ScaleTo::create(0.4f, 1.0f));
        s->runAction(RepeatForever::create(seq));
        scene->addChild(s);
    }
    auto* d = Director::getInstance();
    for (auto _ : state) d->step(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * n);
    Director::reset();
}
BENCHMARK(BM_FrameStepSprites)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TouchThrough200Listeners(benchmark::State& state) {
    Scene* scene = freshStage();
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
        auto* n = Node::create();
        n->setContentSize(Size(10, 10));
        n->setPosition(static_cast<float>(i * 5), 0);
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(true);
        // Nobody claims, so every touch visits all 200 listeners.
        l->onTouchBegan = [&hits](Touch*, Event*) {
            ++hits;
            return false;
        };
        dispatcher->addEventListenerWithSceneGraphPriority(l, n);
        scene->addChild(n, i % 7);
    }
    for (auto _ : state) {
        dispatcher->touchBegan(1, Vec2(500, 300));
        dispatcher->touchEnded(1, Vec2(500, 300));
    }
    benchmark::DoNotOptimize(hits);
    Director::reset();
}
BENCHMARK(BM_TouchThrough200Listeners)->Unit(benchmark::kMicrosecond);

void BM_SettingsWrite(benchmark::State& state) {
    freshStage();
    auto dir = std::filesystem::temp_directory_path() / "kw-bench-settings";
    std::filesystem::create_directories(dir);
    FileUtils::getInstance()->setWritablePath(dir.string());
    UserDefault::reset();
    bool v = false;
    for (auto _ : state) {
        v = !v;
        UserDefault::getInstance()->setBoolForKey("MUSIC", v);
    }
    UserDefault::reset();
    std::filesystem::remove_all(dir);
    Director::reset();
}
BENCHMARK(BM_SettingsWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
