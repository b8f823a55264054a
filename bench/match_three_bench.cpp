// Match three: the busiest frame (a big group bursting into particles while the score counts
// up and the refill falls, the slowest median frame over several pops) and a whole 180-second round played headless by a seeded player
// that keeps tapping groups until time is up.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "engine/Particles.h"
#include "engine/Sprite.h"
#include "games/MatchThreeBoard.h"
#include "games/SceneBermain06MatchThree.h"
#include "game_stage.h"

using namespace eng;

namespace {

struct Stage : bench::GameStage<SceneBermain06MatchThree> {
    explicit Stage(uint32_t seed) : GameStage(seed, "kw-bench-match3") {}
    void settle() const {
        for (int n = 0; n < 10 * 60 && game->freeze; ++n) step();
    }
};

// A group of `size` monsters (whole columns from column 3, or the whole board for 60) of one
// kind on a board without other groups.
std::array<int, MatchThreeBoard::kCells> bigGroupBoard(int size) {
    std::array<int, MatchThreeBoard::kCells> k{};
    for (int i = 0; i < MatchThreeBoard::kCells; ++i) {
        int c = MatchThreeBoard::column(i), r = MatchThreeBoard::row(i);
        k[static_cast<size_t>(i)] = (c + r) % 2 + 1;
        if (size >= MatchThreeBoard::kCells || (c >= 3 && c < 3 + size / 6)) k[static_cast<size_t>(i)] = 3;
    }
    return k;
}

// Times every frame from the pop until the chain is over, a few pops each iteration; reports the
// slowest median frame.
void BM_MatchThreeBusiestFrame(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    Stage stage(7);
    SceneBermain06MatchThree* g = stage.game;
    stage.settle();
    constexpr int kFrames = 90;
    int busiest = 0;
    std::vector<int> particles(kFrames);
    for (auto _ : state) {
        bench::FrameWindows windows(kFrames);
        for (int w = 0; w < bench::kWindows; ++w) {
            // The clock must not run out over thousands of pops.
            g->timeLeft = SceneBermain06MatchThree::kRoundSeconds;
            g->setBoard(bigGroupBoard(size));
            Vec2 at = g->cellPosition(size >= MatchThreeBoard::kCells ? 0 : 18);
            g->tapAt(at);
            g->tapAt(at);
            windows.run([&](int n) {
                particles[static_cast<size_t>(n)] = 0;
                for (Node* c : g->getChildren())
                    if (auto* p = dynamic_cast<ParticleSystem*>(c)) particles[static_cast<size_t>(n)] += p->getParticleCount();
            });
            stage.settle();
            if (g->freeze || g->board.groupSize != 0) state.SkipWithError("the board did not come to rest");
        }
        state.SetIterationTime(windows.slowestMedian(&busiest));
    }
    state.counters["frame"] = busiest + 1;
    state.counters["particles"] = particles[static_cast<size_t>(busiest)];
}
BENCHMARK(BM_MatchThreeBusiestFrame)->Arg(24)->Arg(60)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

// The first group in cell order, or -1.
int findGroup(const SceneBermain06MatchThree* g) {
    MatchThreeBoard b;
    for (int i = 0; i < MatchThreeBoard::kCells; ++i) b.place(i, g->cells[static_cast<size_t>(i)]->getTag());
    for (int i = 0; i < MatchThreeBoard::kCells; ++i) {
        b.groupSize = 0;
        b.checkAround(i, b.state(i));
        bool found = b.groupSize >= 3;
        b.unMarkSelected();
        if (found) return i;
    }
    return -1;
}

// A whole round from the build to the result panel: the player taps the first group it sees
// (select, then pop a frame later) whenever the board takes taps.
void BM_MatchThreeWholeRound(benchmark::State& state) {
    int pops = 0, score = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Stage stage(42);
            SceneBermain06MatchThree* g = stage.game;
            state.ResumeTiming();
            pops = 0;
            int afterTimeUp = 0;
            while (afterTimeUp < 31) {
                if (!g->freeze && !g->timeUp) {
                    int cell = findGroup(g);
                    if (cell >= 0) {
                        g->tapAt(g->cellPosition(cell));
                        Stage::step();
                        g->tapAt(g->cellPosition(cell));
                        ++pops;
                    }
                }
                Stage::step();
                if (g->timeUp) ++afterTimeUp;
            }
            score = g->score;
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["pops"] = pops;
    state.counters["score"] = score;
}
BENCHMARK(BM_MatchThreeWholeRound)->Unit(benchmark::kMillisecond);

}  // namespace
