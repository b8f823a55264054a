// The brewing garden on the engine: layout on a wide window, the touch rules, the list, the
// cooking and pouring times, the requests, growth, hints and the closing; each mended fault
// with the case that showed it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/EventDispatcher.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/UserDefault.h"
#include "frame/GlobalVar.h"
#include "brewing_fixture.h"
#include "games/SceneBermain01MagicGarden.h"
#include "scenes/ScenePilihBermain.h"
#include "services/CustomVar.h"
#include "spine/SkeletonAnimation.h"

namespace {

using Round = BrewingRound;
using Garden = SceneBermain01MagicGarden;
using brewing::centre;
using brewing::world;
using eng::Vec2;

// Shared steps for the garden's tests. Creature numbers here start at 0, while the skeleton and
// animation names start at 1, so creature 6 is "Bayi7" and later "Anak7" and "Monster7".
class GardenScene : public brewing::SceneTest<Garden> {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Seeded for each test, so the random draws do not depend on which tests ran before.
        eng::RandomEngine::seed(7);
    }

    static Vec2 creatureSpot(Garden* g, int n) { return centre(g->creatures[static_cast<size_t>(n)]->getBoundingBox()); }

    // Touches the cells in the order of round.ingredients. The ASSERT leaves only this helper when
    // it fails, so a caller that needs the outcome checks the state itself, as toPotion does.
    static void deliverRecipe(Garden* g) {
        ASSERT_TRUE(until(g, Round::kIngredients));
        for (int n : g->round.ingredients) touchCell(g, n);
    }
    // The need is read only after the wait, because the responder has to match the request that is
    // open at that moment.
    static void answer(Garden* g) {
        ASSERT_TRUE(until(g, Round::kRequest));
        g->touchAt(centre(g->responderFor(g->round.weatherNeed)->getBoundingBox()));
    }
    // To the open potion: creature n chosen, the recipe delivered, the cooking over.
    void toPotion(Garden* g, int n = 3) {
        choose(g, n);
        deliverRecipe(g);
        ASSERT_TRUE(until(g, Round::kPotion));
    }

    // Counts only direct children of the garden that show the bubble picture. The cast skips the
    // skeletons and other nodes that hang there too.
    static int bubbles(Garden* g) {
        int n = 0;
        for (eng::Node* c : g->getChildren())
            if (auto* s = dynamic_cast<eng::Sprite*>(c); s && s->getResourceName() == "gelembung.png") ++n;
        return n;
    }
};

}  // namespace

// ------------------------------------------------------------------------------------------
// Layout and the touch rules

TEST_F(GardenScene, OnAWideWindowTheStoveSideKeepsItsPlaceFromTheLeftEdgeAndTheRestMovesWithTheContent) {
    struct Seen {
        std::vector<Vec2> fixed, moving;
    };
    // Plays the same opening with a given side margin and notes where the nodes stand in the
    // world. The margin is set before start(), so the scene is built with it, and the new seed
    // gives both runs the same draws.
    auto look = [&](float margin) {
        GlobalVar::relativeSize = Vec2(margin, 0);
        eng::RandomEngine::seed(7);
        Garden* g = start();
        choose(g, 0);
        run(3.5);  // the play area, the responders and the panel are in
        Seen s;
        // These nodes must stand at the same world place for any margin: the stove with its
        // cauldron and effects, the list with its panel and buttons, and the home button.
        for (eng::Node* n : std::vector<eng::Node*>{g->cloud, g->tungku, g->gentong, g->ripple, g->cookGlow,
                                                    g->ingredientList, g->ingredientPanel, g->upButton,
                                                    g->downButton, g->homeButton})
            s.fixed.push_back(world(n));
        for (eng::Node* n : std::vector<eng::Node*>{g->chosen(), g->creatures[5], g->pot, g->recipeItems[0],
                                                    g->recipeItems[2], g->sun, g->background})
            s.moving.push_back(world(n));
        return s;
    };
    // The wide look comes second on purpose: its scene is still the running one afterwards, so the
    // panel checks at the end see the margin of 171.
    Seen narrow = look(0), wide = look(171);
    for (size_t i = 0; i < narrow.fixed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(wide.fixed[i].x, narrow.fixed[i].x, 0.01);
        EXPECT_NEAR(wide.fixed[i].y, narrow.fixed[i].y, 0.01);
    }
    for (size_t i = 0; i < narrow.moving.size(); ++i) {
        SCOPED_TRACE(i);
        // Nodes that belong to the content shift by the whole margin, so a creature at x = 738
        // without a margin would stand at 909 with one of 171. Their height does not change.
        EXPECT_NEAR(wide.moving[i].x - narrow.moving[i].x, 171, 0.01);
        EXPECT_NEAR(wide.moving[i].y, narrow.moving[i].y, 0.01);
    }
    // The panel stands at the left edge with its list and buttons inside it.
    Garden* g = layer<Garden>();
    eng::Rect panel = g->ingredientPanel->getBoundingBox();
    // The left edge lies half a width before x = 71, which puts the centre of the panel at 71 even
    // with the wide margin.
    EXPECT_NEAR(panel.origin.x, 71 - panel.size.width / 2, 0.01);
    for (eng::Node* b : {static_cast<eng::Node*>(g->upButton), static_cast<eng::Node*>(g->downButton)})
        EXPECT_TRUE(panel.containsPoint(world(b)));
    EXPECT_NEAR(world(g->homeButton).x, 70, 0.01);
}

TEST_F(GardenScene, TheTapThatChoosesACreatureAlsoPlaysItsReaction) {
    Garden* g = start();
    ASSERT_TRUE(until(g, Round::kChoose));
    EXPECT_NE(g->getChildByTag(BrewingScene::kHintTag), nullptr) << "the first play points at a creature";
    // The trace only grows, so its size now serves as a mark: the counts below take in what is
    // recorded after it and leave out the sounds of the opening.
    size_t mark = trace->size();
    g->touchAt(creatureSpot(g, 6));
    EXPECT_EQ(g->round.selected, 6);
    EXPECT_EQ(g->round.state(), Round::kBusy);
    EXPECT_EQ(count({"playEffect", "sfx/tung.ogg"}, mark), 1u);
    EXPECT_EQ(count({"playEffect", "sfx/monsterKlik"}, mark), 1u);
    // Track 1 carries the reaction, while the idle runs on track 0. The name comes from the
    // creature's number plus one, so 6 gives "Bayi7Klik".
    const auto* reaction = g->creatures[6]->getCurrent(1);
    ASSERT_NE(reaction, nullptr);
    EXPECT_EQ(reaction->animation, "Bayi7Klik");
    EXPECT_EQ(g->getChildByTag(BrewingScene::kHintTag), nullptr);
    // The chosen creature is raised above the others.
    EXPECT_EQ(g->creatures[6]->getLocalZOrder(), 1);

    // A second tap during the reaction does nothing; the other creatures shrink away.
    mark = trace->size();
    g->touchAt(creatureSpot(g, 6));
    EXPECT_EQ(count({"playEffect", "sfx/monsterKlik"}, mark), 0u);
    // After 1.3 s the others have shrunk to nothing, the chosen one has arrived at its place, and
    // its reaction is over. The margin rx is part of the expected x because the creature moves
    // with the content.
    run(1.3);
    EXPECT_FLOAT_EQ(g->creatures[0]->getScale(), 0);
    EXPECT_NEAR(world(g->chosen()).x, rx + 738, 0.01);
    EXPECT_NEAR(world(g->chosen()).y, 312, 0.01);
    // The mark is still the one from before the second tap. That tap added nothing, so the single
    // sound counted here belongs to this third one.
    g->touchAt(creatureSpot(g, 6));
    EXPECT_EQ(count({"playEffect", "sfx/monsterKlik"}, mark), 1u) << "the reaction has ended";
}

// The growths parse no file: the chosen creature's child and monster are parsed at the choice,
// and nothing holds them once the scene is gone.
TEST_F(GardenScene, TheChosenCreaturesLaterFormsAreParsedAtTheChoiceAndLeaveWithTheScene) {
    Garden* g = start();
    ASSERT_TRUE(until(g, Round::kChoose));
    // The count is taken after the opening, so the files the scene parsed for itself are already
    // in it and the difference shows only what the choice adds.
    const size_t before = eng::SkeletonData::cachedCount();
    g->touchAt(creatureSpot(g, 6));
    EXPECT_EQ(eng::SkeletonData::cachedCount(), before + 2);
    // A few frames let the autorelease pool drain. Data that only the pool held would leave the
    // cache here and the count would fall back.
    run(0.1);
    EXPECT_EQ(eng::SkeletonData::cachedCount(), before + 2) << "held, not only left in the pool";
    std::string error;
    for (const char* base : {"spine/Monster/Anak7", "spine/Monster/Monster7"}) {
        // Loading a cached file again must not raise the count. This shows that the two entries
        // added by the choice are exactly the child and the monster of creature 6.
        ASSERT_NE(eng::SkeletonData::load(std::string(base) + ".json", std::string(base) + ".atlas", error), nullptr);
        EXPECT_EQ(eng::SkeletonData::cachedCount(), before + 2) << base << " was parsed already";
    }
    // The frames let the replacement happen and the old scene be released. A count of 0 means that
    // no skeleton data outlives the garden, not even that of the creatures which were never
    // chosen.
    director()->replaceScene(eng::Scene::create());
    frames(2);
    EXPECT_EQ(eng::SkeletonData::cachedCount(), 0u);
}

TEST_F(GardenScene, BeforeAnyChoiceTheFirstCreatureAnswersTapsDuringTheOpening) {
    Garden* g = start();
    // At 0.8 s the opening is still running and the round is busy, so this tap comes before
    // creatures can be chosen.
    run(0.8);
    ASSERT_EQ(g->round.state(), Round::kBusy);
    g->touchAt(creatureSpot(g, 0));
    ASSERT_NE(g->creatures[0]->getCurrent(1), nullptr);
    EXPECT_EQ(g->creatures[0]->getCurrent(1)->animation, "Bayi1Klik");
    // Of the creatures, number 0 reacts before a choice; a tap on number 4 starts nothing on its
    // reaction track.
    g->touchAt(creatureSpot(g, 4));
    EXPECT_EQ(g->creatures[4]->getCurrent(1), nullptr);
}

// ------------------------------------------------------------------------------------------
// The list

TEST_F(GardenScene, TheListOpensOnTheHighestNumbersAndItsButtonsStopBeyondItsEnds) {
    Garden* g = start();
    choose(g, 1);
    run(2);
    auto* list = g->ingredientList;
    EXPECT_EQ(list->getNumberOfCells(), 16);
    // cellAtIndex gives null for a cell that is out of view. Cell 15 present and cell 0 absent
    // means the list opens at its far end.
    ASSERT_NE(list->cellAtIndex(15), nullptr);
    EXPECT_EQ(list->cellAtIndex(0), nullptr);
    // Cell 0 is at the top of the list.
    EXPECT_GT(list->offsetFromIndex(0).y, list->offsetFromIndex(15).y);

    // Both buttons share one signature, so a case can hold the callback as a member pointer and
    // the loop can press either.
    struct Case {
        const char* what;
        void (BrewingScene::*press)(eng::Ref*);
        int presses;
        float end;
    };
    // The order matters: the first case leaves the list at -1280, and the second starts there. It
    // has to cover the 1330 up to 50 in 20 presses, which needs at least 66.5 on average for each
    // press.
    const Case cases[] = {
        {"up, far past the first cell", &BrewingScene::ButtonUpCallback, 20, -1280},
        {"down, past the last cell", &BrewingScene::ButtonDownCallback, 20, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t mark = trace->size();
        for (int i = 0; i < c.presses; ++i) {
            (g->*c.press)(nullptr);
            run(0.2);
            // The offset is checked after every press and not only at the end, so a press that
            // overshoots and is pulled back later would still show.
            float y = list->getContentOffset().y;
            EXPECT_GE(y, -1280.0f);
            EXPECT_LE(y, 50.0f);
        }
        EXPECT_FLOAT_EQ(list->getContentOffset().y, c.end);
        // A press sounds even when the list already stands at its end, so the count equals the
        // presses and not the steps moved.
        EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), static_cast<size_t>(c.presses));
    }

    // The strip beyond the last cell is blank: a tap there reaches no cell.
    ASSERT_TRUE(until(g, Round::kIngredients));
    // With the offset at 50 the cells begin 50 above the lower edge of the list, so the point at y
    // = 20 falls in the blank strip.
    list->setContentOffset(Vec2(0, 50), false);
    size_t mark = trace->size();
    auto* d = director()->getEventDispatcher();
    Vec2 blank = list->convertToWorldSpace(Vec2(65, 20));
    d->touchBegan(5, blank);
    frame();
    d->touchEnded(5, blank);
    frame();
    EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 0u);
    // The same at the other end: with the offset at -1280, the point at y = 440 is beyond the
    // first cell.
    list->setContentOffset(Vec2(0, -1280), false);
    Vec2 top = list->convertToWorldSpace(Vec2(65, 440));
    d->touchBegan(5, top);
    frame();
    d->touchEnded(5, top);
    frame();
    EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 0u);
    // A delivery overwrites its entry in round.recipe with kDelivered, so untouched entries prove
    // that neither tap delivered anything.
    for (int n : g->round.recipe) EXPECT_NE(n, Round::kDelivered);
}

TEST_F(GardenScene, AnIngredientFliesFromTheTouchedCellIntoTheCauldron) {
    Garden* g = start();
    choose(g, 2);
    ASSERT_TRUE(until(g, Round::kIngredients));
    struct Case {
        const char* what;
        bool layerSawTheTouch;
    };
    // The second case calls the list's callback without any touch on the layer. The garden then
    // holds an old touch point, and the flight must start at the cell's picture instead.
    const Case cases[] = {{"through the dispatcher", true}, {"claimed by the list first", false}};
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(cases[k].what);
        int ingredient = g->round.ingredients[k];
        eng::TableViewCell* cell = cellFor(g, ingredient);
        ASSERT_NE(cell, nullptr);
        Vec2 picture = world(cell->getChildByTag(BrewingScene::kCellPictureTag));
        // The touch lies beside the middle of the picture, so a flight from the finger and one
        // from the picture differ by far more than the tolerance of 0.5.
        Vec2 touch = picture + Vec2(10, 20);
        if (cases[k].layerSawTheTouch) {
            auto* d = director()->getEventDispatcher();
            d->touchBegan(4, touch);
            d->touchEnded(4, touch);
        } else {
            g->touchPoint = Vec2(900, 700);  // a touch long ago, somewhere else
            g->tableCellTouched(g->ingredientList, cell);
        }
        // The flying picture is a new child of the garden. The recipe item of the same ingredient
        // has the same file name, so it is left out by its pointer.
        std::vector<eng::Sprite*> flying;
        for (eng::Node* c : g->getChildren())
            if (auto* sp = dynamic_cast<eng::Sprite*>(c);
                sp && sp != g->recipeItems[k] && sp->getResourceName() == "Bahan" + std::to_string(ingredient) + ".png")
                flying.push_back(sp);
        ASSERT_EQ(flying.size(), 1u);
        eng::Sprite* fly = flying[0];
        Vec2 from = cases[k].layerSawTheTouch ? touch : picture;
        EXPECT_NEAR(fly->getPositionX(), from.x, 0.5);
        EXPECT_NEAR(fly->getPositionY(), from.y, 0.5);
        // The item is ticked off at the touch, while the picture is still in the air.
        EXPECT_EQ(g->recipeItems[k]->getTag(), Round::kDelivered);
        EXPECT_NE(g->recipeItems[k]->getChildByTag(BrewingScene::kCheckTag), nullptr);
        // The reference keeps the sprite alive after the garden removes it, so its place and its
        // missing parent can still be read at the end.
        eng::RefPtr<eng::Sprite> held(fly);
        size_t mark = trace->size();
        // The splash sound is due 0.7 s after the touch. This stops one frame earlier, at about
        // 0.683 s, and the next step reaches about 0.717 s.
        run(0.7 - 1.0 / 60);
        EXPECT_EQ(count({"playEffect", "sfx/air_plung"}, mark), 0u);
        run(2.0 / 60);
        EXPECT_EQ(count({"playEffect", "sfx/air_plung"}, mark), 1u) << "the landing";
        EXPECT_TRUE(g->ripple->isVisible());
        // Brings the time to about 0.767 s, past the end of the flight at 0.75 s. The sprite then
        // rests 210 above the cauldron's position.
        run(0.75 - 0.7);
        EXPECT_NEAR(fly->getPositionX(), g->gentong->getPositionX(), 0.5);
        EXPECT_NEAR(fly->getPositionY(), g->gentong->getPositionY() + 210, 0.5);
        run(0.1);  // the shrink ends last
        EXPECT_EQ(fly->getParent(), nullptr);
    }
}

TEST_F(GardenScene, ReimagedSpritesKeepTheirPlaceScaleAndOrder) {
    Garden* g = start();
    choose(g, 0);
    run(2);
    auto* list = g->ingredientList;
    // Scrolling recycles cells: every picture shows its own cell's ingredient at its place.
    for (float y : {-300.0f, -700.0f, -1150.0f, 0.0f}) {
        // The offset is set without animation, so the cells are exchanged at once and can be
        // checked without running a frame. All four values lie within the list's range of -1280 to
        // 50.
        list->setContentOffset(Vec2(0, y), false);
        for (eng::TableViewCell* cell : list->getVisibleCells()) {
            auto* p = cell->getChildByTag<eng::Sprite>(BrewingScene::kCellPictureTag);
            ASSERT_NE(p, nullptr);
            // Cells count from 0 and ingredients from 1, so cell 0 shows Bahan1.png and cell 15
            // shows Bahan16.png.
            EXPECT_EQ(p->getResourceName(), "Bahan" + std::to_string(cell->getIdx() + 1) + ".png");
            EXPECT_EQ(p->getPosition(), Vec2(65, 30));
            EXPECT_FLOAT_EQ(p->getScale(), 1);
        }
    }
    // The potion's pouring frames keep where it stands, its scale and z-order.
    eng::Sprite* potion = g->potion;
    // An unusual place and scale are chosen so that a new picture which reset either of them would
    // show.
    potion->setPosition(300, 300);
    potion->setScale(1.3f);
    // Potion numbers start at 1 and the colour table at 0, so number 4 is expected in the colour
    // at index 3.
    g->round.potionId = 4;
    g->tuangPotion();
    // The pouring changes the picture every 0.15 s. The eight changes, to frames 2 to 9, take 1.2
    // s in all.
    for (int f = 2; f <= 9; ++f) {
        run(0.15);
        EXPECT_EQ(potion->getResourceName(), "SceneBermain01MagicGarden/Air1Tuang" + std::to_string(f) + ".png");
        EXPECT_EQ(potion->getPosition(), Vec2(300, 300));
        EXPECT_FLOAT_EQ(potion->getScale(), 1.3f);
        EXPECT_EQ(potion->getLocalZOrder(), 4);
        EXPECT_EQ(potion->getColor(), BrewingScene::kPotionColors[3]);
    }
}

// ------------------------------------------------------------------------------------------
// Cooking, the potion and pouring

TEST_F(GardenScene, CookingRunsTenBubbleChainsFromTwoSecondsAndThePotionDragsFromSevenAndAHalf) {
    Garden* g = start();
    choose(g, 3);
    size_t mark = trace->size();
    deliverRecipe(g);
    // Cooking time counts from the third delivery. runTo measures the remaining time from the
    // clock on each call, so the rounding of earlier steps to whole frames does not add up.
    double t0 = now();
    auto runTo = [&](double t) { run(t0 + t - now()); };
    // The cooking begins with the last touch, not with the last landing, which comes 0.7 s later.
    EXPECT_EQ(g->round.state(), Round::kCooking);
    EXPECT_EQ(count({"playEffect", "sfx/air_masak.ogg"}, mark), 1u);
    ASSERT_NE(g->tungku->getCurrent(0), nullptr);
    EXPECT_EQ(g->tungku->getCurrent(0)->animation, "TungkuIdleHidup");

    // The pairs one frame before and one frame after a moment fix it to within a frame without
    // depending on how the frame itself rounds.
    runTo(2.0 - 1.0 / 60);
    EXPECT_EQ(bubbles(g), 0);
    runTo(2.0 + 1.0 / 60);
    EXPECT_EQ(bubbles(g), 1);
    runTo(3.55);
    EXPECT_EQ(bubbles(g), 10) << "one bubble for each of ten chains";
    runTo(4.05);  // the liquid shows its colour
    std::string liquid = "TungkuAir" + std::to_string(g->round.potionId);
    // The liquid is an attachment in the slot "TungkuAir0". Its name ends in the potion's number,
    // while the colour table is read at that number minus one.
    EXPECT_EQ(g->gentong->getAttachment("TungkuAir0"), liquid);
    EXPECT_EQ(g->potion->getColor(), BrewingScene::kPotionColors[static_cast<size_t>(g->round.potionId - 1)]);
    runTo(5.9);
    EXPECT_EQ(bubbles(g), 10) << "still cooking just before 6 s";
    runTo(6.05);
    // The end of the cooking does not yet open the potion: the round stays busy from 6 s until the
    // potion can be dragged at 7.5 s.
    EXPECT_EQ(g->round.state(), Round::kBusy);
    EXPECT_EQ(g->tungku->getCurrent(0)->animation, "TungkuIdleMati");
    // Chains that are running at 6 s may finish their last bubble, so the count reaches 0 only
    // about a second later.
    runTo(7.1);
    EXPECT_EQ(bubbles(g), 0) << "the chains have died out";
    auto potionShow = timesOf({"playEffect", "sfx/potionShow.ogg"}, mark);
    ASSERT_EQ(potionShow.size(), 1u);
    EXPECT_NEAR(potionShow[0] - t0, 6.0, 0.02);

    // The potion shows at 6.5 s and takes the finger from 7.5 s, not a frame before.
    GlobalVar::relativeSize = Vec2(rx, 0);
    // A second play checks the potion's own times, since the first has already run past them. The
    // margin is set again before the scene is built.
    Garden* h = start();
    choose(h, 3);
    deliverRecipe(h);
    t0 = now();
    run(6.5 - 1.0 / 60);
    EXPECT_FALSE(h->potion->isVisible());
    frame();
    frame();
    EXPECT_TRUE(h->potion->isVisible());
    // The cauldron's liquid is taken away when the potion shows, so the two are not seen together.
    EXPECT_EQ(h->gentong->getAttachment("TungkuAir0"), "");
    // Runs the rest of the way to one frame before 7.5 s, less the time already spent. The potion
    // is visible by then, yet a touch on it must not start a drag.
    run(7.5 - (now() - t0) - 1.0 / 60);
    h->touchAt(centre(h->potion->getBoundingBox()));
    EXPECT_FALSE(h->round.draggingPotion);
    run(2.0 / 60);
    EXPECT_EQ(h->round.state(), Round::kPotion);
    h->touchAt(centre(h->potion->getBoundingBox()));
    EXPECT_TRUE(h->round.draggingPotion);
}

TEST_F(GardenScene, DeliveringAllThreeBeforeTheLastPopInKeepsTheCooking) {
    Garden* g = start();
    choose(g, 5);
    ASSERT_TRUE(until(g, Round::kIngredients));  // the first item has popped in, not yet the others
    // The third item is still small here, which proves that the deliveries below really come
    // before its pop-in has ended.
    EXPECT_LT(g->recipeItems[2]->getScale(), 0.5f);
    size_t mark = trace->size();
    for (int n : g->round.ingredients) touchCell(g, n);
    ASSERT_EQ(g->round.state(), Round::kCooking);
    // Each pop-in still waiting would have ended by now. None of them may put the round back to
    // taking ingredients.
    run(1.2);  // the late pop-ins are due
    EXPECT_EQ(g->round.state(), Round::kCooking);
    EXPECT_FLOAT_EQ(g->recipeItems[2]->getScale(), 0) << "the panel has gone with its items";
    // Touches a delivered ingredient again during the cooking, which must not start a second one.
    touchCell(g, g->round.ingredients[0]);
    // Together with the 1.2 s before, this is about 3.6 s of cooking, when all ten chains run. A
    // second cooking would show as more than ten bubbles.
    run(2.4);
    EXPECT_EQ(count({"playEffect", "sfx/air_masak.ogg"}, mark), 1u) << "cooked once";
    EXPECT_EQ(bubbles(g), 10);
    EXPECT_EQ(g->round.state(), Round::kCooking);
}

TEST_F(GardenScene, ALandingDuringASplashShowsTheNewSplashToItsEnd) {
    Garden* g = start();
    choose(g, 1);
    ASSERT_TRUE(until(g, Round::kIngredients));
    // Lets the other items finish popping in, so only the two landings are at work below.
    run(1.2);
    touchCell(g, g->round.ingredients[0]);
    // The second touch follows 0.3 s after the first, so the landings come at about 0.7 s and 1.0
    // s.
    run(0.3);
    touchCell(g, g->round.ingredients[1]);
    const double splash = g->ripple->getAnimationDuration("BahanRiak");
    // The splash has to last longer than the 0.3 s between the landings, or the second would not
    // fall into the first.
    ASSERT_GT(splash, 0.4);
    run(0.7 - 0.3);  // the first landing
    EXPECT_TRUE(g->ripple->isVisible());
    run(0.3);  // the second lands during the first splash
    EXPECT_TRUE(g->ripple->isVisible());
    // Reaches a moment just before the second splash ends. The first would have ended 0.3 s
    // earlier, so hiding the ripple at that end would show here.
    run(splash - 2.0 / 60);
    EXPECT_TRUE(g->ripple->isVisible()) << "the replaced splash's end does not hide the new one";
    run(4.0 / 60);
    EXPECT_FALSE(g->ripple->isVisible());
}

TEST_F(GardenScene, APotionLetGoBesideTheCreatureStaysAndACancelledTouchLetsItGo) {
    Garden* g = start();
    toPotion(g, 3);
    auto* d = director()->getEventDispatcher();
    Vec2 potionAt = centre(g->potion->getBoundingBox());
    // A point well away from the chosen creature, which stands at about (rx + 738, 312), so
    // letting go here does not start the pouring.
    Vec2 beside(rx + 560, 560);

    struct Case {
        const char* what;
        bool cancel;
    };
    for (const Case& c : {Case{"released beside", false}, Case{"cancelled on the way", true}}) {
        SCOPED_TRACE(c.what);
        size_t mark = trace->size();
        d->touchBegan(1, potionAt);
        frame();
        EXPECT_EQ(count({"playEffect", "sfx/drag.ogg"}, mark), 1u);
        d->touchMoved(1, beside);
        frame();
        if (c.cancel)
            d->touchCancelled(1);
        else
            d->touchEnded(1, beside);
        frame();
        EXPECT_FALSE(g->round.draggingPotion);
        EXPECT_EQ(g->round.state(), Round::kPotion);
        EXPECT_NEAR(g->potion->getPositionX(), beside.x, 0.01);
        // The next touch elsewhere does not pull the potion.
        d->touchBegan(2, Vec2(rx + 900, 80));
        d->touchMoved(2, Vec2(rx + 950, 90));
        d->touchEnded(2, Vec2(rx + 950, 90));
        frame();
        EXPECT_NEAR(g->potion->getPositionX(), beside.x, 0.01);
        // The potion has stayed where it was let go, so the next case must take hold of it there.
        potionAt = centre(g->potion->getBoundingBox());
    }
    // A second finger neither moves nor drops a potion it never took.
    d->touchBegan(1, potionAt);
    d->touchBegan(2, Vec2(rx + 900, 80));
    // The second finger ends on the creature, where letting go of a held potion would pour it. The
    // potion belongs to finger 1, so nothing may happen.
    d->touchMoved(2, centre(g->chosen()->getBoundingBox()));
    d->touchEnded(2, centre(g->chosen()->getBoundingBox()));
    frame();
    EXPECT_TRUE(g->round.draggingPotion);
    EXPECT_EQ(g->round.state(), Round::kPotion);
    d->touchEnded(1, potionAt);
    frame();
}

TEST_F(GardenScene, PouringShowsItsFramesAndTheFirstRequestComesFourSecondsAfter) {
    Garden* g = start();
    toPotion(g, 8);
    size_t mark = trace->size();
    dropPotionOnCreature(g);
    EXPECT_EQ(g->round.state(), Round::kBusy);
    EXPECT_EQ(count({"playEffect", "sfx/monster_garden3_hasil.ogg"}, mark), 1u);
    // A touch on the potion while it moves and pours does nothing.
    g->touchAt(centre(g->potion->getBoundingBox()));
    EXPECT_FALSE(g->round.draggingPotion);
    run(0.3);
    // The potion first moves to the creature, and this sound marks the start of the pouring. The
    // times below are measured from it.
    auto pour = timesOf({"playEffect", "sfx/air_tuang.ogg"}, mark);
    ASSERT_EQ(pour.size(), 1u);
    std::vector<std::string> frameSeen;
    std::vector<double> at;
    // 80 frames are about 1.33 s, a little more than the 1.2 s of pouring. A picture is noted only
    // when it differs from the last one.
    for (int n = 0; n < 80; ++n) {
        if (frameSeen.empty() || frameSeen.back() != g->potion->getResourceName()) {
            frameSeen.push_back(g->potion->getResourceName());
            at.push_back(now());
        }
        frame();
    }
    EXPECT_FALSE(g->potion->isVisible()) << "the bottle is empty";
    // The picture at the start and the eight that follow. Entry i shows frame i + 1, due i times
    // 0.15 s after the sound, so entry 8 is frame 9 at 1.2 s.
    ASSERT_EQ(frameSeen.size(), 9u);
    for (size_t i = 1; i < frameSeen.size(); ++i) {
        EXPECT_EQ(frameSeen[i], "SceneBermain01MagicGarden/Air1Tuang" + std::to_string(i + 1) + ".png");
        EXPECT_NEAR(at[i] - pour[0], 0.15 * static_cast<double>(i), 0.02);
    }
    double pourEnd = pour[0] + 1.2;
    // The stage changes as soon as the growth begins. The skeleton is swapped later, which is why
    // the file name is checked only at the end.
    EXPECT_EQ(g->round.growth, Round::kChild);
    // The first request: 4 s after the pouring, not a frame before.
    run(pourEnd + 4 - now() - 1.0 / 60);
    EXPECT_EQ(g->getChildByTag(BrewingScene::kNeedTag), nullptr);
    run(2.0 / 60);
    EXPECT_NE(g->getChildByTag(BrewingScene::kNeedTag), nullptr);
    EXPECT_EQ(g->chosen()->getJsonFile(), "spine/Monster/Anak9.json");
}

// ------------------------------------------------------------------------------------------
// Growth and requests

TEST_F(GardenScene, AReactionRunningIntoAGrowthKeepsTheCreatureBusyUntilTheSwap) {
    Garden* g = start();
    toPotion(g, 2);
    dropPotionOnCreature(g);
    // 0.3 s for the way to the creature and 1.2 s of pouring, less two frames. The creature is
    // still a baby and can start a reaction that the growth then cuts off.
    run(0.3 + 1.2 - 2.0 / 60);  // just before the pouring ends
    ASSERT_EQ(g->round.growth, Round::kBaby);
    g->touchAt(centre(g->chosen()->getBoundingBox()));
    ASSERT_NE(g->chosen()->getCurrent(1), nullptr);
    run(3.0 / 60);  // the growth begins
    ASSERT_EQ(g->round.growth, Round::kChild);
    EXPECT_TRUE(g->round.monsterBusy);
    EXPECT_EQ(g->chosen()->getCurrent(1), nullptr) << "the reaction was ended by the growth";
    size_t mark = trace->size();
    // Six steps of 0.49 s make 2.94 s, just short of the 3 s the growth takes. A tap at any of
    // these steps must find the creature busy.
    for (int i = 0; i < 6; ++i) {
        run(0.49);
        g->touchAt(centre(g->chosen()->getBoundingBox()));
    }
    run(0.1);
    EXPECT_EQ(count({"playEffect", "sfx/monsterKlik"}, mark), 0u);
    EXPECT_EQ(g->chosen()->getJsonFile(), "spine/Monster/Anak3.json");
    EXPECT_FALSE(g->round.monsterBusy);
    // Only the idle on track 0 is left after the swap, so nothing of the interrupted reaction
    // carries over to the child.
    EXPECT_EQ(g->chosen()->getTrackIndices(), std::vector<int>{0});
    EXPECT_EQ(g->chosen()->getCurrent(0)->animation, "Anak3Idle");
    // A growth plays this sound five times. The count opens three trace entries before the mark,
    // so that what sounded as the growth began is taken in too.
    EXPECT_EQ(count({"playEffect", "sfx/cringVeryShort.ogg"}, mark - 3), 5u);
}

TEST_F(GardenScene, SixRequestsThreeOfEachGrowTheMonsterAndTheEndFollowsTheSwap) {
    Garden* g = start();
    toPotion(g, 4);
    dropPotionOnCreature(g);
    int rain = 0, sun = 0;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(until(g, Round::kRequest));
        int kind = g->round.weatherNeed;
        (kind == Round::kRain ? rain : sun)++;
        auto* responder = static_cast<eng::SkeletonAnimation*>(g->responderFor(kind));
        auto* other = g->responderFor(kind == Round::kRain ? Round::kSun : Round::kRain);
        // The home place is noted before the answer, while the responder still stands there.
        Vec2 home = responder->getPosition();
        g->touchAt(centre(other->getBoundingBox()));
        EXPECT_EQ(g->round.state(), Round::kRequest) << "the other responder is ignored";
        g->touchAt(centre(responder->getBoundingBox()));
        EXPECT_EQ(g->round.state(), Round::kBusy);
        // The responder is lifted in front while it answers.
        EXPECT_EQ(responder->getLocalZOrder(), 10);
        // The request counts as met when the responder's one-shot animation ends, not at the tap.
        // The wait below gives this up to 6 s.
        int met = g->round.needsMet;
        // Waits for the one-shot, then for the way home.
        for (int n = 0; n < 6 * 60 && g->round.needsMet == met; ++n) frame();
        EXPECT_EQ(g->round.needsMet, met + 1);
        // Another end on the responder's track counts nothing.
        responder->addAnimation(1, kind == Round::kRain ? "AwanHujan" : "MatahariSinar", false);
        run(1.3);
        EXPECT_EQ(g->round.needsMet, met + 1);
        EXPECT_NEAR(responder->getPositionX(), home.x, 0.01);
        EXPECT_NEAR(responder->getPositionY(), home.y, 0.01);
        if (i == 5) break;
    }
    EXPECT_EQ(rain, 3);
    EXPECT_EQ(sun, 3);
    EXPECT_EQ(g->round.needsMet, 6);
    // The sixth answer grew the monster: the swap came 3 s after the growth began, the end 3 s later.
    EXPECT_EQ(g->round.growth, Round::kMonster);
    size_t mark = trace->size();
    for (int n = 0; n < 8 * 60 && !g->playAgainButton; ++n) frame();
    ASSERT_NE(g->playAgainButton, nullptr);
    // Counted over the whole trace and not from the mark: five sounds for the growth to the child
    // and five for the growth to the monster.
    auto crings = timesOf({"playEffect", "sfx/cringVeryShort.ogg"});
    ASSERT_EQ(crings.size(), 10u);
    EXPECT_EQ(g->chosen()->getJsonFile(), "spine/Monster/Monster5.json");
    EXPECT_EQ(g->chosen()->getCurrent(0)->animation, "Monster5Idle");
    auto end = timesOf({"playEffect", "sfx/cringEnd.ogg"}, mark);
    ASSERT_EQ(end.size(), 1u);
    // The last of the five sounds comes 0.4 s before the swap, and the end follows 3 s after the
    // swap, so 3.4 s lie between the two sounds.
    EXPECT_NEAR(end[0] - crings.back(), 0.4 + 3.0, 0.03) << "the end follows the swap by 3 s";
    EXPECT_EQ(CustomVar::replayTo, 1);
    EXPECT_EQ(CustomVar::dis, g);
    // The monster still answers taps.
    g->touchAt(centre(g->chosen()->getBoundingBox()));
    ASSERT_NE(g->chosen()->getCurrent(1), nullptr);
    EXPECT_EQ(g->chosen()->getCurrent(1)->animation, "Monster5Klik");
}

TEST_F(GardenScene, HintsShowInEveryPlayUntilTheFirstWeatherAnswerThenNeverAgain) {
    auto* store = eng::UserDefault::getInstance();
    // A play left before its first answer leaves the hints on.
    Garden* g = start();
    toPotion(g, 0);
    EXPECT_NE(g->getChildByTag(BrewingScene::kHintTag), nullptr) << "the potion hint";
    // Choosing, cooking and seeing the potion hint do not clear the flag; only a weather answer
    // does.
    EXPECT_TRUE(CustomVar::isFirstPlay[0]);

    g = start();
    ASSERT_TRUE(until(g, Round::kChoose));
    EXPECT_NE(g->getChildByTag(BrewingScene::kHintTag), nullptr) << "a new play points again";
    toPotion(g, 0);
    dropPotionOnCreature(g);
    ASSERT_TRUE(until(g, Round::kRequest));
    eng::Node* hint = g->getChildByTag(BrewingScene::kHintTag);
    ASSERT_NE(hint, nullptr);
    size_t mark = trace->size();
    answer(g);
    EXPECT_EQ(g->getChildByTag(BrewingScene::kHintTag), nullptr);
    EXPECT_FALSE(CustomVar::isFirstPlay[0]);
    // The default is true, so false can only come from a value that was really stored.
    EXPECT_FALSE(store->getBoolForKey("FirstPlay1", true));
    EXPECT_EQ(count({"\"settings\"", "FirstPlay1"}, mark), 1u);
    ASSERT_TRUE(until(g, Round::kRequest));
    EXPECT_EQ(g->getChildByTag(BrewingScene::kHintTag), nullptr) << "the next request has no hint";
    answer(g);
    EXPECT_EQ(count({"\"settings\"", "FirstPlay1"}, mark), 1u) << "written once";

    // The next play of this run shows none, and neither does a run that loads the flag.
    g = start();
    ASSERT_TRUE(until(g, Round::kChoose));
    EXPECT_EQ(g->getChildByTag(BrewingScene::kHintTag), nullptr);
    // Drops the settings held in memory, as a new run of the program would, and the next line
    // loads the flag as that run does. The stored value must have survived for the hints to stay
    // away.
    eng::UserDefault::reset();
    CustomVar::isFirstPlay[0] = eng::UserDefault::getInstance()->getBoolForKey("FirstPlay1", true);
    g = start();
    toPotion(g, 0);
    EXPECT_EQ(g->getChildByTag(BrewingScene::kHintTag), nullptr);
}

// ------------------------------------------------------------------------------------------
// Closing and play again

TEST_F(GardenScene, TheSelectionsFirstButtonOpensTheGarden) {
    director()->replaceScene(ScenePilihBermain::scene());
    frame();
    auto* selection = layer<ScenePilihBermain>();
    ASSERT_NE(selection, nullptr);
    size_t mark = trace->size();
    // The callback is called directly, without a sender, in place of a touch on the button.
    selection->ButtonBermain01MagicGardenCallback(nullptr);
    EXPECT_EQ(count({"\"replace\"", "SceneBermain01MagicGarden"}, mark), 1u);
    // Leaves time for the change of scene before the garden is looked up as the running layer.
    run(0.5);
    Garden* g = layer<Garden>();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(until(g, Round::kChoose));
}
