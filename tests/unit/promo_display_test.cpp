// The side panel and the exit dialog drawn into a bare layer: badges, loose pictures, touches of
// a hidden panel, where the buttons land, and closing the dialog.
#include <filesystem>
#include <fstream>
#include <string>

#include "app/GameApp.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/net/Net.h"
#include "frame_fixture.h"
#include "pictures.h"
#include "promo/ParviInternalAds.h"

namespace {

class PromoDisplayTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ParviInternalAds::reset();
        ParviInternalAds::holdDownloads(true);
        layer = eng::Layer::create();
        scene->addChild(layer);
    }
    void TearDown() override {
        ParviInternalAds::reset();
        eng::net::shutdown();
        FrameTest::TearDown();
    }

    void layout(eng::Size frame) {
        auto* view = eng::GLView::createWithFrameSize("test", frame);
        director()->setOpenGLView(view);
        GlobalVar::relativeSize = eng::applyLaunchLayout(view, GameApp::kLaunchLayout);
    }

    eng::Menu* panelMenu() const {
        eng::Node* panel = layer->getChildByName("LAYER_MORE");
        if (!panel) return nullptr;
        for (eng::Node* c : panel->getChildren())
            if (auto* m = dynamic_cast<eng::Menu*>(c)) return m;
        return nullptr;
    }
    std::vector<eng::MenuItemSprite*> panelButtons() const {
        std::vector<eng::MenuItemSprite*> out;
        if (eng::Menu* m = panelMenu())
            for (eng::Node* c : m->getChildren())
                if (auto* b = dynamic_cast<eng::MenuItemSprite*>(c)) out.push_back(b);
        return out;
    }
    static bool shows(const eng::Node* n, const std::string& picture) {
        auto* s = dynamic_cast<const eng::Sprite*>(n);
        return s && s->getTexture() && s->getTexture()->getName() == picture;
    }
    static bool carriesBadge(eng::MenuItemSprite* b) {
        for (eng::Node* c : b->getNormalImage()->getChildren())
            if (shows(c, "internal/AdColor.png") && c->getLocalZOrder() == 100) return true;
        return false;
    }
    static eng::Rect worldBox(eng::Node* n) {
        return n->getNodeToWorldTransform().applyRect(eng::Rect(eng::Vec2(), n->getContentSize()));
    }
    void tapAt(eng::Vec2 p) {
        director()->getEventDispatcher()->touchBegan(1, p);
        frame();
        director()->getEventDispatcher()->touchEnded(1, p);
        frame();
    }

    eng::Layer* layer = nullptr;
};

}  // namespace

TEST_F(PromoDisplayTest, ThePanelsButtonsPopInsideTheWindowWithBadgesFromLoosePictures) {
    struct Case {
        eng::Size frame;
        int type;
    };
    for (const Case& c : {Case{{1920, 1080}, 0}, Case{{1024, 768}, 0}, Case{{1920, 1080}, 1}, Case{{1024, 768}, 2}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.frame.width)) + " type " + std::to_string(c.type));
        layout(c.frame);
        layer->removeAllChildren();
        captureTrace().clear();
        ParviInternalAds::addSideAds(layer, eng::Vec2(2 * GlobalVar::relativeSize.x + 964, 708), 99, c.type);
        auto buttons = panelButtons();
        ASSERT_EQ(buttons.size(), 2u);
        frames(60);  // popped in
        const eng::Size win = director()->getWinSize();
        const eng::Rect window(0, 0, win.width, win.height);
        for (auto* b : buttons) {
            EXPECT_TRUE(carriesBadge(b));
            eng::Rect box = worldBox(b);
            EXPECT_GE(box.getMinX(), window.getMinX() - 0.5f);
            EXPECT_LE(box.getMaxX(), window.getMaxX() + 0.5f);
            EXPECT_GE(box.getMinY(), window.getMinY() - 0.5f);
            EXPECT_LE(box.getMaxY(), window.getMaxY() + 0.5f);
        }
        eng::Rect more = worldBox(buttons[0]), store = worldBox(buttons[1]);
        EXPECT_FALSE(more.intersectsRect(store));
        EXPECT_NEAR(more.getMinX(), 0, 1);  // in its corner
        if (c.type == 2)
            EXPECT_NEAR(more.getMinY(), 0, 1);
        else
            EXPECT_NEAR(more.getMaxY(), win.height, 1);
        EXPECT_NEAR(buttons[0]->getScale(), c.type == 0 ? 1.0f : 0.7f, 1e-3);
        EXPECT_NEAR(buttons[1]->getScale(), 1.0f, 1e-3);
        // Every picture of the panel is a loose file; none is looked up as a pack frame.
        EXPECT_GT(countTraced(R"("kind":"file","name":"internal/)"), 0u);
        EXPECT_EQ(countTraced(R"("kind":"frame","name":"internal/)"), 0u);
        EXPECT_EQ(countTraced(R"("found":false)"), 0u);
    }
}

TEST_F(PromoDisplayTest, AHiddenPanelTakesNoTouchAndAShownOneOpensItsPage) {
    ParviInternalAds::addSideAds(layer, eng::Vec2(964, 708), 99, 0);
    frames(60);
    auto buttons = panelButtons();
    ASSERT_EQ(buttons.size(), 2u);
    eng::Vec2 store = worldBox(buttons[1]).origin + eng::Vec2(10, 10);
    captureTrace();
    ParviInternalAds::setSideAdsVisible(layer, false);
    tapAt(store);
    EXPECT_EQ(countTraced(R"("ev":"replace")"), 0u);
    ParviInternalAds::setSideAdsVisible(layer, true);
    tapAt(store);
    auto replaces = events("replace");
    ASSERT_EQ(replaces.size(), 1u);
    EXPECT_NE(replaces[0].find(R"("to":"SceneTokoParvi","fade":0.25)"), std::string::npos) << replaces[0];
    // Neither call does anything on a layer without the panel.
    eng::Layer* bare = eng::Layer::create();
    ParviInternalAds::setSideAdsVisible(bare, false);
    ParviInternalAds::hideExitAds(bare);
    EXPECT_TRUE(bare->getChildren().empty());
}

TEST_F(PromoDisplayTest, HidingTheExitDialogTwiceRunsTheCloseOnceEvenWhenItHidesItself) {
    namespace fs = std::filesystem;
    fs::create_directories(dir + "internal");
    fs::copy_file(std::string(KW_ASSETS_DIR) + "/internal/AdColor.png", dir + "internal/unit5_ads.png");
    int closes = 0;
    auto onClose = [&](eng::Ref*) {
        ++closes;
        ParviInternalAds::hideExitAds(layer);  // a close that hides the dialog itself
    };
    auto* dialog = eng::Sprite::create(std::string(KW_ASSETS_DIR) + "/internal/AdColor.png");
    auto* close = ParviRes::createButton("internal/ExitDialog/ButtonExit.png", 0, 1);
    ParviInternalAds::showExitAds(layer, onClose, dialog, close);
    EXPECT_TRUE(ParviInternalAds::isShowingExitAds);
    EXPECT_FALSE(ParviInternalAds::shouldShowExitAds);
    ASSERT_NE(layer->getChildByName("LAYER_EXIT"), nullptr);
    frames(40);

    ParviInternalAds::hideExitAds(layer);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(ParviInternalAds::isShowingExitAds);
    EXPECT_EQ(layer->getChildByName("LAYER_EXIT"), nullptr);
    ASSERT_NE(layer->getChildByName("LAYER_USED"), nullptr);
    frames(2);
    ParviInternalAds::hideExitAds(layer);  // still animating away
    EXPECT_EQ(closes, 1);
    frames(18);
    EXPECT_NE(layer->getChildByName("LAYER_USED"), nullptr);  // just before 0.35 s
    frames(3);
    EXPECT_EQ(layer->getChildByName("LAYER_USED"), nullptr);
}

// The unit's picture is a button: a picture larger than the dialog is shown smaller, so taps
// outside the dialog never open the ad; a small one keeps its 0.8.
TEST_F(PromoDisplayTest, TheUnitPictureButtonNeverReachesPastTheDialog) {
    namespace fs = std::filesystem;
    fs::create_directories(dir + "internal");
    struct Case {
        int w, h;
        float scale;
    };
    for (const Case& c : {Case{4096, 4096, 547.0f / 4096}, Case{2000, 300, 723.0f / 2000}, Case{300, 200, 0.8f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ParviInternalAds::reset();
        layer->removeAllChildren();
        eng::TextureCache::getInstance()->removeAllTextures();
        std::ofstream(dir + "internal/unit5_ads.png", std::ios::binary) << testpictures::png(c.w, c.h);
        auto* dialog = eng::Sprite::create(std::string(KW_ASSETS_DIR) + "/internal/AdColor.png");
        auto* close = ParviRes::createButton("internal/ExitDialog/ButtonExit.png", 0, 1);
        ParviInternalAds::showExitAds(layer, [](eng::Ref*) {}, dialog, close);
        frames(60);
        auto* menu = dynamic_cast<eng::Menu*>(layer->getChildByName("LAYER_EXIT")->getChildByName("MENU"));
        ASSERT_NE(menu, nullptr);
        auto* picture = dynamic_cast<eng::MenuItemSprite*>(menu->getChildren().at(0));
        ASSERT_NE(picture, nullptr);
        EXPECT_NEAR(picture->getScale(), c.scale, 1e-4);
        const eng::Rect box = worldBox(picture);
        const eng::Rect shown = worldBox(dialog);
        EXPECT_LE(box.size.width, shown.size.width + 0.5f);
        EXPECT_LE(box.size.height, shown.size.height + 0.5f);
    }
}

TEST_F(PromoDisplayTest, TheExitButtonWithoutAGoodbyeSceneLeavesTheDialogUsable) {
    SceneStandIn noBye("SceneBye", nullptr);
    namespace fs = std::filesystem;
    fs::create_directories(dir + "internal");
    fs::copy_file(std::string(KW_ASSETS_DIR) + "/internal/AdColor.png", dir + "internal/unit5_ads.png");
    ParviInternalAds::showExitAds(layer, [](eng::Ref*) {}, "PanelDialog.png", "ButtonClose1.png");
    frames(40);
    eng::Node* exitLayer = layer->getChildByName("LAYER_EXIT");
    ASSERT_NE(exitLayer, nullptr);
    auto* menu = dynamic_cast<eng::Menu*>(exitLayer->getChildByName("MENU"));
    ASSERT_NE(menu, nullptr);
    eng::MenuItemSprite* exitButton = nullptr;
    for (eng::Node* c : menu->getChildren())
        if (auto* b = dynamic_cast<eng::MenuItemSprite*>(c); b && shows(b->getNormalImage(), "internal/ExitDialog/ButtonExit.png"))
            exitButton = b;
    ASSERT_NE(exitButton, nullptr);
    captureTrace();
    tapAt(worldBox(exitButton).origin + eng::Vec2(20, 20));
    EXPECT_EQ(countTraced(R"("ev":"replace")"), 0u);
    EXPECT_EQ(logLines("SceneBye"), 1u);
    EXPECT_EQ(countTraced(R"("op":"playEffect","name":"sfx/touch)"), 1u);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_EQ(layer->getChildByName("LAYER_EXIT"), exitLayer);
}

// The exit dialog's pieces where the player sees them, at 4:3 and 16:9: the dialog's centre, the
// unit picture 50 points above it, the close button in its upper-right corner inset by 25, exit
// and install 120 points either side of the middle at 242; the shade over the whole window at
// opacity 125 once its 0.35 s fade is over.
TEST_F(PromoDisplayTest, TheExitDialogsButtonsAndShadeStandWhereTheLayoutPutsThem) {
    namespace fs = std::filesystem;
    fs::create_directories(dir + "internal");
    fs::copy_file(std::string(KW_ASSETS_DIR) + "/internal/AdColor.png", dir + "internal/unit5_ads.png");
    for (eng::Size frame : {eng::Size(1024, 768), eng::Size(1920, 1080)}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(frame.width)));
        layout(frame);
        layer->removeAllChildren();
        layer->setPositionX(GlobalVar::relativeSize.x);  // a shifted caller: the dialog takes it back
        ParviInternalAds::showExitAds(layer, [](eng::Ref*) {}, "PanelDialog.png", "ButtonClose1.png");
        frames(40);
        const eng::Size win = director()->getWinSize();
        const float cx = win.width / 2;
        eng::Node* exitLayer = layer->getChildByName("LAYER_EXIT");
        ASSERT_NE(exitLayer, nullptr);
        auto* menu = dynamic_cast<eng::Menu*>(exitLayer->getChildByName("MENU"));
        ASSERT_NE(menu, nullptr);
        auto centreOf = [&](eng::Node* n) {
            const eng::Rect b = worldBox(n);
            return eng::Vec2(b.getMidX(), b.getMidY());
        };
        struct Piece {
            const char* picture;
            eng::Vec2 at;
        };
        const Piece pieces[] = {
            {"internal/ExitDialog/ButtonExit.png", {cx - 120, 242}},
            {"internal/ExitDialog/ButtonInstall.png", {cx + 120, 242}},
            {"unit5_ads.png", {cx, 434}},
        };
        for (const Piece& p : pieces) {
            SCOPED_TRACE(p.picture);
            eng::MenuItemSprite* found = nullptr;
            for (eng::Node* c : menu->getChildren())
                if (auto* b = dynamic_cast<eng::MenuItemSprite*>(c)) {
                    auto* img = dynamic_cast<eng::Sprite*>(b->getNormalImage());
                    if (img && img->getTexture() && img->getTexture()->getName().find(p.picture) != std::string::npos)
                        found = b;
                }
            ASSERT_NE(found, nullptr);
            EXPECT_NEAR(centreOf(found).x, p.at.x, 0.5);
            EXPECT_NEAR(centreOf(found).y, p.at.y, 0.5);
        }
        auto* close = menu->getChildByName("CLOSE");
        ASSERT_NE(close, nullptr);
        EXPECT_NEAR(centreOf(close).x, cx + 723.0 / 2 - 25, 0.5);
        EXPECT_NEAR(centreOf(close).y, win.height / 2 + 547.0 / 2 - 25, 0.5);
        eng::Node* shade = exitLayer->getChildByTag(5);
        ASSERT_NE(shade, nullptr);
        EXPECT_EQ(shade->getOpacity(), 125);
        const eng::Rect shadeBox = worldBox(shade);
        EXPECT_NEAR(shadeBox.getMinX(), 0, 0.5);
        EXPECT_NEAR(shadeBox.size.width, win.width, 0.5);
        EXPECT_NEAR(shadeBox.size.height, win.height, 0.5);
        ParviInternalAds::reset();
        ParviInternalAds::holdDownloads(true);
    }
}

// The unit picture and install open the language's exit unit: 5 in Indonesian, 6 in English.
TEST_F(PromoDisplayTest, InstallOpensUnit5InIndonesianAndUnit6InEnglish) {
    struct App : eng::Application {
        bool applicationDidFinishLaunching() override { return true; }
    } app;
    namespace fs = std::filesystem;
    fs::create_directories(dir + "internal");
    for (int unit : {5, 6})
        fs::copy_file(std::string(KW_ASSETS_DIR) + "/internal/AdColor.png",
                      dir + "internal/unit" + std::to_string(unit) + "_ads.png");
    const int saved = GlobalVar::language;
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        GlobalVar::language = language;
        ParviInternalAds::adsVector.clear();
        for (int unit : {5, 6}) {
            AdsStruct a;
            a.idUnit = unit;
            a.kind = 1;
            a.nameUnit = "exit";
            ParviInternalAds::adsVector.push_back(a);
        }
        layer->removeAllChildren();
        ParviInternalAds::showExitAds(layer, [](eng::Ref*) {}, "PanelDialog.png", "ButtonClose1.png");
        frames(40);
        auto* menu = dynamic_cast<eng::Menu*>(layer->getChildByName("LAYER_EXIT")->getChildByName("MENU"));
        ASSERT_NE(menu, nullptr);
        eng::MenuItemSprite* install = nullptr;
        for (eng::Node* c : menu->getChildren())
            if (auto* b = dynamic_cast<eng::MenuItemSprite*>(c); b && shows(b->getNormalImage(), "internal/ExitDialog/ButtonInstall.png"))
                install = b;
        ASSERT_NE(install, nullptr);
        captureTrace().clear();
        install->activate();
        auto urls = events("url");
        ASSERT_EQ(urls.size(), 1u);
        const std::string want = language == 1 ? "/ads_click/6/" : "/ads_click/5/";
        EXPECT_NE(urls[0].find(want), std::string::npos) << urls[0];
        EXPECT_EQ(countTraced(R"("op":"playEffect","name":"sfx/touch)"), 1u);
        ParviInternalAds::reset();
        ParviInternalAds::holdDownloads(true);
    }
    GlobalVar::language = saved;
}
