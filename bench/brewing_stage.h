// The brewing games on a stage (the garden and the water park share their round and scene):
// a player that steps to a state, chooses a creature and picks the recipe from the list, and
// the busiest cooking frame both benchmarks time.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Sprite.h"
#include "game_stage.h"
#include "games/BrewingScene.h"
#include "services/CustomVar.h"
#include "spine/SkeletonAnimation.h"

namespace bench {

template <class Game>
struct BrewingStage : GameStage<Game> {
    using GameStage<Game>::game;
    using GameStage<Game>::step;

    BrewingStage(uint32_t seed, const char* folder) : GameStage<Game>(seed, folder) {}

    bool until(int state, double seconds = 20) const {
        for (int n = 0; n < seconds * 60 && game->round.state() != state; ++n) step();
        return game->round.state() == state;
    }
    static eng::Vec2 centre(const eng::Rect& r) { return r.origin + eng::Vec2(r.size.width / 2, r.size.height / 2); }
    bool choose(int n) const {
        if (!until(BrewingRound::kChoose)) return false;
        game->touchAt(centre(game->creatures[static_cast<size_t>(n)]->getBoundingBox()));
        return true;
    }
    // Taps each of the recipe's ingredients in the list; whether the cooking began.
    bool pickIngredients() const {
        for (int n : game->round.ingredients) {
            float y = std::clamp(100.0f * static_cast<float>(n) - 1425.0f, -1150.0f, 0.0f);
            game->ingredientList->setContentOffset(eng::Vec2(0, y), false);
            eng::TableViewCell* cell = game->ingredientList->cellAtIndex(n - 1);
            if (!cell) return false;
            game->tableCellTouched(game->ingredientList, cell);
        }
        return game->round.state() == BrewingRound::kCooking;
    }
    bool deliverRecipe() const { return until(BrewingRound::kIngredients) && pickIngredients(); }
    // Drags the potion onto the chosen creature, once the round asks for it.
    bool givePotion() const {
        if (!until(BrewingRound::kPotion)) return false;
        auto* d = eng::Director::getInstance()->getEventDispatcher();
        eng::Vec2 on = centre(game->chosen()->getBoundingBox());
        d->touchBegan(1, centre(game->potion->getBoundingBox()));
        step();
        d->touchMoved(1, on);
        step();
        d->touchEnded(1, on);
        return true;
    }
    int bubbles() const {
        int n = 0;
        for (eng::Node* c : game->getChildren())
            if (auto* s = dynamic_cast<eng::Sprite*>(c); s && s->getResourceName() == "gelembung.png") ++n;
        return n;
    }
};

// Times every frame of the cooking from the first bubble to the potion and reports the slowest
// median frame, with the bubbles on stage then. A fresh first play (CustomVar::isFirstPlay[firstPlay])
// on seed 9 for each window, brought to the cooking by `toCooking(stage)`.
template <class Stage, class ToCooking>
void busiestCookingFrame(benchmark::State& state, int firstPlay, ToCooking toCooking) {
    constexpr int kFrames = 4 * 60;
    constexpr int kCookingWindows = 5;
    std::vector<int> bubbles(kFrames);
    int busiest = 0;
    for (auto _ : state) {
        FrameWindows windows(kFrames);
        for (int w = 0; w < kCookingWindows; ++w) {
            CustomVar::isFirstPlay[firstPlay] = true;
            Stage stage(9);
            if (!toCooking(stage)) {
                state.SkipWithError("the play did not reach the cooking");
                return;
            }
            Stage::frames(2 * 60);
            windows.run([&](int n) { bubbles[static_cast<size_t>(n)] = stage.bubbles(); });
        }
        state.SetIterationTime(windows.slowestMedian(&busiest));
    }
    state.counters["bubbles"] = bubbles[static_cast<size_t>(busiest)];
}

// A whole seeded play (seed 9, a fresh first play of CustomVar::isFirstPlay[firstPlay]) an
// iteration, timed from the built scene to the play-again button: `toCooking(stage)` brings it to
// the cooking, the potion is given, and `answer(stage)` answers each request as soon as it is
// asked. Each returns whether the play got on.
template <class Stage, class ToCooking, class Answer>
void wholeRound(benchmark::State& state, int firstPlay, ToCooking toCooking, Answer answer) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            CustomVar::isFirstPlay[firstPlay] = true;
            Stage stage(9);
            state.ResumeTiming();
            bool ok = toCooking(stage) && stage.givePotion();
            for (int k = 0; ok && k < BrewingRound::kRequestsPerPlay; ++k)
                ok = stage.until(BrewingRound::kRequest) && answer(stage);
            for (int n = 0; ok && n < 12 * 60 && !stage.game->playAgainButton; ++n) Stage::step();
            state.PauseTiming();
            if (!ok || !stage.game->playAgainButton) {
                state.SkipWithError("the play did not reach its end");
                break;
            }
        }
        state.ResumeTiming();
    }
}

}  // namespace bench
