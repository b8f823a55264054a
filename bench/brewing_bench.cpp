// The brewing garden: the busiest cooking frame (ten bubble chains, both glows, every skeleton
// on stage) and a whole seeded play, from the build to the play-again button, driven by a
// player that answers every step as soon as the round takes it.
#include <benchmark/benchmark.h>

#include "brewing_stage.h"
#include "games/SceneBermain01MagicGarden.h"

using namespace eng;

namespace {

using Garden = SceneBermain01MagicGarden;
using Round = BrewingRound;

struct Stage : bench::BrewingStage<Garden> {
    explicit Stage(uint32_t seed) : BrewingStage(seed, "kw-bench-garden") {}
};

void BM_GardenBusiestCookingFrame(benchmark::State& state) {
    bench::busiestCookingFrame<Stage>(state, 0, [](Stage& stage) { return stage.choose(3) && stage.deliverRecipe(); });
}
BENCHMARK(BM_GardenBusiestCookingFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2);

// A whole play: choice, recipe, potion, six requests, both growth steps and the end.
void BM_GardenSeededRound(benchmark::State& state) {
    bench::wholeRound<Stage>(
        state, 0, [](Stage& stage) { return stage.choose(5) && stage.deliverRecipe(); },
        [](Stage& stage) {
            Garden* g = stage.game;
            g->touchAt(Stage::centre(g->responderFor(g->round.weatherNeed)->getBoundingBox()));
            return true;
        });
}
BENCHMARK(BM_GardenSeededRound)->Unit(benchmark::kMillisecond);

}  // namespace
