// The water park's busiest frame: the cooking with its ten bubble chains and both glows, with
// the two clouds, the sun and the chosen creature on stage.
#include <benchmark/benchmark.h>

#include "brewing_stage.h"
#include "games/SceneBermain02WaterPark.h"

namespace {

struct Stage : bench::BrewingStage<SceneBermain02WaterPark> {
    explicit Stage(uint32_t seed) : BrewingStage(seed, "kw-bench-park") {}
};

void BM_WaterParkBusiestCookingFrame(benchmark::State& state) {
    // Creature 2, and the recipe picked once the panel is in.
    bench::busiestCookingFrame<Stage>(state, 1, [](Stage& stage) {
        if (!stage.choose(2)) return false;
        Stage::frames(150);
        return stage.pickIngredients();
    });
}
BENCHMARK(BM_WaterParkBusiestCookingFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
