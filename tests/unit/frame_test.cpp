// The application frame: start-up, the scene skeleton every scene derives from, the node and
// layout helpers and the resource helpers.
#include <cstdlib>
#include <set>

#include "app/GameApp.h"
#include "engine/Actions.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Particles.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "frame/GameTable.h"
#include "frame/SceneBase.h"
#include "games/MiniGame.h"
#include "frame_fixture.h"
#include "services/CustomVar.h"
#include "services/ParviAudio.h"
#include "spine/SkeletonAnimation.h"

using namespace eng;

namespace {

// A scene of the game's kind with a background, a sprite exempt from the layout shift, and two
// buttons: home (code 0, a faded route) and play (code 2, a route without transition).
class SceneFrameProbe : public SceneBase {
public:
    KW_SCENE_MEMBERS;

    // How long the opening keeps the scene frozen (0: input opens at once); set before scene().
    static inline float openingDelay = 0;

    // These pointers are filled by buildContent and belong to the node tree, so they are valid
    // only while the layer is.
    Sprite* background = nullptr;
    Sprite* pinned = nullptr;
    MenuItemSprite* playButton = nullptr;
    // Counted before the base handler decides whether to act, so a back key ignored during a
    // freeze still shows up here.
    int backKeys = 0;
    int touches = 0;
    // The background's x when playOpening ran, or -1 if it has not run. It lets a test tell
    // whether the layout shift came before the opening: with a margin of 171 it must already read
    // 683, not 512.
    float backgroundXAtOpening = -1;

    virtual void ButtonPlayCallback(Ref*) { pressButton(2); }
    // Lets a test press a code that has no button, such as 5, for which routeFor gives an empty
    // route.
    void press(int code) { pressButton(code); }

protected:
    // Positions are given without the screen margin, which the scene frame adds afterwards to the
    // layer's direct children. The buttons go into the menu and not into the layer, so they move
    // once, with the menu; adding the margin here as well would shift them twice.
    void buildContent() override {
        background = ParviRes::createSprite("BackgroundLoading.jpg");
        background->setPosition(512, 384);
        addChild(background);
        pinned = ParviRes::createSprite("Title.png");
        pinned->setPosition(40, 700);
        pinned->setTag(kNoShiftTag);
        addChild(pinned);
        homeButton = ParviRes::createButton("ButtonHome1.png", [this](Ref* s) { ButtonHomeCallback(s); }, 0, 0);
        homeButton->setPosition(70, 708);
        playButton = ParviRes::createButton("ButtonClose1.png", [this](Ref* s) { ButtonPlayCallback(s); }, 0, 0);
        playButton->setPosition(512, 300);
        menu->addChild(homeButton);
        menu->addChild(playButton);
    }
    // Notes where the background stands, freezes the scene and ends the opening at once or after
    // openingDelay. Without a delay afterOpening runs inside this call, so a scene fresh from the
    // factory is already open for input before a frame has passed.
    void playOpening() override {
        backgroundXAtOpening = background->getPositionX();
        freeze = true;
        if (openingDelay <= 0) {
            afterOpening();
            return;
        }
        // Until this fires the scene stays frozen. A delay of 0.5 takes 30 frames at 60 frames a
        // second.
        after(openingDelay, [this] { afterOpening(); });
    }
    // Three cases for the tests: code 0 leaves the fade at the route's default, which the button
    // test sees as 0.35 in the trace; code 2 sets it to 0; any other code gives an empty route,
    // with which the scene stays but remains frozen.
    Route routeFor(int code) const override {
        if (code == 0) return {"SceneFrameProbe"};
        if (code == 2) return {"SceneFrameProbe", 0};
        return {};
    }
    // The count comes first so that it proves the key arrived; the base handler then applies the
    // freeze check of a button press.
    void onBackKey() override {
        ++backKeys;
        SceneBase::onBackKey();
    }
    // Returning true claims the touch. The count shows whether a touch reached the layer or was
    // taken by the menu above it.
    bool onTouchBegan(Touch*, Event*) override {
        ++touches;
        return true;
    }
};
KW_SCENE(SceneFrameProbe);

// A mini-game with nothing of its own: a home button, the music keeper from the end of its
// opening, and its phases driven by the test.
class SceneMiniGameProbe : public MiniGame {
public:
    KW_SCENE_MEMBERS;
    // How often playClosing ran, which tells whether a second press on home was ignored. The using
    // lines below open the base's phase steps to the tests, which drive them by hand.
    int closings = 0;
    using MiniGame::enterPhase;
    using MiniGame::handOver;
    using MiniGame::unfreeze;

protected:
    void buildContent() override { addHomeButton(Vec2(70, 708)); }
    // Entering the Opening phase freezes the scene, and afterOpening follows 0.2 s later, which is
    // 12 frames. The frame counts in the tests below are built on that number, so changing the
    // delay means changing them too.
    void playOpening() override {
        enterPhase(Phase::Opening);
        after(0.2, [this] { afterOpening(); });
    }
    // The base step goes first, so the keeper starts from a finished opening and its first half
    // second is counted from there.
    void afterOpening() override {
        MiniGame::afterOpening();
        startMusicKeeper();
    }
    // Counts and enters the Closing phase but asks for no other scene, so the layer is still there
    // for a test to press home again.
    void playClosing() override {
        ++closings;
        enterPhase(Phase::Closing);
    }
};
KW_SCENE(SceneMiniGameProbe);

class SceneFrameTest : public FrameTest {
protected:
    // The delay is static and outlives the probe scenes. Left at 0.5, it would make the scenes of
    // later tests start frozen.
    void TearDown() override {
        SceneFrameProbe::openingDelay = 0;
        FrameTest::TearDown();
    }
    // Runs a new probe scene as the only one and returns its layer.
    SceneFrameProbe* runProbe() {
        // The frame after replaceScene lets the director make the new scene the running one. The
        // layer is then looked up by its tag and cast, so the caller gets null if the scene holds
        // no probe layer, and should check for that before using it.
        Scene* s = SceneFrameProbe::scene();
        director()->replaceScene(s);
        frame();
        return dynamic_cast<SceneFrameProbe*>(s->getChildByTag(SceneBase::kLayerTag));
    }
    // Sends a touch's start and end with the same id and at the same point, with no frame between,
    // which is what a menu item takes as a press.
    static void tapAt(Vec2 p) {
        auto* d = director()->getEventDispatcher();
        d->touchBegan(0, p);
        d->touchEnded(0, p);
    }
    // A node's position is in its parent's space, so the parent does the conversion. The home
    // button at 70 in a menu shifted by 171 comes out at 241.
    static Vec2 worldOf(Node* n) { return n->getParent()->convertToWorldSpace(n->getPosition()); }
};

TEST_F(SceneFrameTest, FactoryWrapsTheLayerWithTag1AndReportsTheScreenBeforeBuildingAnything) {
    // The capture has to begin before scene(), because the screen report and the asset lines are
    // written while the scene is being built.
    auto& lines = captureTrace();
    Scene* s = SceneFrameProbe::scene();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->getChildrenCount(), 1u);
    auto* layer = dynamic_cast<SceneFrameProbe*>(s->getChildren()[0]);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTag(), 1);
    EXPECT_EQ(SceneRegistry::gameLayerName(s), "SceneFrameProbe");

    auto reports = linesWith(lines, {"\"ev\":\"host\"", "\"method\":\"logScreen\""});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("[\"SceneFrameProbe\"]"), std::string::npos) << reports[0];
    auto firstAsset = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.find("\"ev\":\"asset\"") != std::string::npos; });
    // Trace lines are appended in the order of the events, so comparing positions in the vector
    // compares times.
    auto report = std::find(lines.begin(), lines.end(), reports[0]);
    EXPECT_LT(report, firstAsset) << "the screen must be reported before any node is built";

    // the scene menu holds the buttons, at (0, 0) and z-order 1, and input is open after the opening
    ASSERT_NE(layer->menu, nullptr);
    EXPECT_EQ(layer->menu->getParent(), layer);
    EXPECT_EQ(layer->menu->getLocalZOrder(), 1);
    EXPECT_EQ(layer->menu->getChildrenCount(), 2u);
    EXPECT_EQ(layer->homeButton->getParent(), layer->menu);
    // No frame has run yet: the probe's opening has no delay here and thaws the scene during the
    // build.
    EXPECT_FALSE(layer->freeze);
    EXPECT_EQ(layer->goTo, 0);
}

TEST_F(SceneFrameTest, LayoutShiftMovesEveryDirectChildButTag7) {
    for (float rx : {0.0f, 171.0f}) {
        SCOPED_TRACE(rx);
        // Set before the scene is made, since the shift is applied while it is built. The pass
        // with 0 shows the unshifted places; the pass with 171 expects the background at 512 + 171
        // = 683.
        GlobalVar::relativeSize = Vec2(rx, 0);
        SceneFrameProbe* layer = runProbe();
        ASSERT_NE(layer, nullptr);
        EXPECT_FLOAT_EQ(layer->background->getPositionX(), 512 + rx);
        EXPECT_FLOAT_EQ(layer->backgroundXAtOpening, 512 + rx) << "the shift comes before the opening";
        // This sprite carries kNoShiftTag, so its x stays 40 whatever the margin is.
        EXPECT_FLOAT_EQ(layer->pinned->getPositionX(), 40);
        EXPECT_FLOAT_EQ(layer->menu->getPositionX(), rx);
        // the buttons keep their place in the menu and move with it
        EXPECT_FLOAT_EQ(layer->homeButton->getPositionX(), 70);
        EXPECT_FLOAT_EQ(worldOf(layer->homeButton).x, 70 + rx);
        EXPECT_FLOAT_EQ(layer->background->getPositionY(), 384);
    }
}

TEST_F(SceneFrameTest, ButtonPressClosesOnceTakesTheRouteAndPlaysTheTouchAfterwards) {
    SceneFrameProbe* layer = runProbe();
    ASSERT_NE(layer, nullptr);
    // An action that does not end by itself, so the zero count after the press can only come from
    // the closing.
    layer->background->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    // Capturing after runProbe leaves the change to the first probe out of the trace, so a single
    // replace line is the one the press caused.
    auto& lines = captureTrace();

    tapAt(worldOf(layer->homeButton));
    EXPECT_TRUE(layer->freeze);
    EXPECT_EQ(layer->goTo, 0);
    EXPECT_EQ(layer->background->getNumberOfRunningActions(), 0u) << "the closing stops the scene's children";
    // a second press on another button during the closing is ignored
    layer->ButtonPlayCallback(layer->playButton);
    EXPECT_EQ(layer->goTo, 0);

    auto replaces = linesWith(lines, {"\"ev\":\"replace\""});
    ASSERT_EQ(replaces.size(), 1u);
    EXPECT_NE(replaces[0].find("\"to\":\"SceneFrameProbe\",\"fade\":0.35"), std::string::npos) << replaces[0];
    // The first stopAllEffects line; at(0) throws, and so fails the test, if there is none.
    auto stop = std::find(lines.begin(), lines.end(), linesWith(lines, {"\"op\":\"stopAllEffects\""}).at(0));
    auto replace = std::find(lines.begin(), lines.end(), replaces[0]);
    auto touch = linesWith(lines, {"\"op\":\"playEffect\"", "sfx/touch.ogg"});
    ASSERT_EQ(touch.size(), 1u);
    // The order matters: stopAllEffects, then the scene change, then the touch sound. A touch
    // sound played before the stop would be cut off by it.
    EXPECT_LT(stop, replace);
    EXPECT_LT(replace, std::find(lines.begin(), lines.end(), touch[0]));

    // 40 frames are about 0.67 s, well past the 0.35 s of the fade.
    frames(40);  // the fade ends: the new probe runs, open for input
    auto* next = dynamic_cast<SceneFrameProbe*>(director()->getRunningScene()->getChildByTag(1));
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, layer);
    EXPECT_FALSE(next->freeze);
}

TEST_F(SceneFrameTest, RoutesWithoutFadeOrWithoutSceneAndTheBackKey) {
    SceneFrameProbe* layer = runProbe();
    auto& lines = captureTrace();
    layer->press(5);  // no route: the scene stays, frozen
    EXPECT_TRUE(layer->freeze);
    EXPECT_EQ(layer->goTo, 5);
    EXPECT_TRUE(linesWith(lines, {"\"ev\":\"replace\""}).empty());
    EXPECT_EQ(linesWith(lines, {"sfx/touch.ogg", "playEffect"}).size(), 1u);

    // The previous probe stays frozen after the press without a route, so the next case needs a
    // new one. The trace is cleared after runProbe to drop the line of that change.
    layer = runProbe();
    lines.clear();
    layer->ButtonPlayCallback(layer->playButton);
    auto replaces = linesWith(lines, {"\"ev\":\"replace\""});
    ASSERT_EQ(replaces.size(), 1u);
    EXPECT_NE(replaces[0].find("\"fade\":0"), std::string::npos) << replaces[0];

    // only the back key reaches the scene's back handler, and it goes through the button's freeze check
    layer = runProbe();
    lines.clear();
    auto* d = director()->getEventDispatcher();
    d->keyPressed(KeyCode::KEY_MENU);
    d->keyReleased(KeyCode::KEY_MENU);
    EXPECT_EQ(layer->backKeys, 0);
    d->keyPressed(KeyCode::KEY_BACK);
    EXPECT_EQ(layer->backKeys, 1);
    // Still the same scene, as no frame has run. The second key reaches the handler and raises the
    // count to 2, but the first press has frozen the scene, so there is still one replace line.
    d->keyPressed(KeyCode::KEY_BACK);
    EXPECT_EQ(layer->backKeys, 2);
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"replace\""}).size(), 1u);
}

TEST_F(SceneFrameTest, WhileTheOpeningFreezesTheScenePressesAndTheBackKeyDoNothing) {
    // Set before runProbe, because playOpening reads it while the scene is being built.
    SceneFrameProbe::openingDelay = 0.5f;
    SceneFrameProbe* layer = runProbe();
    auto& lines = captureTrace();
    EXPECT_TRUE(layer->freeze);
    director()->getEventDispatcher()->keyPressed(KeyCode::KEY_BACK);
    layer->ButtonPlayCallback(layer->playButton);
    // The key did reach the handler; it is the freeze check behind it that stopped the route.
    EXPECT_EQ(layer->backKeys, 1);
    EXPECT_TRUE(linesWith(lines, {"\"ev\":\"replace\""}).empty());
    EXPECT_TRUE(linesWith(lines, {"sfx/touch.ogg"}).empty()) << "an ignored press is silent";
    // 30 frames are the 0.5 s of the opening, on top of the one that runProbe ran.
    frames(30);
    EXPECT_FALSE(layer->freeze);
    director()->getEventDispatcher()->keyPressed(KeyCode::KEY_BACK);
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"replace\""}).size(), 1u);
}

TEST_F(SceneFrameTest, LayerClaimsTouchesOnItsOwnGround) {
    SceneFrameProbe* layer = runProbe();
    // A point clear of both buttons, which stand at (70, 708) and (512, 300), so the menu lets the
    // touch through to the layer.
    tapAt(Vec2(900, 600));
    EXPECT_EQ(layer->touches, 1);
    EXPECT_FALSE(layer->freeze);
    tapAt(worldOf(layer->playButton));  // the menu, drawn above, takes its buttons' touches
    EXPECT_EQ(layer->touches, 1);
}

TEST_F(SceneFrameTest, MusicKeeperBringsAGameThemeBackEveryHalfSecondUnlessMusicIsOff) {
    for (bool musicOn : {true, false}) {
        SCOPED_TRACE(musicOn);
        ParviAudio::setMusicEnabled(musicOn);
        // The first pass leaves the theme playing, so each pass starts from silence. The trace is
        // cleared after the stop, to drop that line and those of the pass before.
        ParviAudio::stopBackgroundMusic();
        auto& lines = captureTrace();
        lines.clear();
        Scene* scene = SceneMiniGameProbe::scene();
        director()->replaceScene(scene);
        frame();
        // With the frame above this makes 12 frames, the 0.2 s of the probe's opening, so t0 is
        // the moment the keeper starts.
        frames(11);  // the opening
        double t0 = director()->getTotalTime();
        // 29 frames are 0.483 s, just short of the keeper's first half second, so nothing may have
        // played yet.
        frames(29);
        EXPECT_TRUE(linesWith(lines, {"\"op\":\"playMusic\""}).empty());
        // Brings the total to 179 frames after t0, almost 3 s. The keeper comes round several
        // times in that span, yet only the first round finds the music silent and starts it.
        frames(150);
        auto plays = linesWith(lines, {"\"op\":\"playMusic\""});
        if (!musicOn) {
            EXPECT_TRUE(plays.empty());
            continue;
        }
        ASSERT_EQ(plays.size(), 1u) << "a looping theme is not restarted while it plays";
        EXPECT_NEAR(timeOf(plays[0]) - t0, 0.5, 0.02);
        EXPECT_NE(plays[0].find("sfx/gameplay"), std::string::npos);
        EXPECT_NE(plays[0].find("\"loop\":true"), std::string::npos);
        ParviAudio::stopBackgroundMusic();  // something stops it: it comes back within half a second
        // 31 frames are a little over half a second, so one round of the keeper falls within them
        // wherever in its interval the music was stopped.
        frames(31);
        EXPECT_EQ(linesWith(lines, {"\"op\":\"playMusic\""}).size(), 2u);
    }
}

// Opening and busy steps thaw; a closing or a round handed to the panel stays frozen whatever
// step ends later. Home leaves once, and the hand-over does not outlive the layer.
TEST_F(SceneFrameTest, MiniGamePhasesThawOnlyWhilePlayingAndHomeLeavesOnce) {
    using Phase = MiniGame::Phase;
    // A phase to start from, and whether unfreeze() may lead from it back to Playing.
    struct Case {
        Phase from;
        bool thaws;
    };
    for (Case c : {Case{Phase::Opening, true}, Case{Phase::Busy, true}, Case{Phase::Closing, false},
                   Case{Phase::HandedOver, false}}) {
        SCOPED_TRACE(static_cast<int>(c.from));
        Scene* scene = SceneMiniGameProbe::scene();
        director()->replaceScene(scene);
        frame();
        auto* g = dynamic_cast<SceneMiniGameProbe*>(scene->getChildByTag(SceneBase::kLayerTag));
        ASSERT_NE(g, nullptr);
        // Sets the phase directly, over the Opening that the probe itself entered while it was
        // built.
        g->enterPhase(c.from);
        EXPECT_TRUE(g->freeze);
        g->unfreeze();
        EXPECT_EQ(g->freeze, !c.thaws);
        EXPECT_EQ(g->phase(), c.thaws ? Phase::Playing : c.from);
        // A step that ends late must not undo a closing or a hand-over. If Busy could replace
        // Closing here, the unfreeze() after it would thaw a scene that is on its way out.
        g->enterPhase(Phase::Busy);  // a chain that ends later
        g->unfreeze();
        EXPECT_EQ(g->freeze, !c.thaws);
    }

    Scene* scene = SceneMiniGameProbe::scene();
    director()->replaceScene(scene);
    frame();
    auto* g = dynamic_cast<SceneMiniGameProbe*>(scene->getChildByTag(SceneBase::kLayerTag));
    ASSERT_NE(g, nullptr);
    g->ButtonHomeCallback(nullptr);
    EXPECT_EQ(g->closings, 0) << "home waits for the opening";
    // 14 frames with the one above, past the 12 of the opening, so home may now act.
    frames(13);
    ASSERT_FALSE(g->freeze);
    // The first call enters the Closing phase; the second finds it there and does nothing, so
    // playClosing has run once.
    g->ButtonHomeCallback(nullptr);
    g->ButtonHomeCallback(nullptr);
    EXPECT_EQ(g->closings, 1);

    Scene* next = SceneMiniGameProbe::scene();
    director()->replaceScene(next);
    frame();
    auto* h = dynamic_cast<SceneMiniGameProbe*>(next->getChildByTag(SceneBase::kLayerTag));
    ASSERT_NE(h, nullptr);
    // The hand-over stores the layer in CustomVar::dis, a global that other code can reach it
    // through, and keeps it frozen.
    h->handOver(false);
    EXPECT_EQ(CustomVar::dis, h);
    EXPECT_TRUE(h->freeze);
    director()->replaceScene(SceneFrameProbe::scene());
    // These frames let the new scene take over and the old layer go. The global has to be null by
    // then, or it would point at a destroyed layer.
    frames(3);
    EXPECT_EQ(CustomVar::dis, nullptr);
}

// Every row opens a scene of this build, found again by its class name; play-again enters
// games 1 to 4 at once and the later ones through the fade; the brewing games keep the two
// first-play flags under their settings keys.
TEST(GameTable, EveryRowOpensARegisteredSceneAndSaysHowPlayAgainEntersIt) {
    for (const minigames::Game& g : minigames::kGames) {
        SCOPED_TRACE(g.scene);
        EXPECT_TRUE(routes::available(g.scene));
        // Compares addresses, so the lookup must return this very row. Two rows with the same
        // scene name would fail here, as one name leads to one row.
        EXPECT_EQ(minigames::findScene(g.scene), &g);
        EXPECT_EQ(routes::game(g.number), g.scene);
        // Comparing the two conditions checks both directions: game 4 must be Cut and game 5 must
        // not be.
        EXPECT_EQ(g.replay == minigames::Replay::Cut, g.number <= 4);
    }
    // Numbers run from 1 to kCount, and one step outside either end gives null and not a
    // neighbouring row.
    EXPECT_EQ(minigames::find(0), nullptr);
    EXPECT_EQ(minigames::find(minigames::kCount + 1), nullptr);
    // The six games by their numbers (rows after them add games, they do not renumber these).
    const char* const six[] = {"SceneBermain01MagicGarden",    "SceneBermain02WaterPark",    "SceneBermain03MagicField",
                               "SceneBermain04QualityControl", "SceneBermain05InsectAttack", "SceneBermain06MatchThree"};
    for (int n = 1; n <= 6; ++n) EXPECT_STREQ(routes::game(n), six[n - 1]) << n;
    EXPECT_EQ(minigames::kFirstPlaySlots, 2);
    EXPECT_STREQ(minigames::find(1)->firstPlayKey, "FirstPlay1");
    EXPECT_STREQ(minigames::find(2)->firstPlayKey, "FirstPlay2");
    // Slots count from 0 while games count from 1, so game 2 has slot 1.
    EXPECT_EQ(minigames::find(2)->firstPlaySlot, 1);
}

// --- GlobalVar

class GlobalVarTest : public FrameTest {};

TEST_F(GlobalVarTest, PaddedNumbersAndTimers) {
    auto* label = Label::createWithTTF("x", "fonts/Dimbo.ttf", 20);
    struct Value {
        int value, digits;
        const char* text;
    };
    // The digits are a minimum width: 7 in 3 digits gives 007, while 12345 in 4 digits keeps all
    // five and is not cut.
    const std::vector<Value> values = {
        {7, 1, "7"},       {7, 2, "07"},     {7, 3, "007"},    {7, 4, "0007"},  {42, 2, "42"},
        {42, 4, "0042"},   {999, 4, "0999"}, {1000, 4, "1000"}, {1234, 3, "1234"}, {12345, 4, "12345"},
        {0, 3, "000"},     {-5, 3, "00-5"},  {100, 2, "100"},
    };
    for (auto& v : values) {
        // Reset before each value, so a call that leaves the label alone cannot pass on the text
        // of the row before.
        label->setString("x");
        GlobalVar::setLabelWithValue(label, v.value, v.digits);
        EXPECT_EQ(label->getString(), v.text) << v.value << " in " << v.digits;
    }
    // Widths outside 1 to 4 leave the label's text as it was.
    for (int digits : {0, 5, -1}) {
        label->setString("kept");
        GlobalVar::setLabelWithValue(label, 7, digits);
        EXPECT_EQ(label->getString(), "kept") << digits;
    }
    // Minutes and seconds with at least two digits each: 125 s is 2 x 60 + 5, so 02:05. There is
    // no hour part, so 6000 s reads 100:00.
    const std::vector<std::pair<int, const char*>> timers = {
        {0, "00:00"}, {59, "00:59"}, {60, "01:00"}, {125, "02:05"}, {599, "09:59"}, {600, "10:00"}, {3599, "59:59"},
        {6000, "100:00"}};
    for (auto& [s, text] : timers) {
        GlobalVar::setLabelTimer(label, s);
        EXPECT_EQ(label->getString(), text) << s;
    }
}

TEST_F(GlobalVarTest, SetAnchorKeepsTheNodeWhereItIsOnScreen) {
    auto* n = Node::create();
    n->setContentSize(Size(100, 50));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setPosition(200, 200);
    n->setScale(2);  // content size, not scaled size, moves it
    scene->addChild(n);
    // The position moves by the change of anchor times the content size: x is 200 - 0.5 x 100 =
    // 150 and y is 200 - 0.5 x 50 = 175. The next call goes on from there: 150 + 100 = 250 and 175
    // + 25 = 200.
    GlobalVar::setAnchor(n, Vec2(0, 0));
    EXPECT_EQ(n->getPosition(), Vec2(150, 175));
    EXPECT_EQ(n->getAnchorPoint(), Vec2(0, 0));
    GlobalVar::setAnchor(n, Vec2(1, 0.5f));
    EXPECT_EQ(n->getPosition(), Vec2(250, 200));
}

TEST_F(GlobalVarTest, AddChildFromParentInItsThreeForms) {
    // Makes a parent of 200 x 100 with its anchor in the middle. Placed at (300, 300), it has its
    // lower left corner at (200, 250), from which the numbers below follow.
    auto parentAt = [this](Vec2 p) {
        auto* parent = Node::create();
        parent->setContentSize(Size(200, 100));
        parent->setAnchorPoint(Vec2(0.5f, 0.5f));
        parent->setPosition(p);
        scene->addChild(parent);
        return parent;
    };
    auto childAt = [](Vec2 p) {
        auto* c = Node::create();
        c->setPosition(p);
        return c;
    };
    Node* parent = parentAt(Vec2(300, 300));

    Node* fromCentre = childAt(Vec2(10, 20));
    // With true the child's position counts from the parent's centre: (100, 50) + (10, 20) = (110,
    // 70). In the world that is (200 + 110, 250 + 70) = (310, 320).
    GlobalVar::addChildFromParent(fromCentre, parent, true);
    EXPECT_EQ(fromCentre->getParent(), parent);
    EXPECT_EQ(fromCentre->getPosition(), Vec2(110, 70));
    EXPECT_EQ(parent->convertToWorldSpace(fromCentre->getPosition()), Vec2(310, 320));

    Node* stays = childAt(Vec2(10, 20));  // in the parent's parent's space: it stays where it was
    // With false the parent's corner is taken off: 10 - 200 = -190 and 20 - 250 = -230.
    GlobalVar::addChildFromParent(stays, parent, false);
    EXPECT_EQ(stays->getPosition(), Vec2(-190, -230));
    EXPECT_EQ(parent->convertToWorldSpace(stays->getPosition()), Vec2(10, 20));

    Node* withZ = childAt(Vec2(10, 20));
    // The type of the third argument picks the overload. An int is a z-order and the position
    // counts from the centre, whereas a bool chooses between the two placements above, so take
    // care not to pass one for the other.
    GlobalVar::addChildFromParent(withZ, parent, 5);
    EXPECT_EQ(withZ->getPosition(), Vec2(110, 70));
    EXPECT_EQ(withZ->getLocalZOrder(), 5);
    EXPECT_EQ(parent->getChildren().back(), withZ);

    Node* offset = childAt(Vec2(10, 20));
    // Two floats are an offset added to the centred place: 110 + 41 = 151 and 70 - 3 = 67. The
    // z-order stays 0.
    GlobalVar::addChildFromParent(offset, parent, 41.0f, -3.0f);
    EXPECT_EQ(offset->getPosition(), Vec2(151, 67));
    EXPECT_EQ(offset->getLocalZOrder(), 0);
}

TEST_F(GlobalVarTest, DecorationsOnAButtonSitOnBothImagesAndGreyWithThePressedOne) {
    auto* button = ParviRes::createButton("ButtonHome1.png", 0, 0);  // 120 x 120
    ASSERT_NE(button, nullptr);
    button->setPosition(500, 400);
    auto* menu = Menu::create(button);
    scene->addChild(menu);

    auto* star = Node::create();
    auto* pressedStar = Node::create();
    // With false the place is the image's centre plus the offset: (60 + 5, 60 - 5) = (65, 55), the
    // same in both images, each in its own space.
    GlobalVar::addChildNodeToButton(star, pressedStar, button, false, 5, -5);
    EXPECT_EQ(star->getParent(), button->getNormalImage());
    EXPECT_EQ(pressedStar->getParent(), button->getSelectedImage());
    EXPECT_EQ(star->getPosition(), Vec2(65, 55));
    EXPECT_EQ(pressedStar->getPosition(), Vec2(65, 55));
    EXPECT_EQ(pressedStar->getDisplayedColor(), Color3B::GRAY) << "the pressed image's tint reaches its decorations";
    EXPECT_EQ(star->getDisplayedColor(), Color3B::WHITE);

    auto* kept = Node::create();
    kept->setPosition(520, 410);  // in the button's parent space
    auto* keptPressed = Node::create();
    keptPressed->setPosition(530, 390);
    // With true the positions are converted from the button's parent space and the offsets of 99
    // play no part. The button's corner is at (500 - 60, 400 - 60) = (440, 340), so (520, 410)
    // becomes (80, 70) and (530, 390) becomes (90, 50).
    GlobalVar::addChildNodeToButton(kept, keptPressed, button, true, 99, 99);
    EXPECT_EQ(kept->getPosition(), Vec2(80, 70));
    EXPECT_EQ(keptPressed->getPosition(), Vec2(90, 50));

    auto* label = Label::createWithTTF("GO", "fonts/Dimbo.ttf", 30, Size(80, 40), TextHAlignment::RIGHT,
                                       TextVAlignment::BOTTOM);
    label->setColor(Color3B(10, 20, 30));
    label->setTextColor(Color4B(1, 2, 3, 4));
    // The form with one node puts that node on the normal image and builds a copy for the pressed
    // one, since a node can have only one parent. Each property checked below has to be carried
    // over by hand, so a new label setting needs adding to the copy as well.
    GlobalVar::addChildNodeToButton(label, button, false, 0, 10);
    // The two pressed decorations from above and the label's copy. The copy was added last, so
    // back() finds it.
    ASSERT_EQ(button->getSelectedImage()->getChildrenCount(), 3u);
    auto* copy = dynamic_cast<Label*>(button->getSelectedImage()->getChildren().back());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, label);
    EXPECT_EQ(label->getParent(), button->getNormalImage());
    EXPECT_EQ(copy->getString(), "GO");
    EXPECT_EQ(copy->getTTFConfig().fontFilePath, "fonts/Dimbo.ttf");
    EXPECT_EQ(copy->getTTFConfig().fontSize, 30);
    EXPECT_EQ(copy->getDimensions(), Size(80, 40));
    EXPECT_EQ(copy->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(copy->getVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_EQ(copy->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(copy->getTextColor(), Color4B(1, 2, 3, 4));
    EXPECT_EQ(copy->getPosition(), Vec2(60, 70));

    auto* badge = ParviRes::createSprite("ButtonClose1.png");
    // Different scales in x and y, so a copy that carried over one value for both would fail.
    badge->setScale(0.5f, 0.25f);
    badge->setColor(Color3B(200, 100, 50));
    GlobalVar::addChildNodeToButton(badge, button, false, -20, 0);
    auto* badgeCopy = dynamic_cast<Sprite*>(button->getSelectedImage()->getChildren().back());
    ASSERT_NE(badgeCopy, nullptr);
    EXPECT_NE(badgeCopy, badge);
    EXPECT_EQ(badgeCopy->getResourceName(), "ButtonClose1.png");
    EXPECT_EQ(badgeCopy->getScaleX(), 0.5f);
    EXPECT_EQ(badgeCopy->getScaleY(), 0.25f);
    EXPECT_EQ(badgeCopy->getColor(), Color3B(200, 100, 50));
    EXPECT_EQ(badgeCopy->getPosition(), Vec2(40, 60));
}

TEST_F(GlobalVarTest, BoundingBoxClonesAreCentredOnThePosition) {
    auto* n = Node::create();
    n->setContentSize(Size(100, 50));
    n->setPosition(200, 200);
    n->setScale(3);  // ignored: the content size is what counts
    EXPECT_EQ(GlobalVar::cloneBoundingBoxWithScale(n, 0.5f), Rect(175, 187.5f, 50, 25));
    // Width and height have their own factors and the offset moves the centre: the box is 200 x 50
    // around (210, 190), so its corner is (210 - 100, 190 - 25) = (110, 165).
    EXPECT_EQ(GlobalVar::cloneBoundingBoxWithScale(n, 2, 1, 10, -10), Rect(110, 165, 200, 50));
    EXPECT_EQ(GlobalVar::cloneBoundingBoxWithScale(nullptr, 1), Rect());
}

TEST_F(GlobalVarTest, LayerCleanupStopsTheLayerAndItsChildrenButNotGrandchildren) {
    auto* layer = Layer::create();
    auto* child = Node::create();
    auto* grandchild = Node::create();
    child->addChild(grandchild);
    layer->addChild(child);
    scene->addChild(layer);
    int layerTicks = 0, childTicks = 0;
    layer->schedule([&](float) { ++layerTicks; }, "tick");
    layer->runAction(RepeatForever::create(RotateBy::create(1, 10)));
    child->schedule([&](float) { ++childTicks; }, 0.1f, "tick");
    child->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    grandchild->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    // Lets the schedules and actions get going, so that the cleanup has something running to stop.
    frames(6);

    GlobalVar::layerCleanup(layer);
    // Counts and angles are taken right after the cleanup and compared 30 frames later. Equal
    // values mean that nothing ticked in between.
    int lt = layerTicks, ct = childTicks;
    float childAngle = child->getRotation(), grandAngle = grandchild->getRotation();
    frames(30);
    EXPECT_EQ(layerTicks, lt);
    EXPECT_EQ(childTicks, ct);
    EXPECT_EQ(layer->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(child->getRotation(), childAngle);
    // The cleanup goes one level down, so the grandchild keeps turning: 30 frames are 0.5 s, which
    // at 90 degrees a second makes 45.
    EXPECT_EQ(grandchild->getNumberOfRunningActions(), 1u);
    EXPECT_NEAR(grandchild->getRotation() - grandAngle, 45, 0.01);
}

TEST_F(GlobalVarTest, SpineAnchorShiftsTheDrawingByTheBoxSizeOnly) {
    auto* skel = SkeletonAnimation::createWithJsonFile("spine/Awan.json", "spine/Awan.atlas");
    ASSERT_NE(skel, nullptr);
    Size box = skel->getSkeletonBounds().size;  // 340 x 200 in the kit
    skel->setRootBoneSetupPosition(33, -44);  // where the box lay before does not matter
    GlobalVar::addSpineAnchor(skel, Vec2(0.5f, -0.25f));
    // With the kit's box of 340 x 200 this is (-170, 50): the box size times the anchor, negated.
    // The (33, -44) set above is replaced and not added to, and so is this value by the next call.
    EXPECT_EQ(skel->getRootBoneSetupPosition(), Vec2(-box.width * 0.5f, box.height * 0.25f));
    GlobalVar::addSpineAnchor(skel, Vec2(0, 0));
    EXPECT_EQ(skel->getRootBoneSetupPosition(), Vec2(0, 0));
}

TEST_F(GlobalVarTest, ShuffleDrawsFromThePlatformRandAndNotTheEngine) {
    int one[1] = {42};
    // One value has nothing to swap with, and a null array with a count of 0 must not be read.
    GlobalVar::shuffle(one, 1);
    EXPECT_EQ(one[0], 42);
    GlobalVar::shuffle(nullptr, 0);

    // Shuffles 0 to 9 straight after srand, so the order depends on the seed alone.
    auto shuffled = [](unsigned seed) {
        std::vector<int> v(10);
        for (int i = 0; i < 10; ++i) v[static_cast<size_t>(i)] = i;
        std::srand(seed);
        GlobalVar::shuffle(v.data(), 10);
        return v;
    };
    // Notes what the engine would draw next after seed 99, then seeds it again. If the shuffle
    // drew from the engine, the later draw would differ from this value.
    RandomEngine::seed(99);
    int engineNext = randomInt(0, 1000000);
    RandomEngine::seed(99);
    auto a = shuffled(5);
    EXPECT_EQ(randomInt(0, 1000000), engineNext) << "the engine's random engine was used";
    // nine draws for ten values: the next rand() is the tenth after the seed
    int tenth = 0;
    std::srand(5);
    for (int i = 0; i < 10; ++i) tenth = std::rand();
    auto again = shuffled(5);
    EXPECT_EQ(std::rand(), tenth);
    EXPECT_EQ(a, again);
    // Sorting gives 0 to 9 again, so the shuffle lost no value and doubled none.
    auto sorted = a;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // 20 seeds must give more than 15 different orders, which a shuffle that ignores the seed
    // could not do.
    std::set<std::vector<int>> orders;
    for (unsigned s = 1; s <= 20; ++s) orders.insert(shuffled(s));
    EXPECT_GT(orders.size(), 15u);
}

TEST_F(GlobalVarTest, RandomNumbersAndLettersComeFromTheEngineWithClampedLetters) {
    RandomEngine::seed(3);
    std::vector<int> expected;
    // The draws expected of getRandom: from the same seed it must take the same numbers in the
    // same order as randomInt, so it may not use extra draws.
    for (int i = 0; i < 50; ++i) expected.push_back(randomInt(1, 3));
    RandomEngine::seed(3);
    std::set<int> seen;
    for (int i = 0; i < 50; ++i) {
        int v = GlobalVar::getRandom(1, 3);
        EXPECT_EQ(v, expected[static_cast<size_t>(i)]);
        seen.insert(v);
    }
    // Both bounds can come up.
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));

    RandomEngine::seed(8);
    std::vector<std::string> wide;
    // Bounds beyond the alphabet are clamped before the draw. That is why -5 to 40 gives, letter
    // for letter, what 0 to 25 gives from the same seed below.
    for (int i = 0; i < 200; ++i) wide.push_back(GlobalVar::getRandomHuruf(-5, 40));
    RandomEngine::seed(8);
    std::set<std::string> letters;
    for (int i = 0; i < 200; ++i) {
        std::string l = GlobalVar::getRandomHuruf(0, 25);
        EXPECT_EQ(l, wide[static_cast<size_t>(i)]);
        letters.insert(l);
    }
    EXPECT_EQ(letters.size(), 26u);
    EXPECT_EQ(*letters.begin(), "A");
    EXPECT_EQ(*letters.rbegin(), "Z");
    // Letters count from 0, so 3 is D.
    EXPECT_EQ(GlobalVar::getRandomHuruf(3, 3), "D");
    auto& lines = captureTrace();
    // A range wholly outside the alphabet shrinks to its nearest letter: 30 to 40 becomes 25 to
    // 25, Z, and -9 to -1 becomes 0 to 0, A. Each of the two calls also writes a log line.
    EXPECT_EQ(GlobalVar::getRandomHuruf(30, 40), "Z");
    EXPECT_EQ(GlobalVar::getRandomHuruf(-9, -1), "A");
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"log\"", "getRandomHuruf"}).size(), 2u);
}

// --- ParviRes

class ParviResTest : public FrameTest {};

TEST_F(ParviResTest, PressedImagePlacementForEachPosition) {
    auto* s = Sprite::create();
    s->setContentSize(Size(200, 100));
    // The pressed image is a tenth smaller, which leaves 20 x 10 of free room on a 200 x 100
    // sprite. Position 0 halves it to stay centred, at (10, 5); 1 to 8 go clockwise from the top
    // middle. A number outside these, such as -3, is treated like 8.
    const std::vector<std::pair<int, Vec2>> cases = {
        {0, {10, 5}}, {1, {10, 10}}, {2, {20, 10}}, {3, {20, 5}}, {4, {20, 0}},
        {5, {10, 0}}, {6, {0, 0}},   {7, {0, 5}},   {8, {0, 10}}, {-3, {0, 10}},
    };
    for (auto& [pos, at] : cases) {
        Vec2 got = ParviRes::getButtonPosition(s, pos);
        EXPECT_NEAR(got.x, at.x, 1e-3) << pos;
        EXPECT_NEAR(got.y, at.y, 1e-3) << pos;
    }
}

TEST_F(ParviResTest, TwoStateButtonsHaveAGreySmallerPressedCopyAndTheRightDisabledImage) {
    int presses = 0;
    // Position 6 is the lower left corner, so the smaller pressed copy stays at (0, 0).
    auto* plain = ParviRes::createButton("ButtonClose1.png", [&](Ref*) { ++presses; }, 6, 0);  // 100 x 100
    ASSERT_NE(plain, nullptr);
    auto* normal = dynamic_cast<Sprite*>(plain->getNormalImage());
    auto* pressed = dynamic_cast<Sprite*>(plain->getSelectedImage());
    ASSERT_TRUE(normal && pressed);
    EXPECT_NE(normal, pressed);
    EXPECT_EQ(pressed->getResourceName(), "ButtonClose1.png");
    EXPECT_EQ(pressed->getScale(), 0.9f);
    EXPECT_EQ(pressed->getColor(), Color3B::GRAY);
    EXPECT_EQ(normal->getColor(), Color3B::WHITE);
    EXPECT_EQ(pressed->getPosition(), Vec2(0, 0));
    EXPECT_EQ(plain->getDisabledImage(), nullptr);
    plain->activate();
    EXPECT_EQ(presses, 1);

    auto* upperLeft = ParviRes::createButton("ButtonClose1.png", 8, 0);
    // Position 8 is the upper left: a tenth of the height of 100 puts the pressed copy 10 up.
    EXPECT_NEAR(upperLeft->getSelectedImage()->getPositionY(), 10, 1e-3);
    EXPECT_EQ(upperLeft->getSelectedImage()->getPositionX(), 0);

    auto* withDisabled = ParviRes::createButton("ButtonClose1.png", "ButtonClose2.png", nullptr, 0, 0);
    auto* disabled = dynamic_cast<Sprite*>(withDisabled->getDisabledImage());
    ASSERT_NE(disabled, nullptr);
    EXPECT_EQ(disabled->getResourceName(), "ButtonClose2.png");

    auto* item = MenuItemSprite::create(nullptr, nullptr, nullptr, nullptr);
    // Fills an item that was created without images. Unlike createButton without a disabled name,
    // it also sets a disabled image, a separate sprite of the same picture.
    ParviRes::initButton(item, "ButtonHome1.png", [&](Ref*) { presses += 10; }, 0, 0);
    auto* again = dynamic_cast<Sprite*>(item->getDisabledImage());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getResourceName(), "ButtonHome1.png");
    EXPECT_NE(again, item->getNormalImage());
    // Centred on a 120 x 120 image: half of the free 12 is 6.
    EXPECT_NEAR(item->getSelectedImage()->getPositionX(), 6, 1e-3);
    item->activate();
    // 1 from the first button and 10 from this one, so each item ran its own callback.
    EXPECT_EQ(presses, 11);
}

TEST_F(ParviResTest, SpritesByModeAndMissingFramesGiveNull) {
    auto& lines = captureTrace();
    EXPECT_EQ(ParviRes::createSprite("NoSuchFrame.png"), nullptr);
    EXPECT_EQ(linesWith(lines, {"\"kind\":\"frame\"", "NoSuchFrame.png", "\"found\":false"}).size(), 1u);

    Sprite* fromPack = ParviRes::createSprite("ButtonHome1.png");
    ASSERT_NE(fromPack, nullptr);
    EXPECT_EQ(fromPack->getContentSize(), Size(120, 120));

    // The mode decides where a picture comes from: 1 takes a frame from the loaded packs, 0 a
    // loose file under gfx/, 2 the SceneRead background whatever name is asked for. Any other
    // mode, such as 7, looks nothing up and gives null.
    ParviRes::mode = 0;
    lines.clear();
    EXPECT_EQ(ParviRes::createSprite("ButtonHome1.png"), nullptr);  // the kit has no loose gfx/ files
    EXPECT_EQ(linesWith(lines, {"\"kind\":\"file\"", "gfx/ButtonHome1.png"}).size(), 1u);

    ParviRes::mode = 2;
    lines.clear();
    // Only the file asked for matters here, so the returned sprite is not looked at.
    ParviRes::createSprite("Anything.png");
    EXPECT_EQ(linesWith(lines, {"\"kind\":\"file\"", "SceneRead/BGScene.png"}).size(), 1u);

    ParviRes::mode = 7;
    lines.clear();
    EXPECT_EQ(ParviRes::createSprite("ButtonHome1.png"), nullptr);
    EXPECT_TRUE(linesWith(lines, {"\"ev\":\"asset\""}).empty());

    ParviRes::mode = 1;
    auto* s = Sprite::create();
    ParviRes::initSprite(s, "ButtonClose1.png");
    EXPECT_EQ(s->getResourceName(), "ButtonClose1.png");
    EXPECT_EQ(s->getContentSize(), Size(100, 100));
}

TEST_F(ParviResTest, TexturePacksLoadAndUnloadOnlyInPackMode) {
    auto* cache = SpriteFrameCache::getInstance();
    // The frame cache is shared between tests, so the pack is taken out first to start from a
    // known state.
    ParviRes::unloadTexturePack("SceneSplash");
    ASSERT_EQ(cache->findSpriteFrame("SceneSplash/Splash.jpg"), nullptr);

    auto& lines = captureTrace();
    ParviRes::mode = 0;
    ParviRes::loadTexturePack("SceneSplash");
    EXPECT_EQ(cache->findSpriteFrame("SceneSplash/Splash.jpg"), nullptr);
    EXPECT_TRUE(lines.empty());

    ParviRes::mode = 1;
    ParviRes::loadTexturePack("SceneSplash");
    SpriteFrame* frame = cache->findSpriteFrame("SceneSplash/Splash.jpg");
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->getTexture(), nullptr);
    const std::string sheet = frame->getTexture()->getPath();
    // The path may begin with the asset folder, so only its last 21 characters, the length of
    // tpack/SceneSplash.png, are compared. The min keeps the subtraction from going below zero on
    // a shorter path.
    EXPECT_EQ(sheet.substr(sheet.size() - std::min<size_t>(sheet.size(), 21)), "tpack/SceneSplash.png") << sheet;
    EXPECT_EQ(linesWith(lines, {"\"kind\":\"pack\"", "tpack/SceneSplash.plist", "\"found\":true"}).size(), 1u);
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("tpack/SceneSplash.plist"));

    ParviRes::mode = 0;
    // Outside pack mode the unload does nothing, so the frame is still there. Code that switches
    // modes has to unload its packs before the switch.
    ParviRes::unloadTexturePack("SceneSplash");
    EXPECT_NE(cache->findSpriteFrame("SceneSplash/Splash.jpg"), nullptr);
    ParviRes::mode = 1;
    ParviRes::unloadTexturePack("SceneSplash");
    EXPECT_EQ(cache->findSpriteFrame("SceneSplash/Splash.jpg"), nullptr);
    EXPECT_NE(cache->findSpriteFrame("ButtonHome1.png"), nullptr) << "other packs stay";
}

TEST_F(ParviResTest, ParticleTextureIsTheFrameOfItsSheetForTheElevenKinds) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->findSpriteFrame("PartikelKilau.png");
    ASSERT_NE(frame, nullptr);
    // Both ends of the accepted range 0 to 10 and one kind between them; 11 and -1 below lie just
    // outside and leave the particles without a texture.
    for (int kind : {0, 8, 10}) {
        auto* p = ParticleSnow::create();
        ParviRes::setParticleTexture(p, kind, "PartikelKilau.png");
        // The texture is the whole sheet that many frames share, so the rectangle has to be set
        // along with it to show the one picture.
        EXPECT_EQ(p->getTexture(), frame->getTexture()) << kind;
        EXPECT_EQ(p->getTextureRect(), frame->getRect()) << kind;
    }
    for (int kind : {11, -1}) {
        auto* p = ParticleSnow::create();
        ParviRes::setParticleTexture(p, kind, "PartikelKilau.png");
        EXPECT_EQ(p->getTexture(), nullptr) << kind;
    }
    auto* p = ParticleSnow::create();
    // Outside pack mode even an accepted kind sets no texture.
    ParviRes::mode = 2;
    ParviRes::setParticleTexture(p, 8, "PartikelKilau.png");
    EXPECT_EQ(p->getTexture(), nullptr);
}

// --- GameApp

class GameAppTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // launch runs the first scene itself: no scene may be running before it
        Director::reset();
        SceneRegistry::setStartName("SceneFrameProbe");
        // Launch may overwrite these globals from the settings, so they are kept here and put back
        // in TearDown.
        savedLanguage = GlobalVar::language;
        savedFirstPlay[0] = CustomVar::isFirstPlay[0];
        savedFirstPlay[1] = CustomVar::isFirstPlay[1];
    }
    void TearDown() override {
        GlobalVar::language = savedLanguage;
        CustomVar::isFirstPlay[0] = savedFirstPlay[0];
        CustomVar::isFirstPlay[1] = savedFirstPlay[1];
        FrameTest::TearDown();
    }
    // Gives the director a view of this frame size. Call it after Director::reset() and before the
    // launch, which makes a view of its own if it finds none.
    static GLView* screen(float w, float h) {
        GLView* v = GLView::createWithFrameSize("screen", Size(w, h));
        director()->setOpenGLView(v);
        return v;
    }
    int savedLanguage = 0;
    bool savedFirstPlay[2] = {true, true};
};

TEST_F(GameAppTest, LaunchFixesTheDesignSpaceAndTheMarginFromTheScreen) {
    struct Case {
        Size screen;
        Size window;
        float margin;
        ResolutionPolicy policy;
    };
    // The height is fixed at 768 and the margin is half of what the width has beyond 1024. 1920 x
    // 1080 gives 1920 / 1080 x 768 = 1365.33 and (1365.33 - 1024) / 2 = 170.67. 2160 x 1080 would
    // give 1536, wider than 1366, so the policy changes to SHOW_ALL and the margin is (1366 -
    // 1024) / 2 = 171. 1280 x 1024 gives 960 and a negative margin of -32.
    const std::vector<Case> cases = {
        {{2048, 1536}, {1024, 768}, 0, ResolutionPolicy::FIXED_HEIGHT},          // 4:3
        {{1920, 1080}, {1365.3334f, 768}, 170.66667f, ResolutionPolicy::FIXED_HEIGHT},  // 16:9
        {{2160, 1080}, {1366, 768}, 171, ResolutionPolicy::SHOW_ALL},            // 2:1, letter-boxed
        {{1280, 1024}, {960, 768}, -32, ResolutionPolicy::FIXED_HEIGHT},         // 5:4 cuts the content
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.screen.width);
        // Each launch runs its first scene itself, so the one from the pass before has to be gone.
        // The reset precedes screen(), which hands its view to the new director.
        Director::reset();
        GLView* view = screen(c.screen.width, c.screen.height);
        GameApp app;
        app.initGLContextAttrs();
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
        EXPECT_NEAR(director()->getVisibleSize().width, c.window.width, 1e-3);
        EXPECT_EQ(director()->getVisibleSize().height, 768);
        EXPECT_NEAR(GlobalVar::relativeSize.x, c.margin, 1e-3);
        EXPECT_EQ(GlobalVar::relativeSize.y, 0);
        EXPECT_EQ(view->getDesignResolutionSize().height, 768);
        EXPECT_EQ(SceneRegistry::gameLayerName(director()->getRunningScene()), "SceneFrameProbe");
    }
    // without a view the application makes its own, and sets the frame rate and the surface
    Director::reset();
    GameApp app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    GLView* own = director()->getOpenGLView();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getViewName(), "ParviComponent");
    // The interval is a float widened to double, which is not equal to 1.0 / 60 in double
    // precision, so the comparison uses the same float.
    EXPECT_EQ(director()->getAnimationInterval(), static_cast<double>(0.016666668f));
    EXPECT_FALSE(director()->isDisplayStats());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(own->contextAttr(i), GameApp::kContextAttrs[i]);
    EXPECT_EQ((std::vector<int>(GameApp::kContextAttrs, GameApp::kContextAttrs + 6)),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));
}

// What the house-ads start saw of the launch when it ran.
struct HouseAdsStart {
    // The start values are ones that the checks would reject, so a hook that does not run cannot
    // pass. The members are static because the hook is a plain function with no object to write
    // to.
    static inline int calls = 0;
    static inline float margin = -1;
    static inline bool sceneRunning = true;
    static inline size_t screensReported = 99;
    // Must point at the captured trace before the launch, since init() reads through it.
    static inline std::vector<std::string>* lines = nullptr;
    static void init() {
        ++calls;
        margin = GlobalVar::relativeSize.x;
        sceneRunning = Director::getInstance()->getRunningScene() != nullptr;
        screensReported = 0;
        for (auto& l : *lines) screensReported += l.find("\"method\":\"logScreen\"") != std::string::npos;
    }
};

TEST_F(GameAppTest, HouseAdsStartOnceTheMarginIsKnownAndBeforeTheFirstSceneIsBuilt) {
    GameApp::ServiceInit saved = GameApp::houseAdsInit();
    auto& lines = captureTrace();
    HouseAdsStart::lines = &lines;
    GameApp::setHouseAdsInit(&HouseAdsStart::init);
    screen(2160, 1080);
    GameApp app;
    bool launched = app.applicationDidFinishLaunching();
    // Put back before the first ASSERT, which would leave the test early and keep the probe
    // installed for later tests.
    GameApp::setHouseAdsInit(saved);
    ASSERT_TRUE(launched);
    EXPECT_EQ(HouseAdsStart::calls, 1);
    // Had the hook run before the switch to show-all, it would have seen (1536 - 1024) / 2 = 256.
    EXPECT_EQ(HouseAdsStart::margin, 171) << "the margin after the switch to show-all";
    EXPECT_FALSE(HouseAdsStart::sceneRunning);
    EXPECT_EQ(HouseAdsStart::screensReported, 0u) << "no scene may be built before the service starts";
    EXPECT_EQ(linesWith(lines, {"\"method\":\"logScreen\""}).size(), 1u);
    EXPECT_NE(director()->getRunningScene(), nullptr);
}

TEST_F(GameAppTest, AFirstSceneOtherThanTheSplashFindsWhatTheSplashPrepares) {
    auto* store = UserDefault::getInstance();
    store->setIntegerForKey("lang", 1);
    store->setBoolForKey("FirstPlay1", false);
    // The globals start out different from the stored settings, so a match after the launch can
    // only come from reading them. FirstPlay2 is not stored, and its flag is expected to stay
    // true.
    GlobalVar::language = 0;
    CustomVar::isFirstPlay[0] = CustomVar::isFirstPlay[1] = true;
    // Two of the six packs that the fixture loaded are taken out, so the launch has to load them
    // again for the check below to hold.
    ParviRes::unloadTexturePack("Kiwadorin-3");
    ParviRes::unloadTexturePack("Kiwadorin-5");

    screen(1920, 1080);
    GameApp app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(GlobalVar::language, 1);
    EXPECT_FALSE(CustomVar::isFirstPlay[0]);
    EXPECT_TRUE(CustomVar::isFirstPlay[1]);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("tpack/Kiwadorin-" +
                                                                                  std::to_string(i) + ".plist"))
            << i;

    // the splash prepares these itself: launch leaves them alone when the splash comes first
    SceneStandIn splash("SceneSplash", [] { return SceneFrameProbe::scene(); });
    SceneRegistry::setStartName("");
    // The store still holds 1, so a 0 after the second launch shows that the setting was not read.
    GlobalVar::language = 0;
    Director::reset();
    GameApp second;
    ASSERT_TRUE(second.applicationDidFinishLaunching());
    EXPECT_EQ(GlobalVar::language, 0);
    EXPECT_EQ(SceneRegistry::gameLayerName(director()->getRunningScene()), "SceneFrameProbe");
}

TEST_F(GameAppTest, WithoutAStartSceneOrSplashTheGameSelectionRunsElseNothing) {
    SceneRegistry::setStartName("");
    {
        SceneStandIn noSplash("SceneSplash", nullptr);
        SceneStandIn selection("ScenePilihBermain", [] { return SceneFrameProbe::scene(); });
        EXPECT_EQ(GameApp::firstSceneName(), "ScenePilihBermain");
        GameApp app;
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        EXPECT_NE(director()->getRunningScene(), nullptr);
    }
    SceneStandIn noSplash("SceneSplash", nullptr);
    SceneStandIn noSelection("ScenePilihBermain", nullptr);
    // The first part left a scene running, which would hide that the second launch runs none.
    Director::reset();
    auto& lines = captureTrace();
    GameApp app;
    // Having no scene to run is logged, but the launch still reports success.
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"log\"", "no scene runs"}).size(), 1u);
}

TEST_F(GameAppTest, BackgroundPausesSoundAndFramesAndMusicWasPlayingStaysSet) {
    screen(1920, 1080);
    GameApp app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    auto& lines = captureTrace();
    // Returns the names of the audio operations since the last call and clears the trace, so each
    // check sees one step's operations. The 6 is the length of the text searched for, which puts
    // the start at the first letter of the name.
    auto ops = [&] {
        std::vector<std::string> out;
        for (auto& l : linesWith(lines, {"\"ev\":\"audio\""})) {
            auto at = l.find("\"op\":\"") + 6;
            out.push_back(l.substr(at, l.find('"', at) - at));
        }
        lines.clear();
        return out;
    };
    using Ops = std::vector<std::string>;

    app.applicationDidEnterBackground();  // no music: nothing to remember
    EXPECT_FALSE(app.musicWasPlaying);
    EXPECT_FALSE(director()->isAnimating());
    EXPECT_EQ(ops(), (Ops{"pauseAllEffects"}));
    app.applicationWillEnterForeground();
    EXPECT_TRUE(director()->isAnimating());
    EXPECT_EQ(ops(), (Ops{"resumeAllEffects"}));

    ParviAudio::playBackgroundMusic("sfx/theme", true);
    // Called for its clearing alone, to drop the line of the play above.
    ops();
    app.applicationDidEnterBackground();
    EXPECT_TRUE(app.musicWasPlaying);
    // The music is paused only if it is playing, and the flag remembers that for the return to the
    // foreground. Without music, as above, neither side touches it.
    EXPECT_EQ(ops(), (Ops{"pauseAllEffects", "pauseMusic"}));
    EXPECT_FALSE(ParviAudio::isBackgroundMusicPlaying());
    app.applicationWillEnterForeground();
    EXPECT_EQ(ops(), (Ops{"resumeAllEffects", "resumeMusic"}));
    EXPECT_TRUE(ParviAudio::isBackgroundMusicPlaying());

    ParviAudio::stopBackgroundMusic();
    ops();
    app.applicationDidEnterBackground();
    EXPECT_TRUE(app.musicWasPlaying) << "cleared only at launch";
    EXPECT_EQ(ops(), (Ops{"pauseAllEffects"}));
    app.applicationWillEnterForeground();
    EXPECT_EQ(ops(), (Ops{"resumeAllEffects", "resumeMusic"}));
    EXPECT_FALSE(ParviAudio::isBackgroundMusicPlaying()) << "resuming music that is not paused does nothing";

    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_FALSE(app.musicWasPlaying);
}

TEST_F(GameAppTest, NativeEntryCreatesTheOneApplicationThroughTheEngineHook) {
    EXPECT_TRUE(runNativeAppHook(nullptr));
    GameApp* first = gameNativeApp();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Application::getInstance(), first);
    // A known seed, so that lastSeed() shows whether the entry below has seeded the engine anew.
    eng::RandomEngine::seed(1);
    gameNativeInit(nullptr);
    // a device launch reseeds from a non-deterministic source (1 in 2^32 to draw 1 again)
    EXPECT_NE(eng::RandomEngine::lastSeed(), 1u);
    GameApp* second = gameNativeApp();
    ASSERT_NE(second, nullptr);
    // The entry's pointer and the engine's current application have to stay in step after a second
    // entry, and the release below must clear both.
    EXPECT_EQ(Application::getInstance(), second);
    gameNativeRelease();
    EXPECT_EQ(gameNativeApp(), nullptr);
    EXPECT_EQ(Application::getInstance(), nullptr);
}

}  // namespace
