// The quality-control belt on the engine: the opening, the road, drags and drops, scoring
// through the bar, the win and its hand-over, and leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/EventDispatcher.h"
#include "engine/ProgressTimer.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "frame/GlobalVar.h"
#include "frame_fixture.h"
#include "games/SceneBermain04QualityControl.h"
#include "scenes/ScenePilihBermain.h"
#include "services/CustomVar.h"
#include "spine/SkeletonAnimation.h"

namespace {

using Round = QualityControlRound;
using Game = SceneBermain04QualityControl;
constexpr int kGood = Round::kGood, kSick = Round::kSick, kEvil = Round::kEvil;

class QualityControlScene : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        eng::RandomEngine::seed(4);
        CustomVar::dis = nullptr;
        CustomVar::replayTo = 0;
    }

    Game* startGame() {
        director()->replaceScene(Game::scene());
        frame();
        return layer<Game>();
    }
    // A game whose seeds come only when a test asks for them, the opening over.
    Game* quietGame() {
        Game* g = startGame();
        g->unschedule("generateMonsta");
        frames(40);
        return g;
    }
    // A new seed of this kind at the start of the road, now.
    static eng::SkeletonAnimation* spawn(Game* g, int kind) {
        g->round.setRandom([kind](int, int) { return kind; });
        g->generateMonsta(0);
        return g->seeds.back().get();
    }
    static void setFill(Game* g, float fill) { g->progressBar->setPercentage(fill); }

    size_t sounds(const char* name, size_t from = 0) const { return count({"playEffect", name}, from); }
};

eng::Vec2 binPoint() { return {141, 96}; }

bool queuedOrRunning(eng::SkeletonAnimation* sk, int track, const std::string& animation) {
    if (const auto* e = sk->getCurrent(track); e && e->animation == animation) return true;
    auto q = sk->getQueued(track);
    return std::find(q.begin(), q.end(), animation) != q.end();
}

}  // namespace

TEST_F(QualityControlScene, TheBeltOpensAndSendsASeedEvery2Point3Seconds) {
    Game* g = startGame();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->freeze == false) << "input is open while the entrance still plays";
    EXPECT_EQ(g->draggedIndex(), -1);
    EXPECT_FLOAT_EQ(g->progressBar->getPercentage(), 0);
    EXPECT_EQ(g->trashBin->getLocalZOrder(), 2);
    EXPECT_EQ(g->foreground->getLocalZOrder(), 1);
    EXPECT_FALSE(g->dragSeed->isVisible());
    EXPECT_FLOAT_EQ(g->pandoraBox->getScaleX(), -1);
    frames(35);
    // The bin ends 141 points from the screen's left edge, the home button 70 from it; the box
    // stands in the content frame.
    EXPECT_FLOAT_EQ(g->trashBin->getPositionX(), 141);
    EXPECT_FLOAT_EQ(g->homeButton->getPositionX() + g->menu->getPositionX(), 70);
    EXPECT_FLOAT_EQ(g->homeButton->getPositionY(), 708);
    EXPECT_FLOAT_EQ(g->pandoraBox->getPositionX(), rx + 901);
    EXPECT_EQ(g->progressBar->getPosition(), eng::Vec2(rx + 512, 34));

    // The belt's picture changes every 0.2 s.
    std::set<std::string> trolleyFrames;
    for (int n = 0; n < 30; ++n, frame()) trolleyFrames.insert(g->trolley->getResourceName());
    EXPECT_EQ(trolleyFrames.size(), 2u);

    // Seeds every 2.3 s from the opening: none a frame early.
    while (g->seeds.empty() && director()->getTotalTime() < 10) frame();
    ASSERT_EQ(g->seeds.size(), 1u);
    const double firstAt = director()->getTotalTime();
    while (g->seeds.size() < 3 && director()->getTotalTime() < 20) frame();
    EXPECT_NEAR(director()->getTotalTime() - firstAt, 2 * 2.3, 1.5 / 60);
    for (size_t i = 0; i < g->seeds.size(); ++i) {
        eng::SkeletonAnimation* s = g->seeds[i].get();
        EXPECT_EQ(s->getTag(), g->round.seeds()[i].kind);
        EXPECT_EQ(s->getJsonFile(), std::string(Round::skeletonFile(s->getTag())) + ".json");
        EXPECT_EQ(s->getCurrent(0)->animation, Round::idleAnimation(s->getTag()));
        EXPECT_EQ(s->getOpacity(), 255);
        EXPECT_EQ(s->getLocalZOrder(), 0);
    }
    EXPECT_EQ(g->seeds.back()->getPosition(), Round::roadStart(rx));
    EXPECT_EQ(sounds("sfx/quality_control.ogg"), 1u);
    EXPECT_TRUE(g->isScheduled("checkMusic"));
}

TEST_F(QualityControlScene, ASeedRidesTheRoadThenJumpsIntoTheBoxAndScores) {
    Game* g = quietGame();
    eng::SkeletonAnimation* s = spawn(g, kGood);
    for (int leg = 0; leg < Round::kLegs; ++leg) {
        frames(static_cast<int>(Round::kLegSeconds[static_cast<size_t>(leg)] * 60 + 0.5));
        SCOPED_TRACE(leg);
        eng::Vec2 end = Round::road(rx)[static_cast<size_t>(leg)].end;
        if (leg < Round::kLegs - 1) {
            EXPECT_NEAR(s->getPositionX(), end.x, 0.5);
            EXPECT_NEAR(s->getPositionY(), end.y, 0.5);
        }
    }
    // 15.5 s: the jump starts, and the seed can no longer be picked up.
    EXPECT_EQ(s->getOpacity(), 254);
    size_t mark = trace->size();
    EXPECT_TRUE(g->touchBegan(s->getPosition()));
    EXPECT_EQ(g->draggedIndex(), -1);
    frames(31);
    EXPECT_EQ(sounds("sfx/cringShort.ogg", mark), 1u);
    EXPECT_TRUE(queuedOrRunning(g->pandoraBox, 1, "KotakPandoraQualityBijiMasukBenar"));
    EXPECT_TRUE(g->boxBusy);
    frames(30);
    EXPECT_EQ(s->getPosition(), g->pandoraBox->getPosition());
    EXPECT_FLOAT_EQ(s->getScale(), 0);
    // It leaves the list, not the scene; the bar runs to 5 in 0.25 s.
    EXPECT_TRUE(g->seeds.empty());
    EXPECT_EQ(s->getOpacity(), 0);
    EXPECT_EQ(s->getParent(), g);
    frames(15);
    EXPECT_FLOAT_EQ(g->progressBar->getPercentage(), 5);
    // The box's reaction ends and the box answers taps again.
    frames(60);
    EXPECT_FALSE(g->boxBusy);
}

// The fill is taken from what the bar shows: scoring during a bar run adds to the partly run
// value, and the integer part is kept.
TEST_F(QualityControlScene, ScoringStartsFromTheFillTheBarShows) {
    struct Case {
        float shown;
        int kind;
        float fill;
    };
    const Case cases[] = {{0, kGood, 5}, {0, kSick, 0}, {3, kEvil, 0}, {50, kSick, 48}, {50, kEvil, 45}, {37.6f, kGood, 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " kind " << c.kind);
        Game* g = quietGame();
        setFill(g, c.shown);
        g->scoring(c.kind);
        frames(16);
        EXPECT_FLOAT_EQ(g->progressBar->getPercentage(), c.fill);
        EXPECT_EQ(g->round.phase(), Round::Phase::Playing);
    }

    Game* g = quietGame();
    setFill(g, 40);
    g->scoring(kGood);  // runs to 45
    frames(7);
    const float shown = g->progressBar->getPercentage();
    ASSERT_GT(shown, 40);
    ASSERT_LT(shown, 45);
    g->scoring(kGood);
    frames(16);
    EXPECT_FLOAT_EQ(g->progressBar->getPercentage(), static_cast<float>(static_cast<int>(shown + 5)));
}

TEST_F(QualityControlScene, DropsInTheBinTrashTheSeedAndAnyOtherPutsItBackWhereItHasGot) {
    struct Where {
        const char* name;
        std::function<eng::Vec2(Game*)> point;
        bool bin;
    };
    const Where places[] = {
        {"bin", [](Game*) { return binPoint(); }, true},
        {"box", [](Game* g) { return g->pandoraBox->getPosition(); }, false},
        {"elsewhere", [](Game*) { return eng::Vec2(rx + 500, 700); }, false},
    };
    for (int kind : {kGood, kSick, kEvil}) {
        for (const Where& w : places) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " on " << w.name);
            Game* g = quietGame();
            eng::SkeletonAnimation* other = spawn(g, kGood);
            frames(30);
            eng::SkeletonAnimation* s = spawn(g, kind);
            frames(30);
            size_t mark = trace->size();
            ASSERT_TRUE(g->touchBegan(s->getPosition()));
            ASSERT_EQ(g->draggedIndex(), 1);
            EXPECT_EQ(sounds("sfx/drag.ogg", mark), 1u);
            EXPECT_FALSE(s->isVisible());
            EXPECT_TRUE(other->isVisible());
            EXPECT_TRUE(g->dragSeed->isVisible());
            EXPECT_EQ(g->dragSeed->getJsonFile(), s->getJsonFile());
            EXPECT_EQ(g->dragSeed->getLocalZOrder(), 3);
            const eng::Vec2 pickedAt = s->getPosition();
            frames(10);
            EXPECT_GT(s->getPositionX(), pickedAt.x) << "a held seed rides on";
            g->touchMoved(w.point(g));
            EXPECT_EQ(g->dragSeed->getPosition(), w.point(g));
            g->touchEnded(w.point(g));
            EXPECT_EQ(g->draggedIndex(), -1);
            EXPECT_TRUE(g->freeze);
            if (w.bin) {
                EXPECT_EQ(s->getOpacity(), 0);
                EXPECT_EQ(s->getNumberOfRunningActions(), 0u) << "it left the road";
                frames(16);
                const bool right = kind != kGood;
                EXPECT_EQ(sounds("sfx/cringShort.ogg", mark), right ? 1u : 0u);
                EXPECT_EQ(sounds("sfx/oo", mark), right ? 0u : 1u);
                EXPECT_TRUE(queuedOrRunning(g->trashBin, 1, right ? "TempatSampahMasukBenar" : "TempatSampahMasukSalah"));
                frames(15);
                EXPECT_FALSE(g->dragSeed->isVisible());
                EXPECT_FLOAT_EQ(g->dragSeed->getScale(), 1);
                EXPECT_FALSE(g->freeze);
                EXPECT_EQ(g->seeds.size(), 1u);
                EXPECT_FALSE(s->isVisible());
            } else {
                EXPECT_EQ(sounds("sfx/return.ogg", mark), 1u);
                const eng::Vec2 target = s->getPosition();
                frames(11);
                EXPECT_FALSE(s->isVisible());
                frames(2);
                EXPECT_TRUE(s->isVisible());
                EXPECT_EQ(s->getOpacity(), 255);
                EXPECT_FALSE(g->dragSeed->isVisible());
                EXPECT_EQ(g->dragSeed->getPosition(), target);
                EXPECT_EQ(g->dragSeed->getLocalZOrder(), 1);
                EXPECT_FALSE(g->freeze);
                EXPECT_EQ(g->seeds.size(), 2u);
                EXPECT_EQ(sounds("sfx/cringShort.ogg", mark) + sounds("sfx/oo", mark), 0u);
            }
            EXPECT_FLOAT_EQ(g->progressBar->getPercentage(), 0) << "a drop never changes the bar";
        }
    }
}

TEST_F(QualityControlScene, OneFingerAtATimeAndTargetsAnswerTapsUnlessBusy) {
    Game* g = quietGame();
    eng::SkeletonAnimation* a = spawn(g, kSick);
    frames(60);
    eng::SkeletonAnimation* b = spawn(g, kEvil);
    frames(2);
    auto* d = director()->getEventDispatcher();
    d->touchBegan(1, g->convertToWorldSpace(a->getPosition()));
    ASSERT_EQ(g->draggedIndex(), 0);
    // A second finger on the other seed is not claimed: its lifting does nothing.
    size_t mark = trace->size();
    d->touchBegan(2, g->convertToWorldSpace(b->getPosition()));
    EXPECT_TRUE(b->isVisible());
    d->touchEnded(2, g->convertToWorldSpace(binPoint()));
    EXPECT_EQ(g->draggedIndex(), 0);
    EXPECT_EQ(sounds("sfx/", mark), 0u);
    d->touchEnded(1, g->convertToWorldSpace(a->getPosition()));
    frames(15);

    // Frozen: not claimed, nothing picked.
    g->freeze = true;
    EXPECT_FALSE(g->touchBegan(b->getPosition()));
    g->freeze = false;

    // A tap on the bin or the box starts its tap reaction once, until that ends.
    EXPECT_TRUE(g->touchBegan(binPoint()));
    g->touchEnded(binPoint());
    EXPECT_TRUE(g->trashBusy);
    EXPECT_TRUE(g->touchBegan(g->pandoraBox->getPosition()));
    g->touchEnded(g->pandoraBox->getPosition());
    EXPECT_TRUE(g->boxBusy);
    EXPECT_EQ(g->trashBin->getCurrent(1)->animation, "TempatSampahAuto");
    EXPECT_EQ(g->pandoraBox->getCurrent(1)->animation, "KotakPandoraQualityAuto");
    g->touchBegan(binPoint());
    EXPECT_TRUE(g->trashBin->getQueued(1).empty()) << "a second tap while busy queues nothing";
    frames(62);
    EXPECT_FALSE(g->trashBusy);
    EXPECT_FALSE(g->boxBusy);
}

// A finger resting on the belt while another drags: the resting finger's moves and lift leave
// the drag alone (its lift used to drop the other finger's seed back on the belt).
TEST_F(QualityControlScene, ADragBelongsToTheFingerThatPickedTheSeedUp) {
    Game* g = quietGame();
    eng::SkeletonAnimation* a = spawn(g, kSick);
    frames(60);
    auto* d = director()->getEventDispatcher();
    const eng::Vec2 ground = g->convertToWorldSpace(eng::Vec2(500, 330));
    d->touchBegan(1, ground);
    ASSERT_EQ(g->draggedIndex(), -1) << "the resting finger holds nothing";
    d->touchBegan(2, g->convertToWorldSpace(a->getPosition()));
    ASSERT_EQ(g->draggedIndex(), 0);
    const size_t mark = trace->size();
    d->touchMoved(1, ground + eng::Vec2(30, 0));
    d->touchMoved(2, g->convertToWorldSpace(binPoint()));
    EXPECT_EQ(g->dragSeed->getPosition(), binPoint()) << "only the dragging finger moves the seed";
    d->touchEnded(1, ground + eng::Vec2(30, 0));
    EXPECT_EQ(g->draggedIndex(), 0) << "the other finger's lift drops nothing";
    EXPECT_EQ(sounds("sfx/return.ogg", mark), 0u);
    EXPECT_FALSE(g->freeze);
    d->touchEnded(2, g->convertToWorldSpace(binPoint()));
    EXPECT_EQ(g->draggedIndex(), -1);
    EXPECT_EQ(a->getOpacity(), 0) << "the sick seed went into the bin";
    frames(40);
    EXPECT_TRUE(queuedOrRunning(g->trashBin, 1, "TempatSampahMasukBenar"));

    // The same with a cancel: the resting finger's cancel keeps the drag, the dragging one's ends it.
    eng::SkeletonAnimation* b = spawn(g, kEvil);
    frames(60);
    d->touchBegan(3, ground);
    d->touchBegan(4, g->convertToWorldSpace(b->getPosition()));
    ASSERT_EQ(g->draggedIndex(), 0);
    d->touchCancelled(3);
    EXPECT_EQ(g->draggedIndex(), 0);
    EXPECT_FALSE(b->isVisible());
    d->touchCancelled(4);
    EXPECT_EQ(g->draggedIndex(), -1);
    frames(15);
    EXPECT_TRUE(b->isVisible()) << "back on the belt";
}

// A cancelled touch (a call takes the screen) had no handler: the seed stayed hidden and no
// other could be picked up until it reached the end.
TEST_F(QualityControlScene, ACancelledTouchPutsTheSeedBack) {
    Game* g = quietGame();
    eng::SkeletonAnimation* a = spawn(g, kEvil);
    frames(60);
    eng::SkeletonAnimation* b = spawn(g, kSick);
    frames(2);
    auto* d = director()->getEventDispatcher();
    size_t mark = trace->size();
    d->touchBegan(1, g->convertToWorldSpace(a->getPosition()));
    ASSERT_EQ(g->draggedIndex(), 0);
    d->touchCancelled(1);
    EXPECT_EQ(g->draggedIndex(), -1);
    EXPECT_EQ(sounds("sfx/return.ogg", mark), 1u);
    frames(13);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(g->dragSeed->isVisible());
    EXPECT_TRUE(g->touchBegan(b->getPosition()));
    EXPECT_EQ(g->draggedIndex(), 1);
}

// The held seed used to be known by its index, right only if the list shrank one frame after
// a seed ahead scored.
TEST_F(QualityControlScene, TheSeedPickedUpIsTheOneDroppedWhileSeedsAheadLeave) {
    Game* g = quietGame();
    eng::SkeletonAnimation* a = spawn(g, kGood);
    frames(30);
    eng::SkeletonAnimation* b = spawn(g, kSick);
    frames(30);
    eng::SkeletonAnimation* c = spawn(g, kEvil);
    frames(2);
    ASSERT_TRUE(g->touchBegan(b->getPosition()));
    g->endRoad(a);
    frames(61);  // a scores and leaves the list
    ASSERT_EQ(g->seeds.size(), 2u);
    EXPECT_EQ(g->draggedIndex(), 0);
    g->touchMoved(binPoint());
    g->touchEnded(binPoint());
    EXPECT_EQ(b->getOpacity(), 0);
    EXPECT_EQ(c->getOpacity(), 255);
    EXPECT_TRUE(c->isVisible());
    frames(31);
    ASSERT_EQ(g->seeds.size(), 1u);
    EXPECT_EQ(g->seeds[0].get(), c);
    EXPECT_FLOAT_EQ(g->progressBar->getPercentage(), 5) << "only the good seed in the box counted";

    // The held seed reaching the end is taken from the finger, goes in and counts.
    ASSERT_TRUE(g->touchBegan(c->getPosition()));
    size_t mark = trace->size();
    g->endRoad(c);
    EXPECT_EQ(g->draggedIndex(), -1);
    EXPECT_EQ(sounds("sfx/return.ogg", mark), 1u);
    EXPECT_EQ(c->getOpacity(), 254);
    g->touchEnded(binPoint());
    EXPECT_EQ(c->getOpacity(), 254) << "lifting the finger later does nothing";
    frames(13);
    EXPECT_TRUE(c->isVisible());
    frames(64);
    EXPECT_FLOAT_EQ(g->progressBar->getPercentage(), 0);
    EXPECT_TRUE(g->seeds.empty());
}

// The winning seed's scoring stopped the update: the held seed stayed hidden for good, the
// release acted on the wrong seed and the return's unfreeze reopened the belt under the panel.
TEST_F(QualityControlScene, TheWinEndsADragOrAReturnUnderWayAndStaysFrozen) {
    for (bool returning : {false, true}) {
        SCOPED_TRACE(returning ? "a return under way" : "a seed held");
        Game* g = quietGame();
        eng::SkeletonAnimation* a = spawn(g, kGood);
        frames(30);
        eng::SkeletonAnimation* b = spawn(g, kSick);
        frames(2);
        setFill(g, 95);
        g->endRoad(a);
        frames(returning ? 54 : 30);
        ASSERT_TRUE(g->touchBegan(b->getPosition()));
        if (returning) g->touchEnded(eng::Vec2(rx + 500, 700));
        while (g->round.phase() == Round::Phase::Playing && director()->getTotalTime() < 60) frame();
        ASSERT_EQ(g->round.phase(), Round::Phase::Won);
        EXPECT_TRUE(b->isVisible()) << "the held seed shows again where it stands";
        EXPECT_FALSE(g->dragSeed->isVisible());
        EXPECT_EQ(g->draggedIndex(), -1);
        const eng::Vec2 at = b->getPosition();
        size_t mark = trace->size();
        g->touchEnded(binPoint());
        frames(120);
        EXPECT_EQ(sounds("sfx/return.ogg", mark) + sounds("sfx/cringShort.ogg", mark), 0u);
        EXPECT_TRUE(g->freeze);
        EXPECT_EQ(b->getPosition(), at) << "the belt stands still";
        EXPECT_TRUE(b->isVisible());
        EXPECT_FLOAT_EQ(g->progressBar->getPercentage(), 100);
    }
}

// Twenty good seeds in a row, the real spawner and road, to the panel and its play again.
TEST_F(QualityControlScene, TwentyGoodSeedsWinOnTheTwentiethAndHandOverToThePanel) {
    Game* g = startGame();
    g->round.setRandom([](int, int) { return kGood; });
    float lastBefore = 0;
    while (g->round.phase() == Round::Phase::Playing && director()->getTotalTime() < 120) {
        lastBefore = g->progressBar->getPercentage();
        frame();
    }
    ASSERT_EQ(g->round.phase(), Round::Phase::Won);
    EXPECT_FLOAT_EQ(lastBefore, 95) << "nineteen in, no loss";
    EXPECT_EQ(sounds("sfx/cringShort.ogg"), 20u) << "won on the twentieth";
    EXPECT_NEAR(director()->getTotalTime(), 2.3 * 20 + 15.5 + 1, 0.1);
    const size_t mark = trace->size();
    EXPECT_TRUE(g->freeze);
    EXPECT_EQ(CustomVar::replayTo, 4);
    EXPECT_EQ(CustomVar::dis, g);
    EXPECT_EQ(sounds("sfx/cringEnd.ogg"), 1u);
    for (const char* key : {"generateMonsta", "checkMusic"}) EXPECT_FALSE(g->isScheduled(key)) << key;
    std::vector<eng::Vec2> standing;
    for (auto& s : g->seeds) standing.push_back(s->getPosition());
    ASSERT_FALSE(standing.empty());
    const float homeX = g->homeButton->getPositionX();

    frames(16);
    EXPECT_FLOAT_EQ(g->progressBar->getPercentage(), 100) << "the bar's last run is not cancelled";
    frames(50);
    EXPECT_NEAR(g->homeButton->getPositionX(), homeX - 250, 0.01);
    for (size_t i = 0; i < standing.size(); ++i) EXPECT_EQ(g->seeds[i]->getPosition(), standing[i]) << i;
    bool panel = false;
    for (eng::Node* c : g->getChildren())
        if (auto* s = dynamic_cast<eng::Sprite*>(c); s && s->getResourceName() == "trans.png") panel = true;
    EXPECT_TRUE(panel);
    // The panel's main theme comes at 4 s, no game theme before it.
    frames(200);
    EXPECT_EQ(count({"playMusic", "sfx/gameplay"}, mark), 0u);
    EXPECT_EQ(count({"playMusic", "sfx/theme.ogg"}, mark), 1u);

    // Play again cuts to a new belt.
    size_t again = trace->size();
    CustomVar::ButtonPlayAgainCallback(nullptr);
    EXPECT_EQ(count({"\"replace\"", "SceneBermain04QualityControl", "\"fade\":0"}, again), 1u);
    frame();
    Game* fresh = layer<Game>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, g);
    EXPECT_FLOAT_EQ(fresh->progressBar->getPercentage(), 0);
}

// The closing removed the seeds while a drag still pointed at one; lifting the finger then
// ran a return on a seed that had left, and its unfreeze reopened the closing scene. A second
// press ran the closing twice.
TEST_F(QualityControlScene, LeavingEndsADragRemovesTheSeedsInTurnAndHappensOnce) {
    struct Case {
        const char* name;
        std::function<void(Game*, eng::SkeletonAnimation*)> before;
        bool backKey;
    };
    const Case cases[] = {
        {"a seed held", [](Game* g, eng::SkeletonAnimation* s) { ASSERT_TRUE(g->touchBegan(s->getPosition())); }, false},
        {"a drop under way",
         [](Game* g, eng::SkeletonAnimation* s) {
             ASSERT_TRUE(g->touchBegan(s->getPosition()));
             g->touchMoved(binPoint());
             g->touchEnded(binPoint());
             ASSERT_TRUE(g->freeze);
         },
         true},
        {"after the win",
         [](Game* g, eng::SkeletonAnimation*) {
             setFill(g, 99);
             g->scoring(kGood);
             ASSERT_EQ(g->round.phase(), Round::Phase::Won);
             frames(30);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game* g = quietGame();
        std::vector<eng::SkeletonAnimation*> belt;
        for (int k : {kGood, kSick, kEvil, kGood}) {
            belt.push_back(spawn(g, k));
            frames(30);
        }
        c.before(g, belt[1]);
        const size_t held = std::count_if(belt.begin(), belt.end(), [](auto* s) { return s->getParent() != nullptr; });
        size_t mark = trace->size();
        auto* d = director()->getEventDispatcher();
        if (c.backKey)
            d->keyPressed(eng::KeyCode::KEY_BACK);
        else
            g->ButtonHomeCallback(g->homeButton);
        EXPECT_EQ(g->draggedIndex(), -1);
        EXPECT_FALSE(g->dragSeed->isVisible() && std::string(c.name) == "a seed held");
        EXPECT_FALSE(g->isScheduled("generateMonsta"));
        EXPECT_TRUE(g->freeze);
        g->touchEnded(binPoint());
        // Presses during the closing do nothing more.
        d->keyPressed(eng::KeyCode::KEY_BACK);
        g->ButtonHomeCallback(g->homeButton);
        EXPECT_EQ(sounds("sfx/touch.ogg", mark), 1u);
        // The seeds leave 0.15 s apart, oldest first.
        std::vector<int> goneAt(belt.size(), -1);
        int n = 0;
        for (; n < 90 && layer<Game>() == g; ++n) {
            frame();
            EXPECT_TRUE(g->freeze) << "nothing thaws a closing scene";
            for (size_t i = 0; i < belt.size(); ++i)
                if (goneAt[i] < 0 && !belt[i]->getParent()) goneAt[i] = n;
        }
        for (size_t i = 1; i < std::min(held, belt.size()); ++i) EXPECT_NEAR(goneAt[i] - goneAt[i - 1], 9, 1) << i;
        EXPECT_EQ(sounds("sfx/return.ogg", mark), 0u);
        EXPECT_EQ(count({"\"replace\"", "ScenePilihBermain", "\"fade\":0.35"}, mark), 1u);
        EXPECT_NEAR(n, 66, 2) << "1.1 s after the press";
        EXPECT_EQ(count({"playMusic", "sfx/theme.ogg"}, mark), 1u);
        frames(30);
        EXPECT_NE(layer<ScenePilihBermain>(), nullptr);
    }
}
