// Engine costs: a frame step of a busy stage, the same tweens as a generic tween library runs
// them (the reference the step is compared with), particles on a peer engine's set-up, touch
// dispatch, a settings write.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Ease.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/LaunchLayout.h"
#include "engine/Random.h"
#include "engine/Particles.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "engine/UserDefault.h"

using namespace eng;

namespace {

// Starts from a reset director, so nothing from the benchmark before carries over. The caller gets
// a plain pointer and never frees the scene; the benchmarks that use this end with
// Director::reset() instead.
Scene* freshStage() {
    setLogToStderr(false);
    Director::reset();
    auto* d = Director::getInstance();
    d->setOpenGLView(GLView::createWithFrameSize("bench", Size(1920, 1080)));
    applyLaunchLayout(d->getOpenGLView(), LaunchLayout{{1366, 768}, {1366, 768}});
    auto* scene = Scene::create();
    d->runWithScene(scene);
    // One frame is stepped here so that the scene's first frame stays outside the timings.
    d->step(1.0f / 60);
    return scene;
}

// Times one director step with n sprites, each running its own endless action sequence. Items are
// sprites times iterations, so the rate reads as sprite steps a second and can be set beside the
// generic tweens below.
void BM_FrameStepSprites(benchmark::State& state) {
    Scene* scene = freshStage();
    auto n = static_cast<int>(state.range(0));
    // Positions wrap at the layout's 1366 by 768: sprite 1366 lands at x 0 and y 346 (9562 mod
    // 768).
    for (int i = 0; i < n; ++i) {
        auto* s = Sprite::create();
        s->setPosition(static_cast<float>(i % 1366), static_cast<float>((i * 7) % 768));
        // The six steps undo one another (move +30,+10 and back, opacity to 100 and back to 255,
        // scale to 1.2 and back to 1), so nothing drifts however many iterations run. A cycle
        // lasts 2.4 s, or 144 frames.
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

// The reference: the same tweens (eased move, fade, scale, and back, for ever) in the
// straightforward style of a generic tween library: every tween its own heap object with its
// key points in a vector, the easing and the write-back behind std::function, every object it
// moves its own heap object.
struct TweenedObject {
    float x = 0, y = 0, opacity = 255, scale = 1;
};

// Plays its points in a loop. Each point holds absolute values for all four channels, and its
// segment runs from the previous point's values to its own. There must be at least one point, and
// one with a positive duration, or step() could not finish.
class GenericTween {
public:
    using Values = std::array<float, 4>;  // x, y, opacity, scale
    struct Point {
        Values to;
        double duration;
        std::function<float(float)> ease;
    };
    GenericTween(Values from, std::vector<Point> points, std::function<void(const Values&)> onStep)
        : from_(from), start_(from), points_(std::move(points)), onStep_(std::move(onStep)) {}
    void step(double dt) {
        elapsed_ += dt;
        // Time left over is carried into the next segment, and a long dt may pass several points.
        // For example, 0.51 s into a 0.5 s move leaves 0.01 s of the 0.3 s fade: t is about 0.033
        // and opacity about 249.8.
        while (elapsed_ >= points_[current_].duration) {
            elapsed_ -= points_[current_].duration;
            // The next segment starts from the exact target, not from the last interpolated value,
            // so rounding does not build up from loop to loop.
            start_ = points_[current_].to;
            current_ = (current_ + 1) % points_.size();  // for ever
        }
        const Point& p = points_[current_];
        // The loop above leaves elapsed_ below this point's duration, so the divisor is above zero
        // and the easing gets a value from 0 up to, but not including, 1.
        float t = p.ease(static_cast<float>(elapsed_ / p.duration));
        Values v;
        for (size_t i = 0; i < v.size(); ++i) v[i] = start_[i] + (p.to[i] - start_[i]) * t;
        onStep_(v);
    }

private:
    Values from_, start_;
    std::vector<Point> points_;
    std::function<void(const Values&)> onStep_;
    size_t current_ = 0;
    double elapsed_ = 0;
};

void BM_ReferenceGenericTweens(benchmark::State& state) {
    auto n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<TweenedObject>> objects;
    std::vector<std::unique_ptr<GenericTween>> tweens;
    // Rises fast and then flattens: halfway through the time, sin(pi/4) gives 0.707, so a 30-unit
    // move has already covered about 21.2.
    auto sineOut = [](float t) { return std::sin(t * std::numbers::pi_v<float> * 0.5f); };
    auto linear = [](float t) { return t; };
    for (int i = 0; i < n; ++i) {
        auto o = std::make_unique<TweenedObject>();
        o->x = static_cast<float>(i % 1366);
        o->y = static_cast<float>((i * 7) % 768);
        float x = o->x, y = o->y;
        // Stays valid after the unique_ptr is moved into objects, because the move and any growth
        // of the vector leave the heap object where it is.
        TweenedObject* target = o.get();
        // Durations and order match the engine sequence above. Every row repeats the channels that
        // rest, since step() interpolates all four, and the last row equals the starting values,
        // so the loop closes without a jump.
        std::vector<GenericTween::Point> points{
            {{x + 30, y + 10, 255, 1.0f}, 0.5, sineOut}, {{x + 30, y + 10, 100, 1.0f}, 0.3, linear},
            {{x + 30, y + 10, 100, 1.2f}, 0.4, linear},  {{x, y, 100, 1.2f}, 0.5, linear},
            {{x, y, 255, 1.2f}, 0.3, linear},            {{x, y, 255, 1.0f}, 0.4, linear},
        };
        tweens.push_back(std::make_unique<GenericTween>(GenericTween::Values{x, y, 255, 1.0f}, std::move(points),
                                                         [target](const GenericTween::Values& v) {
                                                             target->x = v[0];
                                                             target->y = v[1];
                                                             target->opacity = v[2];
                                                             target->scale = v[3];
                                                         }));
        objects.push_back(std::move(o));
    }
    for (auto _ : state)
        for (auto& t : tweens) t->step(1.0 / 60);
    // Reads the first object, so n must be at least 1.
    benchmark::DoNotOptimize(objects.front()->x);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReferenceGenericTweens)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 24 systems of 240 particles as a peer engine's CPU particles are measured: life 1 s, gravity
// (0, -300), angle 90 +- 180, speed 200, white fading out, size 12, 240 a second; warmed up
// for 120 frames, then one frame an iteration. `live` is the particles alive.
void BM_ParticlesPeerSetup(benchmark::State& state) {
    Scene* scene = freshStage();
    // Seeded before the systems are made, so their random angles repeat from run to run.
    RandomEngine::seed(1);
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 24; ++i) {
        auto* ps = ParticleSystem::createWithTotalParticles(240);
        ps->setLife(1);
        ps->setLifeVar(0);
        ps->setGravity(Vec2(0, -300));
        ps->setAngle(90);
        ps->setAngleVar(180);
        ps->setSpeed(200);
        ps->setStartColor(Color4F(1, 1, 1, 1));
        ps->setEndColor(Color4F(1, 1, 1, 0));
        ps->setStartSize(12);
        ps->setEmissionRate(240);
        ps->setPosition(static_cast<float>(60 + 50 * i), 400);
        scene->addChild(ps);
        systems.push_back(ps);
    }
    auto* d = Director::getInstance();
    // Two seconds is twice the particle life, so by then births and deaths balance and the timed
    // frames see a steady load.
    for (int i = 0; i < 120; ++i) d->step(1.0f / 60);
    int live = 0;
    for (auto _ : state) d->step(1.0f / 60);
    for (ParticleSystem* ps : systems) live += ps->getParticleCount();
    state.counters["live"] = live;
    // Rate and invert together give elapsed time divided by live particles times iterations, the
    // cost of one particle for one frame. With 5760 alive, a 57.6 microsecond frame reads as 10
    // ns.
    state.counters["per_live"] =
        benchmark::Counter(static_cast<double>(live) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Director::reset();
}
BENCHMARK(BM_ParticlesPeerSetup)->Unit(benchmark::kMicrosecond);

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
        // The z orders cycle from 0 to 6, so drawing order differs from the order in which the
        // listeners were added.
        scene->addChild(n, i % 7);
    }
    for (auto _ : state) {
        dispatcher->touchBegan(1, Vec2(500, 300));
        // Ends the touch begun above, so the next iteration can begin id 1 again.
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
        // Flips before each write, so no write repeats the value stored just before it.
        v = !v;
        UserDefault::getInstance()->setBoolForKey("MUSIC", v);
    }
    // The settings are reset before their folder is deleted, while the path they were given still
    // exists.
    UserDefault::reset();
    std::filesystem::remove_all(dir);
    Director::reset();
}
BENCHMARK(BM_SettingsWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
