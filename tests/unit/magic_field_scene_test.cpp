// The magic field on the engine, frame by frame: its layout on a wide window, planting and
// feeding by touch, the request beat, the sun and the growths, the harvest and its hand-over
// to the result panel, and the closing.
#include <algorithm>
#include <functional>
#include <string>

#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "frame/GlobalVar.h"
#include "frame_fixture.h"
#include "games/SceneBermain03MagicField.h"
#include "scenes/ScenePilihBermain.h"
#include "services/CustomVar.h"
#include "spine/SkeletonAnimation.h"

namespace {

using Field = MagicField;
using Scene = SceneBermain03MagicField;

class MagicFieldScene : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        eng::RandomEngine::seed(17);
    }

    // The field, its opening over. With `quietBeats` the plots ask only when a test says so.
    Scene* start(bool quietBeats = true) {
        director()->replaceScene(Scene::scene());
        frame();
        g = layer<Scene>();
        if (!g) return nullptr;
        scriptRolls();
        if (quietBeats) g->unschedule("requestBeat");
        settle();
        return g;
    }
    // Creature numbers, beats and requests from the fixture's fields.
    void scriptRolls() {
        g->field.setRandom([this](int lo, int hi) {
            if (hi == Field::kCreatures) return creature;
            if (lo == Field::kMinBeat) return beat;
            return ingredient;
        });
    }
    void settle(double seconds = 5) {
        for (int n = 0; n < seconds * 60 && g->freeze; ++n) frame();
    }
    // Steps until the condition holds (at most `seconds`); the frames it took, -1 if never.
    int until(const std::function<bool()>& cond, double seconds = 10) {
        for (int n = 0; n <= seconds * 60; ++n) {
            if (cond()) return n;
            frame();
        }
        return -1;
    }
    static bool moving(eng::Node* n) { return n && n->getNumberOfRunningActions() > 0; }

    // A touch at one point, lifted at another.
    void drag(eng::Vec2 from, eng::Vec2 to) {
        g->touchBeganAt(from);
        g->touchMovedTo(to);
        g->touchEndedAt(to);
    }
    eng::Vec2 plotAt(int plot) const { return g->plots[static_cast<size_t>(plot)]->getPosition(); }
    // Inside the sun and clear of Rilo's box beside it.
    eng::Vec2 sunTap() const { return g->sun->getPosition() + eng::Vec2(30, 0); }

    // Waits for the next baby and drops it on the plot.
    void plantOn(int plot) {
        ASSERT_GE(until([&] { return g->seedBaby && !moving(g->seedBaby); }, 4), 0) << "no baby came";
        drag(g->seedBaby->getPosition() + eng::Vec2(0, 40), plotAt(plot));
        ASSERT_EQ(g->field.plot(plot).stage, 2);
    }
    // The plot's open request, opening one when it has none.
    int ask(int plot) {
        if (!g->bubble(plot)) g->generateRequest(plot);
        return g->field.plot(plot).request;
    }
    // Takes ingredient n out of the box and drops it on the plot.
    void offer(int plot, int n) {
        g->generateBahan(n - 1);
        frames(31);
        drag(g->ingredientIcon->getPosition(), plotAt(plot));
    }
    void tapTheSun() {
        ASSERT_GE(until([&] { return !g->field.sunBusy; }, 3), 0);
        g->touchBeganAt(sunTap());
        g->touchEndedAt(sunTap());
    }
    // Feeds and suns the plot until it stands at `stage`, each growth to its end.
    void growTo(int plot, int stage) {
        while (g->field.plot(plot).stage < stage) {
            const int r = ask(plot);
            if (Field::isSunRequest(r)) {
                tapTheSun();
                ASSERT_GE(until([&] { return !g->field.plot(plot).growing; }, 4), 0);
            } else {
                offer(plot, r);
                settle();
            }
        }
    }

    // Steps frame by frame until a trace line holds the pieces; the frames taken, -1 if never.
    int framesUntilTraced(std::initializer_list<const char*> pieces, double seconds = 10) {
        const size_t mark = trace->size();
        for (int n = 0; n <= seconds * 60; ++n) {
            if (first(pieces, mark) != std::string::npos) return n;
            frame();
        }
        return -1;
    }
    static std::string queued(eng::SkeletonAnimation* s, int track) {
        const auto* cur = s->getCurrent(track);
        std::vector<std::string> q = s->getQueued(track);
        return cur ? cur->animation : (q.empty() ? "" : q.front());
    }

    Scene* g = nullptr;
    int creature = 3, beat = 5, ingredient = 4;
};

eng::Vec2 world(eng::Node* n) { return n->getParent()->convertToWorldSpace(n->getPosition()); }

// Whether a skeleton's files are parsed and held already: asking for them then adds nothing.
bool cached(const std::string& base) {
    std::string error;
    const size_t before = eng::SkeletonData::cachedCount();
    return eng::SkeletonData::load(base + ".json", base + ".atlas", error) && eng::SkeletonData::cachedCount() == before;
}

TEST_F(MagicFieldScene, OnAWideWindowThePlotsStandInTheFrameAndTheListHugsTheLeftEdge) {
    ASSERT_NE(start(), nullptr);
    frames(60);  // the home button has slid in
    const auto& children = g->getChildren();
    ASSERT_GE(children.size(), 15u);
    EXPECT_EQ(children[0], g->background);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(children[static_cast<size_t>(1 + i)], g->plots[static_cast<size_t>(i)]);
    EXPECT_EQ(children[10], g->ingredientPanel);
    EXPECT_EQ(children[11], g->sun);
    EXPECT_EQ(children[12], g->rilo);
    EXPECT_EQ(children[13], g->seedBox);
    EXPECT_EQ(children[14], g->ingredientBox);

    const eng::Rect window(0, 0, 1366, 768);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        eng::Sprite* p = g->plots[static_cast<size_t>(i)];
        EXPECT_EQ(p->getPosition(), Field::place(i).at + eng::Vec2(rx, 0));
        EXPECT_EQ(p->getScale(), Field::place(i).scale);
        EXPECT_EQ(p->getTag(), Field::kEmpty);
        const eng::Rect box = p->getBoundingBox();
        EXPECT_TRUE(window.containsPoint(box.origin) && window.containsPoint({box.getMaxX(), box.getMaxY()}));
        for (int j = i + 1; j < 9; ++j)
            EXPECT_FALSE(box.intersectsRect(g->plots[static_cast<size_t>(j)]->getBoundingBox())) << "with " << j;
    }
    // Written as N - relativeSize.x, they stand N points from the screen's left edge.
    EXPECT_FLOAT_EQ(world(g->ingredientPanel).x, 71);
    EXPECT_FLOAT_EQ(world(g->ingredientBox).x, 287);
    EXPECT_FLOAT_EQ(world(g->ingredientList).x, 2);
    EXPECT_FLOAT_EQ(world(g->upButton).x, 66);
    EXPECT_FLOAT_EQ(world(g->downButton).x, 66);
    EXPECT_FLOAT_EQ(world(g->homeButton).x, 70);
    EXPECT_EQ(g->ingredientBox->getScaleX(), -1);
    // The list fills bottom up.
    eng::TableViewCell* cell0 = g->ingredientList->cellAtIndex(0);
    ASSERT_NE(cell0, nullptr);
    auto* bahan1 = dynamic_cast<eng::Sprite*>(cell0->getChildByTag(Scene::kCellSpriteTag));
    ASSERT_NE(bahan1, nullptr);
    EXPECT_EQ(bahan1->getResourceName(), "Bahan1.png");
    EXPECT_EQ(world(bahan1), eng::Vec2(67, 112));
    EXPECT_EQ(g->ingredientList->getNumberOfCells(), 16);
    EXPECT_GT(g->ingredientList->cellAtIndex(1)->getPositionY(), cell0->getPositionY());
}

TEST_F(MagicFieldScene, BabiesComeEveryTwoSecondsAndMissedDropsFloatBackAboveTheBox) {
    director()->replaceScene(Scene::scene());
    frame();
    g = layer<Scene>();
    ASSERT_NE(g, nullptr);
    scriptRolls();
    // The first baby comes 2 s after the field went on stage.
    frames(119);
    EXPECT_EQ(g->seedBaby, nullptr);
    frame();
    ASSERT_NE(g->seedBaby, nullptr);
    EXPECT_EQ(count({"playEffect", "sfx/monster_field2_tanam_biji.ogg"}), 1u);
    frames(31);
    const eng::Vec2 waiting = g->seedBox->getPosition() + eng::Vec2(8, 140);
    EXPECT_NEAR(g->seedBaby->getPositionX(), waiting.x, 0.01);
    EXPECT_NEAR(g->seedBaby->getPositionY(), waiting.y, 0.01);
    const eng::Vec2 home = g->seedBox->getPosition() + eng::Vec2(0, 140);

    // Between plots: it floats back in 0.5 s.
    drag(g->seedBaby->getPosition() + eng::Vec2(0, 40), eng::Vec2(rx + 520, 700));
    EXPECT_FALSE(g->draggingSeed);
    frames(30);
    EXPECT_EQ(g->seedBaby->getPosition(), home);
    // Planted on plot 0; the next baby dropped on it alone floats back too.
    creature = 12;
    plantOn(0);
    eng::SkeletonAnimation* c = g->creature(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getTag(), 3);
    EXPECT_EQ(dynamic_cast<eng::RefString*>(c->getUserObject())->get(), "Bayi");
    EXPECT_EQ(queued(c, 0), "Bayi3Idle");
    EXPECT_EQ(g->plots[0]->getTag(), 2);
    EXPECT_EQ(g->plots[0]->getResourceName(), "SceneBermain03MagicField/TanahABermain3.png");
    EXPECT_EQ(g->getChildByTag(Scene::kHiddenBabyTag)->isVisible(), false);
    ASSERT_GE(until([&] { return g->seedBaby && !moving(g->seedBaby); }, 4), 0);
    drag(g->seedBaby->getPosition() + eng::Vec2(0, 40), plotAt(0) - eng::Vec2(0, 60));
    ASSERT_NE(g->seedBaby, nullptr) << "a planted plot takes no second baby";
    EXPECT_EQ(g->field.plot(0).creature, 3);
    frames(30);
    EXPECT_EQ(g->seedBaby->getPosition(), home);
    // A number above 10 turns the soil to the B picture.
    drag(g->seedBaby->getPosition() + eng::Vec2(0, 40), plotAt(4));
    EXPECT_EQ(g->field.plot(4).creature, 12);
    EXPECT_EQ(g->plots[4]->getResourceName(), "SceneBermain03MagicField/TanahBBermain3.png");
}

TEST_F(MagicFieldScene, RequestsFallOnTheBeatFromPlantingAndAFeedDoesNotRestartIt) {
    ASSERT_NE(start(false), nullptr);
    beat = 7;
    ASSERT_GE(until([&] { return g->seedBaby && !moving(g->seedBaby); }, 4), 0);
    drag(g->seedBaby->getPosition() + eng::Vec2(0, 40), plotAt(1));
    frames(7 * 60 - 1);
    EXPECT_EQ(g->bubble(1), nullptr);
    frame();
    eng::Sprite* b = g->bubble(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getTag(), ingredient);
    EXPECT_EQ(b->getResourceName(), "SceneBermain03MagicField/Request4.png");
    EXPECT_EQ(b->getPosition(), eng::Vec2(100 - 75, 60 + 50));
    EXPECT_EQ(count({"playEffect", "sfx/monster_field3_rawat.ogg"}), 1u);
    // Fed 1.5 s into the beat: the next request still comes at planting + 14 s.
    frames(60);
    offer(1, ingredient);  // half a second of it
    EXPECT_EQ(g->field.plot(1).stage, 3);
    EXPECT_EQ(g->bubble(1), nullptr);
    frames(7 * 60 - 91 - 1);
    EXPECT_EQ(g->bubble(1), nullptr);
    frame();
    EXPECT_NE(g->bubble(1), nullptr);
}

TEST_F(MagicFieldScene, WrongIngredientsAndMissesLoseNothingAndARightOneSpinsIntoThePlot) {
    ASSERT_NE(start(), nullptr);
    plantOn(2);
    ASSERT_EQ(ask(2), ingredient);
    const eng::Vec2 home = g->ingredientBox->getPosition() + eng::Vec2(0, 140);
    eng::SkeletonAnimation* c = g->creature(2);
    frames(60);  // past the sprouting

    // On nothing.
    g->generateBahan(ingredient - 1);
    frames(31);
    drag(g->ingredientIcon->getPosition(), eng::Vec2(rx + 520, 700));
    frames(30);
    EXPECT_EQ(g->ingredientIcon->getPosition(), home);
    EXPECT_TRUE(g->ingredientOut);
    // A wrong one: the creature refuses and the request stays.
    size_t mark = trace->size();
    offer(2, ingredient + 1);
    EXPECT_EQ(count({"playEffect", "sfx/monster_no"}, mark), 1u);
    EXPECT_EQ(queued(c, 1), "Bayi3Salah");
    EXPECT_EQ(g->field.plot(2).request, ingredient);
    EXPECT_EQ(g->bubble(2)->getTag(), ingredient);
    EXPECT_FALSE(g->freeze);
    frames(30);
    EXPECT_EQ(g->ingredientIcon->getPosition(), home);
    EXPECT_TRUE(g->ingredientIcon->isVisible());

    // The right one: bubble gone, stage up, frozen while it spins away.
    frames(60);
    mark = trace->size();
    offer(2, ingredient);
    EXPECT_EQ(count({"playEffect", "sfx/monsterSenang"}, mark), 1u);
    EXPECT_EQ(g->plots[2]->getTag(), 3);
    EXPECT_EQ(g->bubble(2), nullptr);
    EXPECT_EQ(queued(c, 1), "Bayi3Benar");
    EXPECT_FALSE(g->ingredientOut);
    EXPECT_TRUE(g->freeze);
    frames(44);
    EXPECT_TRUE(g->freeze);
    frame();
    EXPECT_FALSE(g->freeze);
    EXPECT_EQ(g->ingredientIcon->getPosition(), plotAt(2));
    EXPECT_EQ(g->ingredientIcon->getRotation(), 0);

    // A sun request takes no ingredient.
    growTo(2, 4);
    ASSERT_EQ(ask(2), Field::kSunForBaby);
    offer(2, ingredient);
    EXPECT_EQ(g->field.plot(2).request, Field::kSunForBaby);
    EXPECT_EQ(g->bubble(2)->getResourceName(), "ButuhMatahari.png");
    EXPECT_EQ(g->bubble(2)->getScale(), 0.5f);
    frames(30);
    EXPECT_EQ(g->ingredientIcon->getPosition(), home);
    EXPECT_TRUE(g->ingredientOut);
}

// Two fingers through the dispatcher: one rests on the sky, the other drags. The resting
// finger's lift used to plant the other finger's baby (or feed its ingredient) where it was.
TEST_F(MagicFieldScene, ADragBelongsToItsFingerAndACancelFloatsTheDraggedThingBack) {
    ASSERT_NE(start(), nullptr);
    auto* d = director()->getEventDispatcher();
    auto at = [&](eng::Vec2 p) { return g->convertToWorldSpace(p); };
    const eng::Vec2 sky(rx + 600, 745);
    const eng::Vec2 babyHome = g->seedBox->getPosition() + eng::Vec2(0, 140);
    ASSERT_GE(until([&] { return g->seedBaby && !moving(g->seedBaby); }, 4), 0);

    d->touchBegan(1, at(sky));
    d->touchBegan(2, at(g->seedBaby->getPosition() + eng::Vec2(0, 40)));
    ASSERT_TRUE(g->draggingSeed);
    d->touchMoved(2, at(plotAt(0)));
    d->touchMoved(1, at(sky + eng::Vec2(0, -10)));
    EXPECT_EQ(g->seedBaby->getPosition(), plotAt(0)) << "only the dragging finger moves the baby";
    d->touchEnded(1, at(sky + eng::Vec2(0, -10)));
    EXPECT_TRUE(g->draggingSeed) << "the resting finger's lift drops nothing";
    EXPECT_EQ(g->field.plot(0).stage, Field::kEmpty);
    // A cancel over plot 0 plants nothing: the baby floats back.
    d->touchCancelled(2);
    EXPECT_FALSE(g->draggingSeed);
    EXPECT_EQ(g->field.plot(0).stage, Field::kEmpty);
    frames(30);
    EXPECT_EQ(g->seedBaby->getPosition(), babyHome);
    // Its own lift plants it.
    d->touchBegan(3, at(sky));
    d->touchBegan(4, at(g->seedBaby->getPosition() + eng::Vec2(0, 40)));
    d->touchMoved(4, at(plotAt(0)));
    d->touchEnded(3, at(sky));
    EXPECT_EQ(g->field.plot(0).stage, Field::kEmpty);
    d->touchEnded(4, at(plotAt(0)));
    EXPECT_EQ(g->field.plot(0).stage, 2);
    frames(60);  // past the sprouting

    // The ingredient the same way.
    ASSERT_EQ(ask(0), ingredient);
    const eng::Vec2 iconHome = g->ingredientBox->getPosition() + eng::Vec2(0, 140);
    g->generateBahan(ingredient - 1);
    frames(31);
    d->touchBegan(1, at(sky));
    d->touchBegan(2, at(g->ingredientIcon->getPosition()));
    ASSERT_TRUE(g->draggingIngredient);
    d->touchMoved(2, at(plotAt(0)));
    d->touchEnded(1, at(sky));
    EXPECT_TRUE(g->draggingIngredient);
    EXPECT_EQ(g->field.plot(0).request, ingredient) << "not fed by the other finger's lift";
    d->touchCancelled(2);
    EXPECT_FALSE(g->draggingIngredient);
    EXPECT_EQ(g->field.plot(0).request, ingredient) << "a cancel feeds nothing";
    EXPECT_EQ(g->plots[0]->getTag(), 2);
    frames(30);
    EXPECT_EQ(g->ingredientIcon->getPosition(), iconHome);
    EXPECT_TRUE(g->ingredientOut);
    d->touchBegan(3, at(sky));
    d->touchBegan(4, at(g->ingredientIcon->getPosition()));
    d->touchMoved(4, at(plotAt(0)));
    d->touchEnded(3, at(sky));
    d->touchEnded(4, at(plotAt(0)));
    EXPECT_EQ(g->plots[0]->getTag(), 3) << "fed by its own finger";
}

TEST_F(MagicFieldScene, ACellPutsTheIngredientOutAndAnotherCellSwapsItFirst) {
    ASSERT_NE(start(), nullptr);
    eng::TableView* list = g->ingredientList;
    g->tableCellTouched(list, list->cellAtIndex(2));
    EXPECT_TRUE(g->ingredientOut);
    EXPECT_EQ(g->ingredientIcon->getTag(), 3);
    EXPECT_EQ(g->ingredientIcon->getResourceName(), "Bahan3.png");
    g->tableCellTouched(list, list->cellAtIndex(0));
    EXPECT_EQ(g->ingredientIcon->getTag(), 3) << "ignored while the icon still moves";
    frames(31);
    g->tableCellTouched(list, list->cellAtIndex(0));
    EXPECT_EQ(g->ingredientIcon->getTag(), 3) << "the first goes back into the box first";
    frames(31);
    EXPECT_EQ(g->ingredientIcon->getTag(), 1);
    EXPECT_TRUE(g->ingredientIcon->isVisible());
    // A tap on the box puts it away.
    frames(31);
    g->touchBeganAt(g->ingredientBox->getPosition());
    frames(46);
    EXPECT_FALSE(g->ingredientIcon->isVisible());
    EXPECT_FALSE(g->ingredientOut);
}

TEST_F(MagicFieldScene, OneSunTapGrowsEverySunRequestAndTheNewFormsComeThreeSecondsLater) {
    ASSERT_NE(start(), nullptr);
    plantOn(0);
    creature = 5;
    plantOn(4);
    growTo(0, 4);
    growTo(4, 10);
    ASSERT_EQ(ask(0), Field::kSunForBaby);
    ASSERT_EQ(ask(4), Field::kSunForChild);
    frames(120);

    size_t mark = trace->size();
    tapTheSun();
    EXPECT_EQ(count({"playEffect", "sfx/cringLong.ogg"}, mark), 1u);
    EXPECT_EQ(queued(g->sun, 1), "MatahariSinar");
    EXPECT_EQ(g->bubble(0), nullptr);
    EXPECT_EQ(g->bubble(4), nullptr);
    EXPECT_EQ(g->plots[0]->getTag(), 5);
    EXPECT_EQ(g->plots[4]->getTag(), 11);
    EXPECT_EQ(queued(g->creature(0), 1), "Bayi3Benar");
    EXPECT_EQ(queued(g->creature(4), 1), "Anak5Benar");
    // The sun ignores taps while it reacts.
    g->touchBeganAt(sunTap());
    EXPECT_EQ(count({"playEffect", "sfx/cringLong.ogg"}, mark), 1u);

    frames(179);
    EXPECT_EQ(count({"playEffect", "sfx/cringShort.ogg"}, mark), 0u);
    EXPECT_EQ(g->creature(0)->getJsonFile(), "spine/Monster/Bayi3.json");
    frame();
    EXPECT_EQ(count({"playEffect", "sfx/cringShort.ogg"}, mark), 2u);
    EXPECT_EQ(g->creature(0)->getJsonFile(), "spine/Monster/Anak3.json");
    EXPECT_EQ(g->creature(0)->getSkeletonScale(), 1);
    EXPECT_EQ(queued(g->creature(0), 0), "Anak3Idle");
    EXPECT_EQ(g->creature(4)->getJsonFile(), "spine/Monster/Monster5.json");
    EXPECT_EQ(g->creature(4)->getSkeletonScale(), 0.5f);
    EXPECT_EQ(queued(g->creature(4), 0), "Monster5Idle");
    EXPECT_EQ(dynamic_cast<eng::RefString*>(g->creature(4)->getUserObject())->get(), "Monster");
    EXPECT_EQ(count({"playEffect", "sfx/monster_field4_panen.ogg"}, mark), 1u) << "the first grown monster";
}

// The form followed the sun tap while the skeleton changed 3 s later: a tap in between queued
// "Anak3Klik" on the baby skeleton, nothing played, and the creature stayed busy for good.
TEST_F(MagicFieldScene, ACreatureIgnoresTapsWhileItGrowsAndTakesTheFirstTapOfItsNewForm) {
    ASSERT_NE(start(), nullptr);
    plantOn(3);
    growTo(3, 4);
    ASSERT_EQ(ask(3), Field::kSunForBaby);
    frames(60);
    tapTheSun();
    eng::SkeletonAnimation* c = g->creature(3);
    frames(90);  // the old form's right reaction is over
    ASSERT_EQ(c->getCurrent(1), nullptr);
    size_t mark = trace->size();
    g->touchBeganAt(plotAt(3));
    EXPECT_EQ(count({"playEffect", "sfx/monsterKlik"}, mark), 0u);
    EXPECT_TRUE(c->getQueued(1).empty());
    frames(89);
    EXPECT_EQ(c->getJsonFile(), "spine/Monster/Bayi3.json");
    g->touchBeganAt(plotAt(3));
    EXPECT_EQ(count({"playEffect", "sfx/monsterKlik"}, mark), 0u) << "one frame before the new form";
    frame();
    ASSERT_EQ(c->getJsonFile(), "spine/Monster/Anak3.json");
    g->touchBeganAt(plotAt(3));
    EXPECT_EQ(count({"playEffect", "sfx/monsterKlik"}, mark), 1u);
    EXPECT_EQ(queued(c, 1), "Anak3Klik");
    g->touchBeganAt(plotAt(3));
    EXPECT_EQ(count({"playEffect", "sfx/monsterKlik"}, mark), 1u) << "busy during its reaction";
    ASSERT_GE(until([&] { return c->getCurrent(1) == nullptr; }, 2), 0);
    g->touchBeganAt(plotAt(3));
    EXPECT_EQ(count({"playEffect", "sfx/monsterKlik"}, mark), 2u) << "free again once it ended";
}

// Eight monsters grown and the ninth growing: the harvest waits for the last growth to end,
// not for the last stage to read 11 (another monster's end check came 3.5 s too early).
TEST_F(MagicFieldScene, TheHarvestComesHalfASecondAfterTheLastNewFormAndThePanelTwoAndAHalfLater) {
    ASSERT_NE(start(), nullptr);
    for (int p = 0; p < 9; ++p) plantOn(p);
    for (int p = 0; p < 7; ++p) growTo(p, 11);
    growTo(7, 10);
    growTo(8, 9);
    ASSERT_EQ(ask(7), Field::kSunForChild);
    const int wanted = ask(8);
    ASSERT_FALSE(Field::isSunRequest(wanted));
    frames(60);

    size_t mark = trace->size();
    tapTheSun();  // plot 7 grows: done 3.5 s from here
    frames(30);
    offer(8, wanted);
    settle();
    ASSERT_EQ(ask(8), Field::kSunForChild);
    tapTheSun();  // plot 8 grows: its new form comes 3 s from here
    ASSERT_GE(until([&] { return !g->field.plot(7).growing; }, 4), 0);
    EXPECT_EQ(count({"playEffect", "sfx/monster_field4_panen.ogg"}, mark), 0u) << "plot 8 is still growing";
    EXPECT_FALSE(g->harvested);

    const int toLastForm = framesUntilTraced({"playEffect", "sfx/cringShort.ogg"});
    ASSERT_GT(toLastForm, 0);
    // The harvest half a second after the last new form, and not a frame before.
    frames(29);
    EXPECT_EQ(count({"playEffect", "sfx/monster_field4_panen.ogg"}, mark), 0u);
    frame();
    EXPECT_EQ(count({"playEffect", "sfx/monster_field4_panen.ogg"}, mark), 1u);
    EXPECT_TRUE(g->harvested);
    EXPECT_TRUE(g->freeze);
    const size_t harvest = trace->size();
    // Stopped at the harvest: the spawner, the beat and the music keeper; not the creatures.
    EXPECT_FALSE(g->isScheduled("generateBiji"));
    EXPECT_FALSE(g->isScheduled("checkMusic"));
    EXPECT_FALSE(g->isScheduled("requestBeat"));
    const double idleTime = g->creature(0)->getCurrent(0)->time;

    CustomVar::dis = nullptr;
    CustomVar::replayTo = 0;
    frames(149);
    EXPECT_EQ(count({"playEffect", "sfx/cringEnd.ogg"}, harvest), 0u);
    EXPECT_EQ(CustomVar::dis, nullptr);
    const float homeX = g->homeButton->getPositionX();
    frame();
    EXPECT_EQ(count({"playEffect", "sfx/cringEnd.ogg"}, harvest), 1u);
    EXPECT_EQ(CustomVar::dis, g);
    EXPECT_EQ(CustomVar::replayTo, 3);
    EXPECT_TRUE(std::any_of(g->getChildren().begin(), g->getChildren().end(), [](eng::Node* n) {
        auto* s = dynamic_cast<eng::Sprite*>(n);
        return s && s->getResourceName() == "trans.png";
    })) << "the result panel is built on the field";
    EXPECT_NE(first({"stopMusic"}, harvest), std::string::npos) << "the panel is up";
    EXPECT_NE(g->creature(0)->getCurrent(0)->time, idleTime) << "the creatures play on";
    frames(60);
    EXPECT_FLOAT_EQ(g->homeButton->getPositionX(), homeX - 250);

    // The panel's main theme comes and no game theme over it; taps do nothing.
    const size_t shown = trace->size();
    frames(5 * 60);
    EXPECT_NE(first({"playMusic", "sfx/theme.ogg"}, shown), std::string::npos);
    EXPECT_EQ(first({"playMusic", "sfx/gameplay"}, shown), std::string::npos);
    EXPECT_FALSE(g->touchBeganAt(g->sun->getPosition()));

    // Play again: a new field at once, without a transition.
    CustomVar::ButtonPlayAgainCallback(nullptr);
    frame();
    EXPECT_FALSE(director()->isInTransition());
    auto* again = layer<Scene>();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, g);
    EXPECT_EQ(again->field.plot(0).stage, Field::kEmpty);
    EXPECT_NE(first({"\"ev\":\"replace\"", "SceneBermain03MagicField", "\"fade\":0"}, shown), std::string::npos);
}

TEST_F(MagicFieldScene, HomeBeforeAnyPlantingLeavesAfterOnePointOneSecondsWithTheMainTheme) {
    ASSERT_NE(start(), nullptr);
    ASSERT_EQ(g->getChildByTag(Scene::kHiddenBabyTag), nullptr);
    size_t mark = trace->size();
    g->ButtonHomeCallback(g->homeButton);
    EXPECT_TRUE(g->freeze);
    EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 1u);
    g->ButtonHomeCallback(g->homeButton);
    EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 1u) << "once";
    frames(65);
    EXPECT_EQ(count({"\"ev\":\"replace\""}, mark), 0u);
    frame();
    EXPECT_EQ(count({"\"ev\":\"replace\"", "ScenePilihBermain", "\"fade\":0.35"}, mark), 1u);
    EXPECT_NE(first({"playMusic", "sfx/theme.ogg"}, mark), std::string::npos);
    frames(30);
    EXPECT_NE(layer<ScenePilihBermain>(), nullptr);
}

TEST_F(MagicFieldScene, TheClosingShrinksTheCreaturesInTurnAndRemovesEveryHiddenBaby) {
    ASSERT_NE(start(), nullptr);
    plantOn(0);
    plantOn(2);
    plantOn(4);
    frames(30);
    int hidden = 0;
    for (eng::Node* n : g->getChildren()) hidden += n->getTag() == Scene::kHiddenBabyTag;
    ASSERT_EQ(hidden, 3);
    eng::RefPtr<eng::SkeletonAnimation> c0(g->creature(0)), c2(g->creature(2)), c4(g->creature(4));
    g->ButtonHomeCallback(g->homeButton);
    frames(5);
    EXPECT_NE(g->getChildByTag(Scene::kHiddenBabyTag), nullptr);
    frame();
    EXPECT_EQ(g->getChildByTag(Scene::kHiddenBabyTag), nullptr) << "all of them after 0.1 s";
    // Ranks 0, 1, 2: each 0.15 s after the one before, 0.25 s to shrink.
    frames(8);
    EXPECT_EQ(c0->getParent(), g->plots[0]);
    frame();
    EXPECT_EQ(c0->getParent(), nullptr);
    EXPECT_NE(c2->getScale(), 1) << "the second is on its way";
    frames(8);
    EXPECT_NE(c2->getParent(), nullptr);
    frame();
    EXPECT_EQ(c2->getParent(), nullptr);
    frames(8);
    EXPECT_NE(c4->getParent(), nullptr);
    frame();
    EXPECT_EQ(c4->getParent(), nullptr);
}

// Nine growths may fall in one frame: the forms a creature grows into are parsed when it is
// planted, and the swaps find them; nothing holds them once the scene is gone.
TEST_F(MagicFieldScene, TheFormsACreatureGrowsIntoAreParsedAtPlantingAndLeaveWithTheScene) {
    ASSERT_NE(start(), nullptr);
    ASSERT_GE(until([&] { return g->seedBaby && !moving(g->seedBaby); }, 4), 0);
    const size_t before = eng::SkeletonData::cachedCount();
    drag(g->seedBaby->getPosition() + eng::Vec2(0, 40), plotAt(0));
    EXPECT_EQ(eng::SkeletonData::cachedCount(), before + 2);
    EXPECT_TRUE(cached("spine/Monster/Anak3"));
    EXPECT_TRUE(cached("spine/Monster/Monster3"));
    frames(2);
    EXPECT_TRUE(cached("spine/Monster/Monster3")) << "held, not only left in the pool";

    growTo(0, Field::kGrown);
    frames(60);
    EXPECT_EQ(g->creature(0)->getJsonFile(), "spine/Monster/Monster3.json");
    director()->replaceScene(eng::Scene::create());
    frames(2);
    EXPECT_EQ(eng::SkeletonData::cachedCount(), 0u);
}

}  // namespace
