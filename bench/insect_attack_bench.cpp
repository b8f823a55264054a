// Insect attack: the busiest frame at the largest swarm (twelve insects, three of each kind:
// flyers circling, spiders' threads redrawn, caterpillars up, with knock-out falls, tap and bite
// marks and the bar running), and a whole seeded round played headless by a player that taps
// every insect in play twice a second.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/ProgressTimer.h"
#include "game_stage.h"
#include "games/SceneBermain05InsectAttack.h"
#include "spine/SkeletonAnimation.h"

using namespace eng;

namespace {

using Game = SceneBermain05InsectAttack;
using Round = InsectAttackRound;

struct Stage : bench::GameStage<Game> {
    explicit Stage(uint32_t seed) : GameStage(seed, "kw-bench-insects") {}
    // Past the opening, so taps count.
    void open() const {
        frames(125);
    }
    Vec2 pointOf(Node* holder) const {
        return game->convertToNodeSpace(holder->convertToWorldSpace(Game::targetOf(holder)->getPosition()));
    }
};

void BM_InsectAttackBusiestFrame(benchmark::State& state) {
    Stage stage(9);
    Game* g = stage.game;
    g->unschedule("insectSpawner");
    stage.open();
    size_t inPlay = 0;
    for (auto _ : state) {
        bench::FrameWindows windows(30);
        for (int w = 0; w < bench::kWindows; ++w) {
            for (int kind = 0; kind < Round::kKinds; ++kind)
                while (g->spawn(kind)) {
                }
            // Into the bites of spiders and caterpillars, flyers circling; then a few knock-outs
            // so falls, marks and the bar all run in the frames measured.
            Stage::frames(330);
            int knocked = 0;
            for (const auto& in : std::vector<Game::Insect>(g->insects))
                if (knocked < 4 && in.holder->getTag() != Game::kOutOfPlay && g->tapAt(stage.pointOf(in.holder.get())))
                    ++knocked;
            inPlay = g->insects.size();
            windows.run();
            // Let everything leave before the next swarm; the bar must never fill (a win stops all).
            Stage::frames(60 * 6);
            g->progressBar->setPercentage(0);
        }
        state.SetIterationTime(windows.slowestMedian());
    }
    state.counters["insects"] = static_cast<double>(inPlay);
}
BENCHMARK(BM_InsectAttackBusiestFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

void BM_InsectAttackWholeRound(benchmark::State& state) {
    int frames = 0, knockOuts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Stage stage(21);
            Game* g = stage.game;
            state.ResumeTiming();
            frames = knockOuts = 0;
            // Until the result panel has come up (5 s after the win) or a game minute went by.
            int afterWin = 0;
            while (afterWin < 5 * 60 + 30 && frames < 60 * 600) {
                if (frames % 30 == 0 && !g->freeze)
                    for (const auto& in : std::vector<Game::Insect>(g->insects))
                        if (in.holder->getTag() != Game::kOutOfPlay && Game::targetOf(in.holder.get()))
                            g->tapAt(stage.pointOf(in.holder.get())), ++knockOuts;
                Stage::step();
                ++frames;
                if (g->won) ++afterWin;
            }
            state.PauseTiming();
            if (!g->won) {
                state.SkipWithError("the round was not won");
                break;
            }
        }
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["taps"] = knockOuts;
}
BENCHMARK(BM_InsectAttackWholeRound)->Unit(benchmark::kMillisecond);

}  // namespace
