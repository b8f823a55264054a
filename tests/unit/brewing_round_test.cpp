// The brewing play's rules on their own: draws from the seeded engine or from a script, the
// states a play goes through, deliveries, requests, growth and the flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "games/BrewingRound.h"

namespace {

using Round = BrewingRound;

// Hands out the given values in order, checking each against the range asked for.
struct Script {
    // Values not yet handed out. A test that expects an exact number of draws checks that none are
    // left.
    std::deque<int> values;
    // The returned source keeps a pointer to this Script, so the Script must stay where it is and
    // outlive the round that draws from it.
    RandomSource draw() {
        return [this](int lo, int hi) {
            EXPECT_FALSE(values.empty()) << "more draws than scripted";
            // A failed EXPECT does not leave the function, so this return is what keeps front()
            // from being called on an empty deque, which is undefined.
            if (values.empty()) return lo;
            int v = values.front();
            values.pop_front();
            EXPECT_GE(v, lo);
            EXPECT_LE(v, hi);
            return v;
        };
    }
};

// A round brought to the ingredients state with a known recipe.
Round choosing(Round::Rules rules = {}) {
    Round r(rules);
    // Set by hand, so no draw is made and tests can deliver 3, 7 and 12 by number.
    r.recipe = {3, 7, 12};
    r.changeState(Round::kChoose);
    // Index 4 is valid with ten creatures and is the highest one with five, so the helper works
    // for both sets of rules used here.
    EXPECT_TRUE(r.chooseCreature(4));
    r.openRecipe();
    // One pop-in is enough to reach kIngredients. With ingredientState off the same steps end in
    // kBusy.
    r.itemPoppedIn();
    return r;
}

}  // namespace

TEST(BrewingRound, TheRecipeHoldsThreeDifferentIngredientsForEverySeed) {
    std::set<int> seen;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        eng::RandomEngine::seed(seed);
        Round r;
        r.drawRecipe();
        std::set<int> items(r.recipe.begin(), r.recipe.end());
        // A set drops repeats, so three elements mean three different ingredients.
        EXPECT_EQ(items.size(), 3u) << "seed " << seed;
        for (int n : r.recipe) {
            EXPECT_GE(n, 1);
            EXPECT_LE(n, Round::kIngredientCount);
            seen.insert(n);
        }
    }
    // The numbers were checked to lie in 1..kIngredientCount, so a set of that size has no gaps.
    EXPECT_EQ(seen.size(), static_cast<size_t>(Round::kIngredientCount)) << "every ingredient can be asked for";
}

TEST(BrewingRound, ARecipeDrawIsRepeatedWhileItEqualsAnEarlierOne) {
    struct Case {
        std::deque<int> draws;
        std::array<int, 3> recipe;
    };
    // In the third row 5 and 9 are taken, the next 5, 9 and 9 are refused, and 16 fills the last
    // place. A refused draw leaves the places already filled alone.
    const Case cases[] = {
        {{5, 9, 2}, {5, 9, 2}},
        {{5, 5, 5, 9, 2}, {5, 9, 2}},
        {{5, 9, 5, 9, 9, 16}, {5, 9, 16}},
        {{1, 1, 16, 1, 16, 1, 2}, {1, 16, 2}},
    };
    for (const Case& c : cases) {
        Script s{c.draws};
        Round r({}, s.draw());
        r.drawRecipe();
        EXPECT_EQ(r.recipe, c.recipe);
        // Script reports a draw too many and this check finds one too few, so together they fix
        // the exact number of draws.
        EXPECT_TRUE(s.values.empty());
    }
}

TEST(BrewingRound, SixRequestsAreThreeOfEachKindInTheOrderTheDrawsAllow) {
    constexpr int R = Round::kRain, S = Round::kSun;
    struct Case {
        std::deque<int> draws;
        std::vector<int> kinds;
    };
    // In the last row 2 gives a sun, three 1s use up the rain, 2 gives the second sun, and the
    // final 1 turns to sun because rain has had its three.
    const Case cases[] = {
        {{1, 1, 1, 1, 1, 1}, {R, R, R, S, S, S}},  // the third rain turns later rain draws to sun
        {{2, 2, 2, 2, 2, 2}, {S, S, S, R, R, R}},
        {{1, 2, 1, 2, 1, 2}, {R, S, R, S, R, S}},
        {{2, 1, 1, 1, 2, 1}, {S, R, R, R, S, S}},
    };
    for (const Case& c : cases) {
        Script s{c.draws};
        Round r({}, s.draw());
        std::vector<int> kinds;
        for (int i = 0; i < Round::kRequestsPerPlay; ++i) kinds.push_back(r.nextRequest());
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(r.rainCount, 3);
        EXPECT_EQ(r.sunCount, 3);
    }
    // Without a script the round draws from the seeded engine. Three rains out of six requests
    // leave three for the other kind, so counting one is enough.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        eng::RandomEngine::seed(seed);
        Round r;
        int rain = 0;
        for (int i = 0; i < Round::kRequestsPerPlay; ++i) rain += r.nextRequest() == R;
        EXPECT_EQ(rain, 3) << "seed " << seed;
    }
}

TEST(BrewingRound, APlayGoesThroughItsStatesInOrder) {
    // Used in this order: 4, 9 and 11 for the recipe, 7 for the potion, then six requests. The
    // sixth request still takes a value although sun is the one kind left, as the empty script at
    // the end shows.
    Script s{{4, 9, 11, 7, 1, 2, 1, 2, 1, 2}};
    Round r({}, s.draw());
    r.drawRecipe();
    EXPECT_EQ(r.state(), Round::kBusy);  // the opening
    r.changeState(Round::kChoose);
    EXPECT_FALSE(r.chooseCreature(10)) << "there are ten creatures, 0..9";
    EXPECT_TRUE(r.chooseCreature(3));
    EXPECT_EQ(r.selected, 3);
    EXPECT_EQ(r.state(), Round::kBusy);
    EXPECT_FALSE(r.chooseCreature(5)) << "one choice per play";
    EXPECT_EQ(r.selected, 3);

    r.openRecipe();
    r.itemPoppedIn();
    EXPECT_EQ(r.state(), Round::kIngredients);
    for (int n : {4, 9}) EXPECT_FALSE(r.deliver(n).cookingStarts);
    auto last = r.deliver(11);
    EXPECT_TRUE(last.cookingStarts);
    EXPECT_EQ(r.state(), Round::kCooking);
    EXPECT_EQ(r.drawPotion(), 7);

    // The test sets both states itself, in the caller's place. The potion can be grabbed in
    // kPotion but not in kCooking or kBusy, so the second change has to come before the grab.
    r.changeState(Round::kBusy);    // end of the cooking
    r.changeState(Round::kPotion);  // the potion has faded in
    EXPECT_TRUE(r.grabPotion(true));
    EXPECT_EQ(r.releasePotion(true), Round::Drop::OnCreature);
    EXPECT_EQ(r.state(), Round::kBusy);
    EXPECT_EQ(r.grow(), Round::kChild);
    // Closes the growth step. Without it the next grow() would be refused and return kBaby.
    r.swapDone();

    for (int i = 0; i < Round::kRequestsPerPlay; ++i) {
        int kind = r.nextRequest();
        // nextRequest picks the kind but leaves it unanswerable; openRequest enters kRequest, a
        // right answer goes back to kBusy, and responderDone says what follows.
        r.openRequest();
        EXPECT_EQ(r.state(), Round::kRequest);
        EXPECT_TRUE(r.answer(kind));
        EXPECT_EQ(r.state(), Round::kBusy);
        // i starts at 0, so it is the sixth answer that leads to growth instead of another
        // request.
        EXPECT_EQ(r.responderDone(), i == 5 ? Round::AfterAnswer::Grow : Round::AfterAnswer::NextRequest);
    }
    EXPECT_EQ(r.needsMet, 6);
    EXPECT_EQ(r.grow(), Round::kMonster);
    r.swapDone();
    EXPECT_TRUE(r.fullyGrown());
    EXPECT_EQ(r.grow(), Round::kBaby) << "nothing grows beyond the monster";
    EXPECT_TRUE(s.values.empty());
}

TEST(BrewingRound, DeliveriesCountOnlyRecipeIngredientsInTheirState) {
    struct Case {
        const char* what;
        int state;
        std::vector<int> touches;
        // A delivered ingredient's place is overwritten with 99 while the others keep their
        // position and value.
        std::array<int, 3> recipeAfter;
        // The count of the last touch alone, not a sum: touching 7 twice reports 1 and then 0.
        int lastCount;
        int stateAfter;
    };
    const Case cases[] = {
        {"one in the recipe", Round::kIngredients, {7}, {3, 99, 12}, 1, Round::kIngredients},
        {"not in the recipe", Round::kIngredients, {8}, {3, 7, 12}, 0, Round::kIngredients},
        {"the same one twice", Round::kIngredients, {7, 7}, {3, 99, 12}, 0, Round::kIngredients},
        {"before the recipe has popped in", Round::kBusy, {3, 7, 12}, {3, 7, 12}, 0, Round::kBusy},
        {"all three", Round::kIngredients, {12, 3, 7}, {99, 99, 99}, 1, Round::kCooking},
        {"the last one twice", Round::kIngredients, {12, 3, 7, 7}, {99, 99, 99}, 0, Round::kCooking},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Round r = choosing();
        // choosing() ends in kIngredients, so the row's state is forced on top to try touches at
        // the wrong moment.
        r.changeState(c.state);
        Round::Delivery d;
        int starts = 0;
        for (int n : c.touches) {
            d = r.deliver(n);
            // Summed because d keeps just the latest result. In the last row the third touch
            // starts the cooking and the fourth overwrites that with false.
            starts += d.cookingStarts;
        }
        EXPECT_EQ(r.recipe, c.recipeAfter);
        EXPECT_EQ(d.count, c.lastCount);
        EXPECT_EQ(r.state(), c.stateAfter);
        EXPECT_EQ(starts, r.allDelivered() ? 1 : 0) << "the cooking starts once";
    }
}

TEST(BrewingRound, WithoutAnIngredientStateTheCookingStillStartsOncePerPlay) {
    Round::Rules park;
    park.creatureCount = 5;
    park.ingredientState = false;
    Round r = choosing(park);
    EXPECT_EQ(r.state(), Round::kBusy) << "a pop-in opens no state";
    EXPECT_EQ(r.deliver(3).count, 1);
    EXPECT_EQ(r.deliver(12).count, 1);
    EXPECT_TRUE(r.deliver(7).cookingStarts);
    // The first deliveries were accepted in kBusy, so going back to it shows that the state alone
    // does not refuse the repeats: each ingredient counts once.
    r.changeState(Round::kBusy);
    for (int n : {7, 3, 12}) {
        Round::Delivery again = r.deliver(n);
        EXPECT_FALSE(again.cookingStarts) << "a double tap on the last ingredient";
        EXPECT_EQ(again.count, 0);
    }
    EXPECT_EQ(r.state(), Round::kBusy);
    EXPECT_FALSE(r.chooseCreature(5)) << "five creatures, 0..4";
}

TEST(BrewingRound, APopInAfterTheLastDeliveryLeavesTheCookingAlone) {
    Round r = choosing();  // the first item popped in
    for (int n : {3, 7, 12}) r.deliver(n);
    ASSERT_EQ(r.state(), Round::kCooking);
    // Putting the round back into kIngredients here would interrupt a cooking that has already
    // started, so late pop-ins must have no effect.
    r.itemPoppedIn();  // the second and third ones arrive late
    r.itemPoppedIn();
    EXPECT_EQ(r.state(), Round::kCooking);
    EXPECT_FALSE(r.recipeOpen());
    EXPECT_FALSE(r.deliver(3).cookingStarts);
}

TEST(BrewingRound, ThePotionIsDraggedOnlyByATouchThatTookIt) {
    struct Case {
        const char* what;
        int state;
        bool onPotion;
        bool onCreature;
        bool grabbed;
        // None means that no drag was under way; Elsewhere means that a drag ended off the
        // creature.
        Round::Drop drop;
        int stateAfter;
    };
    const Case cases[] = {
        {"dropped on the creature", Round::kPotion, true, true, true, Round::Drop::OnCreature, Round::kBusy},
        {"dropped beside it", Round::kPotion, true, false, true, Round::Drop::Elsewhere, Round::kPotion},
        {"a touch beside the potion", Round::kPotion, false, true, false, Round::Drop::None, Round::kPotion},
        {"before the potion has faded in", Round::kCooking, true, true, false, Round::Drop::None, Round::kCooking},
        {"while it pours", Round::kBusy, true, true, false, Round::Drop::None, Round::kBusy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Round r;
        r.changeState(c.state);
        EXPECT_EQ(r.grabPotion(c.onPotion), c.grabbed);
        EXPECT_EQ(r.draggingPotion, c.grabbed);
        // Asked even when the grab failed: a touch that starts beside the potion and ends on the
        // creature must still give None.
        EXPECT_EQ(r.releasePotion(c.onCreature), c.drop);
        EXPECT_FALSE(r.draggingPotion);
        // A missed drop stays in kPotion, so the potion can be taken again. A hit goes to kBusy,
        // where a further grab is refused.
        EXPECT_EQ(r.state(), c.stateAfter);
    }
}

TEST(BrewingRound, PouringShowsFramesTwoToNine) {
    Round r;
    EXPECT_EQ(r.nextPourFrame(), 0) << "nothing pours before the pouring";
    r.startPour();
    std::vector<int> shown;
    // 0 stands for both not started and finished, so it ends the loop after frame 9.
    for (int f = r.nextPourFrame(); f != 0; f = r.nextPourFrame()) shown.push_back(f);
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(BrewingRound, OnlyTheRightResponderAnswersAndEachAnswerCountsOnce) {
    // One value is enough, because NextRequest just tells the caller to ask again; a draw made by
    // responderDone would be reported by the script.
    Script s{{1}};
    Round r({}, s.draw());
    EXPECT_EQ(r.nextRequest(), Round::kRain);
    EXPECT_FALSE(r.answer(Round::kRain)) << "the bubble has not faded in yet";
    r.openRequest();
    EXPECT_FALSE(r.answer(Round::kSun));
    EXPECT_EQ(r.state(), Round::kRequest);
    EXPECT_EQ(r.responderDone(), Round::AfterAnswer::Nothing) << "an end with no answer counts nothing";
    EXPECT_TRUE(r.answer(Round::kRain));
    EXPECT_FALSE(r.answer(Round::kRain));
    EXPECT_EQ(r.responderDone(), Round::AfterAnswer::NextRequest);
    EXPECT_EQ(r.responderDone(), Round::AfterAnswer::Nothing) << "a second end of the same answer";
    EXPECT_EQ(r.needsMet, 1);
}

TEST(BrewingRound, ACreatureGrowingStaysBusyUntilItsSwap) {
    struct Case {
        const char* what;
        bool reactionBefore;    // a tap reaction was playing when the growth began
        bool endDuringGrowth;   // something ended on its track 1 during the growth
    };
    const Case cases[] = {
        {"a quiet growth", false, false},
        {"a reaction running into the growth", true, true},
        {"a stray end", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Round r;
        // A running tap reaction does not hold up growth, so grow() below must succeed in this row
        // too.
        if (c.reactionBefore) {
            EXPECT_TRUE(r.tapCreature());
        }
        EXPECT_EQ(r.grow(), Round::kChild);
        EXPECT_TRUE(r.monsterBusy);
        // The end of a reaction must not free the creature while it grows; that is left to
        // swapDone.
        if (c.endDuringGrowth) r.creatureReactionEnded();
        EXPECT_TRUE(r.monsterBusy);
        EXPECT_FALSE(r.tapCreature()) << "no tap reaction during a growth step";
        EXPECT_EQ(r.grow(), Round::kBaby) << "one growth step at a time";
        r.swapDone();
        EXPECT_FALSE(r.monsterBusy);
        EXPECT_TRUE(r.tapCreature());
        EXPECT_FALSE(r.tapCreature()) << "a second tap during the reaction";
        r.creatureReactionEnded();
        EXPECT_TRUE(r.tapCreature());
    }
}

TEST(BrewingRound, TheCauldronReactsOnceAtATimeAndALandingKeepsItBusy) {
    Round r;
    EXPECT_TRUE(r.tapGentong());
    EXPECT_FALSE(r.tapGentong());
    r.gentongReactionEnded();
    // A landing makes the cauldron busy without a tap, and it is released by the same
    // gentongReactionEnded call as a tap reaction.
    r.gentongLanded();
    EXPECT_FALSE(r.tapGentong());
    r.gentongReactionEnded();
    EXPECT_TRUE(r.tapGentong());
}

TEST(BrewingRound, TheFirstPlayEndsOnceAndTheClosingStopsThePlay) {
    Round r;
    r.firstPlay = true;
    EXPECT_TRUE(r.endFirstPlay());
    EXPECT_FALSE(r.endFirstPlay());
    EXPECT_FALSE(r.firstPlay);

    Round c = choosing();
    c.changeState(Round::kPotion);
    // A drag is under way when the closing begins, so the closing has to cancel it: the later
    // release over the creature gives None.
    EXPECT_TRUE(c.grabPotion(true));
    EXPECT_TRUE(c.beginClosing());
    EXPECT_FALSE(c.beginClosing()) << "a second press during the closing";
    EXPECT_FALSE(c.answersTouches());
    EXPECT_FALSE(c.draggingPotion);
    EXPECT_EQ(c.releasePotion(true), Round::Drop::None);
    EXPECT_FALSE(c.tapCreature());
    EXPECT_FALSE(c.tapGentong());
    EXPECT_FALSE(c.grabPotion(true));
    // Ingredient 3 is in this recipe and would count in an open play. The 0 shows that asking for
    // kIngredients does not bring a closing round back to life.
    c.changeState(Round::kIngredients);
    EXPECT_EQ(c.deliver(3).count, 0);
}
