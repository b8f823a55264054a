// The start of the game: the report addresses, the player's stored choices, the splash's
// timing and pack loading, and the loading scene's bar.
#include <cmath>
#include <map>
#include <set>

#include "KiwadorinSettings.h"
#include "app/GameApp.h"
#include "engine/ProgressTimer.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/net/Net.h"
#include "frame_fixture.h"
#include "scenes/SceneLoading.h"
#include "scenes/SceneSplash.h"
#include "services/CustomVar.h"

using namespace eng;

namespace {

// The query of an address as key -> value, values left encoded.
std::multimap<std::string, std::string> queryOf(const std::string& url) {
    // A multimap keeps repeated keys, so a second "platform" in an address shows up as an extra
    // entry instead of being lost.
    std::multimap<std::string, std::string> out;
    auto q = url.find('?');
    if (q == std::string::npos) return out;
    std::string rest = url.substr(q + 1);
    size_t at = 0;
    // Running up to and including the end makes a trailing ampersand count as one more, empty
    // pair: "a=1&" gives a with 1 and then an empty key with an empty value.
    while (at <= rest.size()) {
        size_t amp = rest.find('&', at);
        std::string pair = rest.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        auto eq = pair.find('=');
        // Splits at the first equals sign only; a piece without one becomes a key with an empty
        // value.
        out.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
        if (amp == std::string::npos) break;
        at = amp + 1;
    }
    return out;
}

TEST(StartReports, QueryValuesKeepLettersDigitsDotsAndUnderscoresAndEncodeTheRest) {
    struct Case {
        const char* value;
        const char* sent;
    };
    // The ampersand, equals sign and hash would otherwise end the value or the query, so they must
    // come out as percent codes. Encoding goes byte by byte: the two-byte character near the end
    // becomes two codes.
    const Case cases[] = {
        {"com.kiwadorin.desktop", "com.kiwadorin.desktop"},
        {"com.maker_2.Game", "com.maker_2.Game"},
        {"com.a&platform=ios", "com.a%26platform%3Dios"},
        {"a=b", "a%3Db"},
        {"pkg#frag", "pkg%23frag"},
        {"two words", "two%20words"},
        {"100%", "100%25"},
        {"a+b/c?d", "a%2Bb%2Fc%3Fd"},
        {"\xC3\xA9", "%C3%A9"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SceneSplash::encodeQueryValue(c.value), c.sent) << c.value;
}

TEST(StartReports, TheAddressCarriesKeyPlatformAndPackageAndNothingElseWhateverThePackage) {
    const std::string key = "5e0d2b9a47f1c86e3d05b2a9f714c8e6";
    EXPECT_EQ(SceneSplash::reportUrl("https://c.example", SceneSplash::kInstallPath, key, "com.kiwadorin.desktop"),
              "https://c.example/api/app_install?key=" + key + "&platform=android&package=com.kiwadorin.desktop");
    // Each of these, put in unencoded, would add a parameter, cut the query short or break the
    // address. Encoded, "x&uuid=1" stays a single value, x%26uuid%3D1.
    for (const char* package : {"com.kiwadorin.desktop", "x&platform=ios", "x&uuid=1", "x#y", "x y", "=", "&&"}) {
        SCOPED_TRACE(package);
        std::string url = SceneSplash::reportUrl("https://c.example", SceneSplash::kOpenPath, key, package);
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // prefix.
        EXPECT_EQ(url.rfind("https://c.example/api/app_open?", 0), 0u) << url;
        EXPECT_EQ(url.find('#'), std::string::npos);
        EXPECT_EQ(url.find(' '), std::string::npos);
        auto q = queryOf(url);
        std::set<std::string> keys;
        for (auto& [k, v] : q) keys.insert(k);
        // The count catches a repeated key and the set catches a foreign or missing one; neither
        // check alone would do both.
        EXPECT_EQ(q.size(), 3u) << url;
        EXPECT_EQ(keys, (std::set<std::string>{"key", "package", "platform"})) << url;
        EXPECT_EQ(q.find("platform")->second, "android");
        EXPECT_EQ(q.find("key")->second, key);
    }
}

// The choices under test live in globals, so they are saved before each test and put back after
// it.
class PlayerChoicesTest : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        // The values fill the struct in the order of its members, so the two orders must stay the
        // same.
        saved = {GlobalVar::language, CustomVar::isFirstPlay[0], CustomVar::isFirstPlay[1]};
    }
    void TearDown() override {
        GlobalVar::language = saved.language;
        CustomVar::isFirstPlay[0] = saved.first1;
        CustomVar::isFirstPlay[1] = saved.first2;
        SandboxTest::TearDown();
    }
    struct {
        int language;
        bool first1, first2;
    } saved{};
};

TEST_F(PlayerChoicesTest, OnlyLanguagesZeroAndOneAreReadAsStoredAnyOtherIsZeroWithALogLine) {
    struct Case {
        int stored;
        int read;
        bool logged;
    };
    const Case cases[] = {{0, 0, false}, {1, 1, false}, {2, 0, true}, {-1, 0, true}, {7, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Cleared for each case, so the count of log lines below belongs to this stored value
        // alone.
        traceLines.clear();
        captureTrace();
        UserDefault::getInstance()->setIntegerForKey("lang", c.stored);
        // A value that no case expects, so a load that leaves the language untouched cannot pass
        // by luck.
        GlobalVar::language = 99;
        GameApp::loadPlayerChoices();
        EXPECT_EQ(GlobalVar::language, c.read);
        EXPECT_EQ(logLines("is neither 0 nor 1"), c.logged ? 1u : 0u);
    }
    // nothing stored: Indonesian, and the first-play flags default to true
    UserDefault::getInstance()->deleteValueForKey("lang");
    // Only the second flag is stored, so the first one shows the default while the second shows
    // that a stored false is respected.
    UserDefault::getInstance()->setBoolForKey("FirstPlay2", false);
    GameApp::loadPlayerChoices();
    EXPECT_EQ(GlobalVar::language, 0);
    EXPECT_TRUE(CustomVar::isFirstPlay[0]);
    EXPECT_FALSE(CustomVar::isFirstPlay[1]);
}

// The limits follow from the gaps. The first of nine streaks starts at 1.5 s, eight gaps of 0.2 to
// 0.4 s lead to the last, and loading comes one more such gap plus 1.5 s later: 3.0 + 9 x 0.2 =
// 4.8 and 3.0 + 9 x 0.4 = 6.6.
TEST(SplashTiming, StreaksStartAt1point5sAndLoadingBetween4point8And6point6s) {
    for (uint32_t seed : {1u, 2u, 3u, 42u, 1234567u}) {
        SCOPED_TRACE(seed);
        RandomEngine::seed(seed);
        auto t = SceneSplash::drawTiming();
        EXPECT_FLOAT_EQ(t.streakDelay[0], 1.5f);
        for (size_t k = 1; k < t.streakDelay.size(); ++k) {
            float gap = t.streakDelay[k] - t.streakDelay[k - 1];
            EXPECT_GE(gap, 0.2f - 1e-5f) << k;
            EXPECT_LT(gap, 0.4f + 1e-5f) << k;
        }
        // Taking off the fixed 1.5 s leaves the ninth random gap, which must keep to the same
        // range as the others. The tiny margins allow for float rounding.
        float lastGap = t.loadAt - 1.5f - t.streakDelay.back();
        EXPECT_GE(lastGap, 0.2f - 1e-5f);
        EXPECT_LT(lastGap, 0.4f + 1e-5f);
        EXPECT_GE(t.loadAt, 4.8f - 1e-5f);
        EXPECT_LT(t.loadAt, 6.6f + 1e-5f);
        // the same seed deals the same splash
        RandomEngine::seed(seed);
        EXPECT_EQ(SceneSplash::drawTiming().loadAt, t.loadAt);
    }
}

// The splash and loading scenes built for real, with the reports going nowhere.
class FrontRoadTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        savedServer = kw::settings::contentServer();
        kw::settings::contentServer() = "http://127.0.0.1:9";
        // The sprite frame cache is shared between tests, so packs left by an earlier one are
        // dropped; otherwise the splash would seem to have loaded them already.
        ParviRes::unloadTexturePack("SceneSplash");
        for (const char* p : GameApp::kGamePacks) ParviRes::unloadTexturePack(p);
    }
    void TearDown() override {
        kw::settings::contentServer() = savedServer;
        FrameTest::TearDown();
    }
    // Puts the scene in place, runs the frame that starts it and returns its layer, or null when
    // the layer is not of the type asked for.
    template <class T>
    T* run(Scene* s) {
        director()->replaceScene(s);
        frame();
        return dynamic_cast<T*>(s->getChildByTag(SceneBase::kLayerTag));
    }
    // Takes the director's absolute time, so callers add their own start.
    static void runUntil(double t) {
        while (director()->getTotalTime() < t - 1e-6) frame();
    }
    std::string savedServer;
};

// Works out the splash's random timing beforehand, then steps frame by frame and notes when each
// pack appears and where the bar stands.
TEST_F(FrontRoadTest, SplashLoadsOnePackEvery50msWithTheBarMovingBetweenThenFadesToTheLoading) {
    auto& lines = captureTrace();
    // the nine streak heights are drawn first, then the timing
    RandomEngine::seed(9);
    // Uses up as many random numbers as the splash spends on its streak heights, so the timing
    // drawn next matches what the scene will draw. If the scene draws in another order, this has
    // to change with it.
    for (int i = 0; i < SceneSplash::kStreakCount; ++i) random01();
    const auto expected = SceneSplash::drawTiming();
    // Seeding again lets the scene start from the same point in the sequence.
    RandomEngine::seed(9);
    double start = director()->getTotalTime();
    auto* splash = run<SceneSplash>(SceneSplash::scene());
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("tpack/Kiwadorin-0.plist"));

    runUntil(start + expected.loadAt - 0.05);
    EXPECT_FALSE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("tpack/Kiwadorin-0.plist"))
        << "a frame early";
    // Looked up on each call, because the bar does not exist until the loading begins; until then
    // the result is null.
    auto bar = [&]() -> ProgressTimer* {
        for (Node* c : splash->getChildren())
            if (auto* p = dynamic_cast<ProgressTimer*>(c)) return p;
        return nullptr;
    };
    EXPECT_EQ(bar(), nullptr);
    std::vector<std::pair<double, float>> loads;  // when each pack came, and the bar then
    // The limit of 60 frames ends the loop if loading stalls, and the size check after it then
    // fails instead of the test hanging.
    for (int f = 0; f < 60 && loads.size() < 6; ++f) {
        frame();
        size_t loaded = 0;
        for (const char* p : GameApp::kGamePacks)
            loaded += SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(std::string("tpack/") + p + ".plist");
        // At most one pack more than already recorded may be present after a frame, so two
        // arriving together fail here.
        ASSERT_LE(loaded, loads.size() + 1) << "one pack at a time";
        if (loaded > loads.size()) loads.emplace_back(director()->getTotalTime() - start, bar() ? bar()->getPercentage() : -1);
    }
    ASSERT_EQ(loads.size(), 6u);
    // the first pack comes with the bar's first step, within the frames that start the scene and then the bar
    EXPECT_GE(loads[0].first, expected.loadAt);
    EXPECT_LT(loads[0].first, expected.loadAt + 3.5 / 60);
    for (size_t i = 1; i < loads.size(); ++i) {
        // Loads can happen only on a frame, so each 50 ms gap may be off by up to one frame.
        EXPECT_NEAR(loads[i].first - loads[i - 1].first, 0.05, 1.01 / 60) << i;
        EXPECT_GT(loads[i].second, loads[i - 1].second) << "the bar moves between the loads";
    }
    // The second pack comes when the bar has filled the first of its six parts, so it stands at
    // 100 / 6, about 16.7 percent.
    EXPECT_NEAR(loads[1].second, 100.0 / 6, 1e-3);

    // the last fill ends in the fade to the loading, the splash pack unloaded while it still shows
    runUntil(director()->getTotalTime() + 0.1);
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"replace\"", "\"to\":\"SceneLoading\"", "\"fade\":0.35"}).size(), 1u);
    EXPECT_FALSE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("tpack/SceneSplash.plist"));
    EXPECT_EQ(linesWith(lines, {"\"op\":\"unloadEffect\"", "sfx/parvistudio"}).size(), 1u);
    Sprite* background = nullptr;
    for (Node* c : splash->getChildren())
        if (auto* s = dynamic_cast<Sprite*>(c); s && s->getResourceName() == "SceneSplash/Splash.jpg") background = s;
    ASSERT_NE(background, nullptr);
    // The cache has forgotten the frame, but the sprite still on screen holds its own reference to
    // it, so the picture stays through the fade.
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("SceneSplash/Splash.jpg"), nullptr);
    ASSERT_NE(background->getSpriteFrame(), nullptr) << "the sprite keeps its frame after the pack left";
    ASSERT_NE(background->getTexture(), nullptr);
    EXPECT_GT(background->getTexture()->getPixelsWide(), 0);
}

TEST_F(FrontRoadTest, SplashReadsTheStoredChoicesAndClearsFirstStartOnlyOnce) {
    auto* store = UserDefault::getInstance();
    store->setIntegerForKey("lang", 1);
    store->setBoolForKey("FirstPlay1", false);
    // Set to the other language first, so the 1 checked below can only have come from the store.
    GlobalVar::language = 0;
    auto& lines = captureTrace();
    run<SceneSplash>(SceneSplash::scene());
    EXPECT_EQ(GlobalVar::language, 1);
    EXPECT_FALSE(CustomVar::isFirstPlay[0]);
    EXPECT_FALSE(store->getBoolForKey("f_st", true));
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"settings\"", "\"key\":\"f_st\""}).size(), 1u);
    // a second start finds it cleared and writes nothing
    run<SceneSplash>(SceneSplash::scene());
    // The trace is not cleared between the two starts, so a count still at one means the second
    // start wrote nothing.
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"settings\"", "\"key\":\"f_st\""}).size(), 1u);
    // The report key must not turn up in any log line.
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"log\"", "5e0d2b9a47f1c86e3d05b2a9f714c8e6"}).size(), 0u);
}

// "f_st" is cleared before the install report goes out, so a report that fails is not sent
// again at the next start: when the store is written, the report is not yet in flight.
TEST_F(FrontRoadTest, FirstStartIsClearedBeforeTheInstallReportIsSent) {
    // The invalid domain is reserved and never resolves, so the reports are really started but
    // cannot reach a server.
    kw::settings::contentServer() = "http://content.kiwadorin.invalid";
    // Gives transfers left from before up to ten frames to finish. Those that remain are counted
    // as the baseline and subtracted later.
    for (int i = 0; i < 10 && net::pendingTransfers() > 0; ++i) frame();
    const size_t before = net::pendingTransfers();
    std::vector<std::string> lines;
    // Stays at -1 if the flag is never written, so a missing write cannot pass for a write with
    // nothing in flight.
    long inFlightAtWrite = -1;
    // The sink notes the number of transfers at the moment the write is traced; checking after the
    // scene has started would be too late to tell the order.
    trace::setSink([&](const std::string& l) {
        lines.push_back(l);
        if (l.find("\"ev\":\"settings\"") != std::string::npos && l.find("\"key\":\"f_st\"") != std::string::npos)
            inFlightAtWrite = static_cast<long>(net::pendingTransfers() - before);
    });
    run<SceneSplash>(SceneSplash::scene());
    EXPECT_EQ(inFlightAtWrite, 0) << "written with a report already on its way";
    for (int i = 0; i < 30; ++i) frame();
    // The sink refers to local variables, so it has to be removed before they go out of scope.
    trace::setSink(nullptr);
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"http\"", "/api/app_install"}).size(), 1u) << "the report went out";
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"http\"", "/api/app_open"}).size(), 1u);
}

TEST_F(FrontRoadTest, LoadingFillsItsBarInOneSecondThenFadesToTheMenuInHalfASecond) {
    // A bare scene with one tagged layer stands in for the menu, so the fade can be followed
    // without building the real one.
    SceneStandIn menu("SceneMenu", [] {
        auto* s = Scene::create();
        auto* l = Layer::create();
        l->setTag(1);
        s->addChild(l);
        return s;
    });
    // SetUp unloaded the game packs and no splash runs here to load them, so the test does that
    // itself.
    for (const char* p : GameApp::kGamePacks) ParviRes::loadTexturePack(p);
    auto& lines = captureTrace();
    double start = director()->getTotalTime();
    auto* loading = run<SceneLoading>(SceneLoading::scene());
    ASSERT_NE(loading, nullptr);
    ASSERT_NE(loading->loadingBar, nullptr);
    EXPECT_TRUE(loading->freeze);
    runUntil(start + 0.5);
    // One frame is about 1.7 percent of the bar, so the margin of 2 allows a difference of a
    // single frame.
    EXPECT_NEAR(loading->loadingBar->getPercentage(), 50, 2);
    // The checks one frame before and one frame after the full second pin down when the fade
    // starts.
    runUntil(start + 1.0 - 1.0 / 60);
    EXPECT_TRUE(linesWith(lines, {"\"ev\":\"replace\"", "\"fade\":0.5"}).empty()) << "a frame early";
    runUntil(start + 1.0 + 1.0 / 60);
    // the stand-in menu's layer shows under its class name
    EXPECT_EQ(linesWith(lines, {"\"ev\":\"replace\"", "\"fade\":0.5"}).size(), 1u);
    EXPECT_FLOAT_EQ(loading->loadingBar->getPercentage(), 100);
}

}  // namespace
