// The brewing garden: the busiest cooking frame (ten bubble chains, both glows, every skeleton
// on stage) and a whole seeded play, from the build to the play-again button, driven by a
// player that answers every step as soon as the round takes it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "engine/Sprite.h"
#include "game_stage.h"
#include "games/SceneBermain01MagicGarden.h"
#include "services/CustomVar.h"
#include "spine/SkeletonAnimation.h"

using namespace eng;

namespace {

using Garden = SceneBermain01MagicGarden;
using Round = BrewingRound;

struct Stage : bench::GameStage<Garden> {
    explicit Stage(uint32_t seed) : GameStage(seed, "kw-bench-garden") {}

    bool until(int state, double seconds = 20) const {
        for (int n = 0; n < seconds * 60 && game->round.state() != state; ++n) step();
        return game->round.state() == state;
    }
    static Vec2 centre(const Rect& r) { return r.origin + Vec2(r.size.width / 2, r.size.height / 2); }
    bool choose(int n) const {
        if (!until(Round::kChoose)) return false;
        game->touchAt(centre(game->creatures[static_cast<size_t>(n)]->getBoundingBox()));
        return true;
    }
    bool deliverRecipe() const {
        if (!until(Round::kIngredients)) return false;
        for (int n : game->round.ingredients) {
            float y = std::clamp(100.0f * static_cast<float>(n) - 1425.0f, -1150.0f, 0.0f);
            game->ingredientList->setContentOffset(Vec2(0, y), false);
            TableViewCell* cell = game->ingredientList->cellAtIndex(n - 1);
            if (!cell) return false;
            game->tableCellTouched(game->ingredientList, cell);
        }
        return game->round.state() == Round::kCooking;
    }
};

int bubbles(Garden* g) {
    int n = 0;
    for (Node* c : g->getChildren())
        if (auto* s = dynamic_cast<Sprite*>(c); s && s->getResourceName() == "gelembung.png") ++n;
    return n;
}

// Times every frame of the cooking from the first bubble to the potion; reports the slowest.
void BM_GardenBusiestCookingFrame(benchmark::State& state) {
    int busiestBubbles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CustomVar::isFirstPlay[0] = true;
        Stage stage(9);
        if (!stage.choose(3) || !stage.deliverRecipe()) {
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
BENCHMARK(BM_GardenBusiestCookingFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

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
