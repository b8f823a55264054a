// The quality-control belt's rules on their own: the road, kinds, scoring from the shown fill,
// pick-up, drops, the end of the road, the win and leaving.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <set>
#include <vector>

#include "engine/Random.h"
#include "games/QualityControlRound.h"

namespace {

using Round = QualityControlRound;
constexpr int kGood = Round::kGood, kSick = Round::kSick, kEvil = Round::kEvil;

// A round with seeds of these kinds, in spawn order; returns their ids.
std::vector<int> belt(Round& r, std::initializer_list<int> kinds) {
    std::vector<int> ids;
    for (int k : kinds) ids.push_back(r.spawn(k));
    return ids;
}
// Picks up the seed at this place in the list (as if only its box held the finger).
int pickAt(Round& r, int index) {
    return r.pickUp(false, [index](int i) { return i == index; });
}

TEST(QualityControlRound, TheRoadRunsItsFiveLegsIn15AndAHalfSeconds) {
    EXPECT_DOUBLE_EQ(std::accumulate(Round::kLegSeconds.begin(), Round::kLegSeconds.end(), 0.0), Round::kRoadSeconds);
    for (float rx : {0.0f, 171.0f}) {
        SCOPED_TRACE(rx);
        struct Case {
            double t;
            eng::Vec2 at;
        };
        // The start, each leg's end, and the end held from then on.
        const Case cases[] = {
            {0, {rx + 162, 590}},   {3.5, {rx + 832, 590}},  {6.0, {rx + 832, 415}},  {9.5, {rx + 202, 415}},
            {12.0, {rx + 202, 240}}, {15.5, {rx + 802, 240}}, {40, {rx + 802, 240}},
        };
        for (const Case& c : cases) {
            eng::Vec2 p = Round::roadPosition(rx, c.t);
            EXPECT_NEAR(p.x, c.at.x, 0.01) << c.t;
            EXPECT_NEAR(p.y, c.at.y, 0.01) << c.t;
        }
        // Half way along the first straight; the curves bulge outwards, past the straights' ends.
        EXPECT_NEAR(Round::roadPosition(rx, 1.75).x, rx + 497, 0.01);
        EXPECT_GT(Round::roadPosition(rx, 4.75).x, rx + 832 + 40);
        EXPECT_LT(Round::roadPosition(rx, 10.75).x, rx + 202 - 40);
        EXPECT_EQ(Round::roadStart(rx), Round::roadPosition(rx, 0));
    }
}

TEST(QualityControlRound, KindsAreDrawnUniformlyFromTheSharedEngineAndRepeatWithItsSeed) {
    auto draw = [](uint32_t seed) {
        eng::RandomEngine::seed(seed);
        Round r;
        std::vector<int> kinds;
        for (int n = 0; n < 300; ++n) kinds.push_back(r.find(r.spawn())->kind);
        return kinds;
    };
    std::vector<int> a = draw(7);
    EXPECT_EQ(a, draw(7));
    EXPECT_NE(a, draw(8));
    std::map<int, int> counts;
    for (int k : a) ++counts[k];
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts.begin()->first, 1);
    EXPECT_EQ(counts.rbegin()->first, 3);
    for (auto [kind, n] : counts) EXPECT_GT(n, 60) << kind;

    // A roller stands in for the engine; new seeds ride, shown, with ids that never repeat.
    Round r;
    r.setRandom([](int, int) { return kEvil; });
    int first = r.spawn(), second = r.spawn();
    EXPECT_NE(first, second);
    for (int id : {first, second}) {
        EXPECT_EQ(r.find(id)->kind, kEvil);
        EXPECT_EQ(r.find(id)->state, Round::kRiding);
        EXPECT_TRUE(r.find(id)->shown);
    }
    EXPECT_EQ(r.indexOf(second), 1);

    const std::pair<int, const char*> files[] = {
        {kGood, "spine/BijiBaik"}, {kSick, "spine/BijiSakit"}, {kEvil, "spine/BijiJahat"}};
    for (auto [kind, file] : files) {
        EXPECT_STREQ(Round::skeletonFile(kind), file);
        EXPECT_EQ(std::string(Round::idleAnimation(kind)), std::string(file + 6) + "Idle");
    }
    EXPECT_EQ(Round::skeletonFile(0), nullptr);
}

TEST(QualityControlRound, ScoringStartsFromTheShownFillTakesTheIntegerPartAndHoldsWithin0To100) {
    struct Case {
        float shown;
        int kind;
        int fill;
        bool won;
    };
    const Case cases[] = {
        {0, kGood, 5, false},      {45, kGood, 50, false},   {95, kGood, 100, true},    {97.5f, kGood, 100, true},
        {94.99f, kGood, 99, false}, {37.6f, kGood, 42, false}, {50, kSick, 48, false},  {50, kEvil, 45, false},
        {0, kSick, 0, false},      {0, kEvil, 0, false},     {1.5f, kSick, 0, false},   {3.4f, kEvil, 0, false},
        {12.8f, kSick, 10, false}, {40, 0, 40, false},       {100, kSick, 98, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " + kind " << c.kind);
        Round::Scoring s = Round::score(c.shown, c.kind);
        EXPECT_EQ(s.fill, c.fill);
        EXPECT_EQ(s.won, c.won);
        EXPECT_GE(s.fill, 0);
        EXPECT_LE(s.fill, 100);
    }

    // Twenty good seeds and nothing else win on the twentieth, not before.
    float shown = 0;
    for (int n = 1; n <= 20; ++n) {
        Round::Scoring s = Round::score(shown, kGood);
        EXPECT_EQ(s.won, n == 20) << n;
        shown = static_cast<float>(s.fill);
    }
    EXPECT_EQ(shown, 100);
}

TEST(QualityControlRound, TargetsAnswerRightOrWrongByKind) {
    struct Case {
        int kind;
        bool trashRight;
        const char* trash;
        bool boxRight;
        const char* box;
    };
    const Case cases[] = {
        {kGood, false, "TempatSampahMasukSalah", true, "KotakPandoraQualityBijiMasukBenar"},
        {kSick, true, "TempatSampahMasukBenar", false, "KotakPandoraQualityBijiMasukSalah"},
        {kEvil, true, "TempatSampahMasukBenar", false, "KotakPandoraQualityBijiMasukSalah"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Round::trashReaction(c.kind).right, c.trashRight);
        EXPECT_STREQ(Round::trashReaction(c.kind).animation, c.trash);
        EXPECT_EQ(Round::boxReaction(c.kind).right, c.boxRight);
        EXPECT_STREQ(Round::boxReaction(c.kind).animation, c.box);
    }
    eng::RandomEngine::seed(1);
    std::set<std::string> sounds;
    for (int n = 0; n < 50; ++n) sounds.insert(Round::wrongSound());
    EXPECT_EQ(sounds, (std::set<std::string>{"sfx/oo1", "sfx/oo2"}));
}

TEST(QualityControlRound, PickUpTakesTheFirstSeedUnderTheFingerThatRidesAndShows) {
    // Three seeds under the finger: the first is jumping into the box, the second is hidden
    // (a return still under way), the third rides: the third is taken.
    Round r;
    auto ids = belt(r, {kGood, kSick, kEvil, kGood});
    r.reachEnd(ids[0]);
    ASSERT_EQ(pickAt(r, 1), ids[1]);
    ASSERT_EQ(r.release(false).what, Round::Drop::Return);  // hidden until revealed
    auto underFirstThree = [](int i) { return i < 3; };

    struct Case {
        const char* what;
        bool frozen;
        int expect;  // index picked, or -1
    };
    const Case cases[] = {{"frozen", true, -1}, {"open", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int got = r.pickUp(c.frozen, underFirstThree);
        EXPECT_EQ(got, c.expect < 0 ? Round::kNone : ids[static_cast<size_t>(c.expect)]);
    }
    EXPECT_EQ(r.dragged(), ids[2]);
    EXPECT_EQ(r.draggedIndex(), 2);
    EXPECT_FALSE(r.find(ids[2])->shown);
    EXPECT_EQ(r.find(ids[2])->state, Round::kRiding) << "a held seed rides on";

    // A second finger claims nothing while one seed is held, even the seed just freed.
    r.reveal(ids[1]);
    EXPECT_EQ(r.pickUp(false, underFirstThree), Round::kNone);
    EXPECT_EQ(r.dragged(), ids[2]);

    // Nothing under the finger: nothing taken.
    r.release(false);
    r.reveal(ids[2]);
    EXPECT_EQ(r.pickUp(false, [](int) { return false; }), Round::kNone);
    EXPECT_EQ(r.dragged(), Round::kNone);
    EXPECT_EQ(r.pickUp(false, underFirstThree), ids[1]) << "revealed again, it can be taken";
}

TEST(QualityControlRound, ADropInTheBinFinishesTheSeedAnyOtherPutsItBack) {
    struct Case {
        int kind;
        bool overBin;
        Round::Drop::What what;
        uint8_t state;
    };
    const Case cases[] = {
        {kGood, true, Round::Drop::Trash, Round::kFinished},  {kSick, true, Round::Drop::Trash, Round::kFinished},
        {kEvil, true, Round::Drop::Trash, Round::kFinished},  {kGood, false, Round::Drop::Return, Round::kRiding},
        {kSick, false, Round::Drop::Return, Round::kRiding},  {kEvil, false, Round::Drop::Return, Round::kRiding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.overBin ? " in the bin" : " elsewhere"));
        Round r;
        auto ids = belt(r, {kGood, c.kind});
        ASSERT_EQ(pickAt(r, 1), ids[1]);
        Round::Drop d = r.release(c.overBin);
        EXPECT_EQ(d.what, c.what);
        EXPECT_EQ(d.id, ids[1]);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(r.find(ids[1])->state, c.state);
        EXPECT_FALSE(r.find(ids[1])->shown);
        EXPECT_EQ(r.dragged(), Round::kNone);
        r.reveal(ids[1]);
        EXPECT_EQ(r.find(ids[1])->shown, !c.overBin) << "a seed in the bin never shows again";
        // The bin's seed leaves the list at the next sweep, a returned one stays.
        EXPECT_EQ(r.removeFinished().size(), c.overBin ? 1u : 0u);
        EXPECT_EQ(r.seeds().size(), c.overBin ? 1u : 2u);
        // Releasing again (or a release nobody asked for) does nothing.
        EXPECT_EQ(r.release(true).what, Round::Drop::Nothing);
    }
}

// The index of a held seed used to be right only if the list shrank exactly one frame after
// the seed ahead of it scored; held by id, the drop concerns the seed picked up.
TEST(QualityControlRound, TheHeldSeedStaysTheSameWhenSeedsAheadOfItLeaveTheList) {
    Round r;
    auto ids = belt(r, {kGood, kGood, kSick, kEvil});
    ASSERT_EQ(pickAt(r, 2), ids[2]);
    // The two ahead reach the end (not held: nothing is taken from the finger), score and go.
    for (int k : {0, 1}) {
        EXPECT_EQ(r.reachEnd(ids[static_cast<size_t>(k)]).what, Round::Drop::Nothing);
        EXPECT_EQ(r.dragged(), ids[2]);
        r.finish(ids[static_cast<size_t>(k)]);
    }
    EXPECT_EQ(r.draggedIndex(), 2) << "still in the list until the sweep";
    EXPECT_EQ(r.removeFinished(), (std::vector<int>{0, 1})) << "two finished in a row: neither is skipped";
    EXPECT_EQ(r.draggedIndex(), 0);
    EXPECT_EQ(r.removeFinished(), std::vector<int>{});
    Round::Drop d = r.release(true);
    EXPECT_EQ(d.id, ids[2]);
    EXPECT_EQ(d.kind, kSick);
    EXPECT_EQ(r.find(ids[3])->state, Round::kRiding) << "the seed behind is untouched";
    EXPECT_TRUE(r.find(ids[3])->shown);
    EXPECT_EQ(r.removeFinished(), std::vector<int>{0});
    ASSERT_EQ(r.seeds().size(), 1u);
    EXPECT_EQ(r.seeds()[0].id, ids[3]);
}

TEST(QualityControlRound, AHeldSeedReachingTheEndIsTakenFromTheFingerAndJumps) {
    Round r;
    auto ids = belt(r, {kSick, kGood});
    ASSERT_EQ(pickAt(r, 0), ids[0]);
    Round::Drop d = r.reachEnd(ids[0]);
    EXPECT_EQ(d.what, Round::Drop::Return);
    EXPECT_EQ(d.id, ids[0]);
    EXPECT_EQ(r.dragged(), Round::kNone);
    EXPECT_EQ(r.find(ids[0])->state, Round::kJumping);
    // The finger lifts over the bin afterwards: the seed already on its way to the box stays so.
    EXPECT_EQ(r.release(true).what, Round::Drop::Nothing);
    EXPECT_EQ(r.find(ids[0])->state, Round::kJumping);
    // It shows again for its jump, and can no longer be picked up.
    r.reveal(ids[0]);
    EXPECT_TRUE(r.find(ids[0])->shown);
    EXPECT_EQ(pickAt(r, 0), Round::kNone);
    EXPECT_EQ(pickAt(r, 1), ids[1]);
}

// A touch that is cancelled (a call takes the screen) used to leave the seed hidden and the
// drag hanging; it ends like a release away from the bin.
TEST(QualityControlRound, ACancelledTouchPutsTheSeedBackAndFreesTheFinger) {
    Round r;
    auto ids = belt(r, {kEvil, kGood});
    ASSERT_EQ(pickAt(r, 0), ids[0]);
    Round::Drop d = r.release(false);  // what the scene calls for a cancel
    EXPECT_EQ(d.what, Round::Drop::Return);
    EXPECT_EQ(r.find(ids[0])->state, Round::kRiding);
    r.reveal(ids[0]);
    EXPECT_EQ(pickAt(r, 1), ids[1]);
}

TEST(QualityControlRound, TheWinEndsTheDragAndShowsEveryHiddenSeedOnTheBelt) {
    struct Case {
        const char* what;
        bool held;       // seed 1 is held at the win
        bool returning;  // seed 2 was put back and has not shown again yet
        bool trashed;    // seed 3 went into the bin
    };
    const Case cases[] = {
        {"nothing under way", false, false, false},
        {"a seed held", true, false, false},
        {"a return under way", false, true, false},
        {"a seed in the bin", false, false, true},
        {"all of it", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Round r;
        auto ids = belt(r, {kGood, kSick, kEvil, kSick});
        if (c.returning) {
            ASSERT_EQ(pickAt(r, 2), ids[2]);
            r.release(false);
        }
        if (c.trashed) {
            ASSERT_EQ(pickAt(r, 3), ids[3]);
            r.release(true);
        }
        if (c.held) {
            ASSERT_EQ(pickAt(r, 1), ids[1]);
        }
        r.reachEnd(ids[0]);
        r.finish(ids[0]);

        std::vector<int> expect;
        if (c.held) expect.push_back(ids[1]);
        if (c.returning) expect.push_back(ids[2]);
        EXPECT_EQ(r.win(), expect);
        EXPECT_EQ(r.phase(), Round::Phase::Won);
        EXPECT_EQ(r.dragged(), Round::kNone);
        for (int k : {1, 2}) EXPECT_TRUE(r.find(ids[static_cast<size_t>(k)])->shown) << k;
        EXPECT_FALSE(r.find(ids[3])->shown && c.trashed);
        // The finger lifting afterwards, anywhere, and any new touch do nothing.
        EXPECT_EQ(r.release(true).what, Round::Drop::Nothing);
        EXPECT_EQ(r.release(false).what, Round::Drop::Nothing);
        EXPECT_EQ(r.pickUp(false, [](int) { return true; }), Round::kNone);
        EXPECT_EQ(r.find(ids[1])->state, Round::kRiding);
    }
}

// Leaving while a seed was held used to leave the drag pointing at a seed that had left the
// scene, and a second press ran the closing again.
TEST(QualityControlRound, LeavingEndsADragAndHappensOnlyOnce) {
    for (Round::Phase from : {Round::Phase::Playing, Round::Phase::Won}) {
        SCOPED_TRACE(from == Round::Phase::Won ? "after the win" : "during play");
        Round r;
        auto ids = belt(r, {kGood, kSick});
        if (from == Round::Phase::Won) {
            r.win();
        } else {
            ASSERT_EQ(pickAt(r, 1), ids[1]);
        }
        EXPECT_TRUE(r.leave());
        EXPECT_EQ(r.phase(), Round::Phase::Leaving);
        EXPECT_EQ(r.dragged(), Round::kNone);
        EXPECT_FALSE(r.leave());
        EXPECT_FALSE(r.leave());
        EXPECT_EQ(r.release(true).what, Round::Drop::Nothing);
        EXPECT_EQ(r.find(ids[1])->state, Round::kRiding) << "the release did nothing";
        EXPECT_EQ(pickAt(r, 0), Round::kNone);
    }
}

}  // namespace
