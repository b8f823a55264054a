// The water park's busiest frame: the cooking with its ten bubble chains and both glows, with
// the two clouds, the sun and the chosen creature on stage.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "engine/Sprite.h"
#include "game_stage.h"
#include "games/SceneBermain02WaterPark.h"
#include "services/CustomVar.h"
#include "spine/SkeletonAnimation.h"

using namespace eng;

namespace {

using Park = SceneBermain02WaterPark;
using Round = BrewingRound;

struct Stage : bench::GameStage<Park> {
    explicit Stage(uint32_t seed) : GameStage(seed, "kw-bench-park") {}

    bool until(int state, double seconds = 20) const {
        for (int n = 0; n < seconds * 60 && game->round.state() != state; ++n) step();
        return game->round.state() == state;
    }
    static Vec2 centre(const Rect& r) { return r.origin + Vec2(r.size.width / 2, r.size.height / 2); }
    // Chooses creature n and, once the panel is in, delivers the recipe.
    bool toCooking(int n) const {
        if (!until(Round::kChoose)) return false;
        game->touchAt(centre(game->creatures[static_cast<size_t>(n)]->getBoundingBox()));
        for (int f = 0; f < 150; ++f) step();
        for (int i : game->round.ingredients) {
            float y = std::clamp(100.0f * static_cast<float>(i) - 1425.0f, -1150.0f, 0.0f);
            game->ingredientList->setContentOffset(Vec2(0, y), false);
            TableViewCell* cell = game->ingredientList->cellAtIndex(i - 1);
            if (!cell) return false;
            game->tableCellTouched(game->ingredientList, cell);
        }
        return game->round.state() == Round::kCooking;
    }
};

int bubbles(Park* p) {
    int n = 0;
    for (Node* c : p->getChildren())
        if (auto* s = dynamic_cast<Sprite*>(c); s && s->getResourceName() == "gelembung.png") ++n;
    return n;
}

// Times every frame of the cooking from the first bubble to the potion; reports the slowest.
void BM_WaterParkBusiestCookingFrame(benchmark::State& state) {
    int busiestBubbles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CustomVar::isFirstPlay[1] = true;
        Stage stage(9);
        if (!stage.toCooking(2)) {
            state.SkipWithError("the play did not reach the cooking");
            break;
        }
        for (int n = 0; n < 2 * 60; ++n) Stage::step();
        state.ResumeTiming();
        double slowest = 0;
        for (int n = 0; n < 4 * 60; ++n) {
            auto t0 = std::chrono::steady_clock::now();
            Stage::step();
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (s > slowest) {
                slowest = s;
                busiestBubbles = bubbles(stage.game);
            }
        }
        state.SetIterationTime(slowest);
    }
    state.counters["bubbles"] = busiestBubbles;
}
BENCHMARK(BM_WaterParkBusiestCookingFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
