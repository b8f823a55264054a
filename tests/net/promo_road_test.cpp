// The house ads end to end against a local server: the catalogue and its pictures, the view
// reports of the side panel, the retry worker stepped by hand, and the road from the menu to the
// two web pages and back.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "KiwadorinSettings.h"
#include "app/GameApp.h"
#include "engine/LaunchLayout.h"
#include "NetFixture.h"
#include "engine/Application.h"
#include "engine/AudioEngine.h"
#include "engine/FileUtils.h"
#include "engine/Random.h"
#include "engine/SceneRegistry.h"
#include "engine/Sprite.h"
#include "engine/UserDefault.h"
#include "engine/web/WebView.h"
#include "frame/GlobalVar.h"
#include "promo/ParviInternalAds.h"
#include "promo/SceneMore.h"
#include "promo/SceneTokoParvi.h"

struct ParviInternalAdsTest {
    static bool failed() { return ParviInternalAds::_isFailedDownload; }
};

namespace {

constexpr const char* kPackage = "com.kiwadorin.net";
constexpr int kUnits = 12;
constexpr int kNoPictureUnit = 13;
constexpr int kNotClickable = 7;

// The main menu as far as the house ads go: its layer with the side panel.
class PromoMenuStandIn : public eng::Layer {
public:
    static eng::Scene* scene() {
        auto* s = eng::Scene::create();
        auto* l = new PromoMenuStandIn();
        l->init();
        l->autorelease();
        l->setTag(1);
        s->addChild(l);
        ParviInternalAds::addSideAds(l, eng::Vec2(2 * GlobalVar::relativeSize.x + 964, 708), 99, 0);
        return s;
    }
    const char* getTypeName() const override { return "PromoMenuStandIn"; }
};

std::string viewPath(int id) { return "/cross/v1/ads_view/" + std::to_string(id) + "/" + kPackage + "/android"; }

class PromoRoadTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        eng::RandomEngine::seed(7);
        auto* files = eng::FileUtils::getInstance();
        oldPaths = files->getSearchPaths();
        oldWritable = files->getWritablePath();
        files->setSearchPaths({KW_ASSETS_DIR});
        files->setWritablePath(dir);
        eng::UserDefault::reset();
        eng::AudioEngine::getInstance()->setBackend(std::make_unique<eng::RecordingBackend>());
        auto* view = eng::GLView::createWithFrameSize("test", {1920, 1080});
        director()->setOpenGLView(view);
        GlobalVar::relativeSize = eng::applyLaunchLayout(view, GameApp::kLaunchLayout);
        GlobalVar::language = 0;
        app = std::make_unique<TestApp>();
        saved = {kw::settings::crossPromotionServer(), kw::settings::moreAppsServer(), kw::settings::storeServer(),
                 kw::settings::maker(), eng::DesktopHost::get().packageName};
        const std::string origin = "http://localhost:" + std::to_string(server->port());
        kw::settings::crossPromotionServer() = origin;
        kw::settings::moreAppsServer() = origin;
        kw::settings::storeServer() = origin;
        kw::settings::maker() = "localhost";
        eng::DesktopHost::get().packageName = kPackage;
        savedMenu = eng::SceneRegistry::find("SceneMenu");
        eng::SceneRegistry::add("SceneMenu", [] { return PromoMenuStandIn::scene(); });
        director()->onReplaceAsked = [](eng::Scene* s, float fade) {
            eng::TraceEvent("replace").field("to", eng::SceneRegistry::gameLayerName(s)).field("fade", fade);
        };
        ParviInternalAds::reset();
        servePictures();
    }
    void TearDown() override {
        ParviInternalAds::reset();  // the worker is joined before the threads are counted
        if (savedMenu)
            eng::SceneRegistry::add("SceneMenu", savedMenu);
        else
            eng::SceneRegistry::remove("SceneMenu");
        kw::settings::crossPromotionServer() = saved[0];
        kw::settings::moreAppsServer() = saved[1];
        kw::settings::storeServer() = saved[2];
        kw::settings::maker() = saved[3];
        eng::DesktopHost::get().packageName = saved[4];
        GlobalVar::relativeSize = eng::Vec2(0, 0);
        NetTest::TearDown();
        app.reset();
        eng::AudioEngine::getInstance()->setBackend(nullptr);
        eng::UserDefault::reset();
        auto* files = eng::FileUtils::getInstance();
        files->setSearchPaths(oldPaths);
        files->setWritablePath(oldWritable);
    }

    struct TestApp : eng::Application {
        bool applicationDidFinishLaunching() override { return true; }
    };

    // Twelve units with distinct real pictures (exit units 5 and 6, unit 7 not clickable) and
    // one without a picture.
    void servePictures() {
        std::vector<std::string> pngs;
        for (auto& e : std::filesystem::recursive_directory_iterator(KW_ASSETS_DIR))
            if (e.is_regular_file() && e.path().extension() == ".png") pngs.push_back(e.path().string());
        std::sort(pngs.begin(), pngs.end());
        std::string doc = R"({"title_id":"Aplikasi","title_en":"Apps","ads":[)";
        for (int id = 1; id <= kUnits; ++id) {
            pictures.push_back(readFile(pngs.at(static_cast<size_t>(id) * 3)));
            server->route("/img/" + std::to_string(id) + ".png", reply(200, pictures.back()));
            doc += R"({"id_unit":)" + std::to_string(id) + R"(,"name_unit":")" +
                   (id == 5 || id == 6 ? "exit_" : "icon_") + std::to_string(id) + R"(",)" +
                   (id == kNotClickable ? R"("clickable":0,)" : "") + R"("url_image":")" +
                   server->url("/img/" + std::to_string(id) + ".png") + R"("},)";
        }
        doc += R"({"id_unit":13,"name_unit":"icon_13"}]})";
        server->route(std::string("/cross/v1/ads_request/") + kPackage + "/android", reply(200, doc));
        for (int id = 1; id <= kNoPictureUnit; ++id) server->route(viewPath(id), reply(200, ""));
    }
    // The store's origin: the maker's own host.
    std::string origin() const { return "http://localhost:" + std::to_string(server->port()); }
    std::string catalogueRoute() const { return std::string("/cross/v1/ads_request/") + kPackage + "/android"; }

    bool picturesHere() const {
        for (int id = 1; id <= kUnits; ++id)
            if (eng::FileUtils::getInstance()->getFileSize(ParviInternalAds::getAdImagePath(id)) < 1) return false;
        return true;
    }
    void startAndWait() {
        ParviInternalAds::init();
        ASSERT_TRUE(waitFor([&] { return picturesHere() && eng::net::pendingTransfers() == 0; }));
    }

    template <class T>
    static T* running() {
        eng::Scene* s = director()->getRunningScene();
        return s ? dynamic_cast<T*>(s->getChildByTag(1)) : nullptr;
    }
    // Steps frames until a scene of class T runs (fades included).
    template <class T>
    bool reach(double cap = 5) {
        return waitFor([] { return running<T>() != nullptr && !director()->isInTransition(); }, cap);
    }
    void goToMenu() {
        director()->replaceScene(PromoMenuStandIn::scene());
        ASSERT_TRUE(reach<PromoMenuStandIn>());
        frames(60);  // the panel has popped in
    }
    // The side panel's more-games (0) or store (1) button.
    static eng::MenuItem* panelButton(int which) {
        auto* menu = running<PromoMenuStandIn>();
        eng::Node* panel = menu ? menu->getChildByName("LAYER_MORE") : nullptr;
        if (!panel) return nullptr;
        for (eng::Node* c : panel->getChildren())
            if (auto* m = dynamic_cast<eng::Menu*>(c))
                return dynamic_cast<eng::MenuItem*>(m->getChildren().at(static_cast<size_t>(which)));
        return nullptr;
    }
    static void tap(eng::Node* n) {
        eng::Rect box = n->getNodeToWorldTransform().applyRect(eng::Rect(eng::Vec2(), n->getContentSize()));
        eng::Vec2 p(box.getMidX(), box.getMidY());
        director()->getEventDispatcher()->touchBegan(1, p);
        frame();
        director()->getEventDispatcher()->touchEnded(1, p);
        frame();
    }
    static void back() { director()->getEventDispatcher()->keyPressed(eng::KeyCode::KEY_BACK); }
    int viewHits() {
        int n = 0;
        for (int id = 1; id <= kNoPictureUnit; ++id) n += server->hits(viewPath(id));
        return n;
    }

    std::vector<std::string> pictures;
    std::unique_ptr<TestApp> app;
    std::vector<std::string> saved;
    std::vector<std::string> oldPaths;
    std::string oldWritable;
    eng::SceneRegistry::Factory savedMenu;
};

}  // namespace

TEST_F(PromoRoadTest, AllTwelvePicturesArriveIntactAndEachMenuBuildReportsEachIconUnitOnce) {
    startAndWait();
    for (int id = 1; id <= kUnits; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(readFile(ParviInternalAds::getAdImagePath(id)), pictures[static_cast<size_t>(id - 1)]);
    }
    EXPECT_FALSE(std::filesystem::exists(ParviInternalAds::getAdImagePath(kNoPictureUnit)));
    EXPECT_EQ(ParviInternalAds::adsVector.size(), 13u);
    EXPECT_EQ(ParviInternalAds::getAdTitleEN(), "Apps");
    EXPECT_FALSE(ParviInternalAdsTest::failed());
    EXPECT_EQ(viewHits(), 0);

    goToMenu();
    ASSERT_TRUE(waitIdle());
    for (int id = 1; id <= kNoPictureUnit; ++id) {
        SCOPED_TRACE(id);
        bool reported = id != 5 && id != 6 && id != kNoPictureUnit;
        EXPECT_EQ(server->hits(viewPath(id)), reported ? 1 : 0);
    }
}

TEST_F(PromoRoadTest, AFailedPictureIsFetchedAgainAtTheNextWorkerPeriodWithoutDoublingTheCatalogue) {
    // A captive portal answers the picture with a page of its own.
    server->route("/img/3.png", reply(200, "<html>please log in</html>"));
    ParviInternalAds::init();
    ASSERT_TRUE(waitFor([] { return ParviInternalAdsTest::failed() && eng::net::pendingTransfers() == 0; }));
    EXPECT_FALSE(ParviInternalAds::isAdLoaded(3));  // deleted on arrival, never loaded
    EXPECT_EQ(server->hits(catalogueRoute()), 1);

    server->route("/img/3.png", reply(200, pictures[2]));
    ParviInternalAds::stepRetryWorker();
    ASSERT_TRUE(waitFor([&] { return server->hits("/img/3.png") == 2 && picturesHere() && eng::net::pendingTransfers() == 0; }));
    EXPECT_EQ(server->hits(catalogueRoute()), 2);
    EXPECT_EQ(readFile(ParviInternalAds::getAdImagePath(3)), pictures[2]);
    EXPECT_EQ(ParviInternalAds::adsVector.size(), 13u);  // one copy per unit
    EXPECT_FALSE(ParviInternalAdsTest::failed());

    // Nothing failed since: the next period downloads nothing.
    ParviInternalAds::stepRetryWorker();
    frames(3);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(server->hits(catalogueRoute()), 2);

    goToMenu();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(viewHits(), kUnits - 2);  // not doubled by the second catalogue
}

TEST_F(PromoRoadTest, TheStorePageKeepsTheMakersHostsWalksBackAndReturnsToTheMenu) {
    server->route(std::string("/") + kPackage + "/android", reply(200, "<html>store</html>"));
    server->route("/inside", reply(200, "<html>inside</html>"));
    startAndWait();
    goToMenu();
    ASSERT_TRUE(waitIdle());
    const int firstBuild = viewHits();
    captureTrace();

    tap(panelButton(1));
    ASSERT_TRUE(reach<SceneTokoParvi>());
    EXPECT_EQ(countTraced(R"("to":"SceneTokoParvi","fade":0.25)"), 1u);
    auto* page = running<SceneTokoParvi>();
    ASSERT_TRUE(waitFor([&] { return page->webView->isVisible(); }));
    EXPECT_FALSE(page->loader->isVisible());
    EXPECT_EQ(page->webView->getURL(), origin() + "/" + kPackage + "/android");
    // Below the header and the buttons: the window's width, 643 points high, centred on the
    // content at 321.5.
    {
        const eng::Rect box = page->webView->getBoundingBox();
        const eng::Size visible = director()->getVisibleSize();
        EXPECT_NEAR(box.size.width, visible.width, 0.5);
        EXPECT_NEAR(box.size.height, 643, 0.5);
        EXPECT_NEAR(box.getMidX(), GlobalVar::relativeSize.x + 512, 0.5);
        EXPECT_NEAR(box.getMidY(), 321.5, 0.5);
    }

    // A sub-domain of the maker loads in the page; the domain only in a query goes to the system.
    const std::string inside = "http://shop.localhost:" + std::to_string(server->port()) + "/inside";
    EXPECT_TRUE(page->webView->simulateNavigation(inside));
    EXPECT_FALSE(page->webView->isVisible());  // loading again
    ASSERT_TRUE(waitFor([&] { return page->webView->isVisible(); }));
    EXPECT_EQ(server->hits("/inside"), 1);
    const std::string outside = server->url("/elsewhere?next=localhost");
    EXPECT_FALSE(page->webView->simulateNavigation(outside));
    EXPECT_EQ(countTraced(R"("ev":"url","url":")" + outside + "\""), 1u);
    EXPECT_EQ(server->hits("/elsewhere"), 0);

    // Back walks the history first, then leaves.
    back();
    EXPECT_EQ(page->webView->getURL(), origin() + "/" + kPackage + "/android");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(countTraced(R"("ev":"replace")"), 1u);
    back();
    EXPECT_EQ(page->webView, nullptr);
    back();  // the second press finds the page already closing
    EXPECT_EQ(countTraced(R"("to":"PromoMenuStandIn","fade":0.25)"), 1u);
    ASSERT_TRUE(reach<PromoMenuStandIn>());
    frames(30);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(viewHits(), 2 * firstBuild);  // once more per icon unit for the new panel
}

TEST_F(PromoRoadTest, TheMoreAppsPageOpensThroughItsFadeAndTwoQuickBackPressesLeaveOnce) {
    server->route("/brand/pirunandfriends", reply(200, "<html>apps</html>"));
    startAndWait();
    goToMenu();
    captureTrace();
    tap(panelButton(0));
    ASSERT_TRUE(reach<SceneMore>());
    EXPECT_EQ(countTraced(R"("to":"SceneMore","fade":0.25)"), 1u);
    auto* page = running<SceneMore>();
    EXPECT_NE(page->webView->getURL().find("/brand/pirunandfriends?lang=id"), std::string::npos);
    // No header and no buttons, but the menu stays enabled.
    EXPECT_FALSE(page->menu->isVisible());
    EXPECT_TRUE(page->menu->isEnabled());
    EXPECT_FALSE(page->closeButton->isEnabled());
    ASSERT_TRUE(waitFor([&] { return page->pageLoaded; }));

    // A link after the first load goes to the system and the page starts again.
    EXPECT_TRUE(page->webView->simulateNavigation("https://play.example/app"));
    EXPECT_EQ(countTraced(R"("ev":"url","url":"https://play.example/app")"), 1u);
    EXPECT_EQ(countTraced(R"("to":"SceneMore","fade":0})"), 1u);
    frames(2);
    page = running<SceneMore>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] { return page->pageLoaded; }));

    back();
    back();
    EXPECT_EQ(countTraced(R"("to":"PromoMenuStandIn")"), 1u);
    EXPECT_EQ(countTraced(R"("op":"playEffect","name":"sfx/touch)"), 2u);  // the panel's tap and one close
    ASSERT_TRUE(reach<PromoMenuStandIn>());
}

TEST_F(PromoRoadTest, TheExitLinkLeavesTheMoreAppsPage) {
    server->route("/brand/pirunandfriends", reply(200, "<html>apps</html>"));
    director()->replaceScene(SceneMore::scene());
    ASSERT_TRUE(reach<SceneMore>());
    auto* page = running<SceneMore>();
    ASSERT_TRUE(waitFor([&] { return page->pageLoaded; }));
    captureTrace();
    EXPECT_FALSE(page->webView->simulateNavigation("velmora:exit"));
    EXPECT_EQ(countTraced(R"("to":"PromoMenuStandIn","fade":0.25)"), 1u);
    EXPECT_EQ(countTraced(R"("ev":"url")"), 0u);
}

TEST_F(PromoRoadTest, AServerErrorShowsTheFailureBoxAndReloadBringsThePage) {
    const std::string storePath = std::string("/") + kPackage + "/android";
    server->route(storePath, reply(500, "oops"));
    director()->replaceScene(SceneTokoParvi::scene());
    ASSERT_TRUE(reach<SceneTokoParvi>());
    captureTrace();
    ASSERT_TRUE(waitFor([&] { return countTraced(R"("ev":"message")") > 0; }));
    auto boxes = events("message");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(R"(Could not connect to server.\nCheck your internet connection)"), std::string::npos)
        << boxes[0];
    EXPECT_NE(boxes[0].find("Connection Failed"), std::string::npos);
    auto* page = running<SceneTokoParvi>();
    EXPECT_TRUE(page->loader->isVisible());
    EXPECT_FALSE(page->webView->isVisible());

    server->route(storePath, reply(200, "<html>store</html>"));
    frames(80);  // the reload button has pulsed back to a tappable size
    tap(page->reloadButton);
    EXPECT_EQ(countTraced(R"("to":"SceneTokoParvi","fade":0})"), 1u);
    frames(2);
    page = running<SceneTokoParvi>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] { return page->webView->isVisible(); }));
    EXPECT_FALSE(page->loader->isVisible());
    EXPECT_EQ(server->hits(storePath), 2);
}

TEST_F(PromoRoadTest, ClosingAPageThatStillLoadsLeavesNothingBehind) {
    TestServer::Reply silent;
    silent.sendHeaders = false;
    silent.stall = true;
    server->route(std::string("/") + kPackage + "/android", silent);
    director()->replaceScene(SceneTokoParvi::scene());
    ASSERT_TRUE(reach<SceneTokoParvi>());
    ASSERT_TRUE(waitReal([&] { return server->stalled() == 1; }));
    captureTrace();
    back();
    ASSERT_TRUE(reach<PromoMenuStandIn>());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(countTraced(R"("ev":"web")"), 0u);
    EXPECT_EQ(countTraced(R"("ev":"message")"), 0u);
}
