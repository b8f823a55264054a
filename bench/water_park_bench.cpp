// The water park: the busiest frame (the cooking with its ten bubble chains and both glows, with
// the two clouds, the sun and the chosen creature on stage) and a whole seeded play, from the
// build to the play-again button, by a player that answers every step as soon as it is asked:
// the first lightning by pushing one cloud into the other, every later one by a touch.
#include <benchmark/benchmark.h>

#include "brewing_stage.h"
#include "games/SceneBermain02WaterPark.h"

using namespace eng;

namespace {

using Park = SceneBermain02WaterPark;
using Round = BrewingRound;

struct Stage : bench::BrewingStage<Park> {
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
BENCHMARK(BM_WaterParkBusiestCookingFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2);

void BM_WaterParkWholeRound(benchmark::State& state) {
    bench::wholeRound<Stage>(
        state, 1,
        [](Stage& stage) {
            if (!stage.choose(2)) return false;
            Stage::frames(150);
            return stage.pickIngredients();
        },
        [](Stage& stage) {
            Park* g = stage.game;
            auto* d = Director::getInstance()->getEventDispatcher();
            if (g->round.weatherNeed == Round::kSun || g->cloudsMerged) {
                // A finger on the sun or the thunder cloud for a few frames.
                Vec2 at = Stage::centre(g->responderFor(g->round.weatherNeed)->getBoundingBox());
                d->touchBegan(2, at);
                Stage::frames(3);
                d->touchEnded(2, at);
                Stage::step();
                return g->round.state() != Round::kRequest;
            }
            // Push the first cloud into the second, a few points a frame, until they merge.
            Vec2 at = Stage::centre(g->clouds[0]->getBoundingBox());
            const float dx = g->clouds[1]->getPositionX() > g->clouds[0]->getPositionX() ? 8.0f : -8.0f;
            d->touchBegan(2, at);
            Stage::step();
            for (int n = 0; n < 120 && !g->cloudsMerged; ++n) {
                at.x += dx;
                d->touchMoved(2, at);
                Stage::step();
            }
            d->touchEnded(2, at);
            return g->cloudsMerged;
        });
}
BENCHMARK(BM_WaterParkWholeRound)->Unit(benchmark::kMillisecond);

}  // namespace
