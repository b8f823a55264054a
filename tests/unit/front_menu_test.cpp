// The main menu: which character a tap reaches, the characters' reactions and busy flags, the
// buttons that answer during the opening, the music switch and the exit dialog's back-key
// alternation.
#include <filesystem>
#include <fstream>

#include "KiwadorinSettings.h"
#include "engine/Menu.h"
#include "engine/Particles.h"
#include "engine/net/Net.h"
#include "frame_fixture.h"
#include "promo/ParviInternalAds.h"
#include "scenes/SceneMenu.h"
#include "spine/SkeletonAnimation.h"

using namespace eng;

namespace {

using Targets = std::array<SceneMenu::TapTarget, SceneMenu::kCharacterCount>;

// Calls firstToReact directly on a hand-made array of boxes and ready flags, so no scene is built.
// The answer is an index into that array, or -1 when nobody reacts.
TEST(MenuTaps, TheFirstReadyCharacterWhoseBoxHoldsTheTouchReactsAndNoOtherIsLookedAt) {
    const Rect wide(0, 0, 100, 100), right(50, 0, 100, 100), far(500, 500, 10, 10);
    struct Case {
        const char* what;
        std::vector<std::pair<int, SceneMenu::TapTarget>> set;  // the rest stay off stage
        Vec2 at;
        int reacts;
    };
    // The boxes are wide (x 0 to 100) and right (x 50 to 150). A touch at x 60 lies in both, so
    // the cloud wins while it is ready and the sun gets the touch when the cloud is busy. At x 10
    // only the wide box holds it, so a busy cloud leaves -1. The first overlap case lists the sun
    // before the cloud to show that the array index decides, not the order of listing.
    const std::vector<Case> cases = {
        {"nobody on stage", {}, {10, 10}, -1},
        {"the first in order wins an overlap", {{SceneMenu::kSun, {right, true}}, {SceneMenu::kCloud, {wide, true}}}, {60, 10}, SceneMenu::kCloud},
        {"a busy one passes the touch on", {{SceneMenu::kCloud, {wide, false}}, {SceneMenu::kSun, {right, true}}}, {60, 10}, SceneMenu::kSun},
        {"outside the next one's box", {{SceneMenu::kCloud, {wide, false}}, {SceneMenu::kSun, {right, true}}}, {10, 10}, -1},
        {"all busy", {{SceneMenu::kRilo, {wide, false}}, {SceneMenu::kMonster6, {wide, false}}}, {10, 10}, -1},
        {"late in the order", {{SceneMenu::kPirun, {far, true}}, {SceneMenu::kMonster6, {wide, true}}}, {10, 10}, SceneMenu::kMonster6},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a character the case does not name keeps its default state and
        // nothing carries over from the case before.
        Targets t{};
        for (auto& [i, target] : c.set) t[static_cast<size_t>(i)] = target;
        EXPECT_EQ(SceneMenu::firstToReact(t, c.at), c.reacts) << c.what;
    }
}

// Puts a picture where the house-ads service looks for the exit unit's.
void serveExitPicture(int unit) {
    std::string dir = FileUtils::getInstance()->getWritablePath() + "internal/";
    std::filesystem::create_directories(dir);
    // Overwriting is needed because copy_file reports an error when the target already exists, for
    // instance from an earlier test in the same writable folder.
    std::filesystem::copy_file(std::string(KW_ASSETS_DIR) + "/internal/AdColor.png", dir + "unit" + std::to_string(unit) + "_ads.png",
                               std::filesystem::copy_options::overwrite_existing);
}

// Runs the real menu scene frame by frame. The language, the promotion server and the house-ads
// state are global, so SetUp puts them in a known state and TearDown undoes it; a test that
// changes the language needs no cleanup of its own.
class MainMenuTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ParviInternalAds::reset();
        savedPromo = kw::settings::crossPromotionServer();
        kw::settings::crossPromotionServer() = "http://127.0.0.1:9";  // view reports go nowhere
        savedLanguage = GlobalVar::language;
        GlobalVar::language = 0;
    }
    void TearDown() override {
        GlobalVar::language = savedLanguage;
        ParviInternalAds::reset();
        // The network is shut down while the dead address is still in place; the real server's
        // address comes back only afterwards.
        net::shutdown();
        kw::settings::crossPromotionServer() = savedPromo;
        FrameTest::TearDown();
    }
    // The clock is read before the scene is put in place, so the times given to runUntil count
    // from the scene's start. The single frame lets the director make the switch. The result is
    // null if the tagged layer is not a SceneMenu, which is why callers can assert on it.
    SceneMenu* runMenu() {
        Scene* s = SceneMenu::scene();
        start = director()->getTotalTime();
        director()->replaceScene(s);
        frame();
        return dynamic_cast<SceneMenu*>(s->getChildByTag(SceneBase::kLayerTag));
    }
    // Takes seconds since runMenu, not director time. The small tolerance stops rounding in the
    // summed frame times from costing one extra frame.
    void runUntil(double t) const {
        while (director()->getTotalTime() < start + t - 1e-6) frame();
    }
    // Press and release happen with no frame between them, so a tap's effects can be checked at
    // once and no animation moves in the meantime.
    static void tapAt(Vec2 p) {
        auto* d = director()->getEventDispatcher();
        d->touchBegan(0, p);
        d->touchEnded(0, p);
    }
    static void back() { director()->getEventDispatcher()->keyPressed(KeyCode::KEY_BACK); }
    static Vec2 centre(const Rect& r) { return {r.getMidX(), r.getMidY()}; }
    // A node's position is given in its parent's space, so the parent does the conversion; the
    // node must therefore be attached to one.
    static Vec2 worldOf(Node* n) { return n->getParent()->convertToWorldSpace(n->getPosition()); }
    // A point of the character's box that no character before it in the tap order covers, nor
    // a button of the menus drawn over it.
    static Vec2 ownPoint(SceneMenu* m, int c) {
        // The box and the comparison with other characters stay in the layer's space, while
        // getItemAt and the returned point use world space. Boxes sway with the idle loops, so ask
        // for the point right before the tap.
        Rect box = m->characters[static_cast<size_t>(c)]->getBoundingBox();
        std::vector<Menu*> menus = {m->menu};
        for (const char* layer : {"LAYER_MORE", "LAYER_EXIT"})
            if (Node* l = m->getChildByName(layer))
                for (Node* n : l->getChildren())
                    if (auto* lm = dynamic_cast<Menu*>(n)) menus.push_back(lm);
        // Tries the 19 by 19 inner points at twentieths of the box, leaving out the edges, and
        // takes the first free one.
        for (int i = 1; i < 20; ++i)
            for (int j = 1; j < 20; ++j) {
                Vec2 p(box.getMinX() + box.size.width * i / 20, box.getMinY() + box.size.height * j / 20);
                bool covered = false;
                // Characters later in the order need no check, since the first match wins. Earlier
                // ones count as covering even when busy, so the point does not depend on who is
                // busy at the moment.
                for (int e = 0; e < c; ++e) covered |= m->characters[static_cast<size_t>(e)]->getBoundingBox().containsPoint(p);
                for (Menu* menu : menus) covered |= menu->getItemAt(m->convertToWorldSpace(p)) != nullptr;
                if (!covered) return m->convertToWorldSpace(p);
            }
        // Records the failure without stopping, so the caller still gets a point and the test goes
        // on.
        ADD_FAILURE() << "character " << c << " is covered by those before it";
        return centre(box);
    }
    // Track 1 carries the tap animation. An empty string means that nothing is playing there.
    static std::string tapTrack(SceneMenu* m, int c) {
        const auto* e = m->characters[static_cast<size_t>(c)]->getCurrent(1);
        return e ? e->animation : "";
    }
    // The quotes and the extension are part of the search text, so a name that is only a piece of
    // another file's name does not count.
    size_t effects(const char* name) const {
        return linesWith(traceLines, {"\"op\":\"playEffect\"", std::string("\"") + name + ".ogg\""}).size();
    }

    double start = 0;
    std::string savedPromo;
    int savedLanguage = 0;
};

// All ten taps are made with no frame between them, so the animations run side by side and one
// wait covers them all. The taps start at 2.1 s because characters ignore touches for the first
// two seconds.
TEST_F(MainMenuTest, EachCharacterPlaysItsSoundAndTapAnimationOnTrack1AndIsBusyUntilItEnds) {
    struct Expect {
        int character;
        const char* sound;
        const char* animation;
    };
    const Expect table[] = {
        {SceneMenu::kCloud, "sfx/awan_menu", "AwanKlik"},       {SceneMenu::kSun, "sfx/matahari_menu", "MatahariKlik"},
        {SceneMenu::kRilo, "sfx/rilo_menu", "RiloKlik1"},       {SceneMenu::kPirun, "sfx/pirun_menu", "PirunKlik1"},
        {SceneMenu::kMonster1, "sfx/monster1", "Anak6Klik"},    {SceneMenu::kMonster2, "sfx/monster2", "Anak7Klik"},
        {SceneMenu::kMonster3, "sfx/monster3", "Anak11Klik"},   {SceneMenu::kMonster4, "sfx/monster4", "Anak13Klik"},
        {SceneMenu::kMonster5, "sfx/monster5", "Monster9Klik"}, {SceneMenu::kMonster6, "sfx/monster6", "Anak14Klik"},
    };
    SceneMenu* m = runMenu();
    ASSERT_NE(m, nullptr);
    runUntil(2.1);
    auto& lines = captureTrace();
    for (const auto& e : table) {
        SCOPED_TRACE(e.sound);
        ASSERT_NE(m->characters[static_cast<size_t>(e.character)], nullptr);
        lines.clear();
        tapAt(ownPoint(m, e.character));
        EXPECT_EQ(effects(e.sound), 1u);
        EXPECT_EQ(tapTrack(m, e.character), e.animation);
        EXPECT_TRUE(m->busyFlag(e.character));
        // The idle loop must still be on track 0: the tap animation plays over it and does not
        // replace it.
        EXPECT_EQ(m->characters[static_cast<size_t>(e.character)]->getCurrent(0)->animation,
                  SceneMenu::kCharacters[static_cast<size_t>(e.character)].idle);
    }
    // the cloud shakes a fireworks burst over itself, the sun gets a still galaxy
    int bursts = 0;
    // Each burst is a particle system added directly to the menu layer. The fireworks one is the
    // cloud's, and its one running action is the shake; the other belongs to the sun.
    for (Node* n : m->getChildren())
        if (auto* p = dynamic_cast<ParticleSystem*>(n)) {
            ++bursts;
            EXPECT_FLOAT_EQ(p->getDuration(), 0.3f);
            EXPECT_TRUE(p->isAutoRemoveOnFinish());
            if (dynamic_cast<ParticleFireworks*>(p)) {
                EXPECT_TRUE(p->isBlendAdditive());
                EXPECT_EQ(p->getNumberOfRunningActions(), 1u);
            }
        }
    // Ten characters were tapped but only two add particles, so a burst from any of the other
    // eight would fail here.
    EXPECT_EQ(bursts, 2);
    runUntil(2.1 + 1.6);  // every tap animation is over
    for (int c = 0; c < SceneMenu::kCharacterCount; ++c) EXPECT_FALSE(m->busyFlag(c)) << c;
    runUntil(2.1 + 3.5);
    for (Node* n : m->getChildren()) EXPECT_EQ(dynamic_cast<ParticleSystem*>(n), nullptr) << "bursts remove themselves";
}

// Three taps on one spot shared by cloud and sun: the first goes to the cloud, the second passes
// the busy cloud and reaches the sun, and the third finds both busy.
TEST_F(MainMenuTest, ASecondTapDuringTheAnimationFallsThroughAndOnlyTheTapTrackClearsBusy) {
    SceneMenu* m = runMenu();
    runUntil(2.1);
    Rect cloud = m->characters[SceneMenu::kCloud]->getBoundingBox();
    Rect sun = m->characters[SceneMenu::kSun]->getBoundingBox();
    // The overlap runs from the larger of the two minimums to the smaller of the two maximums:
    // spans of 0 to 100 and 50 to 150 would give 50 to 100. A width or height of zero or less
    // means the boxes do not meet, so the asserts stop the test there.
    Rect both = Rect(std::max(cloud.getMinX(), sun.getMinX()), std::max(cloud.getMinY(), sun.getMinY()), 0, 0);
    both.size = Size(std::min(cloud.getMaxX(), sun.getMaxX()) - both.origin.x, std::min(cloud.getMaxY(), sun.getMaxY()) - both.origin.y);
    ASSERT_GT(both.size.width, 0);
    ASSERT_GT(both.size.height, 0) << "the kit's cloud and sun overlap";
    // Near the overlap's top: a monster's box, swaying with its idle loop, reaches its lower part.
    const Vec2 spot(both.getMidX(), both.getMaxY() - 2);
    auto& lines = captureTrace();
    tapAt(spot);
    EXPECT_TRUE(m->cloudBusy);
    EXPECT_FALSE(m->sunBusy);
    tapAt(spot);
    EXPECT_TRUE(m->sunBusy);
    EXPECT_EQ(effects("sfx/awan_menu"), 1u);
    EXPECT_EQ(effects("sfx/matahari_menu"), 1u);
    lines.clear();
    tapAt(spot);  // both busy: nothing reacts
    EXPECT_TRUE(linesWith(lines, {"\"op\":\"playEffect\""}).empty());

    // an idle loop that ends (replaced here) leaves the busy flag alone
    m->characters[SceneMenu::kCloud]->setAnimation(0, "AwanIdle", true);
    EXPECT_TRUE(m->cloudBusy);
    // At 60 frames a second, 58 frames are about 0.97 s and the three that follow bring it to
    // about 1.02 s, so the two checks sit on either side of the animation's end.
    frames(58);  // AwanKlik lasts 1 s
    EXPECT_TRUE(m->cloudBusy) << "a frame early";
    frames(3);
    EXPECT_FALSE(m->cloudBusy);
}

TEST_F(MainMenuTest, TheMascotsAlternateTheirTwoTapAnimations) {
    SceneMenu* m = runMenu();
    runUntil(2.1);
    // Four taps go round the pair twice, which shows that the choice returns to the first
    // animation after the second.
    for (int c : {SceneMenu::kRilo, SceneMenu::kPirun}) {
        std::vector<std::string> seen;
        for (int i = 0; i < 4; ++i) {
            tapAt(ownPoint(m, c));
            seen.push_back(tapTrack(m, c));
            // The character has to be free again before the next tap, or that tap would pass it by
            // and the list would repeat the old animation.
            frames(100);  // longer than either animation
            EXPECT_FALSE(m->busyFlag(c));
        }
        const std::string name = c == SceneMenu::kRilo ? "Rilo" : "Pirun";
        EXPECT_EQ(seen, (std::vector<std::string>{name + "Klik1", name + "Klik2", name + "Klik1", name + "Klik2"}));
    }
}

// The opening freeze holds back characters and the back key, but not the menu buttons. The play
// button's target is replaced by an empty scene, so the change can be seen without building the
// real one.
TEST_F(MainMenuTest, FrozenForTwoSecondsYetPlayAndMusicAnswerOnceGrown) {
    SceneStandIn selection("ScenePilihBermain", [] { return Scene::create(); });
    SceneMenu* m = runMenu();
    auto& lines = captureTrace();
    // At 1.2 s the buttons can already be pressed while the freeze still has 0.8 s to go.
    runUntil(1.2);
    lines.clear();
    tapAt(worldOf(m->characters[SceneMenu::kSun]));
    back();
    EXPECT_FALSE(m->sunBusy);
    EXPECT_EQ(m->exitState, 0);
    EXPECT_TRUE(linesWith(lines, {"\"op\":\"playEffect\""}).empty());

    tapAt(worldOf(m->musicSwitch));
    EXPECT_EQ(m->musicSwitch->getSelectedIndex(), 1u);
    // The default passed in is the opposite of the expected value, here and after the second tap,
    // so a setting that was never written fails the check.
    EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey("MUSIC", true));
    EXPECT_EQ(linesWith(lines, {"\"op\":\"stopMusic\""}).size(), 1u);
    tapAt(worldOf(m->musicSwitch));
    EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("MUSIC", false));
    EXPECT_EQ(linesWith(lines, {"\"op\":\"playMusic\"", "sfx/theme.ogg"}).size(), 1u);
    // One sound for each press of the switch; the ignored sun tap and back key added none.
    EXPECT_EQ(effects("sfx/touch"), 2u);

    runUntil(1.98);
    EXPECT_TRUE(m->freeze) << "input opens at 2 s";
    // Pressed while the freeze is still on, so the scene change shows that play does not wait for
    // the two seconds.
    tapAt(worldOf(m->playButton));
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"replace\"", "\"fade\":0.35"}).size(), 1u);
    EXPECT_EQ(m->goTo, 0);
}

TEST_F(MainMenuTest, ARouteNotInTheBuildAnswersThePressAndLeavesTheMenuUsable) {
    SceneStandIn gate("ScenePersetujuan", nullptr);
    SceneStandIn exitScene("SceneExit", nullptr);
    SceneMenu* m = runMenu();
    runUntil(2.1);
    auto& lines = captureTrace();
    tapAt(worldOf(m->settingsButton));
    back();  // no exit picture: the exit scene, which is not here
    EXPECT_FALSE(m->freeze);
    EXPECT_EQ(m->exitState, 0);
    EXPECT_TRUE(m->menu->isEnabled());
    EXPECT_EQ(effects("sfx/touch"), 2u);
    EXPECT_EQ(logLines("ScenePersetujuan is not in this build"), 1u);
    EXPECT_EQ(logLines("SceneExit is not in this build"), 1u);
    EXPECT_TRUE(linesWith(lines, {"\"ev\":\"replace\""}).empty());
    tapAt(ownPoint(m, SceneMenu::kRilo));
    EXPECT_TRUE(m->riloBusy) << "still usable";
}

// Follows the exit state through a whole round: none, moving, shown, moving, none. The first back
// opens the dialog because a picture is there for the unit that language 0 asks for.
TEST_F(MainMenuTest, BackShowsTheDialogThenClosesItThenLeavesAndNothingBehindItTakesTaps) {
    SceneStandIn exitScene("SceneExit", [] { return Scene::create(); });
    serveExitPicture(ParviInternalAds::kExitUnitID);
    SceneMenu* m = runMenu();
    runUntil(2.1);
    auto& lines = captureTrace();
    Node* panel = m->getChildByName("LAYER_MORE");
    ASSERT_NE(panel, nullptr);

    back();
    EXPECT_EQ(m->exitState, SceneMenu::kExitDialogMoving);
    EXPECT_TRUE(m->freeze);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(m->menu->isEnabled());
    EXPECT_TRUE(ParviInternalAds::isShowingExitAds);
    EXPECT_FALSE(ParviInternalAds::shouldShowExitAds);
    ASSERT_NE(m->getChildByName("LAYER_EXIT"), nullptr);
    // 31 frames are just over half a second, enough for the slide to end. The freeze lasts only as
    // long as the slide, so the back key works again once the dialog is shown.
    frames(31);
    EXPECT_EQ(m->exitState, SceneMenu::kExitDialogShown);
    EXPECT_FALSE(m->freeze);

    // behind the dialog: the hidden panel, the disabled menu and the characters take no taps
    lines.clear();
    // ownPoint also avoids the dialog's own buttons, so the silence checked below is not disturbed
    // by a press on one of them.
    tapAt(ownPoint(m, SceneMenu::kRilo));
    tapAt(worldOf(m->settingsButton));
    // The panel may be empty, in which case there are no items to tap and this step is skipped.
    auto* store = panel->getChildren().empty() ? nullptr : panel->getChildren().front();
    if (store)
        for (Node* item : store->getChildren()) tapAt(worldOf(item));
    EXPECT_FALSE(m->riloBusy);
    EXPECT_TRUE(linesWith(lines, {"\"op\":\"playEffect\""}).empty());
    EXPECT_TRUE(linesWith(lines, {"\"ev\":\"replace\""}).empty());

    // back closes it; the close button's own activation inside the hiding finds nothing to do
    back();
    EXPECT_EQ(m->exitState, SceneMenu::kExitDialogMoving);
    EXPECT_FALSE(ParviInternalAds::isShowingExitAds);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(effects("sfx/touch"), 1u) << "one close, not two";
    // The layer can no longer be found by name although the state still says moving; the menu is
    // checked for being enabled only after the slide has ended.
    EXPECT_EQ(m->getChildByName("LAYER_EXIT"), nullptr);
    frames(31);
    EXPECT_EQ(m->exitState, SceneMenu::kNoExitDialog);
    EXPECT_TRUE(m->menu->isEnabled());

    // the next back goes to the exit scene, and makes the dialog due again
    back();
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"replace\"", "\"fade\":0.35"}).size(), 1u);
    EXPECT_EQ(m->goTo, 2);
    // The flag went false when the dialog opened. Leaving sets it again, which is what makes
    // dialog and exit take turns.
    EXPECT_TRUE(ParviInternalAds::shouldShowExitAds);
}

// Only the English unit's picture is served, so the dialog appearing at all shows that the menu
// chose the unit by language.
TEST_F(MainMenuTest, TheDialogsCloseButtonClosesItAndAnEnglishMenuAsksForUnit6) {
    GlobalVar::language = 1;
    serveExitPicture(ParviInternalAds::kExitUnitEN);
    SceneMenu* m = runMenu();
    runUntil(2.1);
    back();
    frames(31);
    ASSERT_EQ(m->exitState, SceneMenu::kExitDialogShown);
    Node* dialog = m->getChildByName("LAYER_EXIT");
    ASSERT_NE(dialog, nullptr);
    auto* close = dynamic_cast<MenuItem*>(dialog->getChildByName("MENU")->getChildByName("CLOSE"));
    ASSERT_NE(close, nullptr);
    // Activates the button directly instead of tapping it. It must go through the same moving and
    // closed states as the back key.
    close->activate();
    EXPECT_EQ(m->exitState, SceneMenu::kExitDialogMoving);
    EXPECT_FALSE(ParviInternalAds::isShowingExitAds);
    frames(31);
    EXPECT_EQ(m->exitState, SceneMenu::kNoExitDialog);
}

}  // namespace
