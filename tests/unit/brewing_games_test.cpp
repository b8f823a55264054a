// What the two brewing games share, run on each: the closing by home or the back key, and
// play-again. Where they differ (creature count, closing steps, the hand-over to the result
// panel) the test reads the game's own configuration.
#include <algorithm>
#include <cmath>
#include <vector>

#include "brewing_fixture.h"
#include "engine/EventDispatcher.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "games/SceneBermain01MagicGarden.h"
#include "games/SceneBermain02WaterPark.h"
#include "scenes/ScenePilihBermain.h"
#include "services/CustomVar.h"
#include "spine/SkeletonAnimation.h"

namespace {

using brewing::centre;
using brewing::world;
constexpr double kFrame = 1.0 / 60;

template <class Game>
class BrewingGame : public brewing::SceneTest<Game> {
protected:
    using Base = brewing::SceneTest<Game>;
    void SetUp() override {
        Base::SetUp();
        eng::RandomEngine::seed(11);
    }
    static void deliverRecipe(Game* g) {
        Base::run(2.5);  // the panel is in
        for (int n : g->round.ingredients) Base::touchCell(g, n);
    }
};

using Games = ::testing::Types<SceneBermain01MagicGarden, SceneBermain02WaterPark>;
TYPED_TEST_SUITE(BrewingGame, Games);

}  // namespace

// Home and the back key close once, whatever is pressed again (play-again included): one
// touch sound, creature k leaves after k closing steps, the selection after the closing delay,
// and nothing of the old scene moves or sounds afterwards.
TYPED_TEST(BrewingGame, TheClosingRunsOnceWhateverIsPressedAgain) {
    struct Case {
        const char* what;
        bool firstBack, secondBack;
        bool playAgain;  // pressed after the first
    };
    const Case cases[] = {
        {"home twice", false, false, false},
        {"back twice", true, true, false},
        {"home then back", false, true, false},
        {"back then home", true, false, false},
        {"back then play again", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::RandomEngine::seed(11);
        TypeParam* g = this->start();
        const BrewingConfig& config = g->config();
        this->choose(g, 1);
        this->deliverRecipe(g);
        this->run(2.5);  // mid-cooking: chains, both glows, skeletons busy
        eng::Node* inner = g->cookGlow->getChildByTag(BrewingScene::kInnerGlowTag);
        ASSERT_GT(inner->getNumberOfRunningActions(), 0u);
        std::vector<eng::RefPtr<eng::SkeletonAnimation>> kept(g->creatures.begin(), g->creatures.end());
        size_t mark = this->trace->size();
        auto pressOnce = [&](bool back) {
            if (back)
                this->touches()->keyPressed(eng::KeyCode::KEY_BACK);
            else
                g->ButtonHomeCallback(g->homeButton);
        };
        double pressed = this->now();
        pressOnce(c.firstBack);
        this->run(config.closingStep);
        if (c.playAgain)
            g->playAgainCallback(nullptr);
        else
            pressOnce(c.secondBack);
        // Touches during the closing do nothing.
        size_t queued = g->gentong->getQueued(1).size();
        g->touchAt(centre(g->gentong->getBoundingBox()));
        g->touchAt(centre(g->chosen()->getBoundingBox()));
        EXPECT_EQ(g->gentong->getQueued(1).size(), queued);
        EXPECT_EQ(this->count({"playEffect"}, mark), 1u) << "one sfx/touch";
        EXPECT_EQ(this->count({"playEffect", "sfx/touch.ogg"}, mark), 1u);
        // The last creature that leaves before the scene does.
        const int k = std::min(g->creatureCount() - 1,
                               static_cast<int>(std::floor((config.closingDelay - kFrame) / config.closingStep)));
        ASSERT_GE(k, 1);
        this->run(config.closingStep * k - (this->now() - pressed) - kFrame);
        EXPECT_EQ(kept[static_cast<size_t>(k)]->getParent(), g) << "creature k leaves after k closing steps";
        EXPECT_EQ(kept[static_cast<size_t>(k - 1)]->getParent(), nullptr);
        this->run(2 * kFrame);
        EXPECT_EQ(kept[static_cast<size_t>(k)]->getParent(), nullptr);
        this->run(pressed + config.closingDelay - kFrame - this->now());
        EXPECT_EQ(this->count({"\"replace\""}, mark), 0u);
        this->run(2 * kFrame);  // past afterClosing
        EXPECT_EQ(this->count({"\"replace\"", "ScenePilihBermain"}, mark), 1u);
        size_t after = this->trace->size();
        EXPECT_EQ(inner->getNumberOfRunningActions(), 0u);
        for (auto& creature : kept) EXPECT_FALSE(creature->getTrackEndListener());
        this->run(1.0);
        EXPECT_EQ(this->count({"\"replace\""}, mark), 1u);
        EXPECT_EQ(this->count({"playEffect"}, after), 0u) << "nothing of the old scene sounds on";
        EXPECT_NE(this->template layer<ScenePilihBermain>(), nullptr);
        EXPECT_GT(this->count({"playMusic", "sfx/theme.ogg"}, mark), 0u);
    }
}

// The end's play-again button slides in and stays inside the window; it opens a new instance
// of the same game through a half-second fade, once. The garden records itself for the result
// panel and the record ends with its layer; the water park leaves the hand-over alone.
TYPED_TEST(BrewingGame, PlayAgainOpensANewInstanceThroughAHalfSecondFade) {
    TypeParam* g = this->start();
    this->choose(g, 2);
    g->theEnd();
    ASSERT_NE(g->playAgainButton, nullptr);
    this->run(1.6);
    float x = world(g->playAgainButton).x;
    EXPECT_GT(x, 0);
    EXPECT_LT(x + 90, 1366);
    size_t mark = this->trace->size();
    g->playAgainCallback(nullptr);
    g->playAgainCallback(nullptr);
    g->ButtonHomeCallback(nullptr);
    EXPECT_EQ(this->count({"playEffect", "sfx/touch.ogg"}, mark), 1u);
    EXPECT_EQ(this->count({"\"replace\"", g->getTypeName(), "0.5"}, mark), 1u);
    EXPECT_EQ(this->count({"\"replace\""}, mark), 1u);
    const bool records = g->config().recordsPlayAgain;
    EXPECT_EQ(CustomVar::dis, records ? g : nullptr);
    EXPECT_EQ(CustomVar::replayTo, records ? g->game().number : 0);
    this->run(0.6);
    TypeParam* next = this->template layer<TypeParam>();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, g);
    this->frame();
    EXPECT_EQ(CustomVar::dis, nullptr) << "the hand-over does not outlive the layer";
}
