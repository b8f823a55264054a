// The insect attack: its rules as plain functions, then the scene stepped frame by frame with
// the spawner stopped and insects started by hand where a test needs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DrawNode.h"
#include "engine/ProgressTimer.h"
#include "engine/Random.h"
#include "frame_fixture.h"
#include "games/InsectAttackRound.h"
#include "games/SceneBermain05InsectAttack.h"
#include "services/CustomVar.h"
#include "spine/SkeletonAnimation.h"

using namespace eng;
using Round = InsectAttackRound;
using Scene5 = SceneBermain05InsectAttack;

namespace {

// ------------------------------------------------------------------------------------------
// The rules

TEST(InsectAttackRound, ThreeOfAKindCloseItAndEachLeavingReopensIt) {
    Round r;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(r.isOpen(Round::kSpider)) << i;
        r.incCount(Round::kSpider);
    }
    EXPECT_FALSE(r.isOpen(Round::kSpider));
    EXPECT_TRUE(r.isOpen(Round::kBee)) << "other kinds are not affected";
    r.decCount(Round::kSpider);
    EXPECT_TRUE(r.isOpen(Round::kSpider));
    EXPECT_EQ(r.kindCount[Round::kSpider], 2);

    // Counting down more often than up never goes below zero; unknown kinds change nothing.
    for (int i = 0; i < 5; ++i) r.decCount(Round::kSpider);
    EXPECT_EQ(r.kindCount[Round::kSpider], 0);
    const auto before = r.kindCount;
    r.decCount(99);
    r.incCount(-1);
    EXPECT_EQ(r.kindCount, before);
}

TEST(InsectAttackRound, TheBarAimsFromTheShownFillAndStaysInsideItsRange) {
    struct Case {
        float shown;
        bool knockOut;
        float target;
        bool wins;
    };
    const Case cases[] = {
        {0, false, 0, false},      // a bite at 0 % leaves 0 %
        {2.5f, false, 0, false},   // a bite never aims below 0
        {50, false, 46, false},
        {0, true, 4, false},
        {57.3f, true, 61.3f, false},  // a knock-out while the bar still moves starts from what shows
        {95.9f, true, 99.9f, false},
        {96, true, 100, true},
        {98.7f, true, 100, true},  // aims at 100, never above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << (c.knockOut ? " knock-out" : " bite"));
        float t = c.knockOut ? Round::knockOutTarget(c.shown) : Round::biteTarget(c.shown);
        EXPECT_NEAR(t, c.target, 1e-4);
        if (c.knockOut) {
            EXPECT_EQ(Round::knockOutWins(c.shown), c.wins);
        }
    }
}

TEST(InsectAttackRound, AFlyerSteersIntoTheMiddleBandThenAimsAtTheMonster) {
    const float rx = 171, monsterX = 512 + rx;
    struct Case {
        Vec2 at;
        int dy, dx;
        Vec2 next;
    };
    const Case cases[] = {
        {{rx + 100, 300}, 20, 60, {rx + 160, 320}},   // left of the band: moves right
        {{rx + 900, 300}, -20, 60, {rx + 840, 280}},  // right of it: moves left
        {{rx + 500, 300}, 0, 0, {monsterX + rx, 300}},  // inside: the aim carries the margin twice
        {{rx + 100, 240}, -50, 50, {rx + 150, 230}},  // never below 230
        {{rx + 100, 480}, 50, 50, {rx + 150, 500}},   // nor above 500
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        EXPECT_EQ(Round::flyerLeg(c.at, monsterX, rx, c.dy, c.dx), c.next);
    }
    EXPECT_TRUE(Round::flyerNeedsSidewaysDraw(rx + 411, rx));
    EXPECT_FALSE(Round::flyerNeedsSidewaysDraw(rx + 412, rx));
    EXPECT_FALSE(Round::flyerNeedsSidewaysDraw(rx + 612, rx));
    EXPECT_TRUE(Round::flyerNeedsSidewaysDraw(rx + 613, rx));
}

// ------------------------------------------------------------------------------------------
// The scene

class InsectAttackScene : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        trace = &captureTrace();
        RandomEngine::seed(3);
    }
    void TearDown() override {
        CustomVar::dis = nullptr;
        CustomVar::replayTo = 0;
        FrameTest::TearDown();
    }
    // The game running, opening over, with no spawner unless asked for.
    Scene5* start(bool spawner = false) {
        Scene* s = SceneRegistry::create("SceneBermain05InsectAttack");
        director()->replaceScene(s);
        frame();
        auto* g = dynamic_cast<Scene5*>(s->getChildByTag(SceneBase::kLayerTag));
        if (!spawner) g->unschedule("insectSpawner");
        frames(121);
        EXPECT_FALSE(g->freeze);
        return g;
    }
    static SkeletonAnimation* skel(Node* holder) { return Scene5::targetOf(holder); }
    // Where a holder's skeleton stands, in the scene's coordinates.
    static Vec2 pointOf(Scene5* g, Node* holder) {
        SkeletonAnimation* s = skel(holder);
        return g->convertToNodeSpace(holder->convertToWorldSpace(s->getPosition()));
    }
    // Runs frames until the holder's skeleton has at least the tag, at most `limit` frames;
    // the frames it took, -1 when it never did.
    static int framesUntilTag(Node* holder, int tag, int limit) {
        RefPtr<Node> keep(holder);
        for (int n = 0; n < limit; ++n) {
            if (skel(holder)->getTag() >= tag) return n;
            frame();
        }
        return -1;
    }
    size_t count(std::initializer_list<std::string> pieces, size_t from = 0) const {
        size_t n = 0;
        for (size_t i = from; i < trace->size(); ++i)
            if (holdsAll((*trace)[i], pieces)) ++n;
        return n;
    }
    std::vector<std::string>* trace = nullptr;
};

TEST_F(InsectAttackScene, EachKindComesItsOwnWayAndBitesOnTime) {
    // frames from the start until the bite begins (skeleton tag 3)
    struct Case {
        int kind;
        int readyFrames;  // until tag 2
    };
    const Case cases[] = {
        {Round::kCaterpillar, 321},  // 0.35 s up, 5 s wait: 5.35 s
        {Round::kSpider, 228},       // 0.6 s down, six 0.2 s bounces, 2 s down: 3.8 s
        {Round::kBeetle, 600},       // ten 1 s legs
        {Round::kBee, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Scene5* g = start();
        RefPtr<Node> keep(g->spawn(c.kind));
        Node* h = keep.get();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->getTag(), c.kind);
        EXPECT_EQ(skel(h)->getTag(), Scene5::kComing);
        const int ready = framesUntilTag(h, Scene5::kReadyToBite, 700);
        EXPECT_NEAR(ready, c.readyFrames, 1) << "not a frame early, not late";
        if (Round::isFlyer(c.kind)) {
            // A flyer circles on until its box meets the monster's: still away from it, it waits.
            h->stopAllActions();
            skel(h)->stopAllActions();
            h->setRotation(0);
            skel(h)->setRotation(0);
            h->setPosition(g->monster->getPosition() + Vec2(0, 400) - skel(h)->getPosition());
            frames(3);
            EXPECT_EQ(skel(h)->getTag(), Scene5::kReadyToBite);
            h->setPosition(g->monster->getPosition() + Vec2(0, 60) - skel(h)->getPosition());
        }
        frame();
        frame();
        EXPECT_EQ(skel(h)->getTag(), Scene5::kBiting);
        if (c.kind == Round::kSpider) {
            auto* thread = dynamic_cast<DrawNode*>(h->getUserObject());
            ASSERT_NE(h->getParent(), nullptr);
            ASSERT_NE(thread, nullptr);
            EXPECT_EQ(thread->getLineCount(), 1u) << "redrawn, not added to";
        }
        frames(240);
        EXPECT_EQ(h->getTag(), Scene5::kOutOfPlay);
        EXPECT_EQ(g->round.kindCount[static_cast<size_t>(c.kind)], 0);
        frames(60);
        EXPECT_EQ(h->getParent(), nullptr) << "the hidden holder left the scene";
        EXPECT_TRUE(g->insects.empty());
    }
}

TEST_F(InsectAttackScene, AKnockOutDuringABiteFreesOnePlaceNotTwo) {
    Scene5* g = start();
    Node* first = g->spawn(Round::kSpider);
    g->spawn(Round::kSpider);
    g->spawn(Round::kSpider);
    EXPECT_EQ(g->spawn(Round::kSpider), nullptr) << "three of a kind";
    ASSERT_GE(framesUntilTag(first, Scene5::kBiting, 300), 0);
    frames(20);  // in the pause after the bite
    size_t mark = trace->size();
    EXPECT_TRUE(g->tapAt(pointOf(g, first)));
    EXPECT_EQ(count({"playEffect", "sfx/pop.ogg"}, mark), 1u);
    EXPECT_EQ(first->getTag(), Scene5::kOutOfPlay);
    EXPECT_EQ(g->round.kindCount[Round::kSpider], 2);
    // Past the moment the cancelled bite would have counted down: the two others are still
    // in their own bites, so a second count-down would show.
    frames(60 * 2);
    EXPECT_EQ(g->round.kindCount[Round::kSpider], 2);
    EXPECT_FALSE(g->round.isOpen(Round::kSpider) && g->spawn(Round::kSpider) && g->spawn(Round::kSpider))
        << "room for one more spider only";
}

TEST_F(InsectAttackScene, AKnockedOutInsectCannotBeHitAgain) {
    Scene5* g = start();
    Node* h = g->spawn(Round::kCaterpillar);
    frames(25);
    size_t mark = trace->size();
    Vec2 at = pointOf(g, h);
    g->tapAt(at);
    frame();
    g->tapAt(at);
    g->tapAt(pointOf(g, h));
    EXPECT_EQ(count({"playEffect", "sfx/pop.ogg"}, mark), 1u);
    EXPECT_EQ(g->round.kindCount[Round::kCaterpillar], 0);
    // It falls away and the list lets go of it once it is hidden.
    frames(60 * 3);
    EXPECT_TRUE(g->insects.empty());
}

TEST_F(InsectAttackScene, ABiteAtZeroLeavesZero) {
    Scene5* g = start();
    g->spawn(Round::kCaterpillar);
    frames(400);
    EXPECT_EQ(count({"playEffect", "sfx/gigit.ogg"}), 1u);
    EXPECT_EQ(g->progressBar->getPercentage(), 0);
}

TEST_F(InsectAttackScene, TwentyFiveKnockOutsWinAndEachBiteNeedsOneMore) {
    for (int bites : {0, 2}) {
        SCOPED_TRACE(bites);
        Scene5* g = start();
        int knockOuts = 0;
        auto knockOne = [&] {
            Node* h = g->spawn(Round::kCaterpillar);
            frames(25);
            ASSERT_TRUE(g->tapAt(pointOf(g, h)));
            ++knockOuts;
            for (int n = 0; n < 16; ++n) {
                frame();
                ASSERT_LE(g->progressBar->getPercentage(), 100);
            }
        };
        for (int i = 0; i < 5; ++i) knockOne();
        for (int b = 0; b < bites; ++b) {
            Node* h = g->spawn(Round::kCaterpillar);
            ASSERT_GE(framesUntilTag(h, Scene5::kBiting, 400), 0);
            frames(30);
        }
        EXPECT_NEAR(g->progressBar->getPercentage(), 20 - 4 * bites, 1e-3);
        while (!g->won && knockOuts < 40) knockOne();
        EXPECT_EQ(knockOuts, 25 + bites);
        EXPECT_TRUE(g->won);
        frames(30);
        EXPECT_EQ(g->progressBar->getPercentage(), 100);
    }
}

TEST_F(InsectAttackScene, TheWinStopsEverythingThenCheersAndShowsThePanelWithoutScore) {
    Scene5* g = start();
    Node* spider = g->spawn(Round::kSpider);
    g->schedule([g](float dt) { g->insectSpawner(dt); }, 0.75f, "insectSpawner");
    g->progressBar->setPercentage(97);
    Node* h = g->spawn(Round::kCaterpillar);
    frames(25);
    size_t mark = trace->size();
    ASSERT_TRUE(h && spider);
    g->tapAt(pointOf(g, h));
    ASSERT_TRUE(g->won);
    EXPECT_TRUE(g->freeze);
    EXPECT_EQ(CustomVar::replayTo, 5);
    EXPECT_EQ(CustomVar::dis, g);
    EXPECT_EQ(count({"playEffect", "sfx/cringEnd.ogg"}, mark), 1u);
    EXPECT_EQ(spider->getUserObject(), nullptr) << "threads gone";
    EXPECT_EQ(g->monster->getCurrent(0)->animation, "MonsterInsectAttack" + std::to_string(g->monsterIndex) + "Senang");
    const size_t insects = g->insects.size();

    frames(89);
    EXPECT_EQ(count({"playEffect", "sfx/monsterSenang"}, mark), 0u) << "not a frame early";
    frame();
    EXPECT_EQ(count({"playEffect", "sfx/monsterSenang"}, mark), 1u);
    frames(60 * 6);
    EXPECT_EQ(g->insects.size(), insects) << "no insect came after the win";
    EXPECT_EQ(count({"playEffect", "sfx/gigit.ogg"}, mark), 0u) << "nor bit";
    EXPECT_EQ(count({"playEffect", "sfx/insect"}, mark), 0u) << "nor buzzed";
    EXPECT_EQ(count({"playMusic", "sfx/gameplay"}, mark), 0u) << "the keeper stopped too";
    EXPECT_EQ(count({"playEffect", "sfx/applauseSorak.ogg"}, mark), 1u) << "the panel came";
    EXPECT_FALSE(g->tapAt(pointOf(g, spider))) << "taps do nothing";
}

TEST_F(InsectAttackScene, HomeLeavesDuringTheOpeningAndAfterTheWinButOnlyOnce) {
    Scene* s = SceneRegistry::create("SceneBermain05InsectAttack");
    director()->replaceScene(s);
    frame();
    auto* g = dynamic_cast<Scene5*>(s->getChildByTag(SceneBase::kLayerTag));
    ASSERT_TRUE(g->freeze) << "still in its opening";
    size_t mark = trace->size();
    director()->getEventDispatcher()->keyPressed(KeyCode::KEY_BACK);
    g->ButtonHomeCallback(nullptr);
    director()->getEventDispatcher()->keyPressed(KeyCode::KEY_BACK);
    EXPECT_EQ(count({"\"ev\":\"replace\"", "ScenePilihBermain"}, mark), 1u);
    EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 1u);
}

TEST_F(InsectAttackScene, AfterTheWinOnlyTheFirstPressOfHomeOrBackLeaves) {
    Scene5* g = start();
    g->progressBar->setPercentage(97);
    Node* h = g->spawn(Round::kCaterpillar);
    frames(25);
    g->tapAt(pointOf(g, h));
    ASSERT_TRUE(g->won);
    frames(90);  // the cheer; the panel is still to come
    size_t mark = trace->size();
    director()->getEventDispatcher()->keyPressed(KeyCode::KEY_BACK);
    g->ButtonHomeCallback(nullptr);
    g->ButtonHomeCallback(nullptr);
    director()->getEventDispatcher()->keyPressed(KeyCode::KEY_BACK);
    EXPECT_EQ(count({"\"ev\":\"replace\"", "ScenePilihBermain"}, mark), 1u);
    EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 1u);
    EXPECT_EQ(count({"playMusic", "sfx/theme"}, mark), 1u) << "the main theme starts once";
}

// An insect whose skeleton did not load is a holder without a target: it comes and goes its way
// but never bites and no tap finds it; the insects around it play on.
TEST_F(InsectAttackScene, AHolderWhoseSkeletonFailedNeitherBitesNorTakesTaps) {
    Scene5* g = start();
    auto* files = FileUtils::getInstance();
    const std::vector<std::string> paths = files->getSearchPaths();
    files->setSearchPaths({dir});  // nothing to load there
    std::vector<Node*> broken;
    for (int kind : {Round::kBeetle, Round::kSpider, Round::kBee, Round::kCaterpillar}) {
        broken.push_back(g->spawn(kind));
        ASSERT_NE(broken.back(), nullptr);
        EXPECT_EQ(Scene5::targetOf(broken.back()), nullptr);
    }
    files->setSearchPaths(paths);
    size_t mark = trace->size();
    for (int n = 0; n < 60 * 12; ++n) {
        frame();
        if (n % 30 != 0) continue;
        for (Node* b : broken) {
            if (!b->getParent()) continue;
            EXPECT_TRUE(g->tapAt(g->convertToNodeSpace(b->getParent()->convertToWorldSpace(b->getPosition()))));
        }
    }
    EXPECT_EQ(count({"playEffect", "sfx/gigit.ogg"}, mark), 0u);
    EXPECT_EQ(count({"playEffect", "sfx/pop.ogg"}, mark), 0u);
    EXPECT_EQ(g->progressBar->getPercentage(), 0);
    // A sound caterpillar beside them still bites on time.
    Node* c = g->spawn(Round::kCaterpillar);
    ASSERT_NE(c, nullptr);
    ASSERT_GE(framesUntilTag(c, Scene5::kBiting, 400), 0);
    EXPECT_EQ(count({"playEffect", "sfx/gigit.ogg"}, mark), 1u);
}

// Hidden holders leave the list in the frame after, however many hide at once and wherever they
// stand in it; the others keep their order, and a spider's thread goes with its holder.
TEST_F(InsectAttackScene, TheListShrinksAsItIsWalkedAndKeepsTheOthersInOrder) {
    Scene5* g = start();
    std::vector<RefPtr<Node>> all;
    for (int kind : {Round::kSpider, Round::kCaterpillar, Round::kBeetle, Round::kSpider, Round::kCaterpillar})
        all.emplace_back(g->spawn(kind));
    frames(5);
    Node* firstThread = dynamic_cast<Node*>(all[0]->getUserObject());
    ASSERT_NE(firstThread, nullptr);
    RefPtr<Node> thread(firstThread);
    for (size_t i : {0u, 1u, 3u}) all[i]->setVisible(false);  // two side by side, one further on
    frame();
    ASSERT_EQ(g->insects.size(), 2u);
    EXPECT_EQ(g->insects[0].holder.get(), all[2].get());
    EXPECT_EQ(g->insects[1].holder.get(), all[4].get());
    for (size_t i : {0u, 1u, 3u}) EXPECT_EQ(all[i]->getParent(), nullptr) << i;
    EXPECT_EQ(thread->getParent(), nullptr) << "the thread left with its spider";
    frames(60);
    EXPECT_EQ(g->insects.size(), 2u);
}

// A bite at a low fill runs the bar down with a back-out ease, which overshoots its aim: every
// frame of a round of bites keeps the bar inside 0..100.
TEST_F(InsectAttackScene, TheBarNeverShowsBelowZeroInAnyFrameOfARoundOfBites) {
    Scene5* g = start();
    g->progressBar->setPercentage(6);
    float lowest = 100;
    int bites = 0;
    for (int i = 0; i < 4; ++i) {
        Node* c = g->spawn(Round::kCaterpillar);
        ASSERT_NE(c, nullptr);
        for (int n = 0; n < 60 * 7; ++n) {
            frame();
            lowest = std::min(lowest, g->progressBar->getPercentage());
            ASSERT_GE(g->progressBar->getPercentage(), 0) << "bite " << i << ", frame " << n;
        }
        bites = static_cast<int>(count({"playEffect", "sfx/gigit.ogg"}));
    }
    EXPECT_EQ(bites, 4);
    EXPECT_EQ(lowest, 0) << "the bites did run the bar down to 0";
    EXPECT_EQ(g->progressBar->getPercentage(), 0);
}

}  // namespace
