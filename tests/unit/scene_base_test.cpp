// What the scene base carries for every scene: the home button and the back key, timed steps,
// routes by name, the build order with its hooks, and presses and closings of the other kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameApp.h"
#include "engine/Actions.h"
#include "engine/Sprite.h"
#include "frame/SceneBase.h"
#include "frame_fixture.h"

using namespace eng;

namespace {

// The defaults describe the ordinary case, and TearDown returns to them by assigning an empty
// ProbeConfig. Values that the build reads must be set before scene() is called.
struct ProbeConfig {
    const char* route = "SceneBaseProbe";
    bool reportAtBuild = true;
    SceneBase::Cleanup cleanup = SceneBase::Cleanup::Tree;
};

// A scene whose every hook is set from the test before scene() and records when it runs.
class SceneBaseProbe : public SceneBase {
public:
    KW_SCENE_MEMBERS;

    // Static because the hooks already run while the scene is being built, before a test has a
    // pointer to the instance.
    static inline ProbeConfig config;
    static inline std::vector<std::string> events;

    Sprite* shifted = nullptr;  // added in buildContent: moved by the layout shift
    Sprite* placedLate = nullptr;  // added in afterLayout: not moved
    // Stays at -1 if the hook never ran, which differs from both the unshifted 100 and the shifted
    // 271.
    float shiftedXInAfterLayout = -1;

    // These forwarders and the using declarations below let a test call the base's own helpers
    // directly, without sending a touch.
    void press(int code, bool ignoreFreeze = false) { pressButton(code, ignoreFreeze); }
    void pressIfRouted(int code) { pressRouted(code); }
    void report() { reportScreen(); }
    using SceneBase::after;
    using SceneBase::runSteps;

protected:
    void buildContent() override {
        events.push_back("build");
        shifted = ParviRes::createSprite("Title.png");
        shifted->setPosition(100, 100);
        addChild(shifted);
        addHomeButton(Vec2(70, 708));
    }
    void afterLayout() override {
        events.push_back("afterLayout");
        // Recorded inside the hook, because a later look at the sprite could not tell whether the
        // shift came before or after it.
        shiftedXInAfterLayout = shifted->getPositionX();
        placedLate = ParviRes::createSprite("Title.png");
        placedLate->setPosition(100, 200);
        addChild(placedLate);
    }
    void playOpening() override {
        events.push_back("opening");
        // Hands on to the base so that the probe opens like an ordinary scene and only the record
        // is added.
        SceneBase::playOpening();
    }
    bool reportsScreenAtBuild() const override { return config.reportAtBuild; }
    Cleanup closingCleanup() const override { return config.cleanup; }
    // Only code 0 has a route; any other code gives an empty one. The configuration is read on
    // each call, so a test can change the destination of a scene that is already running.
    Route routeFor(int code) const override { return code == 0 ? Route{config.route} : Route{}; }
};
KW_SCENE(SceneBaseProbe);

class SceneBaseTest : public FrameTest {
protected:
    // Both statics outlive the test, so a changed route or old events would otherwise reach the
    // next one.
    void TearDown() override {
        SceneBaseProbe::config = {};
        SceneBaseProbe::events.clear();
        FrameTest::TearDown();
    }
    // Builds the probe, makes it the running scene and returns its layer, or null if the tagged
    // child is not a probe. The replacement made here is traced too, so a test that captured the
    // trace beforehand counts one replace line before any press.
    SceneBaseProbe* run() {
        Scene* s = SceneBaseProbe::scene();
        director()->replaceScene(s);
        frame();
        return dynamic_cast<SceneBaseProbe*>(s->getChildByTag(SceneBase::kLayerTag));
    }
    static size_t countOf(const std::vector<std::string>& lines, std::initializer_list<std::string> pieces) {
        return linesWith(lines, pieces).size();
    }
};

TEST_F(SceneBaseTest, TheClassNameWrittenOnceNamesTheFactoryTheRegistryAndTheReport) {
    auto& lines = captureTrace();
    ASSERT_TRUE(SceneRegistry::has("SceneBaseProbe"));
    Scene* s = SceneRegistry::create("SceneBaseProbe");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SceneRegistry::gameLayerName(s), "SceneBaseProbe");
    // Creating the scene is enough for the report; it was never made the running scene.
    EXPECT_EQ(countOf(lines, {"\"method\":\"logScreen\"", "[\"SceneBaseProbe\"]"}), 1u);
}

TEST_F(SceneBaseTest, TheHookAfterTheLayoutShiftRunsBeforeTheOpeningAndIsNotShifted) {
    // With a margin of 171, content placed at x 100 in buildContent ends at 271, while the sprite
    // added in afterLayout keeps its 100.
    GlobalVar::relativeSize = Vec2(171, 0);
    SceneBaseProbe* p = run();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(SceneBaseProbe::events, (std::vector<std::string>{"build", "afterLayout", "opening"}));
    EXPECT_EQ(p->shiftedXInAfterLayout, 271) << "the shift is done when the hook runs";
    EXPECT_EQ(p->shifted->getPositionX(), 271);
    EXPECT_EQ(p->placedLate->getPositionX(), 100);
}

TEST_F(SceneBaseTest, HomeButtonSitsInTheMenuAndTheBackKeyPressesItAsTheButtonWould) {
    auto& lines = captureTrace();
    SceneBaseProbe* p = run();
    ASSERT_NE(p->homeButton, nullptr);
    EXPECT_EQ(p->homeButton->getParent(), p->menu);
    EXPECT_EQ(p->homeButton->getPosition(), Vec2(70, 708));

    // A disabled home button takes no back key either.
    p->homeButton->setEnabled(false);
    director()->getEventDispatcher()->keyPressed(KeyCode::KEY_BACK);
    EXPECT_FALSE(p->freeze);
    EXPECT_EQ(countOf(lines, {"\"ev\":\"replace\""}), 1u) << "only the test's own";

    p->homeButton->setEnabled(true);
    director()->getEventDispatcher()->keyPressed(KeyCode::KEY_BACK);
    EXPECT_TRUE(p->freeze);
    EXPECT_EQ(p->goTo, 0);
    // The fade of 0.35 singles out the closing, since the replacement made by run() also names
    // SceneBaseProbe.
    EXPECT_EQ(countOf(lines, {"\"ev\":\"replace\"", "\"to\":\"SceneBaseProbe\"", "\"fade\":0.35"}), 1u);
    EXPECT_EQ(countOf(lines, {"playEffect", "sfx/touch.ogg"}), 1u);
    // A second back key during the closing is ignored like a second press.
    director()->getEventDispatcher()->keyPressed(KeyCode::KEY_BACK);
    EXPECT_EQ(countOf(lines, {"playEffect", "sfx/touch.ogg"}), 1u);
}

TEST_F(SceneBaseTest, ARouteToASceneNotInTheBuildIsKnownBeforeThePressAndReplacesNothing) {
    SceneBaseProbe::config.route = "SceneNotInThisBuild";
    auto& lines = captureTrace();
    SceneBaseProbe* p = run();
    // hasRoute is false in both cases: for a code whose scene does not exist and for a code with
    // no destination at all.
    EXPECT_FALSE(p->hasRoute(0));
    EXPECT_FALSE(p->hasRoute(5)) << "a code without a route";
    p->press(0);
    EXPECT_TRUE(p->freeze) << "a goTo with no route leaves the scene frozen";
    EXPECT_EQ(countOf(lines, {"\"ev\":\"replace\""}), 1u) << "only the test's own";
    EXPECT_FALSE(director()->isInTransition());
}

TEST_F(SceneBaseTest, APressRoutedToASceneNotInTheBuildIsHeardLoggedAndLeavesTheSceneUsable) {
    SceneBaseProbe::config.route = "SceneNotInThisBuild";
    auto& lines = captureTrace();
    SceneBaseProbe* p = run();
    // Unlike the plain press in the test above, pressRouted looks for the scene first. The touch
    // sound is still heard, but the scene is not frozen and can take the next press.
    p->pressIfRouted(0);
    EXPECT_FALSE(p->freeze);
    EXPECT_EQ(countOf(lines, {"playEffect", "sfx/touch.ogg"}), 1u);
    EXPECT_EQ(countOf(lines, {"\"log\"", "SceneBaseProbe: SceneNotInThisBuild is not in this build; staying"}), 1u);
    // With the scene there, it is the ordinary press.
    SceneBaseProbe::config.route = "SceneBaseProbe";
    p->pressIfRouted(0);
    EXPECT_TRUE(p->freeze);
    // One replacement comes from run() and one from the second press; the refused press added
    // none.
    EXPECT_EQ(countOf(lines, {"\"ev\":\"replace\"", "\"to\":\"SceneBaseProbe\""}), 2u);
}

TEST_F(SceneBaseTest, TimedStepsRunAtTheirFramesAndStopWithTheLayersActions) {
    SceneBaseProbe* p = run();
    // The steps hold this vector by reference, so each must have run or been stopped before the
    // test returns.
    std::vector<std::string> ran;
    // The delays are chained, each counted from the step before. At 60 frames per second, a runs
    // on frame 30 and b 15 frames later, on frame 45; counted from the start, b would have come
    // first.
    p->runSteps({{0.5, [&] { ran.push_back("a"); }}, {0.25, [&] { ran.push_back("b"); }}});
    frames(29);
    EXPECT_TRUE(ran.empty()) << "not a frame early";
    frame();
    EXPECT_EQ(ran, std::vector<std::string>{"a"});
    frames(14);
    EXPECT_EQ(ran.size(), 1u);
    frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));

    // The step would be due after 6 frames; waiting 20 shows that it was cancelled and not merely
    // late.
    p->after(0.1, [&] { ran.push_back("late"); });
    p->stopAllActions();
    frames(20);
    EXPECT_EQ(ran.size(), 2u) << "a stopped layer runs no step";

    // The same helper on another node, as the result panel uses it.
    Node* other = Node::create();
    p->addChild(other);
    steps::after(other, 0, [&] { ran.push_back("other"); });
    frame();
    EXPECT_EQ(ran.back(), "other");
}

TEST_F(SceneBaseTest, APressThatIgnoresFreezeClosesAFrozenScene) {
    auto& lines = captureTrace();
    SceneBaseProbe* p = run();
    p->freeze = true;
    // An ordinary press on a frozen scene is dropped before its sound; only the one with
    // ignoreFreeze goes through and closes the scene.
    p->press(0);
    EXPECT_EQ(countOf(lines, {"playEffect", "sfx/touch.ogg"}), 0u);
    p->press(0, true);
    EXPECT_EQ(countOf(lines, {"playEffect", "sfx/touch.ogg"}), 1u);
    EXPECT_EQ(countOf(lines, {"\"ev\":\"replace\"", "\"to\":\"SceneBaseProbe\""}), 2u);
}

TEST_F(SceneBaseTest, AClosingOfOwnActionsLeavesTheChildrenRunning) {
    for (auto cleanup : {SceneBase::Cleanup::Tree, SceneBase::Cleanup::OwnActions}) {
        SCOPED_TRACE(cleanup == SceneBase::Cleanup::Tree ? "tree" : "own actions");
        SceneBaseProbe::config.cleanup = cleanup;
        SceneBaseProbe* p = run();
        // One endless action on a child and one on the layer: the layer's own must stop under
        // either setting, the child's only under Tree.
        p->shifted->runAction(RepeatForever::create(RotateBy::create(1, 90)));
        p->runAction(RepeatForever::create(DelayTime::create(1)));
        p->press(0);
        EXPECT_EQ(p->getNumberOfRunningActions(), 0u);
        EXPECT_EQ(p->shifted->getNumberOfRunningActions(), cleanup == SceneBase::Cleanup::Tree ? 0u : 1u);
        // Half a second of frames lets the 0.35 s closing fade end before the next pass replaces
        // the scene again.
        frames(30);
    }
}

TEST_F(SceneBaseTest, AScreenReportedByTheSceneItselfIsReportedOnceWhenItSaysSo) {
    SceneBaseProbe::config.reportAtBuild = false;
    auto& lines = captureTrace();
    SceneBaseProbe* p = run();
    // Checked before report() is called, so the single line counted afterwards can only come from
    // that call.
    EXPECT_EQ(countOf(lines, {"\"method\":\"logScreen\""}), 0u);
    p->report();
    EXPECT_EQ(countOf(lines, {"\"method\":\"logScreen\"", "[\"SceneBaseProbe\"]"}), 1u);
}

TEST_F(SceneBaseTest, TheGamesSurfaceBitsAreAskedForBeforeItsViewExists) {
    // Sets attributes of the test's own first, so the result does not rest on what was left from
    // before. The app must set its values before the view is created, because the view is what
    // gets read.
    const int other[6] = {5, 6, 5, 0, 16, 0};
    GLView::setGLContextAttrs(other);
    GameApp app;
    app.initGLContextAttrs();
    GLView* view = GLView::create("probe");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(view->contextAttr(i), GameApp::kContextAttrs[i]) << i;
}

TEST_F(SceneBaseTest, TheLaunchLayoutLetterBoxesPastTheDesignWidthAndCentresTheContent) {
    struct Case {
        Size screen;
        float margin;
        ResolutionPolicy policy;
    };
    // At a height of 768, a 1920 by 1080 screen is 1365.33 wide, which leaves (1365.33 - 1024) / 2
    // = 170.67 on each side. A 2400 by 1080 screen would need 1706.67, so the width stops at 1366,
    // the margin at (1366 - 1024) / 2 = 171, and the policy changes to SHOW_ALL.
    const Case cases[] = {
        {{1024, 768}, 0, ResolutionPolicy::FIXED_HEIGHT},
        {{1920, 1080}, 170.66667f, ResolutionPolicy::FIXED_HEIGHT},
        {{2400, 1080}, 171, ResolutionPolicy::SHOW_ALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.width);
        GLView* view = GLView::createWithFrameSize("probe", c.screen);
        Vec2 margin = applyLaunchLayout(view, GameApp::kLaunchLayout);
        EXPECT_NEAR(margin.x, c.margin, 1e-3);
        EXPECT_EQ(margin.y, 0);
        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
        EXPECT_LE(view->getVisibleSize().width, 1366);
    }
}

}  // namespace
