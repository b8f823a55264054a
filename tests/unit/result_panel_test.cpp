// The end-of-round result panel: what it builds on the game's layer, when each part moves and
// sounds, and where its two buttons lead.
#include <algorithm>

#include "engine/Actions.h"
#include "engine/Grid.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Particles.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "frame_fixture.h"
#include "services/CustomVar.h"
#include "services/ParviAudio.h"

using namespace eng;

namespace {


// A scene whose game layer carries the name it was built under (its dump name), standing in
// for the real one.
Scene* namedScene(const std::string& name) {
    auto* s = Scene::create();
    auto* layer = Layer::create();
    // incomingName looks the layer up by tag 1, so the tag set here and the one read there have to
    // change together.
    layer->setTag(1);
    layer->setName(name);
    s->addChild(layer);
    return s;
}

// Each test gets an empty layer installed as CustomVar::dis, which ShowResult and the button
// callbacks then work on. Because the CustomVar fields are static and outlive a test, SetUp saves
// three of them and TearDown writes them back.
class ResultPanelTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The braces fill Saved by position, so this order must match its members: dis, replayTo,
        // score6. The last two are both int, so swapping them would still compile and restore the
        // wrong values.
        saved = {CustomVar::dis, CustomVar::replayTo, CustomVar::score6};
        game = Layer::create();
        scene->addChild(game);
        CustomVar::dis = game;
        frame();
    }
    // Restores the statics before the base tears down, so that CustomVar::dis does not go on
    // pointing at this test's layer.
    void TearDown() override {
        CustomVar::dis = saved.dis;
        CustomVar::replayTo = saved.replayTo;
        CustomVar::score6 = saved.score6;
        FrameTest::TearDown();
    }
    // The layer's children in the order they were added.
    std::vector<Node*> added() const {
        // Sorts a copy by arrival, which leaves the layer's own list alone and keeps indices
        // independent of z-order. The second trans.png has z 0 among nodes at 20, for instance,
        // yet stays at index 1.
        std::vector<Node*> v(game->getChildren().begin(), game->getChildren().end());
        std::sort(v.begin(), v.end(), [](Node* a, Node* b) { return a->getOrderOfArrival() < b->getOrderOfArrival(); });
        return v;
    }
    // Gives a sprite's resource name, the type name of any other node, or "null" for a null
    // pointer, so one table of strings can describe sprites, grids and menus alike.
    static std::string frameOf(Node* n) {
        auto* s = dynamic_cast<Sprite*>(n);
        return s ? s->getResourceName() : std::string(n ? n->getTypeName() : "null");
    }
    // Runs frames until `seconds` after `start` have passed.
    static void runUntil(double start, double seconds) {
        while (director()->getTotalTime() < start + seconds - 1e-6) frame();
    }
    std::vector<Node*> particles() const {
        std::vector<Node*> out;
        for (Node* c : game->getChildren())
            if (dynamic_cast<ParticleSystem*>(c)) out.push_back(c);
        return out;
    }
    // Index 7 is the Menu in arrival order; inside it, item 0 leads to the game selection and item
    // 1 plays again. The panel must already be built, since added().at(7) throws on a shorter
    // list. A child of another type comes back as null.
    MenuItemSprite* button(int i) const {
        return dynamic_cast<MenuItemSprite*>(added().at(7)->getChildren().at(static_cast<size_t>(i)));
    }
    // Stand-ins for the game selection and every game of the table, named after them.
    void standInScenes() {
        stands.push_back(std::make_unique<SceneStandIn>("ScenePilihBermain", [] { return namedScene("ScenePilihBermain"); }));
        for (const minigames::Game& row : minigames::kGames) {
            // The name pointer is captured by value, so each factory keeps its own game's name
            // after the loop has moved on.
            const char* g = row.scene;
            stands.push_back(std::make_unique<SceneStandIn>(g, [g] { return namedScene(g); }));
        }
    }
    // The game layer's name of the scene the last replace brings in.
    std::string incomingName() const {
        // Without a current scene, or without a child tagged 1 in it, the result is an empty
        // string, so a comparison with a scene name fails instead of crashing.
        Scene* s = director()->getCurrentScene();
        Node* layer = s ? s->getChildByTag(1) : nullptr;
        return layer ? layer->getName() : "";
    }

    struct Saved {
        Layer* dis;
        int replayTo, score6;
    } saved{};
    Layer* game = nullptr;
    std::vector<std::unique_ptr<SceneStandIn>> stands;
};

TEST_F(ResultPanelTest, BuildsItsNodesInOrderOnTheGameLayerShiftedByTheMargin) {
    for (bool withScore : {false, true}) {
        SCOPED_TRACE(withScore);
        // Clears the previous form's nodes so that the arrival indices start from 0 again.
        game->removeAllChildren();
        // The two forms also use different margins: the plain one runs unshifted, the score one
        // with 171, so its centre is expected at 171 + 512 = 683.
        const float rx = withScore ? 171 : 0;
        GlobalVar::relativeSize = Vec2(rx, 0);
        CustomVar::score6 = 7;
        CustomVar::ShowResult(withScore);

        auto nodes = added();
        // The score form adds one node, the score panel, after the eight that both forms share.
        // That is why indices 0 to 7 mean the same in either form.
        ASSERT_EQ(nodes.size(), withScore ? 9u : 8u);
        struct Expect {
            std::string what;
            int z;
            Vec2 at;
        };
        // Rows stand in order of arrival and are compared by index. A node inserted in the middle
        // of the panel therefore moves the later rows here, and also the fixed indices used by
        // button() and the other tests.
        std::vector<Expect> table = {
            {"trans.png", 20, {rx + 512, 384}},          {"trans.png", 0, {rx + 512, 384}},
            {"NodeGrid", 20, {0, 0}},                    {"NodeGrid", 20, {0, 0}},
            {"Result/Hiasan1.png", 20, {rx + 289, 845}}, {"Result/Hiasan2.png", 20, {rx + 523, 891}},
            {"Result/Hiasan3.png", 20, {rx + 758, 839}}, {"Menu", 20, {0, 0}},
        };
        if (withScore) table.push_back({"Result/PanelResultScore.png", 21, {rx + 512, 384}});
        for (size_t i = 0; i < table.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(frameOf(nodes[i]), table[i].what);
            EXPECT_EQ(nodes[i]->getLocalZOrder(), table[i].z);
            EXPECT_EQ(nodes[i]->getPosition(), table[i].at);
        }
        auto* overlay = dynamic_cast<Sprite*>(nodes[0]);
        auto* second = dynamic_cast<Sprite*>(nodes[1]);
        ASSERT_TRUE(overlay && second);
        // Both trans.png sprites must show the same texture and the same rectangle of it, not
        // merely carry the same resource name.
        EXPECT_EQ(second->getSpriteFrame()->getTexture(), overlay->getSpriteFrame()->getTexture());
        EXPECT_EQ(second->getTextureRect(), overlay->getTextureRect());

        ASSERT_EQ(nodes[2]->getChildrenCount(), 1u);
        EXPECT_EQ(frameOf(nodes[2]->getChildren()[0]), "PanelDialog.png");
        // The grids themselves sit at (0, 0); the margin is carried by the sprite inside. Shifting
        // the grid as well would count the margin twice.
        EXPECT_EQ(nodes[2]->getChildren()[0]->getPosition(), Vec2(rx + 512, 384));
        ASSERT_EQ(nodes[3]->getChildrenCount(), 1u);
        EXPECT_EQ(frameOf(nodes[3]->getChildren()[0]), "Result/TextGoodJob.png");
        EXPECT_EQ(nodes[3]->getChildren()[0]->getPosition(), Vec2(rx + 512, 713));
        EXPECT_EQ(nodes[5]->isVisible(), !withScore) << "the score form hides the middle ornament";

        // the two buttons: plain two-image items below the window, at scale 0
        ASSERT_EQ(nodes[7]->getChildrenCount(), 2u);
        const char* images[2][2] = {{"ButtonMenu1.png", "ButtonMenu2.png"}, {"ButtonPlayAgain1.png", "ButtonPlayAgain2.png"}};
        const float xs[2] = {rx + 379, rx + 647};
        for (int b = 0; b < 2; ++b) {
            MenuItemSprite* item = button(b);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(frameOf(item->getNormalImage()), images[b][0]);
            EXPECT_EQ(frameOf(item->getSelectedImage()), images[b][1]);
            EXPECT_EQ(item->getSelectedImage()->getColor(), Color3B::WHITE);
            // Only x takes the margin: with 171 the buttons wait at x 550 and 818. The y of -53 is
            // the starting point of the later rise to 247.
            EXPECT_EQ(item->getPosition(), Vec2(xs[b], -53));
            EXPECT_EQ(item->getScale(), 0);
        }

        if (withScore) {
            Node* panel = nodes[8];
            EXPECT_EQ(panel->getScale(), 0);
            ASSERT_EQ(panel->getChildrenCount(), 1u);
            auto* label = dynamic_cast<Label*>(panel->getChildren()[0]);
            ASSERT_NE(label, nullptr);
            // The score is padded with zeros to four digits, so 7 reads 0007.
            EXPECT_EQ(label->getString(), "0007");
            EXPECT_EQ(label->getColor(), Color3B(233, 222, 11));
            EXPECT_EQ(label->getTTFConfig().fontFilePath, "fonts/Dimbo.ttf");
            EXPECT_EQ(label->getTTFConfig().fontSize, 40);
            EXPECT_EQ(label->getDimensions(), Size(150, 150));
            EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::CENTER);
            EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::CENTER);
            const Size& ps = panel->getContentSize();
            // The label is centred vertically but sits 41 to the right of the panel's middle. The
            // expectation uses the panel's own size, so a differently sized image does not break
            // it.
            EXPECT_EQ(label->getPosition(), Vec2(ps.width * 0.5f + 41, ps.height * 0.5f));
        }
    }
    // Four digits is a minimum width, not a limit: a score of 12345 is shown whole. Index 8 is the
    // score panel, and its only child is the label.
    game->removeAllChildren();
    CustomVar::score6 = 12345;
    CustomVar::ShowResult(true);
    auto* label = dynamic_cast<Label*>(added().at(8)->getChildren().at(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "12345");
}

// Follows the plain form along one timeline. Samples are taken shortly before and after a change,
// so a step that comes too early fails as well as one that comes too late.
TEST_F(ResultPanelTest, StepsSoundAndArriveOnTime) {
    GlobalVar::relativeSize = Vec2(171, 0);
    const float rx = 171;
    auto& lines = captureTrace();
    // Taken before ShowResult, so every time below counts from the call itself.
    const double t0 = director()->getTotalTime();
    CustomVar::ShowResult(false);
    // The nodes are picked up now, while only the panel's own eight children exist; the particle
    // systems join the same layer later.
    auto nodes = added();
    Node* overlay = nodes[0];
    Node* panel = nodes[2]->getChildren()[0];
    auto* panelGrid = dynamic_cast<NodeGrid*>(nodes[2]);
    auto* titleGrid = dynamic_cast<NodeGrid*>(nodes[3]);
    Node* title = titleGrid->getChildren()[0];
    Node* left = nodes[4];
    Node* right = nodes[6];
    MenuItemSprite* menuButton = button(0);
    MenuItemSprite* playButton = button(1);
    EXPECT_EQ(overlay->getOpacity(), 0);
    EXPECT_EQ(panel->getOpacity(), 0);
    EXPECT_EQ(title->getOpacity(), 0);

    runUntil(t0, 0.5);
    EXPECT_NEAR(menuButton->getScale(), 0.375, 0.02) << "the pulse runs from the start";
    EXPECT_EQ(titleGrid->getGrid().kind, GridState::Kind::VERTICES);
    EXPECT_EQ(panelGrid->getGrid().kind, GridState::Kind::TILES);
    runUntil(t0, 0.95);
    // The panel is still fully transparent just before one second, while the overlay is opaque
    // just after it. The panel has reached full opacity by 1.7 s.
    EXPECT_EQ(panel->getOpacity(), 0);
    runUntil(t0, 1.02);
    EXPECT_EQ(overlay->getOpacity(), 255);
    runUntil(t0, 1.7);
    EXPECT_EQ(panel->getOpacity(), 255);
    runUntil(t0, 1.98);
    // Just before two seconds the button and the title are still at their starting heights, so
    // their moves may not begin earlier.
    EXPECT_EQ(menuButton->getPositionY(), -53);
    EXPECT_EQ(title->getPositionY(), 713);
    runUntil(t0, 2.27);
    // The two samples at 2.27 and 2.32 enclose 2.3 s, the moment at which cringLong.ogg is also
    // expected. All seven systems must be there by the second sample.
    EXPECT_TRUE(particles().empty());
    runUntil(t0, 2.32);
    EXPECT_EQ(particles().size(), 7u);
    runUntil(t0, 2.52);
    // Both buttons have risen by 300, from -53 to 247, with x unchanged.
    EXPECT_EQ(menuButton->getPosition(), Vec2(rx + 379, 247));
    EXPECT_EQ(playButton->getPosition(), Vec2(rx + 647, 247));
    runUntil(t0, 2.6);
    EXPECT_EQ(panelGrid->getGrid().kind, GridState::Kind::VERTICES) << "the waves follow the shuffle";
    runUntil(t0, 3.02);
    // In the plain form the title and the side ornaments all come down by 300: 713 to 413, 845 to
    // 545 and 839 to 539.
    EXPECT_EQ(title->getPosition(), Vec2(rx + 512, 413));
    EXPECT_EQ(title->getOpacity(), 255);
    EXPECT_EQ(left->getPosition(), Vec2(rx + 289, 545));
    EXPECT_EQ(right->getPosition(), Vec2(rx + 758, 539));
    EXPECT_EQ(left->getOpacity(), 255);
    // Runs past 4.0 s so that the start of the theme is in the trace before the sounds are
    // collected.
    runUntil(t0, 4.1);

    struct Sound {
        const char* op;
        const char* name;
        double at;
    };
    // Times are seconds after ShowResult. drag.ogg is listed twice because it sounds at 2.1 and
    // again at 2.3.
    const std::vector<Sound> sounds = {
        {"stopMusic", "", 0},           {"playEffect", "sfx/applauseSorak.ogg", 0.75},
        {"playEffect", "sfx/toeng.ogg", 2.0}, {"playEffect", "sfx/good_job.ogg", 2.0},
        {"playEffect", "sfx/drag.ogg", 2.1},  {"playEffect", "sfx/cringLong.ogg", 2.3},
        {"playEffect", "sfx/drag.ogg", 2.3},  {"playMusic", "sfx/theme.ogg", 4.0},
    };
    std::vector<std::string> heard;
    // The unfinished key ending in play matches both playEffect and playMusic. Other audio
    // operations, apart from stopMusic, are left out of the count.
    for (auto& l : linesWith(lines, {"\"ev\":\"audio\""}))
        if (l.find("\"op\":\"play") != std::string::npos || l.find("\"op\":\"stopMusic\"") != std::string::npos)
            heard.push_back(l);
    // The equal count catches a sound that should not be there; the loop below only proves that
    // each expected one occurs.
    ASSERT_EQ(heard.size(), sounds.size());
    for (const auto& s : sounds) {
        SCOPED_TRACE(s.name);
        // A line matches within 1.5 / 60 = 0.025 s, one and a half frames. The two drag sounds are
        // 0.2 s apart, so one cannot pass for the other.
        auto hit = std::find_if(heard.begin(), heard.end(), [&](const std::string& l) {
            return l.find(std::string("\"op\":\"") + s.op) != std::string::npos && l.find(s.name) != std::string::npos &&
                   std::abs(timeOf(l) - t0 - s.at) < 1.5 / 60;
        });
        EXPECT_NE(hit, heard.end());
    }
    EXPECT_NE(linesWith(lines, {"sfx/theme.ogg"}).at(0).find("\"loop\":true"), std::string::npos);
}

// Compared with the plain form, the title ends 150 higher, at 563 against 413. The side ornaments
// end 135 lower, at 410 against 545 and 404 against 539. No margin is set here, so the x values
// are the bare ones.
TEST_F(ResultPanelTest, ScoreFormLiftsTitleAndSideOrnamentsAndGrowsTheScoreAfter3s) {
    const double t0 = director()->getTotalTime();
    CustomVar::ShowResult(true);
    auto nodes = added();
    Node* title = nodes[3]->getChildren()[0];
    Node* scorePanel = nodes[8];
    runUntil(t0, 2.98);
    // The score panel must still have scale 0 just before three seconds and be at full size by 3.6
    // s.
    EXPECT_EQ(scorePanel->getScale(), 0);
    runUntil(t0, 3.6);
    EXPECT_EQ(scorePanel->getScale(), 1);
    EXPECT_EQ(title->getPosition(), Vec2(512, 563));
    EXPECT_EQ(nodes[4]->getPosition(), Vec2(289, 410));
    EXPECT_EQ(nodes[6]->getPosition(), Vec2(758, 404));
}

TEST_F(ResultPanelTest, GlitterIsSevenBrightSnowSystemsHighAboveTheWindow) {
    GlobalVar::relativeSize = Vec2(171, 0);
    const double t0 = director()->getTotalTime();
    CustomVar::ShowResult(false);
    // The systems appear at about 2.3 s, so 2.4 s is late enough to find all seven.
    runUntil(t0, 2.4);
    auto systems = particles();
    ASSERT_EQ(systems.size(), 7u);
    SpriteFrame* glow = SpriteFrameCache::getInstance()->findSpriteFrame("PartikelKilau.png");
    ASSERT_NE(glow, nullptr);
    for (Node* n : systems) {
        auto* p = dynamic_cast<ParticleSnow*>(n);
        ASSERT_NE(p, nullptr) << "a snow-type system";
        EXPECT_EQ(p->getLocalZOrder(), 25);
        EXPECT_EQ(p->getPosition(), Vec2(320, 1200)) << "the emitters are not shifted by the margin";
        EXPECT_EQ(p->getScale(), 1.5f);
        EXPECT_GE(p->getSpeed(), 200);
        EXPECT_LE(p->getSpeed(), 250);
        // The round trip through int leaves the value unchanged only for whole numbers. Together
        // with the two bounds, this allows the whole speeds from 200 to 250, ends included.
        EXPECT_EQ(p->getSpeed(), static_cast<float>(static_cast<int>(p->getSpeed())));
        EXPECT_EQ(p->getLife(), 7.5f);
        EXPECT_EQ(p->getLifeVar(), 7.5f);
        EXPECT_EQ(p->getStartColor(), Color4F(0.5f, 0.5f, 0.5f, 0.75f));
        EXPECT_EQ(p->getStartColorVar(), Color4F(0.5f, 0.5f, 0.5f, 0.75f));
        EXPECT_EQ(p->getEndColor(), Color4F(2.2f, 2.2f, 2.2f, 0.75f));
        EXPECT_EQ(p->getEndColorVar(), Color4F(2.2f, 2.2f, 2.2f, 0.75f));
        EXPECT_TRUE(p->isBlendAdditive());
        // The particles must use the frame's texture and also its rectangle, since the frame may
        // be only a part of a larger texture.
        EXPECT_EQ(p->getTexture(), glow->getTexture());
        EXPECT_EQ(p->getTextureRect(), glow->getRect());
        // the rest is the preset's
        EXPECT_EQ(p->getGravity(), ParticleSnow::create()->getGravity());
    }
}

TEST_F(ResultPanelTest, SwitchesSilenceThePanel) {
    // Covers the three combinations with at least one switch off; the timeline test above expects
    // both effects and music to be heard.
    for (auto [effects, music] : {std::pair{true, false}, std::pair{false, true}, std::pair{false, false}}) {
        SCOPED_TRACE(std::to_string(effects) + std::to_string(music));
        ParviAudio::setEffectEnabled(effects);
        ParviAudio::setMusicEnabled(music);
        game->removeAllChildren();
        // Removing the children does not end actions that run on the layer itself, so these are
        // stopped separately. Otherwise steps left from one pass could act during the next.
        game->stopAllActions();
        auto& lines = captureTrace();
        lines.clear();
        const double t0 = director()->getTotalTime();
        CustomVar::ShowResult(false);
        // Waits beyond 4.0 s, when the theme is due; stopping earlier would find no music even
        // with the switch on.
        runUntil(t0, 4.2);
        // Holds in both directions: with the switch on at least one effect must be traced, with it
        // off none at all.
        EXPECT_EQ(linesWith(lines, {"\"op\":\"playEffect\""}).empty(), !effects);
        EXPECT_EQ(linesWith(lines, {"\"op\":\"playMusic\""}).empty(), !music);
        // Ends the theme so that it does not play on into the next combination.
        ParviAudio::stopBackgroundMusic();
    }
}

TEST_F(ResultPanelTest, MenuButtonCleansUpRestartsTheMainThemeAndFadesToTheGameSelection) {
    standInScenes();
    const double t0 = director()->getTotalTime();
    CustomVar::ShowResult(false);
    runUntil(t0, 4.5);  // the main theme plays by now
    Node* left = added()[4];
    MenuItemSprite* playButton = button(1);
    // Makes sure the ornament is moving before the tap; otherwise the later check for zero actions
    // would prove nothing.
    ASSERT_GT(left->getNumberOfRunningActions(), 0u);
    // The trace is taken up only now, so that the sounds of the panel's own arrival stay out of
    // the order checked below.
    auto& lines = captureTrace();

    // a tap where the button has arrived
    auto* input = director()->getEventDispatcher();
    MenuItemSprite* menuButton = button(0);
    // The item's position is relative to its menu, while the touch is sent in world coordinates.
    Vec2 at = menuButton->getParent()->convertToWorldSpace(menuButton->getPosition());
    input->touchBegan(0, at);
    input->touchEnded(0, at);

    // Leaving the panel stops the actions of the layer's direct children but does not go deeper,
    // so the play button's pulse goes on.
    EXPECT_EQ(left->getNumberOfRunningActions(), 0u);
    EXPECT_GT(playButton->getNumberOfRunningActions(), 0u) << "the buttons are grandchildren of the layer";
    std::vector<std::string> order;
    for (auto& l : lines) {
        if (l.find("\"ev\":\"audio\"") == std::string::npos && l.find("\"ev\":\"replace\"") == std::string::npos &&
            l.find("\"ev\":\"host\"") == std::string::npos)
            continue;
        // Lines are read in trace order and each reduced to the key it contains, which leaves the
        // bare sequence of events. The host key is listed so that a call to the host would show up
        // as an extra entry and fail the comparison.
        for (const char* key : {"\"op\":\"stopAllEffects\"", "sfx/touch.ogg", "\"op\":\"stopMusic\"", "sfx/theme.ogg",
                                "\"ev\":\"replace\"", "\"ev\":\"host\""})
            if (l.find(key) != std::string::npos) order.push_back(key);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"\"op\":\"stopAllEffects\"", "sfx/touch.ogg", "\"op\":\"stopMusic\"",
                                               "sfx/theme.ogg", "\"ev\":\"replace\""}))
        << "the facade's interstitial calls nothing in the host";
    auto replaces = linesWith(lines, {"\"ev\":\"replace\""});
    ASSERT_EQ(replaces.size(), 1u);
    EXPECT_NE(replaces[0].find("\"fade\":0.5"), std::string::npos) << replaces[0];
    frame();
    EXPECT_EQ(incomingName(), "ScenePilihBermain");
}

TEST_F(ResultPanelTest, PlayAgainStartsANewRoundOfTheSameGame) {
    standInScenes();
    // Each round's layer: the last button replaced the scene the previous one lived in.
    auto freshLayer = [] {
        auto* l = Layer::create();
        director()->getRunningScene()->addChild(l);
        CustomVar::dis = l;
    };
    // This int hides the fixture's layer of the same name; inside the loop the round's layer is
    // reached through CustomVar::dis.
    for (int game = 1; game <= minigames::kCount; ++game) {
        SCOPED_TRACE(game);
        freshLayer();
        // One node directly on the layer and one below it show how far the cleanup reaches: the
        // first must stop, the second must keep turning.
        auto* ornament = Node::create();
        auto* onOrnament = Node::create();
        ornament->addChild(onOrnament);
        CustomVar::dis->addChild(ornament);
        ornament->runAction(RepeatForever::create(RotateBy::create(1, 90)));
        onOrnament->runAction(RepeatForever::create(RotateBy::create(1, 90)));
        CustomVar::replayTo = game;
        auto& lines = captureTrace();
        lines.clear();
        // Called directly with a null sender; no panel has been built for this layer, so the
        // callback has to work from CustomVar alone.
        CustomVar::ButtonPlayAgainCallback(nullptr);
        EXPECT_EQ(ornament->getNumberOfRunningActions(), 0u) << "the round's layer is cleaned up";
        EXPECT_EQ(onOrnament->getNumberOfRunningActions(), 1u);
        std::vector<std::string> order;
        for (auto& l : lines) {
            if (l.find("\"ev\":\"audio\"") == std::string::npos && l.find("\"ev\":\"replace\"") == std::string::npos)
                continue;
            // The gameplay key is only the beginning of a file name, so it fits whichever gameplay
            // theme the chosen game starts.
            for (const char* key : {"\"op\":\"stopAllEffects\"", "sfx/touch.ogg", "sfx/gameplay", "\"ev\":\"replace\""})
                if (l.find(key) != std::string::npos) order.push_back(key);
        }
        EXPECT_EQ(order, (std::vector<std::string>{"\"op\":\"stopAllEffects\"", "sfx/touch.ogg", "sfx/gameplay",
                                                   "\"ev\":\"replace\""}));
        frame();
        auto replaces = linesWith(lines, {"\"ev\":\"replace\""});
        ASSERT_EQ(replaces.size(), 1u);
        // The closing brace belongs to the pattern: without it, a fade of 0 would also match the
        // text of 0.5. Games 1 to 4 switch at once, later ones fade over half a second.
        EXPECT_NE(replaces[0].find(game <= 4 ? "\"fade\":0}" : "\"fade\":0.5}"), std::string::npos) << replaces[0];
        EXPECT_EQ(incomingName(), minigames::find(game)->scene);
        EXPECT_EQ(linesWith(lines, {"sfx/touch.ogg", "playEffect"}).size(), 1u);
        auto themes = linesWith(lines, {"\"op\":\"playMusic\"", "sfx/gameplay"});
        ASSERT_EQ(themes.size(), 1u);
        EXPECT_EQ(CustomVar::replayTo, game) << "never reset by the panel";
        // Forty frames at 60 per second are about 0.67 s, enough for the 0.5 s fade to finish
        // before the next round adds its layer to the running scene.
        frames(40);
    }
    // below 1: nothing at all; above 6: the panel is left but no scene follows
    for (int value : {0, -3, 7}) {
        SCOPED_TRACE(value);
        freshLayer();
        CustomVar::replayTo = value;
        auto& lines = captureTrace();
        lines.clear();
        CustomVar::ButtonPlayAgainCallback(nullptr);
        EXPECT_TRUE(linesWith(lines, {"\"ev\":\"replace\""}).empty());
        // The touch sound tells the two cases apart: 7 gets as far as leaving the panel, while 0
        // and -3 return without a sound.
        EXPECT_EQ(linesWith(lines, {"sfx/touch.ogg", "playEffect"}).size(), value > 6 ? 1u : 0u);
    }
}

TEST_F(ResultPanelTest, AGameOrSelectionNotInTheBuildLeavesThePanelUpWithOneLogLine) {
    SceneStandIn noGame("SceneBermain02WaterPark", nullptr);
    SceneStandIn noSelection("ScenePilihBermain", nullptr);
    CustomVar::ShowResult(false);
    frames(10);
    auto& lines = captureTrace();
    CustomVar::replayTo = 2;
    CustomVar::ButtonPlayAgainCallback(nullptr);
    CustomVar::ButtonMenuCallback(nullptr);
    // Neither button may have any effect beyond its log line: no replacement, no sound, and the
    // ornament keeps its actions. The check for a scene therefore has to come before the cleanup.
    EXPECT_TRUE(linesWith(lines, {"\"ev\":\"replace\""}).empty());
    EXPECT_TRUE(linesWith(lines, {"\"ev\":\"audio\""}).empty());
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"log\"", "SceneBermain02WaterPark"}).size(), 1u);
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"log\"", "ScenePilihBermain"}).size(), 1u);
    EXPECT_GT(added()[4]->getNumberOfRunningActions(), 0u);

    // With no layer at all, ShowResult and the menu callback each log one line naming
    // CustomVar::dis and return, which makes the two lines counted below.
    CustomVar::dis = nullptr;
    lines.clear();
    CustomVar::ShowResult(false);
    CustomVar::ButtonMenuCallback(nullptr);
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"log\"", "CustomVar::dis"}).size(), 2u);
}

}  // namespace
