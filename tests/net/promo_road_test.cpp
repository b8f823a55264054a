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
#include "pictures.h"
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
    EXPECT_FALSE(page->webView->simulateNavigation("https://play.example/app"));  // the old view stays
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

// Links of any other scheme could start another app or run code past the parental gate: only
// http, https and market: reach the system, and one handed over is not followed by the old view.
TEST_F(PromoRoadTest, TheMoreAppsPageHandsOnlyWebAndStoreLinksToTheSystemAndFollowsNone) {
    server->route("/brand/pirunandfriends", reply(200, "<html>apps</html>"));
    server->route("/outside", reply(200, "<html>outside</html>"));
    director()->replaceScene(SceneMore::scene());
    ASSERT_TRUE(reach<SceneMore>());
    auto* page = running<SceneMore>();
    ASSERT_TRUE(waitFor([&] { return page->pageLoaded; }));
    captureTrace();
    const std::string refused[] = {
        "intent://scan/#Intent;scheme=zxing;package=com.other;end",
        "javascript:alert(document.cookie)",
        "file:///data/data/com.kiwadorin.net/shared_prefs/x.xml",
        "JavaScript:alert(1)",
        "http://localhost:1\\@127.0.0.1:" + std::to_string(server->port()) + "/outside",
        "market://details?id=com.x\nrm",
    };
    for (const std::string& link : refused) {
        SCOPED_TRACE(link);
        const size_t logs = countTraced(R"("ev":"log")");
        EXPECT_FALSE(page->webView->simulateNavigation(link));
        EXPECT_EQ(countTraced(R"("ev":"log")"), logs + 1);
        EXPECT_TRUE(page->pageLoaded);  // the page stays as it was
    }
    EXPECT_EQ(countTraced(R"("ev":"url")"), 0u);
    EXPECT_EQ(countTraced(R"("ev":"replace")"), 0u);

    // A store link goes to the system once; the old view does not try to load it.
    EXPECT_FALSE(page->webView->simulateNavigation("market://details?id=com.kiwadorin.other"));
    EXPECT_EQ(countTraced(R"("ev":"url","url":"market://details?id=com.kiwadorin.other")"), 1u);
    EXPECT_EQ(countTraced(R"("to":"SceneMore","fade":0})"), 1u);
    ASSERT_TRUE(waitFor([&] {
        auto* next = running<SceneMore>();
        return next && next != page && next->pageLoaded;
    }));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(countTraced(R"("ev":"message")"), 0u);
    EXPECT_EQ(server->hits("/outside"), 0);
}

// The maker check and the fetch read an address through one parser: an address they could take
// apart differently neither loads inside the store page nor goes to the system.
TEST_F(PromoRoadTest, TheStorePageNeitherLoadsNorHandsOnAnAddressTwoReadersWouldSplitDifferently) {
    const std::string port = std::to_string(server->port());
    server->route(std::string("/") + kPackage + "/android", reply(200, "<html>store</html>"));
    server->route("/outside", reply(200, "<html>outside</html>"));
    director()->replaceScene(SceneTokoParvi::scene());
    ASSERT_TRUE(reach<SceneTokoParvi>());
    auto* page = running<SceneTokoParvi>();
    ASSERT_TRUE(waitFor([&] { return page->webView->isVisible(); }));
    captureTrace();
    const std::string links[] = {
        "http://localhost:" + port + "\\@127.0.0.1:" + port + "/outside",
        "http://localhost:" + port + "/\\@127.0.0.1:" + port + "/outside",
        "http://localhost\t:" + port + "@127.0.0.1:" + port + "/outside",
        "http://localhost :" + port + "@127.0.0.1:" + port + "/outside",
        "intent://localhost/#Intent;end",
        "javascript:location='http://localhost/'",
    };
    for (const std::string& link : links) {
        SCOPED_TRACE(link);
        EXPECT_FALSE(page->webView->simulateNavigation(link));
    }
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(server->hits("/outside"), 0);
    EXPECT_EQ(countTraced(R"("ev":"url")"), 0u);
    EXPECT_TRUE(page->webView->isVisible());
    // Loaded directly, the web view refuses to fetch it too.
    page->webView->loadURL(links[0]);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(server->hits("/outside"), 0);
}

// A picture counts only when the whole of it decodes within 4096 x 4096 from a 200 answer: a
// header claiming 2147483647 x 2147483647, a header with nothing after it, a picture too wide
// and a partial answer are deleted, traced as failed downloads and retried with the catalogue.
TEST_F(PromoRoadTest, OnlyAWholePictureThatDecodesWithinTheBoundCounts) {
    server->route("/img/5.png", reply(200, testpictures::pngHeaderOnly(2147483647u, 2147483647u, 243 - 33)));
    server->route("/img/3.png", reply(200, testpictures::pngHeaderOnly(120, 80)));
    server->route("/img/8.png", reply(200, testpictures::png(4097, 2)));
    server->route("/img/4.png", reply(206, pictures[3]));
    server->route("/img/9.png", reply(200, testpictures::png(4096, 1)));
    captureTrace();
    ParviInternalAds::init();
    ASSERT_TRUE(waitFor([&] {
        return ParviInternalAdsTest::failed() && ParviInternalAds::queuedDownloads() == 0 &&
               eng::net::pendingTransfers() == 0;
    }));
    for (int id : {3, 4, 5, 8}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(std::filesystem::exists(ParviInternalAds::getAdImagePath(id)));
        EXPECT_FALSE(ParviInternalAds::isAdLoaded(id));
        const std::string name = "unit" + std::to_string(id) + "_ads.png";
        EXPECT_EQ(countTraced(R"("id":")" + name + R"(","ok":false)"), 1u);
        EXPECT_EQ(countTraced(R"("id":")" + name + R"(","ok":true)"), 0u);
    }
    for (int id : {1, 2, 6, 7, 9, 10, 11, 12}) EXPECT_TRUE(ParviInternalAds::isAdLoaded(id)) << id;
}

// However many units and however large their pictures, the folder stays within its bound and
// only the first units in the catalogue's order are fetched; the rest are skipped with one line.
TEST_F(PromoRoadTest, TheHouseAdsFolderStaysWithinItsBound) {
    const std::string big = testpictures::png(16, 16, size_t(2) << 20);
    server->route("/big.png", reply(200, big));
    std::string doc = R"({"ads":[)";
    for (int id = 1; id <= 60; ++id)
        doc += std::string(id > 1 ? "," : "") + R"({"id_unit":)" + std::to_string(id) +
               R"(,"name_unit":"icon","url_image":")" + server->url("/big.png?u=" + std::to_string(id)) + R"("})";
    doc += "]}";
    server->route(catalogueRoute(), reply(200, doc));
    captureTrace();
    ParviInternalAds::init();
    ASSERT_TRUE(waitFor([&] { return countTraced("pictures are not fetched") > 0 && eng::net::pendingTransfers() == 0; }, 30));
    uint64_t bytes = 0;
    size_t pictures = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir + "internal")) {
        if (!e.is_regular_file()) continue;
        bytes += e.file_size();
        pictures += e.path().filename().string().rfind("unit", 0) == 0;
    }
    EXPECT_LE(bytes, uint64_t(32) << 20);
    EXPECT_GE(pictures, 10u);  // every slot was used
    EXPECT_EQ(static_cast<size_t>(server->hits("/big.png")), pictures);
    EXPECT_EQ(countTraced("pictures are not fetched"), 1u);
    EXPECT_EQ(countTraced("lists 60 units; the first 48 are kept"), 1u);
    EXPECT_FALSE(ParviInternalAdsTest::failed());  // skipped is not failed: no retry for them
}
