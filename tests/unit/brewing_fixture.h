// The fixture for the brewing games on the engine: the steps a child takes through a round
// (choose, the list, the potion).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/EventDispatcher.h"
#include "engine/Sprite.h"
#include "frame_fixture.h"
#include "games/BrewingScene.h"
#include "services/CustomVar.h"
#include "spine/SkeletonAnimation.h"

namespace brewing {

inline eng::Vec2 centre(const eng::Rect& r) { return r.origin + eng::Vec2(r.size.width / 2, r.size.height / 2); }
inline eng::Vec2 centre(const eng::Node* n) { return centre(n->getBoundingBox()); }
inline eng::Vec2 world(const eng::Node* n) { return n->getParent()->convertToWorldSpace(n->getPosition()); }

// `Game` is the brewing scene the test opens with start().
template <class Game>
class SceneTest : public GameSceneTest {
protected:
    using Round = BrewingRound;

    // Both games' first plays, the play-again target and the result panel as a fresh run has them.
    void SetUp() override {
        GameSceneTest::SetUp();
        freshPlays();
    }
    void TearDown() override {
        freshPlays();
        GameSceneTest::TearDown();
    }
    static void freshPlays() {
        CustomVar::isFirstPlay[0] = CustomVar::isFirstPlay[1] = true;
        CustomVar::replayTo = 0;
        CustomVar::dis = nullptr;
    }

    Game* start() {
        director()->replaceScene(Game::scene());
        frame();
        return layer<Game>();
    }
    static eng::EventDispatcher* touches() { return director()->getEventDispatcher(); }
    // Steps until the round is in `state`, at most `seconds`; false when it never got there.
    static bool until(BrewingScene* g, int state, double seconds = 20) {
        for (int n = 0; n < seconds * 60; ++n) {
            if (g->round.state() == state) return true;
            frame();
        }
        return g->round.state() == state;
    }

    // Opens the play on creature n.
    static void choose(BrewingScene* g, int n) {
        ASSERT_TRUE(until(g, Round::kChoose));
        g->touchAt(centre(g->creatures[static_cast<size_t>(n)]));
    }
    // Scrolls the list until the cell of an ingredient is on show.
    static eng::TableViewCell* cellFor(BrewingScene* g, int ingredient) {
        float y = std::clamp(100.0f * static_cast<float>(ingredient) - 1600.0f + 175.0f, -1150.0f, 0.0f);
        g->ingredientList->setContentOffset(eng::Vec2(0, y), false);
        return g->ingredientList->cellAtIndex(ingredient - 1);
    }
    static void touchCell(BrewingScene* g, int ingredient) {
        eng::TableViewCell* cell = cellFor(g, ingredient);
        ASSERT_NE(cell, nullptr) << ingredient;
        g->tableCellTouched(g->ingredientList, cell);
    }
    static void dropPotionOnCreature(BrewingScene* g) {
        ASSERT_TRUE(until(g, Round::kPotion));
        touches()->touchBegan(3, centre(g->potion));
        frame();
        eng::Vec2 to = centre(g->chosen());
        touches()->touchMoved(3, to);
        frame();
        touches()->touchEnded(3, to);
        frame();
    }
};

}  // namespace brewing
