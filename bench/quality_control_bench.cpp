// Quality control: the busiest frame (a belt full of seeds riding their curves, one seed held
// and dragged, one going into the bin and one into the box, the bar running), and a whole seeded
// round played headless by a player that drags every sick or evil seed into the bin.
#include <benchmark/benchmark.h>

#include "engine/ProgressTimer.h"
#include "game_stage.h"
#include "games/SceneBermain04QualityControl.h"
#include "spine/SkeletonAnimation.h"

using namespace eng;

namespace {

using Game = SceneBermain04QualityControl;
using Round = QualityControlRound;

struct Stage : bench::GameStage<Game> {
    explicit Stage(uint32_t seed) : GameStage(seed, "kw-bench-belt") {}
    Vec2 seedPoint(int id) const {
        SkeletonAnimation* s = game->seedNode(id);
        return s ? game->convertToNodeSpace(s->getParent()->convertToWorldSpace(s->getPosition())) : Vec2(-1, -1);
    }
    Vec2 binPoint() const {
        return game->convertToNodeSpace(game->trashBin->getParent()->convertToWorldSpace(game->trashBin->getPosition()));
    }
    // The first bad seed riding and shown, or kNone.
    int firstBadSeed() const {
        for (const Round::Seed& s : game->round.seeds())
            if (s.kind != Round::kGood && s.state == Round::kRiding && s.shown) return s.id;
        return Round::kNone;
    }
};

void BM_QualityControlBusiestFrame(benchmark::State& state) {
    Stage stage(13);
    Game* g = stage.game;
    // A full belt: the road holds a seed every 2.3 s for 15.5 s.
    Stage::frames(60 * 17);
    size_t onBelt = 0;
    for (auto _ : state) {
        bench::FrameWindows windows(20);
        for (int w = 0; w < bench::kWindows; ++w) {
            const int id = stage.firstBadSeed();
            if (id != Round::kNone) {
                g->touchBegan(stage.seedPoint(id));
                g->touchMoved(stage.binPoint());
            }
            onBelt = g->round.seeds().size();
            windows.run();
            g->touchEnded(stage.binPoint());
            Stage::frames(60);
            // The round must go on: good seeds would fill the bar and end it.
            g->progressBar->setPercentage(0);
            if (g->round.phase() != Round::Phase::Playing) {
                state.SkipWithError("the round ended");
                break;
            }
        }
        state.SetIterationTime(windows.slowestMedian());
    }
    state.counters["seeds"] = static_cast<double>(onBelt);
}
BENCHMARK(BM_QualityControlBusiestFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

void BM_QualityControlWholeRound(benchmark::State& state) {
    int frames = 0, binned = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Stage stage(17);
            Game* g = stage.game;
            state.ResumeTiming();
            frames = binned = 0;
            int afterWin = 0;
            while (afterWin < 60 * 4 && frames < 60 * 600) {
                if (!g->freeze && g->round.dragged() == Round::kNone) {
                    const int id = stage.firstBadSeed();
                    if (id != Round::kNone && g->touchBegan(stage.seedPoint(id)) && g->round.dragged() != Round::kNone) {
                        g->touchMoved(stage.binPoint());
                        g->touchEnded(stage.binPoint());
                        ++binned;
                    }
                }
                Stage::step();
                ++frames;
                if (g->round.phase() == Round::Phase::Won) ++afterWin;
            }
            state.PauseTiming();
            if (g->round.phase() != Round::Phase::Won) {
                state.SkipWithError("the round was not won");
                break;
            }
        }
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["binned"] = binned;
}
BENCHMARK(BM_QualityControlWholeRound)->Unit(benchmark::kMillisecond);

}  // namespace
