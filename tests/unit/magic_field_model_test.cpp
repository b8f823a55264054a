// The magic field's rules on their own: stages and requests, the two walks, the request beat,
// the sun, busy creatures and the end check, without a frame or a node.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/Random.h"
#include "games/MagicField.h"

namespace {

using Field = MagicField;
using Form = MagicField::Form;

constexpr double kFrame = 1.0 / 60;
constexpr int kAsked = 3;  // the ingredient every scripted request asks for

// Creature 7, a beat of 5 s, and every ingredient request for kAsked.
void scripted(Field& f, int beat = 5) {
    // Draws are told apart by their bounds alone, so a change to the ranges the model asks for
    // would send a draw to the wrong branch. The beat is captured by value because the model keeps
    // calling the function after this helper has returned.
    f.setRandom([beat](int lo, int hi) {
        if (lo == 1 && hi == Field::kIngredients) return kAsked;
        if (lo == Field::kMinBeat) return beat;
        return 7;
    });
}

// Plants the plot and feeds and suns it until it stands at `stage`, with its request open when
// `asking`; every growth runs to its end.
void bringTo(Field& f, int plot, int stage, bool asking) {
    // No beats are advanced here, so the plot's beat still stands at its start afterwards. The sun
    // answers every open sun request in the field, so another plot waiting for it would grow too,
    // without its growth being ended. A failed ASSERT leaves only this helper, not the test that
    // called it.
    f.plant(plot, 7);
    while (f.plot(plot).stage < stage) {
        const int r = f.openRequest(plot);
        ASSERT_NE(r, Field::kNoRequest);
        if (Field::isSunRequest(r)) {
            ASSERT_TRUE(f.tapSun().accepted);
            // Without this the sun stays busy and refuses the next tap, which a plot on its way to
            // stage 11 needs at stage 10.
            f.sunReactionEnded();
            // Ending the growth also puts the new form on, so no separate formLoaded call is
            // needed here.
            f.growthEnded(plot);
        } else {
            ASSERT_TRUE(f.feed(plot, r));
        }
    }
    if (asking) f.openRequest(plot);
}

// Runs frames until the plot's beat falls; the seconds that took, or -1 within `limit` s.
double untilBeat(Field& f, int plot, double limit = 30) {
    // Counting starts at 1 because the time includes the frame in which the beat falls. All plots
    // advance together, so beats of other plots that fall meanwhile are dropped.
    for (int n = 1; n <= static_cast<int>(limit * 60); ++n) {
        Field::PlotList fell = f.advanceBeats(kFrame);
        for (int p : fell)
            if (p == plot) return n * kFrame;
    }
    return -1;
}

TEST(MagicFieldModel, PlotsStandInThreeRowsThatShrinkTowardsTheBack) {
    struct Row {
        int first;
        float y, scale;
    };
    // Each row is given by its first plot, its height and its scale. The tolerance of 2 on the
    // height is needed within a row: plot 8 stands at 536 while its row is listed at 535.
    for (Row r : {Row{0, 223, 1}, Row{3, 408, 0.8f}, Row{6, 535, 0.6f}}) {
        for (int i = r.first; i < r.first + 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(Field::place(i).at.y, r.y, 2);
            EXPECT_EQ(Field::place(i).scale, r.scale);
        }
        // Left to right within a row.
        EXPECT_LT(Field::place(r.first).at.x, Field::place(r.first + 1).at.x);
        EXPECT_LT(Field::place(r.first + 1).at.x, Field::place(r.first + 2).at.x);
    }
    EXPECT_EQ(Field::place(0).at, eng::Vec2(297, 223));
    EXPECT_EQ(Field::place(8).at, eng::Vec2(640, 536));
    EXPECT_EQ(Field::animation(Form::Anak, 12, "Klik"), "Anak12Klik");
    EXPECT_EQ(Field::animation(Form::Monster, 3, "Idle"), "Monster3Idle");
}

TEST(MagicFieldModel, EachStageAnswersEachEvent) {
    enum class Ev { Plant, Beat, Right, Wrong, Sun, GrowthEnd };
    // One row of the table: the state to set up, a single event, and the whole state expected
    // after it. Each case gets a fresh field, so no case depends on the one before.
    struct Case {
        const char* what;
        int stage;   // where the plot stands first (1: nothing planted)
        bool asking; // with its request open
        Ev ev;
        int stage2, request2;
        Form form2;
        bool busy2, done2;
    };
    constexpr int No = Field::kNoRequest;
    const Case cases[] = {
        {"planting an empty plot", 1, false, Ev::Plant, 2, No, Form::Bayi, false, false},
        {"a beat on an empty plot", 1, false, Ev::Beat, 1, No, Form::None, false, false},
        {"a baby asks for an ingredient", 2, false, Ev::Beat, 2, kAsked, Form::Bayi, false, false},
        {"a beat while asking asks nothing new", 3, true, Ev::Beat, 3, kAsked, Form::Bayi, false, false},
        {"a right ingredient grows the stage", 2, true, Ev::Right, 3, No, Form::Bayi, false, false},
        {"a wrong ingredient changes nothing", 3, true, Ev::Wrong, 3, kAsked, Form::Bayi, false, false},
        {"an ingredient without a request", 3, false, Ev::Right, 3, No, Form::Bayi, false, false},
        {"the baby's last feed brings it to the sun", 3, true, Ev::Right, 4, No, Form::Bayi, false, false},
        {"a baby at 4 asks for the sun", 4, false, Ev::Beat, 4, Field::kSunForBaby, Form::Bayi, false, false},
        {"no ingredient answers the sun", 4, true, Ev::Wrong, 4, Field::kSunForBaby, Form::Bayi, false, false},
        {"the sun starts the child: old skeleton, busy", 4, true, Ev::Sun, 5, No, Form::Bayi, true, false},
        {"the sun passes an ingredient request by", 6, true, Ev::Sun, 6, kAsked, Form::Anak, false, false},
        {"the sun over a plot asking nothing", 2, false, Ev::Sun, 2, No, Form::Bayi, false, false},
        {"a child asks for ingredients", 5, false, Ev::Beat, 5, kAsked, Form::Anak, false, false},
        {"the child's fifth feed", 9, true, Ev::Right, 10, No, Form::Anak, false, false},
        {"a child at 10 asks for the sun", 10, false, Ev::Beat, 10, Field::kSunForChild, Form::Anak, false, false},
        {"the sun grows the monster, not done yet", 10, true, Ev::Sun, 11, No, Form::Anak, true, false},
        {"a grown monster asks nothing", 11, false, Ev::Beat, 11, No, Form::Monster, false, true},
        {"a growth end without a growth", 7, false, Ev::GrowthEnd, 7, No, Form::Anak, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field f;
        scripted(f);
        // Stage 1 is a field left untouched, since bringTo would plant the plot.
        if (c.stage > 1) bringTo(f, 4, c.stage, c.asking);
        switch (c.ev) {
            case Ev::Plant: f.plant(4, 7); break;
            case Ev::Beat: f.openRequest(4); break;
            // A feed reports success only when it answers an open request, and then the stage
            // moves. With no request open the same ingredient is refused and the stage stays.
            case Ev::Right: EXPECT_EQ(f.feed(4, kAsked), c.asking && c.stage2 != c.stage); break;
            case Ev::Wrong: EXPECT_FALSE(f.feed(4, kAsked + 1)); break;
            // The tap is accepted even when no plot asks for the sun; only a sun still reacting
            // refuses it.
            case Ev::Sun: EXPECT_TRUE(f.tapSun().accepted); break;
            case Ev::GrowthEnd: f.growthEnded(4); break;
        }
        const Field::Plot& p = f.plot(4);
        EXPECT_EQ(p.stage, c.stage2);
        EXPECT_EQ(p.request, c.request2);
        EXPECT_EQ(p.form, c.form2);
        EXPECT_EQ(p.busy, c.busy2);
        EXPECT_EQ(p.done(), c.done2);
    }
}

TEST(MagicFieldModel, EachGrowthTakesItsFormOnlyWhenTheNewSkeletonIsOn) {
    Field f;
    scripted(f);
    bringTo(f, 0, 4, true);
    // The stage is already 5 after the tap, while the form stays Bayi until formLoaded. Code that
    // picks animations has to go by the form, not the stage.
    Field::SunTap tap = f.tapSun();
    ASSERT_EQ(tap.grown.count, 1);
    EXPECT_EQ(tap.grown.plots[0], 0);
    // Reactions end on the way (the old form's right reaction, one cut off by the reload):
    // the creature stays busy and keeps the form its skeleton has.
    f.reactionEnded(0);
    EXPECT_TRUE(f.plot(0).busy);
    EXPECT_FALSE(f.tapCreature(0));
    EXPECT_EQ(f.plot(0).form, Form::Bayi);
    // Loading the form changes it and frees the creature in one step, so a tap can never ask the
    // old skeleton for the new form's animation.
    f.formLoaded(0);
    EXPECT_EQ(f.plot(0).form, Form::Anak);
    EXPECT_FALSE(f.plot(0).busy);
    EXPECT_TRUE(f.tapCreature(0)) << "the next tap reaches the child";
    EXPECT_FALSE(f.tapCreature(0)) << "a second tap during its reaction does not";
    f.reactionEnded(0);
    EXPECT_TRUE(f.tapCreature(0));
}

TEST(MagicFieldModel, TheSunGrowsEverySunRequestAtOnceAndIgnoresTapsWhileBusy) {
    Field f;
    scripted(f);
    // In this order, so that no set-up growth answers another plot's request.
    bringTo(f, 7, 6, true);
    // Plot 5 passes stage 4 on its way to 10 and taps the sun there. Had plot 1 been waiting at
    // stage 4 by then, that tap would have grown it as well.
    bringTo(f, 5, 10, true);
    bringTo(f, 1, 4, true);
    bringTo(f, 8, 4, false);  // at the sun's stage, but not yet asking
    Field::SunTap tap = f.tapSun();
    EXPECT_TRUE(tap.accepted);
    // The grown plots are listed by plot number, although plot 5 was set up before plot 1.
    EXPECT_EQ(std::vector<int>(tap.grown.begin(), tap.grown.end()), (std::vector<int>{1, 5}));
    EXPECT_EQ(f.plot(1).stage, 5);
    EXPECT_EQ(f.plot(5).stage, 11);
    EXPECT_EQ(f.plot(7).request, kAsked);
    EXPECT_EQ(f.plot(8).stage, 4);

    f.openRequest(8);
    Field::SunTap busy = f.tapSun();
    EXPECT_FALSE(busy.accepted);
    EXPECT_TRUE(busy.grown.empty());
    EXPECT_EQ(f.plot(8).request, Field::kSunForBaby) << "the request waits for the next tap";
    f.sunReactionEnded();
    // Only plot 8 is left to grow: the first tap cleared the requests of plots 1 and 5.
    EXPECT_EQ(f.tapSun().grown.count, 1);
}

TEST(MagicFieldModel, ARoundIsNinePlantingsSixtyThreeFeedsAndEighteenGrowths) {
    Field f;  // the engine's random engine draws
    eng::RandomEngine::seed(17);
    int plantings = 0, feeds = 0, growths = 0;
    // The loop ends by itself once no plot is empty, and the planting count doubles as the index
    // of the next plot.
    while (f.offerBaby()) {
        const int plot = plantings;
        f.plant(plot, f.drawCreature());
        ++plantings;
    }
    EXPECT_TRUE(f.allPlanted);
    for (int p = 0; p < Field::kPlots; ++p) {
        while (!f.plot(p).done()) {
            const int r = f.openRequest(p);
            ASSERT_NE(r, Field::kNoRequest);
            if (Field::isSunRequest(r)) {
                Field::SunTap tap = f.tapSun();
                // Each plot is finished before the next one starts, so the sun has to be free
                // again at once for the following growth.
                f.sunReactionEnded();
                for (int g : tap.grown) {
                    f.growthEnded(g);
                    ++growths;
                }
            } else {
                // The remainder plus one gives the next ingredient and wraps the last one round to
                // 1, so it stays in range and differs from the one asked for.
                EXPECT_FALSE(f.feed(p, r % Field::kIngredients + 1)) << "a wrong one first";
                ASSERT_TRUE(f.feed(p, r));
                ++feeds;
            }
        }
    }
    EXPECT_EQ(plantings, 9);
    // Each plot takes seven feeds, at stages 2, 3 and 5 to 9, which makes 9 * 7 = 63.
    EXPECT_EQ(feeds, 63);
    // Each plot grows twice, at stages 4 and 10, which makes 9 * 2 = 18.
    EXPECT_EQ(growths, 18);
    EXPECT_TRUE(f.allDone());
}

TEST(MagicFieldModel, BabiesComeOneAtATimeUntilNoPlotIsEmpty) {
    Field f;
    scripted(f);
    EXPECT_TRUE(f.offerBaby());
    EXPECT_TRUE(f.seedOut);
    EXPECT_FALSE(f.offerBaby()) << "one baby out at a time";
    f.babyWithdrawn();
    EXPECT_TRUE(f.offerBaby()) << "a baby sent back makes room for a new one";
    // The baby offered above is still out here, so the loop also shows that planting clears
    // seedOut without a withdrawal.
    for (int p = 0; p < Field::kPlots; ++p) f.plant(p, 7);
    EXPECT_FALSE(f.seedOut) << "planting frees the seed box";
    EXPECT_FALSE(f.offerBaby());
    EXPECT_TRUE(f.allPlanted);
    f.babyWithdrawn();
    EXPECT_FALSE(f.offerBaby()) << "once all are planted no baby comes again";
}

TEST(MagicFieldModel, PlantingWalksFrontToBackAndTakesTheFirstEmptyPlotTheBabyMeets) {
    Field f;
    scripted(f);
    Field::Boxes boxes{};
    for (auto& b : boxes) b = eng::Rect(2000, 2000, 10, 10);  // far away
    // The baby overlaps plots 3 and 0, and plot 6 only by an edge.
    boxes[3] = eng::Rect(100, 100, 150, 90);
    boxes[0] = eng::Rect(180, 150, 150, 90);
    // The box begins at x 260, exactly where the baby ends (200 + 60), so the two share an edge
    // and no area.
    boxes[6] = eng::Rect(260, 100, 50, 50);
    const eng::Rect baby(200, 120, 60, 60);
    EXPECT_EQ(f.plantingPlot(boxes, baby), 0);
    f.plant(0, 7);
    EXPECT_EQ(f.plantingPlot(boxes, baby), 3) << "a planted plot is passed over";
    f.plant(3, 7);
    EXPECT_EQ(f.plantingPlot(boxes, baby), 6) << "touching edges meet";
    f.plant(6, 7);
    EXPECT_EQ(f.plantingPlot(boxes, baby), -1) << "only planted plots under the baby: it floats back";
    EXPECT_EQ(f.plantingPlot(boxes, eng::Rect(600, 600, 60, 60)), -1) << "between plots";
}

TEST(MagicFieldModel, FeedingWalksBackToFrontAndStopsAtTheFirstPlotThatAsks) {
    Field f;
    scripted(f);
    Field::Boxes boxes{};
    for (auto& b : boxes) b = eng::Rect(100, 100, 200, 120);  // all overlap the icon
    const eng::Rect icon(150, 150, 80, 80);
    EXPECT_EQ(f.feedingPlot(boxes, icon), -1) << "nothing planted";
    f.plant(8, 7);
    f.plant(5, 7);
    f.plant(2, 7);
    EXPECT_EQ(f.feedingPlot(boxes, icon), -1) << "planted but asking nothing";
    f.openRequest(2);
    // A planted plot that asks nothing must not stop the walk, or it would block the asking plot
    // behind it in the order.
    EXPECT_EQ(f.feedingPlot(boxes, icon), 2) << "plots 8 and 5 are hit without a bubble and passed over";
    f.openRequest(5);
    EXPECT_EQ(f.feedingPlot(boxes, icon), 5) << "back to front";
    boxes[5] = eng::Rect(900, 900, 10, 10);
    EXPECT_EQ(f.feedingPlot(boxes, icon), 2) << "a plot the icon misses is not hit";
    f.openRequest(8);
    bringTo(f, 0, 4, true);  // a sun request is hit too: it refuses the ingredient
    // This empties the other boxes, so the icon misses plots 2, 5 and 8 although their requests
    // are still open.
    boxes = {};
    boxes[0] = eng::Rect(100, 100, 200, 120);
    EXPECT_EQ(f.feedingPlot(boxes, icon), 0);
    // Finding the plot and judging the ingredient are separate steps: feedingPlot reports any open
    // request that is hit, and feed then refuses what does not match.
    EXPECT_FALSE(f.feed(0, kAsked));
    EXPECT_EQ(f.plot(0).request, Field::kSunForBaby);
}

TEST(MagicFieldModel, TheBeatFallsOnPlantingPlusWholeMultiplesAndAFeedDoesNotRestartIt) {
    for (int beat : {5, 7, 10}) {
        SCOPED_TRACE(beat);
        Field f;
        scripted(f, beat);
        f.plant(2, 7);
        EXPECT_EQ(f.plot(2).beat, beat);
        // The tolerance is far below one frame (about 0.0167 s), so a beat that falls a single
        // frame early or late fails.
        EXPECT_NEAR(untilBeat(f, 2), beat, 1e-6);
        f.openRequest(2);
        // Fed a second later: the next beat still comes a whole beat after the first.
        for (int n = 0; n < 60; ++n) f.advanceBeats(kFrame);
        ASSERT_TRUE(f.feed(2, kAsked));
        // For a beat of 5 the request opens at 5 s, the feed comes at 6 s and the next beat falls
        // at 10 s, 4 s after the feed.
        EXPECT_NEAR(untilBeat(f, 2), beat - 1, 1e-6);
        // 50 beats on: no drift.
        double t = 0;
        for (int k = 0; k < 50; ++k) t += untilBeat(f, 2);
        EXPECT_NEAR(t, 50.0 * beat, 1e-6);
    }
}

TEST(MagicFieldModel, ABabysGrowthPausesItsBeatUntilTheChildIsOn) {
    Field f;
    scripted(f, 6);
    bringTo(f, 3, 4, false);
    // The set-up took no time, so a full beat passes first. The next one starts here, and the
    // pause below is measured against it.
    ASSERT_NEAR(untilBeat(f, 3), 6, 1e-6);
    f.openRequest(3);
    for (int n = 0; n < 120; ++n) f.advanceBeats(kFrame);  // 2 s into the beat
    f.tapSun();
    // Through the 3 s of the growth nothing falls...
    for (int n = 0; n < 180; ++n) EXPECT_TRUE(f.advanceBeats(kFrame).empty());
    f.formLoaded(3);
    // ...and the beat goes on where it stopped: 4 s left.
    EXPECT_NEAR(untilBeat(f, 3), 4, 1e-6);

    // A child's growth into a monster leaves the beat running; it only asks for nothing.
    f.sunReactionEnded();
    bringTo(f, 6, 10, true);
    f.tapSun();
    EXPECT_FALSE(f.plot(6).beatPaused);
    EXPECT_GT(untilBeat(f, 6), 0);
    EXPECT_EQ(f.openRequest(6), Field::kNoRequest);
}

TEST(MagicFieldModel, EveryBeatIsAWholeNumberOfSecondsFromFiveToTenDrawnOnce) {
    Field f;
    int asked = 0;
    // Only the beat draws are counted and checked, but every draw goes on to the engine's
    // generator, so the values are real ones.
    f.setRandom([&](int lo, int hi) {
        if (lo == Field::kMinBeat) {
            EXPECT_EQ(hi, Field::kMaxBeat);
            ++asked;
        }
        return eng::randomInt(lo, hi);
    });
    eng::RandomEngine::seed(3);
    std::set<int> seen;
    for (int k = 0; k < 200; ++k) {
        // The plots are planted over and over, and each planting draws a new beat, so nine plots
        // yield 200 draws.
        f.plant(k % Field::kPlots, 1);
        seen.insert(f.plot(k % Field::kPlots).beat);
        // A step of 20 s is longer than the longest beat, so every planted plot's beat falls
        // within it. A redraw at that moment would push the count above 200.
        f.advanceBeats(20);  // beats falling draw nothing
    }
    EXPECT_EQ(asked, 200);
    EXPECT_EQ(seen, (std::set<int>{5, 6, 7, 8, 9, 10}));
}

TEST(MagicFieldModel, TheRoundIsNotDoneWhileTheLastMonsterIsStillGrowing) {
    Field f;
    scripted(f);
    // These eight growths are ended by bringTo, so only plot 8 can hold the round open.
    for (int p = 0; p < 8; ++p) bringTo(f, p, 11, false);
    bringTo(f, 8, 10, true);
    EXPECT_FALSE(f.allDone());
    f.tapSun();
    EXPECT_EQ(f.plot(8).stage, Field::kGrown) << "the tag says grown at once";
    EXPECT_FALSE(f.allDone());
    // A loaded form frees the creature but does not end its growth. The end check waits for
    // growthEnded, so neither the stage nor the form is enough to tell that a plot is done.
    f.formLoaded(8);
    EXPECT_FALSE(f.allDone()) << "the skeleton is on, the growth's last jump is not over";
    f.growthEnded(8);
    EXPECT_TRUE(f.allDone());
}

}  // namespace
