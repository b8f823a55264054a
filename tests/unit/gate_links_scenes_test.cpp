// The parental gate opened for a press that leaves the app, on the engine: where passing and
// closing lead, that the press's work is done once, that the scene the child returns to learns
// what to show again only while it builds, the strict gate's new question after a wrong answer,
// and review staying closed when the gate is missing from the build.
#include <string>
#include <vector>

#include "KiwadorinSettings.h"
#include "app/GameApp.h"
#include "engine/Application.h"
#include "engine/EventDispatcher.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "frame_fixture.h"
#include "promo/LinkGate.h"
#include "scenes/SceneExit.h"
#include "scenes/ScenePersetujuan.h"

namespace {

class TestApp : public eng::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
};

// An empty layer answering to a scene's name; it notes what comeback it found at its build.
class StandInLayer : public eng::Layer {
public:
    explicit StandInLayer(const char* name) : name_(name) {}
    const char* getTypeName() const override { return name_; }
    bool init() override {
        comebacks.push_back(linkgate::comebackFor(name_));
        return eng::Layer::init();
    }
    static inline std::vector<linkgate::Comeback> comebacks;

private:
    const char* name_;
};
eng::SceneRegistry::Factory standIn(const char* name) {
    return [name] {
        auto* s = eng::Scene::create();
        auto* l = new StandInLayer(name);
        l->init();
        l->autorelease();
        l->setTag(SceneBase::kLayerTag);
        s->addChild(l);
        return s;
    };
}

class GateForLinks : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        eng::RandomEngine::seed(8);
        trace = &captureTrace();
        StandInLayer::comebacks.clear();
    }
    void TearDown() override {
        linkgate::drop();
        FrameTest::TearDown();
    }

    template <class T>
    T* layer() const {
        eng::Scene* s = director()->getRunningScene();
        return s ? dynamic_cast<T*>(s->getChildByTag(SceneBase::kLayerTag)) : nullptr;
    }
    // A gate built for `press`, its opening over.
    ScenePersetujuan* gateFor(linkgate::Press press) {
        linkgate::hold(std::move(press));
        director()->replaceScene(ScenePersetujuan::scene());
        linkgate::drop();
        frames(150);
        return layer<ScenePersetujuan>();
    }
    static void answer(ScenePersetujuan* g, const std::array<int, 3>& colours) {
        using Cb = void (ScenePersetujuan::*)(eng::Ref*);
        static constexpr Cb kChoose[5] = {&ScenePersetujuan::ButtonChooseACallback, &ScenePersetujuan::ButtonChooseBCallback,
                                          &ScenePersetujuan::ButtonChooseCCallback, &ScenePersetujuan::ButtonChooseDCallback,
                                          &ScenePersetujuan::ButtonChooseECallback};
        for (int c : colours) (g->*kChoose[c - 1])(nullptr);
    }
    size_t count(std::initializer_list<const char*> pieces, size_t from) const {
        size_t n = 0;
        for (size_t i = from; i < trace->size(); ++i) n += holdsAll((*trace)[i], pieces);
        return n;
    }

    std::vector<std::string>* trace = nullptr;
    TestApp app;
    SceneStandIn menu{"SceneMenu", standIn("SceneMenu")};
    SceneStandIn exitScene{"SceneExit", standIn("SceneExit")};
    SceneStandIn morePage{"SceneMore", standIn("SceneMore")};
    SceneStandIn settings{"SceneSetting", standIn("SceneSetting")};
};

TEST_F(GateForLinks, PassingLeadsWhereThePressWasGoingAndClosingBackWhereItCameFrom) {
    using linkgate::Comeback;
    int acted = 0;
    struct Case {
        const char* name;
        linkgate::Press press;
        bool open;  // else close
        const char* to;
        const char* fade;
        int acts;
        std::vector<Comeback> comebacks;  // what the stand-ins found at their build
    };
    const Case cases[] = {
        {"a page opens through its own fade", {"SceneMenu", Comeback::Plain, "SceneMore", 0.25f, nullptr}, true,
         "SceneMore", "\"fade\":0.25", 0, {Comeback::Plain}},
        {"a link opens in place and the dialog comes back up",
         {"SceneMenu", Comeback::ExitDialog, nullptr, 0, [&acted] { ++acted; }}, true, "SceneMenu", "\"fade\":0.35",
         1, {Comeback::ExitDialog}},
        {"closing never does the press's work",
         {"SceneExit", Comeback::Plain, nullptr, 0, [&acted] { ++acted; }}, false, "SceneExit", "\"fade\":0.35", 0,
         {Comeback::Plain}},
        {"closing a page's gate returns as it was", {"SceneMenu", Comeback::ExitDialog, "SceneMore", 0.25f, nullptr},
         false, "SceneMenu", "\"fade\":0.35", 0, {Comeback::ExitDialog}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        acted = 0;
        StandInLayer::comebacks.clear();
        auto* g = gateFor(c.press);
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(g->press.has_value());
        const size_t mark = trace->size();
        if (c.open) {
            answer(g, g->gate.question);
            g->ButtonOpenCallback(nullptr);
            g->ButtonOpenCallback(nullptr);  // twice during the fade: the work is done once
        } else {
            g->ButtonCloseCallback(nullptr);
        }
        const std::string to = std::string("\"to\":\"") + c.to + "\"";
        EXPECT_GE(count({"\"replace\"", to.c_str(), c.fade}, mark), 1u);
        EXPECT_EQ(count({"\"replace\"", "SceneSetting"}, mark), 0u) << "a link's gate never leads to the settings";
        EXPECT_EQ(acted, c.acts);
        ASSERT_FALSE(StandInLayer::comebacks.empty());
        EXPECT_EQ(StandInLayer::comebacks.front(), c.comebacks.front());
        // Read during the build only: a later build of the same scene is plain.
        EXPECT_EQ(linkgate::comebackFor(c.to), Comeback::Plain);
        frames(40);
    }
}

TEST_F(GateForLinks, TheSettingsGateHoldsNoPressAndStillLeadsToTheSettingsAndTheMenu) {
    director()->replaceScene(ScenePersetujuan::scene());
    frames(150);
    auto* g = layer<ScenePersetujuan>();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->press.has_value());
    const size_t mark = trace->size();
    answer(g, g->gate.question);
    g->ButtonOpenCallback(nullptr);
    EXPECT_EQ(count({"\"replace\"", "\"to\":\"SceneSetting\"", "\"fade\":0.35"}, mark), 1u);
}

TEST_F(GateForLinks, AWrongFullAnswerAsksANewQuestionOnlyWhenLinksOutPassTheGate) {
    auto* g = gateFor({"SceneExit", linkgate::Comeback::Plain, nullptr, 0, [] {}});
    ASSERT_NE(g, nullptr);
    const auto asked = g->gate.question;
    size_t mark = trace->size();
    answer(g, {1, 1, 1});  // never right: the first two asked differ
    if (!kw::settings::gateLinksOut) {
        // Unlimited tries: the wrong answer stays, the colours wait for undo.
        EXPECT_EQ(g->gate.answerCount, 3);
        EXPECT_EQ(g->gate.question, asked);
        EXPECT_FALSE(g->colourButtons[0]->isEnabled());
        return;
    }
    EXPECT_EQ(g->gate.answerCount, 0);
    EXPECT_EQ(g->gate.wrongAnswers, 1);
    EXPECT_FALSE(g->undoButton->isVisible());
    for (auto* c : g->colourButtons) EXPECT_TRUE(c->isVisible() && c->isEnabled());
    for (auto* slot : g->answerSlots) EXPECT_FALSE(slot->isVisible());
    frames(60);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g->questionPictures[i]->getResourceName(), "Quest" + std::to_string(g->gate.question[i]) + ".png");
        EXPECT_FLOAT_EQ(g->questionPictures[i]->getScale(), 1.0f) << "grown again";
    }
    EXPECT_EQ(count({"\"replace\""}, mark), 0u);

    // The right answer to the new question still opens; the third wrong one closes as close does.
    answer(g, {1, 1, 1});
    mark = trace->size();
    answer(g, {1, 1, 1});
    EXPECT_EQ(count({"\"replace\"", "\"to\":\"SceneExit\"", "\"fade\":0.35"}, mark), 1u);
    EXPECT_TRUE(g->freeze);
    EXPECT_GE(count({"\"log\"", "wrong answers"}, mark), 1u);
}

TEST_F(GateForLinks, WithoutTheGateInTheBuildReviewStaysClosedWhenLinksOutPassIt) {
    SceneStandIn noGate("ScenePersetujuan", nullptr);
    director()->replaceScene(SceneExit::scene());
    frames(90);
    auto* e = layer<SceneExit>();
    ASSERT_NE(e, nullptr);
    const size_t mark = trace->size();
    e->ButtonReviewCallback(nullptr);
    EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 1u);
    EXPECT_EQ(count({"\"replace\""}, mark), 0u);
    EXPECT_FALSE(e->freeze);
    EXPECT_EQ(count({"\"host\"", "showRate"}, mark), kw::settings::gateLinksOut ? 0u : 1u);
}

}  // namespace
