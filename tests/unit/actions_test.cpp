/*
 * Checks ease curves and timed actions against worked-out values. The curve tests call the ease
 * functions directly; the others put nodes in the fixture's scene, give them actions and advance
 * the director by hand through step(). Time passes only in those steps, so an expected position or
 * callback frame follows from the duration times 60, unless a test passes its own dt. A frame
 * counter moves along with step() and note() reads it, which is how a test learns the frame a
 * callback fired on; it goes back to zero where a second timeline is measured. The frame animation
 * tests use the same setup with sprites and read back the name of the frame shown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/Actions.h"
#include "engine/Ease.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "support.h"

using namespace eng;

namespace {

// The ends and the reverse are checked for the curves listed here, so a curve added to the enum
// has to be added here too.
constexpr EaseCurve kAllCurves[] = {
    EaseCurve::Linear,  EaseCurve::SineIn,  EaseCurve::SineOut,  EaseCurve::SineInOut,
    EaseCurve::BackIn,  EaseCurve::BackOut, EaseCurve::BounceIn, EaseCurve::BounceOut,
    EaseCurve::ElasticInOut, EaseCurve::In, EaseCurve::Out,      EaseCurve::InOut,
};

// Reports its own destruction through a flag outside the node, so a test can tell that the node
// was really freed and not just detached.
struct Probe : Node {
    // Not owned and may be null; the flag it points to must outlive the node, because the
    // destructor writes to it.
    bool* gone = nullptr;
    ~Probe() override {
        if (gone) *gone = true;
    }
};

// Adds frame counting to the engine fixture. Tests that look at frameNo must advance with step(),
// since the base class's frame() and frames() leave the counter alone.
class ActionsTest : public EngineTest {
protected:
    // The caller gets a borrowed pointer: the scene holds the node, so it stays valid while it is
    // a child there.
    Node* addNode() {
        auto* n = Node::create();
        scene->addChild(n);
        return n;
    }
    // Frames run so far by step(); lets call-backs note when they fired.
    int frameNo = 0;
    void step(int n = 1, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) {
            // Counted before the director runs, so a callback fired during the first step records
            // 1, not 0.
            ++frameNo;
            director()->step(dt);
        }
    }
    // The action keeps a reference to the vector, so the vector must live as long as the action
    // can still fire.
    CallFunc* note(std::vector<int>& at) {
        return CallFunc::create([this, &at] { at.push_back(frameNo); });
    }
};

}  // namespace

// --- curves

TEST(EaseCurves, MatchKnownValues) {
    struct Case {
        EaseCurve curve;
        float param;
        float t, expected;
    };
    // Expected values come from the closed formulas. BackIn at 0.5 with s = 1.70158 is 0.25 *
    // (2.70158 * 0.5 - 1.70158) = -0.0876975; Out with rate 2 at 0.25 is the square root, 0.5;
    // InOut with rate 2 at 0.75 is 1 - 0.5 * 0.5 * 0.5 = 0.875.
    const Case cases[] = {
        {EaseCurve::SineIn, 0, 0.5f, 0.2928932f},       {EaseCurve::SineIn, 0, 0.25f, 0.0761205f},
        {EaseCurve::SineOut, 0, 0.5f, 0.7071068f},      {EaseCurve::SineOut, 0, 0.9f, 0.9876883f},
        {EaseCurve::BackIn, 1.70158f, 0.5f, -0.0876975f}, {EaseCurve::BackIn, 1.70158f, 0.75f, 0.1825903f},
        {EaseCurve::BackOut, 1.70158f, 0.5f, 1.0876975f}, {EaseCurve::BackOut, 1.70158f, 0.25f, 0.8174097f},
        {EaseCurve::BounceOut, 0, 0.25f, 0.4726562f},   {EaseCurve::BounceOut, 0, 0.5f, 0.765625f},
        {EaseCurve::BounceOut, 0, 0.75f, 0.9726562f},   {EaseCurve::BounceOut, 0, 0.9f, 0.988125f},
        {EaseCurve::ElasticInOut, 0.3f, 0.25f, -0.0078125f}, {EaseCurve::ElasticInOut, 0.3f, 0.5f, 0.5f},
        {EaseCurve::ElasticInOut, 0.3f, 0.75f, 1.0078125f},  {EaseCurve::ElasticInOut, 0.45f, 0.4f, -0.1174616f},
        {EaseCurve::In, 2, 0.5f, 0.25f},                {EaseCurve::In, 3, 0.5f, 0.125f},
        {EaseCurve::Out, 2, 0.25f, 0.5f},               {EaseCurve::InOut, 2, 0.25f, 0.125f},
        {EaseCurve::InOut, 2, 0.75f, 0.875f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ease::apply(c.curve, c.t, c.param), c.expected, 2e-6)
            << ease::info(c.curve).name << " at " << c.t << " (param " << c.param << ")";
    // The back curves overshoot by the textbook 10 %.
    float peak = 0;
    // The curve is flat around its peak, so samples a thousandth apart come well within the 1e-4
    // allowed below.
    for (int i = 0; i <= 1000; ++i) peak = std::max(peak, ease::backOut(static_cast<float>(i) / 1000));
    EXPECT_NEAR(peak, 1.1f, 1e-4);
}

// The two ends are compared exactly through apply(), because an eased action has to land on its
// target with no rounding error; the raw formulas get a small tolerance.
TEST(EaseCurves, StartAtZeroEndAtOneAndReverseMirrors) {
    for (EaseCurve c : kAllCurves) {
        const auto& ci = ease::info(c);
        float p = ci.defaultParam;
        EXPECT_EQ(ease::apply(c, 0.0f, p), 0.0f) << ci.name;
        EXPECT_EQ(ease::apply(c, 1.0f, p), 1.0f) << ci.name;
        // The formulas themselves, not just the clamped ends.
        EXPECT_NEAR(ci.fn(0.0f, p), 0.0f, 1e-5) << ci.name;
        EXPECT_NEAR(ci.fn(1.0f, p), 1.0f, 1e-5) << ci.name;

        // A reversed ease plays the same path backwards in time.
        RefPtr<ActionEase> fwd = ActionEase::create(DelayTime::create(1), c, p);
        RefPtr<ActionEase> back = fwd->reverse();
        ASSERT_TRUE(back) << ci.name;
        // For a curve that squares its time, the reverse at 0.3 would have to be 1 - 0.7 * 0.7 =
        // 0.51. The sample points are uneven so that a curve symmetric about the middle is not the
        // only thing tested.
        for (float t : {0.1f, 0.3f, 0.5f, 0.7f, 0.95f})
            EXPECT_NEAR(back->valueAt(t), 1.0f - fwd->valueAt(1.0f - t), 1e-5) << ci.name << " at " << t;
    }
    // This test has no fixture and steps no director, so it empties the pool itself instead of
    // leaving its actions to a later test.
    AutoreleasePool::instance().drain();
}

// --- timing

TEST_F(ActionsTest, FinishesOnTheFrameItsTimeIsReachedNotBefore) {
    // A duration in seconds and the number of 1/60 s frames that add up to it.
    struct Case {
        double duration;
        int frames;
    };
    // The durations are doubles while each frame's dt is a float, so the summed time can fall a
    // hair short of or past the duration. That rounding must not cost or gain a frame: 0.1 s has
    // to end on frame 6, not 5 or 7.
    for (Case c : {Case{0.5, 30}, Case{1.0, 60}, Case{0.1, 6}, Case{0.25, 15}, Case{1.0 / 60, 1}, Case{2.0, 120}}) {
        Node* n = addNode();
        n->runAction(MoveTo::create(c.duration, Vec2(100, 50)));
        // For the one-frame case this steps zero times, and the two checks after it see an action
        // that has not moved yet.
        step(c.frames - 1);
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u) << c.duration;
        EXPECT_LT(n->getPositionX(), 100.0f) << c.duration;
        step();
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u) << c.duration;
        // Compared exactly: the last update has to give the target itself, not a value
        // interpolated close to it.
        EXPECT_EQ(n->getPosition(), Vec2(100, 50)) << c.duration;
        n->removeFromParent();
    }
}

TEST_F(ActionsTest, ActionsOfANodeOffStageWaitForItToEnter) {
    auto* n = Node::create();
    // The node has no parent while the first 60 frames run, so the test holds its own reference to
    // keep it alive; the release() at the end pairs with this.
    n->retain();
    std::vector<int> at;
    n->runAction(Sequence::create(MoveBy::create(0.5, Vec2(60, 0)), note(at)));
    step(60);
    EXPECT_EQ(n->getPositionX(), 0.0f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);

    scene->addChild(n);  // frame 60
    // 15 of the move's 30 frames, so half of 60 points. The 60 frames spent off stage count for
    // nothing.
    step(15);
    EXPECT_NEAR(n->getPositionX(), 30.0f, 1e-3f);
    // off stage again without cleanup: paused, not lost
    n->removeFromParentAndCleanup(false);
    step(30);
    EXPECT_NEAR(n->getPositionX(), 30.0f, 1e-3f);
    scene->addChild(n);  // frame 105
    step(15);
    // 60 frames waiting, 15 moving, 30 paused and 15 moving make 120, with the action itself
    // having used 30 frames, its 0.5 s.
    EXPECT_EQ(at, std::vector<int>{120});
    EXPECT_EQ(n->getPositionX(), 60.0f);
    n->release();
}

TEST_F(ActionsTest, SequenceCarriesLeftOverTimeSoCallbacksKeepTheirFrames) {
    Node* n = addNode();
    std::vector<int> at;
    n->runAction(Sequence::create(DelayTime::create(0.25), note(at), DelayTime::create(0.25), note(at)));
    // Runs ten frames beyond the expected end, so a late or repeated callback would show up in the
    // list.
    step(40);
    EXPECT_EQ(at, (std::vector<int>{15, 30}));

    // A hundred short steps end on the frame their sum is reached.
    std::vector<int> end;
    std::vector<FiniteTimeAction*> many;
    // 100 waits of 0.1 s make 10 s, or 600 frames. A fraction of a frame lost at each member would
    // pile up and push the final callback past 600.
    for (int i = 0; i < 100; ++i) many.push_back(DelayTime::create(0.1));
    many.push_back(note(end));
    // The counter already stands at 40 from the first half, and the expected 600 is counted from
    // the start of this sequence.
    frameNo = 0;
    n->runAction(Sequence::create(many));
    step(610);
    EXPECT_EQ(end, (std::vector<int>{600}));
}

TEST_F(ActionsTest, LeftOverTimeStartsTheNextMemberInTheSameFrame) {
    // Frames of 0.04 s against members of 0.1 s: the third frame ends the first member
    // 0.02 s into it, and that 0.02 s belongs to the next one.
    Node* a = addNode();
    a->runAction(Sequence::create(MoveBy::create(0.1, Vec2(100, 0)), MoveBy::create(0.1, Vec2(0, 100))));
    // A spawn hands on what its longest member left, not its shortest.
    Node* b = addNode();
    // The longest member leaves 0.12 - 0.1 = 0.02 s, which turns the node by 20 degrees. Passing
    // on the shorter member's 0.07 s would give 70 instead.
    b->runAction(Sequence::create(Spawn::create(MoveBy::create(0.1, Vec2(100, 0)), MoveBy::create(0.05, Vec2(0, 50))),
                                  RotateBy::create(0.1, 100)));
    step(3, 0.04f);
    EXPECT_FLOAT_EQ(a->getPositionX(), 100);
    // 0.02 s of a 0.1 s move is a fifth of 100 points. Dropping the remainder at the change of
    // member would leave this at 0.
    EXPECT_NEAR(a->getPositionY(), 20, 1e-3);
    EXPECT_NEAR(b->getPositionX(), 100, 1e-3);
    EXPECT_NEAR(b->getPositionY(), 50, 1e-3);
    EXPECT_NEAR(b->getRotation(), 20, 1e-3);

    // Zero-length members take nothing from the frame.
    Node* c = addNode();
    std::vector<int> at;
    frameNo = 0;
    c->runAction(Sequence::create(note(at), DelayTime::create(0), Place::create(Vec2(10, 0)), note(at),
                                  Spawn::create(Show::create(), DelayTime::create(0)), MoveTo::create(0.5, Vec2(0, 0)),
                                  note(at)));
    step();
    EXPECT_EQ(at, (std::vector<int>{1, 1}));
    EXPECT_NEAR(c->getPositionX(), 10 - 10.0f / 30, 1e-4);  // one frame of the move already
    step(29);
    // The move still ends on frame 30, as it would alone, which shows that the zero-length members
    // before it used up no frame.
    EXPECT_EQ(at, (std::vector<int>{1, 1, 30}));
}

TEST_F(ActionsTest, RepeatsKeepTheirRhythm) {
    Node* n = addNode();
    std::vector<int> ticks;
    n->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.1), note(ticks))));
    step(600);
    ASSERT_EQ(ticks.size(), 100u);
    // One pass is 6 frames, so tick 0 falls on frame 6 and tick 99 on frame 600; checking each
    // index catches a drift that the total would hide.
    for (size_t i = 0; i < ticks.size(); ++i) ASSERT_EQ(ticks[i], static_cast<int>(6 * (i + 1)));
    n->stopAllActions();

    // Frames that do not divide the period: the remainder rolls into the next pass.
    int count = 0;
    n->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.1), CallFunc::create([&] { ++count; }))));
    // 100 frames of 0.07 s are 7 s, enough for 70 passes of 0.1 s. If each pass threw away its
    // remainder it would take two whole frames, and only 50 would fit.
    step(100, 0.07f);
    EXPECT_EQ(count, 70);
    n->stopAllActions();

    // Repeat n times ends exactly where n passes end.
    Node* m = addNode();
    m->runAction(Repeat::create(MoveBy::create(0.25, Vec2(10, 0)), 4));
    // Four passes of 0.25 s take 60 frames, so one frame earlier the repeat must still be running.
    step(59);
    EXPECT_EQ(m->getNumberOfRunningActions(), 1u);
    step();
    EXPECT_EQ(m->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(m->getPositionX(), 40);
}

// A pass of zero length uses up no time, so repeating until the frame's time is spent would never
// finish. The repeats are expected to do one pass a frame instead.
TEST_F(ActionsTest, ZeroLengthRepeatsRunOncePerFrameInsteadOfSpinning) {
    Node* n = addNode();
    int forever = 0, thrice = 0;
    n->runAction(RepeatForever::create(CallFunc::create([&] { ++forever; })));
    n->runAction(Repeat::create(Sequence::create(CallFunc::create([&] { ++thrice; }), DelayTime::create(0)), 3));
    step(2);
    EXPECT_EQ(forever, 2);
    EXPECT_EQ(thrice, 2);
    step(3);
    EXPECT_EQ(forever, 5);
    // The counted repeat stops at its third pass although five frames have run, and the one action
    // left on the node is the endless one.
    EXPECT_EQ(thrice, 3);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionsTest, SpeedScalesTimeAndCanBeChangedWhileRunning) {
    Node* n = addNode();
    auto* fast = Speed::create(MoveTo::create(1.0, Vec2(120, 0)), 2);
    n->runAction(fast);
    // 15 frames are 0.25 s, doubled to 0.5 s for the inner move, which is half of 120 points.
    step(15);
    EXPECT_NEAR(n->getPositionX(), 60, 1e-3);
    // Speed 0 freezes the inner action without ending it; it keeps its place and goes on when the
    // speed is raised again.
    fast->setSpeed(0);
    step(10);
    EXPECT_NEAR(n->getPositionX(), 60, 1e-3);
    fast->setSpeed(1);
    // Half of the inner second is left at normal speed, which is 30 frames, so after 29 the action
    // is still there.
    step(29);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    step();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(n->getPositionX(), 120);
}

// --- what the actions do

TEST_F(ActionsTest, ByActionsStackAndToActionsStartWhereTheyBegin) {
    Node* n = addNode();
    n->runAction(MoveBy::create(1.0, Vec2(100, 0)));
    n->runAction(MoveBy::create(0.5, Vec2(50, 20)));
    n->runAction(RotateBy::create(1.0, 90));
    n->runAction(RotateBy::create(1.0, -30));
    step(30);
    // At 0.5 s the first move has added 50 and the second its full 50. Two moves add up only if
    // each applies its own change instead of writing a position worked out from a stored start.
    EXPECT_NEAR(n->getPositionX(), 100, 1e-3);
    step(30);
    EXPECT_NEAR(n->getPositionX(), 150, 1e-3);
    EXPECT_NEAR(n->getPositionY(), 20, 1e-3);
    EXPECT_NEAR(n->getRotation(), 60, 1e-3);

    // A "To" in a sequence takes its start when its turn comes, not when the sequence starts.
    Node* m = addNode();
    m->runAction(Sequence::create(Place::create(Vec2(50, 0)), MoveTo::create(0.5, Vec2(150, 0)),
                                  ScaleTo::create(0.5, 2.0f, 0.5f), RotateTo::create(0.5, -90)));
    // Set after the sequence was handed over; the RotateTo at its end must still see 350, since it
    // reads its start when its turn comes.
    m->setRotation(350);
    step(15);
    EXPECT_NEAR(m->getPositionX(), 100, 1e-3);
    step(45);
    EXPECT_NEAR(m->getScaleX(), 2, 1e-3);
    EXPECT_NEAR(m->getScaleY(), 0.5f, 1e-3);
    step(15);
    // -90 is the same angle as 270, so the turn from 350 is -80 degrees and half of it gives 310.
    EXPECT_NEAR(m->getRotation(), 310, 1e-3);  // the short way from 350 to 270
    step(15);
    // The finished action leaves the angle as it was asked for, -90, and not the equivalent 270
    // that the short way leads to.
    EXPECT_EQ(m->getRotation(), -90);
}

TEST_F(ActionsTest, JumpsAndBezierPathsFollowTheirCurves) {
    Node* j = addNode();
    j->setPosition(10, 10);
    // Two hops in one second take 30 frames each, so frame 15 is the first peak: x = 10 + 100 / 4
    // = 35 and y = 10 + 50 = 60.
    j->runAction(JumpBy::create(1.0, Vec2(100, 0), 50, 2));
    step(15);  // top of the first hop
    EXPECT_NEAR(j->getPositionX(), 35, 1e-3);
    EXPECT_NEAR(j->getPositionY(), 60, 1e-3);
    step(15);  // between hops
    EXPECT_NEAR(j->getPositionY(), 10, 1e-3);
    step(30);
    EXPECT_EQ(j->getPosition(), Vec2(110, 10));

    Node* b = addNode();
    b->setPosition(100, 100);
    // Halfway along a cubic the point is (3 c1 + 3 c2 + end) / 8 from the start.
    b->runAction(BezierTo::create(1.0, {Vec2(100, 300), Vec2(300, 150), Vec2(400, 100)}));
    Node* r = addNode();
    // The same curve as the BezierTo, with its points given relative to the start: (100, 300) seen
    // from (100, 100) is (0, 200). The two nodes therefore stay 100 points apart on both axes.
    r->runAction(BezierBy::create(1.0, {Vec2(0, 200), Vec2(200, 50), Vec2(300, 0)}));
    step(30);
    EXPECT_NEAR(b->getPositionX(), 100 + (0 + 3 * 200 + 300) / 8.0f, 1e-3);
    EXPECT_NEAR(b->getPositionY(), 100 + (3 * 200 + 3 * 50 + 0) / 8.0f, 1e-3);
    EXPECT_NEAR(r->getPositionX(), (3 * 200 + 300) / 8.0f, 1e-3);
    step(30);
    EXPECT_EQ(b->getPosition(), Vec2(400, 100));
    EXPECT_EQ(r->getPosition(), Vec2(300, 0));
}

TEST_F(ActionsTest, FadesAndTintsClampWhenAnEaseOvershoots) {
    Node* n = addNode();
    n->setOpacity(200);
    // An overshoot of about 10 % on the 55 steps from 200 to 255 reaches roughly 260, which would
    // wrap to a small number in eight bits.
    n->runAction(EaseBackOut::create(FadeTo::create(1.0, 255)));
    Node* c = addNode();
    c->setColor({250, 10, 100});
    c->runAction(EaseBackOut::create(TintTo::create(1.0, 255, 0, 100)));
    // Keeps the smallest opacity seen, so a wrap in a single frame is noticed even if the fade
    // ends correctly.
    uint8_t lowest = 255;
    for (int i = 0; i < 60; ++i) {
        step();
        lowest = std::min(lowest, n->getOpacity());
        // no wrap-around past 255 or below 0
        EXPECT_GE(c->getColor().r, 250) << i;
        EXPECT_LE(c->getColor().g, 10) << i;
    }
    EXPECT_GE(lowest, 200);
    EXPECT_EQ(n->getOpacity(), 255);
    EXPECT_EQ(c->getColor(), Color3B(255, 0, 100));

    Node* f = addNode();
    f->runAction(Sequence::create(FadeOut::create(0.5), TintBy::create(0.5, -55, 0, 0)));
    step(15);
    // Half of 255 is 127.5, so the tolerance lets the value round either way.
    EXPECT_NEAR(f->getOpacity(), 128, 1);
    step(45);
    EXPECT_EQ(f->getOpacity(), 0);
    // The expected 200 is 255 - 55: a new node starts out white, and the tint changes red alone.
    EXPECT_EQ(f->getColor(), Color3B(200, 255, 255));
}

TEST_F(ActionsTest, InstantsActOnTheirFrame) {
    Node* n = addNode();
    Node* seen = nullptr;
    n->runAction(Sequence::create(Hide::create(), CallFuncN::create([&](Node* who) { seen = who; })));
    step();
    EXPECT_FALSE(n->isVisible());
    EXPECT_EQ(seen, n);
    n->runAction(Sequence::create(ToggleVisibility::create(), DelayTime::create(0.1), ToggleVisibility::create(),
                                  DelayTime::create(0.1), Show::create()));
    // The toggles act on frames 1 and 6 and the Show on frame 12, counted from here, while the
    // checks look at frames 1, 7 and 13, clear of the changes.
    step();
    EXPECT_TRUE(n->isVisible());
    step(6);
    EXPECT_FALSE(n->isVisible());
    step(6);
    EXPECT_TRUE(n->isVisible());
}

TEST_F(ActionsTest, BlinkPutsBackTheVisibilityItFound) {
    Node* shown = addNode();
    Node* hidden = addNode();
    hidden->setVisible(false);
    shown->runAction(Blink::create(1.0, 5));
    hidden->runAction(Blink::create(1.0, 5));
    int flips = 0;
    bool last = shown->isVisible();
    // Stops one frame before the end, because on frame 60 each node goes back to the visibility it
    // had at the start.
    for (int i = 0; i < 59; ++i) {
        step();
        if (shown->isVisible() != last) ++flips;
        last = shown->isVisible();
        // The blink works relative to the visibility it found, so a node that began hidden shows
        // itself exactly while the other is off.
        EXPECT_NE(shown->isVisible(), hidden->isVisible()) << i;
    }
    EXPECT_GE(flips, 9);
    step();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(hidden->isVisible());

    // Stopped while off, it still turns the node back on.
    auto* blink = Blink::create(1.0, 2);
    shown->runAction(blink);
    step(5);
    ASSERT_FALSE(shown->isVisible());
    shown->stopAction(blink);
    EXPECT_TRUE(shown->isVisible());
}

TEST_F(ActionsTest, RemoveSelfFreesTheNodeAndStopsTheRestOfItsSequence) {
    bool gone = false, after = false;
    // The scene takes its own reference in addChild() and the pool drops the one from new, so
    // removal from the scene is what lets the node die.
    auto* p = new Probe();
    p->gone = &gone;
    p->autorelease();
    scene->addChild(p);
    auto* child = Node::create();
    p->addChild(child);
    child->runAction(RepeatForever::create(RotateBy::create(0.1, 10)));
    p->runAction(RepeatForever::create(MoveBy::create(0.1, Vec2(1, 0))));
    p->runAction(
        Sequence::create(DelayTime::create(0.1), RemoveSelf::create(), CallFunc::create([&] { after = true; })));
    // Added after the sequence that removes the node, so this action is still waiting for its turn
    // in the frame when the node goes away.
    p->runAction(ScaleTo::create(1.0, 2.0f));
    step(5);
    EXPECT_FALSE(gone);
    step();  // removed mid-update with actions on it and on its child
    EXPECT_TRUE(gone);
    EXPECT_FALSE(after);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // Asks the manager for its total, so the endless rotation on the child has to be gone as well,
    // not just the actions of the removed node.
    EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActions(), 0u);
    // Further frames would run into a leftover entry for the freed node if the manager had kept
    // one.
    step(10);
}

TEST_F(ActionsTest, TagsFindAndStopActions) {
    Node* n = addNode();
    auto* a = MoveBy::create(1.0, Vec2(10, 0));
    a->setTag(7);
    auto* b = RotateBy::create(1.0, 10);
    b->setTag(7);
    auto* c = ScaleTo::create(0.5, 2.0f);
    c->setTag(3);
    n->runAction(a);
    n->runAction(b);
    n->runAction(c);
    EXPECT_EQ(n->getNumberOfRunningActions(), 3u);
    EXPECT_EQ(n->getActionByTag(3), c);
    n->stopActionByTag(7);  // only the first with the tag
    EXPECT_EQ(n->getNumberOfRunningActions(), 2u);
    EXPECT_EQ(n->getActionByTag(7), b);
    step(30);  // the scale ends by itself
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(n->getActionByTag(3), nullptr);
    // The move was the first action with tag 7 and was stopped before any frame ran, so the node
    // has not moved at all.
    EXPECT_FLOAT_EQ(n->getPositionX(), 0);
    n->stopAllActions();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    // Stopping leaves the node at the rotation reached so far; it is neither reset nor carried to
    // the end.
    float rot = n->getRotation();
    step(5);
    EXPECT_EQ(n->getRotation(), rot);
}

// --- eases as actions

// More actions on one node than fit beside it, some added by its own actions in the middle of
// a frame (they join the next frame) and some ending: each runs its own course, and a node whose
// last action ends is let go.
TEST_F(ActionsTest, ManyActionsOnOneNodeGrowAndShrinkItsListMidFrame) {
    Node* n = addNode();
    std::vector<int> at;
    // The moves last 0.1 to 0.6 s and end on different frames, so the list shrinks step by step;
    // together they add 6 points.
    for (int i = 0; i < 6; ++i) n->runAction(MoveBy::create(0.1 * (i + 1), Vec2(1, 0)));
    n->runAction(Sequence::create(DelayTime::create(0.05), CallFunc::create([&] {
        at.push_back(frameNo);
        for (int i = 0; i < 5; ++i) n->runAction(Sequence::create(DelayTime::create(0.1), note(at)));
    })));
    EXPECT_EQ(n->getNumberOfRunningActions(), 7u);
    // 0.05 s is 3 frames. In the third the callback adds five sequences while its own sequence
    // ends, so the count goes from 7 to 7 + 5 - 1 = 11.
    step(3);
    ASSERT_EQ(at, std::vector<int>{3});
    EXPECT_EQ(n->getNumberOfRunningActions(), 11u) << "the six moves and the five waits added mid-frame";
    step(6);
    EXPECT_EQ(at, (std::vector<int>{3, 9, 9, 9, 9, 9})) << "the waits started at the frame after they were added";
    step(27);  // 0.6 s: the longest move has ended
    EXPECT_NEAR(n->getPositionX(), 6, 1e-4);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActions(), 0u);
    // Keeps the node alive past removeFromParent(). A reference count of 1 afterwards is this
    // holder alone.
    RefPtr<Node> held(n);
    n->removeFromParent();
    EXPECT_EQ(n->getReferenceCount(), 1u) << "the manager let go of a node without actions";
}

TEST_F(ActionsTest, EasesBendTheirActionAndNest) {
    Node* n = addNode();
    n->runAction(EaseBackOut::create(MoveTo::create(1.0, Vec2(100, 0))));
    Node* m = addNode();
    m->runAction(EaseSineOut::create(EaseBackOut::create(MoveTo::create(1.0, Vec2(100, 0)))));
    Node* e = addNode();
    e->runAction(EaseElasticInOut::create(MoveBy::create(1.0, Vec2(100, 0))));
    step(30);
    // BackOut at half time is 1.0876975, so the node stands past its target. The nested ease gives
    // BackOut the SineOut value 0.7071 in place of 0.5, which is why it ends up elsewhere.
    EXPECT_NEAR(n->getPositionX(), 108.76975f, 1e-3);
    EXPECT_NEAR(m->getPositionX(), 107.80919f, 1e-3);  // the outer curve bends time first
    EXPECT_NEAR(e->getPositionX(), 50, 1e-3);
    step(29);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    step();
    for (Node* x : {n, m, e}) {
        EXPECT_EQ(x->getNumberOfRunningActions(), 0u);
        EXPECT_EQ(x->getPosition(), Vec2(100, 0));
    }
}

TEST_F(ActionsTest, EasedCompositesMoveForwardAndFinishEveryMember) {
    Node* n = addNode();
    std::vector<int> at;
    n->runAction(EaseInOut::create(
        Sequence::create(MoveBy::create(0.5, Vec2(100, 0)), note(at), MoveBy::create(0.5, Vec2(0, 100)), note(at)), 2));
    // A quarter of the time with rate 2 gives 0.5 * 0.5 * 0.5 = 0.125. That is 0.125 s into a
    // first member of 0.5 s, or a quarter of its 100 points.
    step(15);
    EXPECT_NEAR(n->getPositionX(), 25, 1e-3);  // eased 0.125 of the whole second
    step(15);
    EXPECT_EQ(at, (std::vector<int>{30}));
    step(30);
    EXPECT_EQ(at, (std::vector<int>{30, 60}));
    EXPECT_EQ(n->getPosition(), Vec2(100, 100));

    // Back-in swings below zero first: the sequence holds still rather than run backwards.
    Node* b = addNode();
    int calls = 0;
    // Members of unequal length, 0.5 s and 0.3 s, with a repeat inside, so the checks at the end
    // show that nested actions are also brought to their finish.
    auto* tail = Spawn::create(ScaleTo::create(0.5, 3.0f), Repeat::create(RotateBy::create(0.1, 10), 3));
    b->runAction(EaseBackIn::create(
        Sequence::create(MoveBy::create(0.5, Vec2(100, 0)), CallFunc::create([&] { ++calls; }), tail)));
    // Elastic swings both ways around both ends.
    Node* e = addNode();
    // The zero delay is there to make this a sequence. An eased move on its own may swing
    // backwards, but a sequence under the same curve must not.
    e->runAction(EaseElasticInOut::create(Sequence::create(MoveBy::create(1.0, Vec2(100, 0)), DelayTime::create(0))));
    float lastX = 0, lastE = 0;
    for (int i = 0; i < 60; ++i) {
        step();
        ASSERT_GE(b->getPositionX(), lastX) << i;
        ASSERT_GE(e->getPositionX(), lastE) << i;
        lastX = b->getPositionX();
        lastE = e->getPositionX();
    }
    EXPECT_FLOAT_EQ(e->getPositionX(), 100);
    // Although the eased time dips and comes back, the callback must not be skipped or fired a
    // second time.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(b->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(b->getPositionX(), 100);
    EXPECT_FLOAT_EQ(b->getScale(), 3);
    EXPECT_NEAR(b->getRotation(), 30, 1e-3);
}

// --- reverse and clone

TEST_F(ActionsTest, ReversesUndoWhatTheyReverse) {
    struct Case {
        const char* name;
        // A factory instead of a ready action, so that the actions are created only when their
        // turn in the loop comes.
        std::function<FiniteTimeAction*()> make;
    };
    const Case cases[] = {
        {"MoveBy", [] { return MoveBy::create(0.3, Vec2(40, -20)); }},
        {"JumpBy", [] { return JumpBy::create(0.3, Vec2(40, 10), 30, 3); }},
        {"BezierBy", [] { return BezierBy::create(0.3, {Vec2(0, 200), Vec2(200, 50), Vec2(300, -40)}); }},
        {"ScaleBy", [] { return ScaleBy::create(0.3, 2.0f, 0.5f); }},
        {"RotateBy", [] { return RotateBy::create(0.3, 75); }},
        {"TintBy", [] { return TintBy::create(0.3, -100, -50, 0); }},
        {"FadeOut", [] { return FadeOut::create(0.3); }},
        {"Sequence", [] { return Sequence::create(MoveBy::create(0.2, Vec2(10, 0)), RotateBy::create(0.1, 30)); }},
        {"Spawn", [] { return Spawn::create(MoveBy::create(0.3, Vec2(10, 5)), ScaleBy::create(0.1, 2.0f)); }},
        {"Repeat", [] { return Repeat::create(MoveBy::create(0.1, Vec2(5, 5)), 3); }},
        {"Eased", [] { return EaseBounceOut::create(MoveBy::create(0.3, Vec2(0, 60))); }},
    };
    for (const Case& c : cases) {
        Node* n = addNode();
        n->setPosition(100, 100);
        // Position, scale, rotation and colour start away from their defaults, so a reverse that
        // resets a node instead of undoing the change would be caught.
        n->setScale(1.5f);
        n->setRotation(20);
        n->setColor({200, 100, 50});
        FiniteTimeAction* a = c.make();
        // Taken before the action has run, so a reverse cannot rely on a start value recorded
        // while running.
        FiniteTimeAction* back = a->reverse();
        ASSERT_NE(back, nullptr) << c.name;
        n->runAction(Sequence::create(a, back));
        // The cases each last 0.3 s in total, which is 18 frames out and 18 back. A new case needs
        // the same length, or the counts of running actions below no longer hold.
        step(18);
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u) << c.name;
        step(18);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u) << c.name;
        EXPECT_NEAR(n->getPositionX(), 100, 1e-3) << c.name;
        EXPECT_NEAR(n->getPositionY(), 100, 1e-3) << c.name;
        EXPECT_NEAR(n->getScaleX(), 1.5f, 1e-4) << c.name;
        EXPECT_NEAR(n->getScaleY(), 1.5f, 1e-4) << c.name;
        EXPECT_NEAR(n->getRotation(), 20, 1e-3) << c.name;
        EXPECT_EQ(n->getColor(), Color3B(200, 100, 50)) << c.name;
        EXPECT_EQ(n->getOpacity(), 255) << c.name;
        n->removeFromParent();
    }
    // "To" actions have nowhere to go back to.
    EXPECT_EQ(MoveTo::create(1, Vec2())->reverse(), nullptr);
    // One member that cannot be reversed makes the whole sequence refuse; no partial reverse comes
    // back.
    EXPECT_EQ(Sequence::create(MoveBy::create(1, Vec2()), MoveTo::create(1, Vec2()))->reverse(), nullptr);
}

TEST_F(ActionsTest, ReversedSpawnEndsItsMembersTogether) {
    Node* n = addNode();
    // The rotation fills just the first half of the spawn, so played backwards it must wait 0.5 s
    // and then turn. After 45 frames it is halfway, at -45.
    auto* s = Spawn::create(MoveBy::create(1.0, Vec2(100, 0)), RotateBy::create(0.5, 90));
    n->runAction(s->reverse());
    step(30);
    EXPECT_NEAR(n->getPositionX(), -50, 1e-3);
    EXPECT_NEAR(n->getRotation(), 0, 1e-3);  // waits out the first half
    step(15);
    EXPECT_NEAR(n->getRotation(), -45, 1e-3);
    step(15);
    EXPECT_NEAR(n->getRotation(), -90, 1e-3);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, ClonesRunIndependently) {
    auto* seq = Sequence::create(MoveBy::create(0.5, Vec2(10, 0)), EaseSineIn::create(ScaleTo::create(0.5, 2.0f)));
    Node* a = addNode();
    Node* b = addNode();
    a->runAction(seq);
    step(30);
    // Cloned while the original is halfway through; the copy starts from its beginning and does
    // not take over the original's progress.
    b->runAction(seq->clone());
    step(30);
    EXPECT_FLOAT_EQ(a->getScale(), 2);
    EXPECT_FLOAT_EQ(b->getPositionX(), 10);
    // The copy has only just finished its move, while the original has finished scaling; shared
    // state would have scaled this node too.
    EXPECT_FLOAT_EQ(b->getScale(), 1);
    step(30);
    EXPECT_FLOAT_EQ(b->getScale(), 2);
}

TEST_F(ActionsTest, NullMembersAreRefusedWithALogLine) {
    captureTrace();
    EXPECT_EQ(Sequence::create(MoveBy::create(1, Vec2()), static_cast<FiniteTimeAction*>(nullptr)), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(EaseBackOut::create(nullptr), nullptr);
    Node* n = addNode();
    EXPECT_EQ(n->runAction(Spawn::create(std::vector<FiniteTimeAction*>{nullptr})), nullptr);
    // One line for each refused action. The null from the Spawn goes on to runAction() as well,
    // and the two together must account for a single line.
    EXPECT_EQ(logLines(), 4u);
    step();
}

// --- frame animation

namespace {

// The frames carry no texture and are told apart by name alone, so these tests check which frame
// is chosen and not what is drawn.
class FrameAnimationTest : public ActionsTest {
protected:
    // Frames "F0.png" ... made by hand, each a different part of no sheet.
    std::vector<SpriteFrame*> makeFrames(int n) {
        std::vector<SpriteFrame*> out;
        for (int i = 0; i < n; ++i) {
            auto* f = SpriteFrame::createWithTexture(nullptr, Rect(10.0f * i, 0, 10, 10));
            f->setName("F" + std::to_string(i) + ".png");
            out.push_back(f);
        }
        return out;
    }
    Sprite* addSprite() {
        auto* s = Sprite::create();
        scene->addChild(s);
        return s;
    }
    static std::string shown(const Sprite* s) { return s->getResourceName(); }
};

}  // namespace

TEST_F(FrameAnimationTest, ShowsEachFrameForItsDelayOnceAndEndsOnTheLast) {
    Sprite* s = addSprite();
    auto* anim = FrameAnimation::create(makeFrames(3), 0.1);
    ASSERT_NE(anim, nullptr);
    EXPECT_DOUBLE_EQ(anim->getDuration(), 0.3);
    // Each frame lasts 6 steps: F0 from the moment the action is run, F1 from step 6, F2 from step
    // 12, and the end at step 18.
    s->runAction(anim);
    EXPECT_EQ(shown(s), "F0.png");  // at once, not a frame later
    step(5);
    EXPECT_EQ(shown(s), "F0.png");  // a frame before the delay is up
    step();
    EXPECT_EQ(shown(s), "F1.png");
    step(5);
    EXPECT_EQ(shown(s), "F1.png");
    step();
    EXPECT_EQ(shown(s), "F2.png");
    step(5);
    EXPECT_EQ(s->getNumberOfRunningActions(), 1u);
    // The last frame also keeps its full 0.1 s before the action ends; the picture then stays on
    // the sprite.
    step();
    EXPECT_EQ(s->getNumberOfRunningActions(), 0u);
    step(30);
    EXPECT_EQ(shown(s), "F2.png");
}

TEST_F(FrameAnimationTest, RepeatedForeverItKeepsItsRhythm) {
    Sprite* s = addSprite();
    s->runAction(RepeatForever::create(FrameAnimation::create(makeFrames(3), 0.1)));
    // three frames of 6 steps each: pass p starts at step 18p
    for (int pass = 0; pass < 20; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(shown(s), "F0.png");
        step(5);
        EXPECT_EQ(shown(s), "F0.png");
        step();
        EXPECT_EQ(shown(s), "F1.png");
        step(6);
        EXPECT_EQ(shown(s), "F2.png");
        step(5);
        EXPECT_EQ(shown(s), "F2.png");
        // The 18th step closes this pass and must already show F0 of the next one, which the check
        // at the top of the loop confirms.
        step();
    }
    EXPECT_EQ(s->getNumberOfRunningActions(), 1u);
    // backwards, from a copy of the same frames
    Sprite* back = addSprite();
    back->runAction(FrameAnimation::create(makeFrames(3), 0.1)->reverse());
    EXPECT_EQ(shown(back), "F2.png");
    step(6);
    EXPECT_EQ(shown(back), "F1.png");
}

TEST_F(FrameAnimationTest, FramesByNameAndRefusalsEachLogOneLine) {
    auto* cache = SpriteFrameCache::getInstance();
    auto frames = makeFrames(2);
    // The cache is shared, not part of the fixture, so names added here have to be taken out again
    // at the end of the test.
    cache->addSpriteFrame(frames[0], "F0.png");
    cache->addSpriteFrame(frames[1], "F1.png");
    captureTrace();

    // a missing name is left out
    Sprite* s = addSprite();
    auto* anim = FrameAnimation::createWithFrameNames({"F0.png", "Missing.png", "F1.png"}, 0.25);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->frameCount(), 2u);
    EXPECT_EQ(logLines("Missing.png"), 1u);
    s->runAction(anim);
    // 15 steps are 0.25 s, one frame's delay. F1 appearing now shows that the missing name left no
    // empty slot between the two.
    step(15);
    EXPECT_EQ(shown(s), "F1.png");

    // Drops the line about the missing name, so that the count below covers the refusals alone.
    traceLines.clear();
    EXPECT_EQ(FrameAnimation::create({}, 0.1), nullptr);
    EXPECT_EQ(FrameAnimation::create({frames[0], nullptr}, 0.1), nullptr);
    EXPECT_EQ(FrameAnimation::create(frames, -0.1), nullptr);
    EXPECT_EQ(FrameAnimation::create(frames, std::nan("")), nullptr);
    EXPECT_EQ(FrameAnimation::createWithFrameNames({"Missing.png"}, 0.1), nullptr);
    EXPECT_EQ(logLines("FrameAnimation"), 6u);  // the last: the name, then no frames

    // on a node that is not a sprite: nothing happens but a log line
    traceLines.clear();
    Node* n = addNode();
    n->runAction(FrameAnimation::create(frames, 0.1));
    // Longer than the 12 steps the animation lasts, so one log line in total means it complains
    // once and not at each frame change.
    step(20);
    EXPECT_EQ(logLines("not a sprite"), 1u);
    cache->removeSpriteFrameByName("F0.png");
    cache->removeSpriteFrameByName("F1.png");
}
