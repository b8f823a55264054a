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
    for (auto _ : state) {
        state.PauseTiming();
        {
            CustomVar::isFirstPlay[0] = true;
            Stage stage(9);
            Garden* g = stage.game;
            state.ResumeTiming();
            bool ok = stage.choose(5) && stage.deliverRecipe() && stage.until(Round::kPotion);
            if (ok) {
                auto* d = Director::getInstance()->getEventDispatcher();
                Vec2 on = Stage::centre(g->chosen()->getBoundingBox());
                d->touchBegan(1, Stage::centre(g->potion->getBoundingBox()));
                Stage::step();
                d->touchMoved(1, on);
                Stage::step();
                d->touchEnded(1, on);
            }
            for (int k = 0; ok && k < Round::kRequestsPerPlay; ++k) {
                ok = stage.until(Round::kRequest);
                if (ok) g->touchAt(Stage::centre(g->responderFor(g->round.weatherNeed)->getBoundingBox()));
            }
            for (int n = 0; ok && n < 12 * 60 && !g->playAgainButton; ++n) Stage::step();
            state.PauseTiming();
            if (!ok || !g->playAgainButton) {
                state.SkipWithError("the play did not reach its end");
                break;
            }
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GardenSeededRound)->Unit(benchmark::kMillisecond);

}  // namespace
