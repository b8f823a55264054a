// The peer the sprite step is measured against: Debian's tweeny, a generic C++ tween library,
// running the same tweens as BM_FrameStepSprites (eased move, fade, scale, and back, for ever)
// with each tween writing back into an object of its own. Its 1000-tween frame is the unit T the
// frame and round figures are compared with, measured in the same run on the same core.
#if __has_include(<tweeny/tweeny.h>)
#include <benchmark/benchmark.h>
#include <tweeny/tweeny.h>

#include <memory>
#include <vector>

namespace {

struct Target {
    float x = 0, y = 0, opacity = 255, scale = 1;
};

void BM_PeerTweenLibrary(benchmark::State& state) {
    auto n = static_cast<int>(state.range(0));
    using Tween = tweeny::tween<float, float, float, float>;
    std::vector<std::unique_ptr<Target>> targets;
    std::vector<Tween> tweens;
    tweens.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto o = std::make_unique<Target>();
        float x = static_cast<float>(i % 1366), y = static_cast<float>((i * 7) % 768);
        o->x = x;
        o->y = y;
        Target* target = o.get();
        Tween t = tweeny::from(x, y, 255.0f, 1.0f)
                      .to(x + 30, y + 10, 255.0f, 1.0f).during(500).via(tweeny::easing::sinusoidalOut)
                      .to(x + 30, y + 10, 100.0f, 1.0f).during(300).via(tweeny::easing::linear)
                      .to(x + 30, y + 10, 100.0f, 1.2f).during(400).via(tweeny::easing::linear)
                      .to(x, y, 100.0f, 1.2f).during(500).via(tweeny::easing::linear)
                      .to(x, y, 255.0f, 1.2f).during(300).via(tweeny::easing::linear)
                      .to(x, y, 255.0f, 1.0f).during(400).via(tweeny::easing::linear);
        t.onStep([target](float vx, float vy, float vo, float vs) {
            target->x = vx;
            target->y = vy;
            target->opacity = vo;
            target->scale = vs;
            return false;
        });
        tweens.push_back(std::move(t));
        targets.push_back(std::move(o));
    }
    // One frame of 1/60 s as a share of the 2.4 s cycle; at the end a tween starts over.
    const float frame = (1000.0f / 60.0f) / 2400.0f;
    for (auto _ : state)
        for (Tween& t : tweens) {
            t.step(frame);
            if (t.progress() >= 1.0f) t.seek(0.0f, true);
        }
    benchmark::DoNotOptimize(targets.front()->x);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PeerTweenLibrary)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
#endif
