// The magic field: the busiest frame (nine creatures and nine pulsing bubbles while one sun tap
// grows several plots) and a whole seeded round played headless, from the build to the result
// panel, by a player that answers every request as it comes.
#include <benchmark/benchmark.h>

#include "engine/Sprite.h"
#include "game_stage.h"
#include "games/SceneBermain03MagicField.h"
#include "spine/SkeletonAnimation.h"

using namespace eng;

namespace {

using Field = MagicField;

struct Stage : bench::GameStage<SceneBermain03MagicField> {
    explicit Stage(uint32_t seed) : GameStage(seed, "kw-bench-field") {}

    // Steps until the condition holds or `seconds` have passed; whether it held.
    template <class Cond>
    bool until(Cond cond, double seconds) const {
        for (int n = 0; n <= seconds * 60; ++n) {
            if (cond()) return true;
            step();
        }
        return false;
    }
    void drag(Vec2 from, Vec2 to) const {
        game->touchBeganAt(from);
        game->touchMovedTo(to);
        game->touchEndedAt(to);
    }
    Vec2 plotAt(int p) const { return game->plots[static_cast<size_t>(p)]->getPosition(); }
    Vec2 sunTap() const { return game->sun->getPosition() + Vec2(30, 0); }

    // The next baby onto the first empty plot.
    bool plantNext() const {
        if (!until([&] { return game->seedBaby && game->seedBaby->getNumberOfRunningActions() == 0; }, 4)) return false;
        for (int p = 0; p < Field::kPlots; ++p)
            if (game->field.plot(p).stage == Field::kEmpty) {
                drag(game->seedBaby->getPosition() + Vec2(0, 40), plotAt(p));
                return true;
            }
        return false;
    }
    void feed(int p, int ingredient) const {
        game->generateBahan(ingredient - 1);
        frames(31);
        drag(game->ingredientIcon->getPosition(), plotAt(p));
        until([&] { return !game->freeze; }, 2);
    }
    bool tapSun() const {
        if (!until([&] { return !game->field.sunBusy && !game->freeze; }, 3)) return false;
        game->touchBeganAt(sunTap());
        game->touchEndedAt(sunTap());
        return true;
    }
    // Answers every open ingredient request, then the sun if any plot asks for it.
    void answerAll() const {
        bool sun = false;
        for (int p = 0; p < Field::kPlots; ++p) {
            const int r = game->field.plot(p).request;
            if (Field::isSunRequest(r))
                sun = true;
            else if (r != Field::kNoRequest)
                feed(p, r);
        }
        if (sun) tapSun();
    }
};

// Windows a magic-field iteration plays: each is a fresh field brought to the sun tap.
constexpr int kFieldWindows = 5;

// Nine creatures, each asking; the first `growing` plots for the sun. Times every frame from
// the sun tap until the growths are over and reports the slowest median frame.
void BM_MagicFieldBusiestFrame(benchmark::State& state) {
    const int growing = static_cast<int>(state.range(0));
    int busiest = 0;
    for (auto _ : state) {
        bench::FrameWindows windows(4 * 60);
        for (int w = 0; w < kFieldWindows; ++w) {
            Stage stage(7);
            SceneBermain03MagicField* g = stage.game;
            g->unschedule("requestBeat");
            for (int p = 0; p < Field::kPlots; ++p)
                if (!stage.plantNext()) state.SkipWithError("no baby came");
            for (int p = 0; p < growing; ++p)
                while (g->field.plot(p).stage < Field::kBabySun) {
                    g->generateRequest(p);
                    stage.feed(p, g->field.plot(p).request);
                }
            for (int p = 0; p < Field::kPlots; ++p) g->generateRequest(p);
            stage.frames(60);
            if (!stage.tapSun()) state.SkipWithError("the sun did not take the tap");
            windows.run();
            for (int p = 0; p < growing; ++p)
                if (g->field.plot(p).stage != Field::kChildFirst || g->field.plot(p).growing)
                    state.SkipWithError("a growth did not end");
        }
        state.SetIterationTime(windows.slowestMedian(&busiest));
    }
    state.counters["frame"] = busiest + 1;
}
BENCHMARK(BM_MagicFieldBusiestFrame)->Arg(5)->Arg(9)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2);

// A whole round from the build to the result panel: nine plantings, then every request answered
// as it comes until the harvest has handed over.
void BM_MagicFieldWholeRound(benchmark::State& state) {
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            state.ResumeTiming();
            Stage stage(42);
            SceneBermain03MagicField* g = stage.game;
            for (int p = 0; p < Field::kPlots; ++p)
                if (!stage.plantNext()) state.SkipWithError("no baby came");
            int guard = 0;
            while (!g->harvested && guard++ < 5000) {
                stage.answerAll();
                Stage::step();
            }
            stage.frames(static_cast<int>(2.6 * 60));  // the hand-over to the panel
            if (!g->harvested) state.SkipWithError("the round did not end");
            // The director started afresh with the stage.
            frames = static_cast<int>(Director::getInstance()->getTotalFrames());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_MagicFieldWholeRound)->Unit(benchmark::kMillisecond);

}  // namespace
