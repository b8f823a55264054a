// The grown-ups' scenes on the engine: the parental gate, the settings page, the exit dialog
// and the goodbye screen, with the main menu replaced by a stand-in.
#include <algorithm>
#include <map>
#include <set>

#include "KiwadorinSettings.h"
#include "app/GameApp.h"
#include "engine/Application.h"
#include "engine/AudioEngine.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#if KW_HAVE_RENDER
#include "engine/render/SdlAudio.h"
#endif
#include "frame_fixture.h"
#include "scenes/SceneBye.h"
#include "scenes/SceneExit.h"
#include "scenes/ScenePersetujuan.h"
#include "scenes/SceneSetting.h"
#include "services/ParviAudio.h"
#include "spine/SkeletonAnimation.h"

namespace {

class TestApp : public eng::Application {
public:
    // Launching opens no scene, so each test chooses the first one itself.
    bool applicationDidFinishLaunching() override { return true; }
};

// What the menu route opens in these tests: an empty layer that answers to the menu's name.
class MenuStandInLayer : public eng::Layer {
public:
    // The back key test reads the running scene's game layer name and expects "SceneMenu" there,
    // which is this answer.
    const char* getTypeName() const override { return "SceneMenu"; }
};
eng::Scene* menuStandIn() {
    auto* s = eng::Scene::create();
    auto* l = new MenuStandInLayer();
    l->init();
    l->autorelease();
    // A game layer is looked up by this tag; without it the menu would come in but the test could
    // not find its layer.
    l->setTag(SceneBase::kLayerTag);
    s->addChild(l);
    return s;
}

class GrownUps : public GameSceneTest {
public:
    // Public because the table of plain function pointers in the leave-the-gate test calls it
    // through a GrownUps pointer, and a derived test class may not reach a protected member that
    // way.
    void backKey() { director()->getEventDispatcher()->keyPressed(eng::KeyCode::KEY_BACK); }

protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        // A fixed seed makes the gate's questions the same from run to run; tests that need a
        // known question seed again or write over it.
        eng::RandomEngine::seed(5);
    }
    void TearDown() override {
        eng::DesktopHost::get().version = savedVersion;
        GameSceneTest::TearDown();
    }

    // Replaces the running scene and steps one frame so the new one comes in. The result is null
    // when the running layer is not a T, hence the ASSERT_NE after nearly every call. It may be
    // called repeatedly in one test; each call builds a fresh scene.
    template <class T>
    T* start() {
        director()->replaceScene(T::scene());
        frame();
        return layer<T>();
    }

    // A tap on the centre of a node, through the dispatcher as a finger would.
    void tapOn(eng::Node* n) { tapAt(n->convertToWorldSpaceAR(eng::Vec2(0, 0))); }
    // Press and release fall in separate frames, so whatever a button does between the two gets
    // its turn. The point is in window coordinates, which is why tapOn converts the node's centre
    // first.
    void tapAt(eng::Vec2 p) {
        auto* d = director()->getEventDispatcher();
        d->touchBegan(0, p);
        frame();
        d->touchEnded(0, p);
        frame();
    }
    // Both counters look at the trace from a mark onward, so a test notes trace->size() just
    // before the action and earlier presses do not count.
    size_t touches(size_t from) const { return count({"playEffect", "sfx/touch.ogg"}, from); }
    size_t replaces(size_t from) const { return count({"\"replace\""}, from); }

    TestApp app;
    // Read while the fixture is built, before a test body can change it. The host object is shared
    // by the whole process, so TearDown puts the version back for later tests.
    std::string savedVersion = eng::DesktopHost::get().version;
    SceneStandIn menu{"SceneMenu", menuStandIn};
};

// ------------------------------------------------------------------------------------------
// Parental gate

struct GateView {
    // The tables below fill this by position: {true, true, false, false} is undo shown, colours
    // shown but disabled, open hidden.
    bool undo, colours, enabled, open;
};
// The first colour button stands for all of them, and the loop then fails the test if another
// differs, so one pair of flags can describe the whole row.
GateView viewOf(ScenePersetujuan* g) {
    GateView v{g->undoButton->isVisible(), g->colourButtons[0]->isVisible(), g->colourButtons[0]->isEnabled(),
               g->openButton->isVisible()};
    for (auto* c : g->colourButtons) {
        EXPECT_EQ(c->isVisible(), v.colours);
        EXPECT_EQ(c->isEnabled(), v.enabled);
    }
    return v;
}

TEST_F(GrownUps, TheGateAsksThreeColoursFromTheSharedEngineAndStoresNothing) {
    eng::RandomEngine::seed(42);
    // Draws the question the seed gives, then the same seed is set again so the gate draws from
    // the same point. The two agree only while building the scene takes nothing else from the
    // engine before its question.
    const auto expected = ParentalGate::drawQuestion();
    eng::RandomEngine::seed(42);
    size_t mark = trace->size();
    auto* g = start<ScenePersetujuan>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->gate.question, expected);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(g->questionPictures[i]->getResourceName(), "Quest" + std::to_string(expected[i]) + ".png");
    EXPECT_EQ(count({"\"settings\""}, mark), 0u);
    // A text that is not in the trace gives npos, so the screen log is first checked as present
    // and only then compared in order with the banner call.
    EXPECT_NE(first({"\"host\"", "logScreen", "ScenePersetujuan"}, mark), std::string::npos);
    EXPECT_LT(first({"\"host\"", "logScreen", "ScenePersetujuan"}, mark), first({"\"host\"", "hideBanner"}, mark));

    // The next visit draws a new question from where the engine stands.
    std::set<std::array<int, 3>> asked{g->gate.question};
    // A single visit may repeat a question by chance, so the check asks only that the nine visits
    // did not all get the same one.
    for (int visit = 0; visit < 8; ++visit) asked.insert(start<ScenePersetujuan>()->gate.question);
    EXPECT_GT(asked.size(), 1u);
}

TEST_F(GrownUps, TheGateButtonsFollowTheStateTableAfterEveryPress) {
    auto* g = start<ScenePersetujuan>();
    ASSERT_NE(g, nullptr);
    // Written over after the build so the steps have a known right answer. The pictures still show
    // the question that was drawn, so this test looks only at the answers and the buttons.
    g->gate.question = {1, 4, 3};
    const size_t begin = trace->size();
    using P = void (ScenePersetujuan::*)(eng::Ref*);
    // The same letters as in the rules' own tests, here leading to the scene's callbacks. The
    // map's at() throws on a letter it does not know, so a mistyped step cannot pass unnoticed.
    const std::map<char, P> press = {
        {'1', &ScenePersetujuan::ButtonChooseACallback}, {'2', &ScenePersetujuan::ButtonChooseBCallback},
        {'3', &ScenePersetujuan::ButtonChooseCCallback}, {'4', &ScenePersetujuan::ButtonChooseDCallback},
        {'5', &ScenePersetujuan::ButtonChooseECallback}, {'u', &ScenePersetujuan::ButtonUndoCallback},
    };
    // One press with the number of answers and the buttons expected right after it. The steps run
    // on one gate and build on each other: 1, 4, 5 is full but wrong, undo takes the 5 away, and 3
    // then completes 1, 4, 3.
    struct Step {
        char press;
        int count;
        GateView view;
    };
    // Wrong third colour, undo, the right one, undo after the match, and back to none.
    const Step steps[] = {
        {'1', 1, {true, true, true, false}}, {'4', 2, {true, true, true, false}},
        {'5', 3, {true, true, false, false}}, {'u', 2, {true, true, true, false}},
        {'3', 3, {true, false, false, true}}, {'u', 2, {true, true, true, false}},
        {'u', 1, {true, true, true, false}}, {'u', 0, {false, true, true, false}},
    };
    EXPECT_FALSE(viewOf(g).undo);
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string("after ") + s.press + " to " + std::to_string(s.count));
        size_t mark = trace->size();
        (g->*press.at(s.press))(nullptr);
        // A press that changes the answers is heard exactly once, undo as well as a colour.
        EXPECT_EQ(touches(mark), 1u);
        EXPECT_EQ(g->gate.answerCount, s.count);
        GateView v = viewOf(g);
        EXPECT_EQ(v.undo, s.view.undo);
        EXPECT_EQ(v.colours, s.view.colours);
        EXPECT_EQ(v.enabled, s.view.enabled);
        EXPECT_EQ(v.open, s.view.open);
        // With two answers given, slots 0 and 1 must show the pictures of answers 0 and 1, and
        // slot 2 must be empty both in the rules and on screen.
        for (int i = 0; i < 3; ++i) {
            auto* slot = g->answerSlots[static_cast<size_t>(i)];
            if (i < s.count) {
                EXPECT_TRUE(slot->isVisible());
                EXPECT_EQ(slot->getResourceName(), "Text" + std::to_string(g->gate.answers[static_cast<size_t>(i)]) + ".png");
            } else {
                EXPECT_EQ(g->gate.answers[static_cast<size_t>(i)], ParentalGate::kEmpty);
                // Either way of emptying a slot is accepted, hiding it or taking its picture away.
                EXPECT_TRUE(!slot->isVisible() || slot->getResourceName().empty()) << "an undone slot still shows";
            }
        }
    }
    // The steps pass through a full match, yet the gate neither freezes nor leaves: a right answer
    // only shows the open button, which has to be pressed.
    EXPECT_FALSE(g->freeze);
    EXPECT_EQ(replaces(begin), 0u);
}

TEST_F(GrownUps, AColourWithThreeAnswersOrAnUndoWithNoneChangesNothingAndIsSilent) {
    auto* g = start<ScenePersetujuan>();
    ASSERT_NE(g, nullptr);
    g->gate.question = {1, 4, 3};
    size_t mark = trace->size();
    g->ButtonUndoCallback(nullptr);
    EXPECT_EQ(g->gate.answerCount, 0);
    EXPECT_EQ(touches(mark), 0u);
    EXPECT_FALSE(g->undoButton->isVisible());

    // Three times colour 2 fills the places with a wrong answer, since the question is 1, 4, 3.
    // The callbacks are called directly, so the refusal checked below comes from the rules and not
    // from disabled buttons.
    g->ButtonChooseBCallback(nullptr);
    g->ButtonChooseBCallback(nullptr);
    g->ButtonChooseBCallback(nullptr);
    const auto answers = g->gate.answers;
    // Marked after the three accepted presses, whose sounds must not be counted against the stray
    // ones.
    mark = trace->size();
    // Every colour, called straight as a late or stray press would.
    g->ButtonChooseACallback(nullptr);
    g->ButtonChooseCCallback(nullptr);
    g->ButtonChooseECallback(nullptr);
    EXPECT_EQ(g->gate.answerCount, 3);
    EXPECT_EQ(g->gate.answers, answers);
    // A refused colour must not be noted as the last choice either, so it is still 2 and not 1, 3
    // or 5.
    EXPECT_EQ(g->gate.lastChoice, 2);
    EXPECT_EQ(touches(mark), 0u);
    for (auto* slot : g->answerSlots) EXPECT_EQ(slot->getResourceName(), "Text2.png");
}

TEST_F(GrownUps, HiddenAndDisabledGateButtonsTakeNoTouch) {
    auto* g = start<ScenePersetujuan>();
    ASSERT_NE(g, nullptr);
    frames(3 * 60);  // everything has grown in
    const auto q = g->gate.question;
    auto colour = [g](int c) { return g->colourButtons[static_cast<size_t>(c - 1)]; };
    // The colour after the right third one, wrapping from 5 to 1: 3 gives 4 and 5 gives 1. It
    // stays within 1 to 5 and always differs from q[2], whatever question was drawn.
    const int wrong = q[2] % 5 + 1;
    const eng::Vec2 underC = g->openButton->convertToWorldSpaceAR(eng::Vec2(0, 0));
    // Open and colour C share one centre, so which of them takes a touch there depends only on
    // which is shown and enabled.
    EXPECT_EQ(underC, colour(3)->convertToWorldSpaceAR(eng::Vec2(0, 0)));
    // The middle of the content, 1024 wide, moved right by the side margin rx.
    EXPECT_FLOAT_EQ(underC.x, rx + 512);

    // The hidden undo button at the start.
    size_t mark = trace->size();
    tapOn(g->undoButton);
    EXPECT_EQ(touches(mark), 0u);

    tapOn(colour(q[0]));
    tapOn(colour(q[1]));
    tapOn(colour(wrong));
    ASSERT_EQ(g->gate.answerCount, 3);
    mark = trace->size();
    tapAt(underC);  // colour C is disabled there and open is hidden under it
    for (int c = 1; c <= 5; ++c) tapOn(colour(c));
    EXPECT_EQ(g->gate.answerCount, 3);
    EXPECT_EQ(touches(mark), 0u);
    EXPECT_EQ(replaces(mark), 0u);

    // The same steps by touch: undo takes the wrong colour away and enables the others, then the
    // right third colour hides them and shows open.
    tapOn(g->undoButton);
    tapOn(colour(q[2]));
    ASSERT_TRUE(g->openButton->isVisible());
    mark = trace->size();
    tapOn(colour(1));  // hidden now
    EXPECT_EQ(touches(mark), 0u);
    // The point that took no touch before now reaches open, because colour C is hidden and open is
    // shown.
    tapAt(underC);
    EXPECT_EQ(touches(mark), 1u);
    EXPECT_EQ(count({"\"replace\"", "\"to\":\"SceneSetting\"", "\"fade\":0.35"}, mark), 1u);
}

TEST_F(GrownUps, OpenCloseAndBackLeaveTheGateWhateverFreezeSays) {
    struct Case {
        const char* name;
        // A lambda without captures becomes a plain function pointer, so the test and the gate are
        // handed in; the back key needs the first, the buttons the second.
        void (*press)(GrownUps*, ScenePersetujuan*);
        const char* to;
    };
    const Case cases[] = {
        {"open", [](GrownUps*, ScenePersetujuan* g) { g->ButtonOpenCallback(nullptr); }, "\"to\":\"SceneSetting\""},
        {"close", [](GrownUps*, ScenePersetujuan* g) { g->ButtonCloseCallback(nullptr); }, "\"to\":\"SceneMenu\""},
        {"back", [](GrownUps* t, ScenePersetujuan*) { t->backKey(); }, "\"to\":\"SceneMenu\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* g = start<ScenePersetujuan>();
        ASSERT_NE(g, nullptr);
        frames(30);
        // Set by hand to show that none of the three ways out looks at it. A check of freeze added
        // to one of those callbacks would fail that row.
        g->freeze = true;
        size_t mark = trace->size();
        c.press(this, g);
        EXPECT_EQ(count({"\"replace\"", c.to, "\"fade\":0.35"}, mark), 1u);
        // The closing stops the effects, then the press is heard in the fade.
        size_t stop = first({"stopAllEffects"}, mark);
        size_t touch = first({"playEffect", "sfx/touch.ogg"}, mark);
        ASSERT_NE(touch, std::string::npos);
        // A missing stop would give npos, the largest value, and fail this comparison too, so it
        // needs no check of its own.
        EXPECT_LT(stop, touch);
        EXPECT_EQ(g->getNumberOfRunningActions(), 0u);
        // The fade of 0.35 s takes 21 frames at 60 a second, so it is over before the next row
        // starts its own gate.
        frames(30);
    }
}

TEST_F(GrownUps, WithoutTheMenuCloseIsHeardAndTheGateStaysUsable) {
    SceneStandIn noMenu("SceneMenu", nullptr);
    auto* g = start<ScenePersetujuan>();
    ASSERT_NE(g, nullptr);
    size_t mark = trace->size();
    g->ButtonCloseCallback(nullptr);
    backKey();
    // Close and the back key are each heard although neither leads anywhere, and the log names the
    // menu that could not be opened.
    EXPECT_EQ(touches(mark), 2u);
    EXPECT_EQ(replaces(mark), 0u);
    EXPECT_FALSE(g->freeze);
    EXPECT_GE(count({"\"log\"", "SceneMenu"}, mark), 1u);
    // Still unfrozen, the gate takes an answer after the two failed attempts to leave.
    g->ButtonChooseACallback(nullptr);
    EXPECT_EQ(g->gate.answerCount, 1);
}

TEST_F(GrownUps, ABackKeyDuringTheFadeAfterOpenEndsOnOneScene) {
    // Early and late in the fade, through the dispatcher and straight into the close button's
    // callback (which does not look at freeze): the outgoing gate is asked to leave once more.
    struct Case {
        int framesIn;
        bool direct;
    };
    // The fade lasts 21 frames, so 2 falls near its start and 15 near its end. The ASSERT on
    // isInTransition stops the test if a changed fade ever moves them outside it.
    for (const Case c : {Case{2, false}, Case{15, false}, Case{2, true}, Case{15, true}}) {
        SCOPED_TRACE(std::to_string(c.framesIn) + (c.direct ? " direct" : " key"));
        auto* g = start<ScenePersetujuan>();
        ASSERT_NE(g, nullptr);
        g->ButtonOpenCallback(nullptr);
        frames(c.framesIn);
        ASSERT_TRUE(director()->isInTransition());
        size_t mark = trace->size();
        if (c.direct)
            g->ButtonCloseCallback(nullptr);
        else
            backKey();
        frames(2 * 60);
        // The direct callback must replace the scene once more. For the key the number is left
        // open, and the running scene is judged by what the trace says happened.
        if (c.direct) {
            EXPECT_EQ(replaces(mark), 1u);
        }
        EXPECT_FALSE(director()->isInTransition());
        const std::string running = eng::SceneRegistry::gameLayerName(director()->getRunningScene());
        // With a second replace the menu must win, without one the settings stay. What may not
        // happen is a transition that never finishes or a scene that does not match the last
        // request.
        if (replaces(mark) > 0) {
            EXPECT_EQ(running, "SceneMenu");
        } else {
            EXPECT_EQ(running, "SceneSetting");
        }
        // The scene that ends up running holds its own layer and nothing left over from the two
        // fades.
        EXPECT_EQ(director()->getRunningScene()->getChildrenCount(), 1u);
    }
}

// ------------------------------------------------------------------------------------------
// Settings

TEST_F(GrownUps, EachSettingsLinkIsHeardThenMakesOneHostCallAndThePageStays) {
    // The page is started once for all rows, so each link is also tried after the ones before it;
    // rate appears twice to show that it answers every time.
    auto* s = start<SceneSetting>();
    ASSERT_NE(s, nullptr);
    const std::string fb = std::string("\"url\":\"") + kw::settings::facebookPageUrl + "\"";
    const std::string tw = std::string("\"url\":\"") + kw::settings::twitterPageUrl + "\"";
    struct Case {
        const char* name;
        void (SceneSetting::*press)(eng::Ref*);
        // Matched in order after the touch sound. The two page links expect two entries, the
        // address and then the logged event, while the others expect a single host call.
        std::vector<std::string> calls;  // in order, after the sound
    };
    const Case cases[] = {
        {"rate", &SceneSetting::ButtonRateCallback, {"\"method\":\"showRate\",\"sig\":\"()V\""}},
        {"rate again", &SceneSetting::ButtonRateCallback, {"\"method\":\"showRate\",\"sig\":\"()V\""}},
        {"more", &SceneSetting::ButtonMoreCallback, {"\"method\":\"showMore\",\"sig\":\"()V\""}},
        {"mail", &SceneSetting::ButtonMailCallback, {"\"method\":\"showMail\",\"sig\":\"()V\""}},
        {"facebook", &SceneSetting::ButtonFacebookCallback, {fb, "\"method\":\"logEvent\""}},
        {"twitter", &SceneSetting::ButtonTwitterCallback, {tw, "\"method\":\"logEvent\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t mark = trace->size();
        (s->*c.press)(nullptr);
        std::vector<std::string> said;
        // Keeps only host calls, opened addresses and sounds from this press. With other trace
        // lines left out, the exact size check below catches an extra call as well as a missing
        // one.
        for (size_t i = mark; i < trace->size(); ++i) {
            const std::string& l = (*trace)[i];
            if (l.find("\"host\"") != std::string::npos || l.find("\"url\"") != std::string::npos ||
                l.find("playEffect") != std::string::npos)
                said.push_back(l);
        }
        ASSERT_EQ(said.size(), c.calls.size() + 1);
        EXPECT_NE(said[0].find("sfx/touch.ogg"), std::string::npos);
        for (size_t k = 0; k < c.calls.size(); ++k) EXPECT_NE(said[k + 1].find(c.calls[k]), std::string::npos) << said[k + 1];
        // Only the rows with a single call go straight to the host's wrapper class; in the other
        // two the first entry after the sound is the opened address.
        if (c.calls.size() == 1) {
            EXPECT_NE(said[1].find("com/parvistudio/wrapper/CreativeWrapper"), std::string::npos);
        }
        EXPECT_EQ(replaces(mark), 0u);
        EXPECT_FALSE(s->freeze);
    }
    EXPECT_EQ(count({"logEvent", "[\"Button\",\"Facebook\"]"}), 1u);
    EXPECT_EQ(count({"logEvent", "[\"Button\",\"Twitter\"]"}), 1u);

    // Frozen, nothing answers.
    s->freeze = true;
    size_t mark = trace->size();
    s->ButtonRateCallback(nullptr);
    s->ButtonTwitterCallback(nullptr);
    s->ButtonBacktoMenuCallback(nullptr);
    EXPECT_EQ(touches(mark), 0u);
    // The counts cannot be negative, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(count({"\"host\""}, mark) + count({"\"url\""}, mark) + replaces(mark), 0u);
}

TEST_F(GrownUps, TheVersionSitsInTheWindowsBottomRightCornerAtAnyWidth) {
    eng::DesktopHost::get().version = "3.1.4";
    // Margins on both sides of the content 1024 wide give windows 1024, 1194 and 1366 wide.
    for (float margin : {0.0f, 85.0f, 171.0f}) {
        SCOPED_TRACE(margin);
        // Set before start(), because the label is placed while the page is built.
        GlobalVar::relativeSize = eng::Vec2(margin, 0);
        auto* s = start<SceneSetting>();
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->versionLabel, nullptr);
        EXPECT_EQ(s->versionLabel->getString(), "v3.1.4");
        // The label hangs on the layer and not on the menu, which is shifted by the margin, so its
        // box can be compared with the window's width directly.
        EXPECT_EQ(s->versionLabel->getParent(), s);
        const eng::Rect box = s->versionLabel->getBoundingBox();
        const float windowWidth = 1024 + 2 * margin;
        const float h = box.size.height;
        // Its right edge half its height in from the window's edge, its bottom on the window's.
        EXPECT_NEAR(box.getMaxX(), windowWidth - h / 2, 0.01);
        EXPECT_NEAR(box.getMinY(), 0, 0.01);
        EXPECT_GT(box.getMinX(), 1024 + margin - 200) << "far from the corner";
    }
}

TEST_F(GrownUps, SettingsLayOutInsideTheWindowWithMarkersInTheLinkCorners) {
    auto* s = start<SceneSetting>();
    ASSERT_NE(s, nullptr);
    // Two seconds let the buttons finish sliding in; their resting place, 69, is checked below.
    frames(2 * 60);
    EXPECT_FLOAT_EQ(s->menu->getPositionX(), rx);
    std::vector<eng::Rect> boxes;
    // All boxes are in the menu's coordinates, so they can be compared with each other. Each is
    // held against those before it, which covers every pair once.
    for (auto* b : s->linkButtons) {
        ASSERT_NE(b, nullptr);
        const eng::Rect box = b->getBoundingBox();
        EXPECT_FLOAT_EQ(b->getPositionX(), 69);
        EXPECT_GT(box.getMinX(), 0);
        for (const eng::Rect& other : boxes) EXPECT_FALSE(box.intersectsRect(other));
        boxes.push_back(box);
        // The marker's top-left corner meets the button's on the normal image.
        auto* img = b->getNormalImage();
        ASSERT_EQ(img->getChildrenCount(), 1u);
        const eng::Rect m = img->getChildren()[0]->getBoundingBox();
        // The y axis points up, so a left edge at 0 and a top edge at the image's height put the
        // marker in the top-left corner.
        EXPECT_NEAR(m.getMinX(), 0, 0.01);
        EXPECT_NEAR(m.getMaxY(), img->getContentSize().height, 0.01);
        EXPECT_EQ(b->getSelectedImage()->getChildrenCount(), 1u);
    }
    const eng::Rect back = s->backButton->getBoundingBox();
    EXPECT_GT(back.getMinY(), 0);
    EXPECT_FALSE(back.intersectsRect(s->thanksPanel->getBoundingBox()));
}

TEST_F(GrownUps, SettingsBackAndTheBackKeyDuringTheSlideInReturnToTheMenu) {
    auto* s = start<SceneSetting>();
    ASSERT_NE(s, nullptr);
    // Guards the test's premise: at rest the button stands at 69, so a negative place shows that
    // the slide has not ended when the back key arrives.
    ASSERT_LT(s->linkButtons[4]->getPositionX(), 0) << "still sliding in";
    size_t mark = trace->size();
    backKey();
    EXPECT_EQ(count({"\"replace\"", "\"to\":\"SceneMenu\"", "\"fade\":0.35"}, mark), 1u);
    EXPECT_TRUE(s->freeze);
    backKey();  // a second press in the closing is ignored
    s->ButtonBacktoMenuCallback(nullptr);
    EXPECT_EQ(replaces(mark), 1u);
    // The ignored presses are silent as well: of the three, only the first is heard.
    EXPECT_EQ(touches(mark), 1u);
    // A second is well beyond the 21 frames of the fade, so the menu's layer is the running one by
    // now.
    frames(60);
    EXPECT_NE(layer<MenuStandInLayer>(), nullptr);
}

// ------------------------------------------------------------------------------------------
// Exit and goodbye

TEST_F(GrownUps, TheExitDialogCentresOnTheContentWhileLaterSettlesInTheWindowCorner) {
    for (float margin : {0.0f, 171.0f}) {
        SCOPED_TRACE(margin);
        GlobalVar::relativeSize = eng::Vec2(margin, 0);
        auto* e = start<SceneExit>();
        ASSERT_NE(e, nullptr);
        frames(90);
        // Here the margin is part of each node's own place, so the centre is at 512 without a
        // margin and at 683 with 171. On the settings page the menu itself is moved instead.
        EXPECT_FLOAT_EQ(e->menu->getPositionX(), 0) << "no layout shift";
        // The casts give the list one element type, which its deduction needs because the members
        // are of different classes.
        for (eng::Node* n : {static_cast<eng::Node*>(e->background), static_cast<eng::Node*>(e->panel),
                             static_cast<eng::Node*>(e->text), static_cast<eng::Node*>(e->title),
                             static_cast<eng::Node*>(e->reviewButton)})
            EXPECT_FLOAT_EQ(n->getPositionX(), margin + 512);
        const eng::Rect later = e->laterButton->getBoundingBox();
        // Measured from the window's corner, not the content's: 20 in from the left and 20 down
        // from the top at 768, whatever the margin.
        EXPECT_NEAR(later.getMinX(), 20, 0.01);
        EXPECT_NEAR(later.getMaxY(), 768 - 20, 0.01);
        const eng::Rect review = e->reviewButton->getBoundingBox();
        const eng::Rect close = e->closeButton->getBoundingBox();
        const eng::Rect panel = e->panel->getBoundingBox();
        EXPECT_TRUE(panel.containsPoint(review.origin));
        EXPECT_FALSE(later.intersectsRect(close));
        EXPECT_LT(close.getMaxX(), 1024 + 2 * margin);
        EXPECT_LT(close.getMaxY(), 768);
        // The marker meets the review button's top-right corner on the normal image.
        auto* img = e->reviewButton->getNormalImage();
        ASSERT_EQ(img->getChildrenCount(), 1u);
        eng::Node* marker = img->getChildren()[0];
        EXPECT_EQ(marker->getLocalZOrder(), 100);
        EXPECT_NEAR(marker->getBoundingBox().getMaxX(), img->getContentSize().width, 0.01);
        EXPECT_NEAR(marker->getBoundingBox().getMaxY(), img->getContentSize().height, 0.01);
    }
}

TEST_F(GrownUps, ReviewAsksForTheRatingPageEveryTimeAndTheDialogStays) {
    auto* e = start<SceneExit>();
    ASSERT_NE(e, nullptr);
    size_t mark = trace->size();
    // No limit and no memory of earlier presses: three presses give three host calls and three
    // sounds, and the dialog stays unfrozen.
    for (int i = 0; i < 3; ++i) e->ButtonReviewCallback(nullptr);
    EXPECT_EQ(count({"\"host\"", "CreativeWrapper", "\"method\":\"showRate\",\"sig\":\"()V\""}, mark), 3u);
    EXPECT_EQ(touches(mark), 3u);
    EXPECT_FALSE(e->freeze);
    EXPECT_EQ(replaces(mark), 0u);

    backKey();
    backKey();  // ignored: the closing froze the dialog
    EXPECT_EQ(count({"\"replace\"", "\"to\":\"SceneMenu\"", "\"fade\":0.35"}, mark), 1u);
    EXPECT_EQ(replaces(mark), 1u);
}

TEST_F(GrownUps, LaterCutsToTheGoodbyeWhichEndsTheAudioThenTheRunLoopTwoSecondsOn) {
    auto* e = start<SceneExit>();
    ASSERT_NE(e, nullptr);
    // Music has to be playing, or the goodbye would have nothing to stop and the order checked
    // below would mean little.
    ParviAudio::playMainTheme();
    size_t mark = trace->size();
    e->ButtonLaterCallback(nullptr);
    // The goodbye is built inside the press; the dialog outlives it and is heard after.
    const size_t replace = first({"\"replace\"", "\"to\":\"SceneBye\"", "\"fade\":0"}, mark);
    const size_t stopMusic = first({"stopMusic"}, mark);
    const size_t touch = first({"playEffect", "sfx/touch.ogg"}, mark);
    ASSERT_NE(replace, std::string::npos);
    // The touch sound comes after both the music's stop and the replace; played before them, it
    // could be cut off by the goodbye as it is built.
    EXPECT_LT(stopMusic, touch);
    EXPECT_LT(replace, touch);
    EXPECT_NE(first({"\"host\"", "logScreen", "SceneBye"}, mark), std::string::npos);
    EXPECT_NE(first({"\"host\"", "hideBanner"}, mark), std::string::npos);
    // The replace was only asked for inside the press; this frame brings the goodbye in, and the
    // frames below are counted from it.
    frame();
    auto* bye = layer<SceneBye>();
    ASSERT_NE(bye, nullptr);
    EXPECT_FALSE(ParviAudio::isBackgroundMusicPlaying());
    ASSERT_NE(bye->farewell, nullptr);
    ASSERT_NE(bye->farewell->getCurrent(0), nullptr);
    EXPECT_EQ(bye->farewell->getCurrent(0)->animation, "Bye");
    EXPECT_FLOAT_EQ(bye->farewell->getPositionX(), rx + 512);
    // The white covers the whole window, margins included, and not just the content 1024 wide.
    EXPECT_EQ(bye->white->getContentSize().width, director()->getWinSize().width);

    // Its timers run from the frame it came in: the sound at 0.3 s, not a frame early.
    frames(17);
    EXPECT_EQ(count({"playEffect", "sfx/bye.ogg"}, mark), 0u);
    frame();
    EXPECT_EQ(count({"playEffect", "sfx/bye.ogg"}, mark), 1u);

    // Keys and touches change nothing on the way out.
    size_t quiet = trace->size();
    backKey();
    tapAt({rx + 512, 256});
    // The place where the dialog's later button had its top-left corner, 20 in and 768 - 20 up, so
    // a dialog still listening would be noticed.
    tapAt({20, 748});
    EXPECT_EQ(touches(quiet), 0u);
    EXPECT_EQ(replaces(quiet), 0u);

    while (director()->getTotalFrames() < 1000 && count({"\"op\":\"end\""}, mark) == 0) frame();
    EXPECT_TRUE(director()->hasEnded());
    EXPECT_EQ(count({"\"op\":\"end\""}, mark), 1u);
    // The goodbye ends the run loop and does not also call the host's exit method.
    EXPECT_EQ(count({"\"method\":\"exit\""}, mark), 0u);
}

TEST_F(GrownUps, TheGoodbyeEndsTwoSecondsAfterItComesIn) {
    director()->replaceScene(SceneBye::scene());
    frame();  // it comes in
    // Two seconds are 120 frames after the one it comes in with: 119 pass with the director still
    // running, and the next one ends it.
    for (int n = 1; n < 120; ++n) {
        frame();
        ASSERT_FALSE(director()->hasEnded()) << "frame " << n;
    }
    frame();
    EXPECT_TRUE(director()->hasEnded());
    // The goodbye ends on its own timer and not by a closing, so it is never frozen.
    EXPECT_FALSE(layer<SceneBye>()->freeze);
}

TEST_F(GrownUps, AudioCallsAfterTheEndPlayNothing) {
    // A host pause or resume arriving while the application closes.
    GameApp closing;
    ParviAudio::playMainTheme();
    ParviAudio::playEffect("sfx/touch");
    // Entering the background with music playing is what makes the later return to the foreground
    // want to resume it, the case that must stay silent after the end.
    closing.applicationDidEnterBackground();  // music was playing: it will be asked back
    eng::AudioEngine::getInstance()->end();
    // Taken after end(), so the calls made by the ending itself are not judged.
    const size_t callsAtEnd = audio->calls().size();
    closing.applicationDidEnterBackground();
    closing.applicationWillEnterForeground();
    ParviAudio::pauseBackgroundMusic();
    ParviAudio::resumeBackgroundMusic();
    ParviAudio::stopAllEffects();
    EXPECT_FALSE(ParviAudio::isBackgroundMusicPlaying());
    for (size_t i = callsAtEnd; i < audio->calls().size(); ++i) {
        const std::string& c = audio->calls()[i];
        // rfind with position 0 matches only at the start of the text, so this refuses calls
        // beginning with "play" or "resumeMusic". Stops and pauses may still reach the backend.
        EXPECT_TRUE(c.rfind("play", 0) != 0 && c.rfind("resumeMusic", 0) != 0) << c;
    }
}

#if KW_HAVE_RENDER
TEST_F(GrownUps, APauseOrResumeAfterTheEndIsHarmlessOnTheSoundDevice) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Null when the device does not open, in which case the test is skipped, not failed.
    auto sdl = eng::render::makeSdlAudioBackend();
    if (!sdl) GTEST_SKIP() << "the dummy audio driver did not open";
    // The real backend takes the place of the recording one, so this test cannot read a list of
    // calls; it checks that the calls return and what state they leave.
    eng::AudioEngine::getInstance()->setBackend(std::move(sdl));
    GameApp closing;
    ParviAudio::playMainTheme();
    ParviAudio::playEffect("sfx/touch");
    closing.applicationDidEnterBackground();
    // Ends the application with music and an effect started; the last check sees the director
    // ended. Every audio call after this line reaches an engine that has already closed.
    GlobalVar::jniExitApp();
    closing.applicationDidEnterBackground();
    closing.applicationWillEnterForeground();
    ParviAudio::stop(1);
    ParviAudio::stopAllEffects();
    ParviAudio::stopBackgroundMusic();
    EXPECT_FALSE(ParviAudio::isBackgroundMusicPlaying());
    EXPECT_TRUE(director()->hasEnded());
}
#endif

}  // namespace
