// The ad facade, analytics, the host wrappers of GlobalVar and the host events, against a
// scripted host back end (the real Java VM is exercised in tests/jvm).
#include <map>
#include <set>
#include <thread>

#include "KiwadorinSettings.h"
#include "bridge/HostCallbacks.h"
#include "bridge/HostListeners.h"
#include "bridge/ParviAds.h"
#include "bridge/ParviAnalytics.h"
#include "engine/Application.h"
#include "engine/AudioEngine.h"
#include "engine/FileUtils.h"
#include "engine/jni/JniHelper.h"
#include "frame/GlobalVar.h"
#include "support.h"

namespace jni = eng::jni;

namespace {

// Lists the calls as "class.method sig (args)" and answers booleans from a table; a class
// listed in `missing` is not found, as the JNI back end reports it (one log line).
class ScriptedHost : public jni::Backend {
public:
    // Every call is listed before the missing class is looked at, so a call to an absent class
    // appears in `calls` too. `missing` holds full paths with slashes, while `answers` uses the
    // short class name and the method, as in "AdMobBannerWrapper.showBanner".
    jni::Result callStatic(const std::string& cls, const std::string& method, const std::string& sig,
                           jni::Type, const std::vector<jni::Arg>& args) override {
        // Keeps what follows the last slash. For a name without a slash, npos + 1 wraps to 0 and
        // the whole name is kept.
        std::string c = cls.substr(cls.rfind('/') + 1) + "." + method + " " + sig;
        std::string a;
        for (auto& arg : args) a += (a.empty() ? "" : ",") + (arg.type == jni::Type::Int ? std::to_string(arg.i) : arg.s);
        if (!args.empty()) c += " (" + a + ")";
        calls.push_back(c);
        jni::Result r;
        if (missing.count(cls)) {
            eng::log("host call: class %s not found (method %s, signature %s)", cls.c_str(), method.c_str(),
                     sig.c_str());
            return r;
        }
        r.found = true;
        // A method without a scripted answer gets false, since the map's operator[] adds a missing
        // key with that value.
        r.b = answers[cls.substr(cls.rfind('/') + 1) + "." + method];
        return r;
    }
    std::vector<std::string> calls;
    std::map<std::string, bool> answers;
    std::set<std::string> missing;
};

// The least an Application needs in order to exist. Creating one on the stack gives the wrappers
// an application object for the length of the test.
class TestApp : public eng::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
};

// Puts the scripted host in place of the JNI back end for each test. The banner permission is
// static and would carry over between tests, so it is set both before and after.
class BridgeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto h = std::make_unique<ScriptedHost>();
        // The back end is handed over to the JNI layer in the next line, so this plain pointer is
        // taken first. It is valid until TearDown installs another back end.
        host = h.get();
        jni::setBackend(std::move(h));
        ParviAds::_allowBanner = true;
    }
    void TearDown() override {
        jni::setBackend(jni::makeDesktopBackend());
        ParviAds::_allowBanner = true;
        // Some tests install their own audio back end; it is removed here, before the engine
        // itself is taken down.
        eng::AudioEngine::getInstance()->setBackend(nullptr);
        EngineTest::TearDown();
    }
    int countEvents(const char* ev) const {
        int n = 0;
        // The closing quote belongs to the tag, so "log" does not also match an event whose name
        // merely begins with it.
        std::string tag = std::string("\"ev\":\"") + ev + "\"";
        for (auto& l : traceLines) n += l.find(tag) != std::string::npos;
        return n;
    }
    bool traced(const std::string& part) const {
        for (auto& l : traceLines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    using Calls = std::vector<std::string>;
    ScriptedHost* host = nullptr;
};

}  // namespace

// --- the ad facade

TEST_F(BridgeTest, ShowOperationsChangeNothingAndCallNothing) {
    auto& lines = captureTrace();
    // The operations without a result are wrapped to return false, so one loop can check them
    // together with the two queries, whose own answer must be false.
    const std::vector<std::pair<const char*, std::function<bool()>>> ops = {
        {"showBanner", [] { ParviAds::showBanner(); return false; }},
        {"setBannerToTop", [] { ParviAds::setBannerToTop(); return false; }},
        {"setBannerToBottom", [] { ParviAds::setBannerToBottom(); return false; }},
        {"setBannerBackdropVisible", [] { ParviAds::setBannerBackdropVisible(true); ParviAds::setBannerBackdropVisible(false); return false; }},
        {"showInterstitial", [] { ParviAds::showInterstitial(true); ParviAds::showInterstitial(false); return false; }},
        {"showCrossInterstitial", [] { ParviAds::showCrossInterstitial(); return false; }},
        {"showTriggeredAds", [] { ParviAds::showTriggeredAds(); return false; }},
        {"showInterstitialVideo", [] { ParviAds::showInterstitialVideo(); return false; }},
        {"isTriggeredAdsReady", [] { return ParviAds::isTriggeredAdsReady(); }},
        {"isInterstitialVideoAvailable", [] { return ParviAds::isInterstitialVideoAvailable(); }},
    };
    // The host would answer true here. A false from isTriggeredAdsReady therefore shows that the
    // host was not asked.
    host->answers = {{"AdMobBannerWrapper.showBanner", true}, {"AdMobTriggeredAdsWrapper.isTriggeredAdsReady", true}};
    // Both values of the permission are tried, because the operations must neither depend on it
    // nor change it.
    for (bool allow : {true, false}) {
        ParviAds::_allowBanner = allow;
        for (auto& [name, op] : ops)
            for (int k = 0; k < 3; ++k) EXPECT_FALSE(op()) << name;
        EXPECT_EQ(ParviAds::_allowBanner, allow);
    }
    EXPECT_TRUE(host->calls.empty());
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(ParviAds::_AdServiceID, 3);
}

TEST_F(BridgeTest, HideBannerClearsThePermissionAndHidesTheAdMobBannerEvenWithoutTheClass) {
    EXPECT_TRUE(ParviAds::_allowBanner);
    ParviAds::hideBanner();
    EXPECT_FALSE(ParviAds::_allowBanner);
    EXPECT_EQ(host->calls, (Calls{"AdMobBannerWrapper.hideBanner ()V"}));

    ParviAds::_allowBanner = true;
    // With the class missing, the permission must still be cleared, and the failed call leaves
    // exactly one log line.
    host->missing = {"com/parvistudio/library/AdMobBannerWrapper"};
    auto& lines = captureTrace();
    ParviAds::hideBanner();
    EXPECT_FALSE(ParviAds::_allowBanner);
    EXPECT_EQ(countEvents("log"), 1) << lines.size();
}

TEST_F(BridgeTest, BannerEventsHideTheBannerOnlyOnceASceneHasHiddenIt) {
    // The permission is still set at this point, so neither event may call the host.
    ParviAdsListener::onBannerLoaded();
    ParviAdsListener::onBannerFailedToLoad();
    EXPECT_TRUE(host->calls.empty());
    EXPECT_TRUE(ParviAds::_allowBanner);

    ParviAds::hideBanner();  // the splash
    // Removes the call made by hideBanner itself, so the list below holds one call for each of the
    // three events and nothing else.
    host->calls.clear();
    ParviAdsListener::onBannerLoaded();
    ParviAdsListener::onBannerFailedToLoad();
    ParviAdsListener::onBannerLoaded();
    EXPECT_EQ(host->calls, (Calls{"AdMobBannerWrapper.hideBanner ()V", "AdMobBannerWrapper.hideBanner ()V",
                                  "AdMobBannerWrapper.hideBanner ()V"}));
    // Interstitial events never touch the game.
    host->calls.clear();
    ParviAdsListener::onInterstitialShown();
    ParviAdsListener::onInterstitialDismissed();
    EXPECT_TRUE(host->calls.empty());
}

TEST_F(BridgeTest, InterstitialReadyAsksKidozOnlyWhenAdMobDidNotAnswerTrue) {
    const std::string admob = "AdMobInterstitialAdsWrapper.isInterstitialReady ()Z";
    const std::string kidoz = "KidozInterstitialAdsWrapper.isInterstitialReady ()Z";
    // Each row lists the calls it expects as well as the answer: a yes from AdMob must end the
    // search, so Kidoz does not appear in the first row.
    struct Case {
        bool admobAnswer, admobMissing, kidozAnswer;
        Calls calls;
        bool ready;
    } cases[] = {
        {true, false, false, {admob}, true},
        {false, false, true, {admob, kidoz}, true},
        {false, false, false, {admob, kidoz}, false},
        {true, true, true, {admob, kidoz}, true},  // a missing AdMob class counts as not ready
        {true, true, false, {admob, kidoz}, false},
    };
    for (auto& c : cases) {
        host->calls.clear();
        host->answers = {{"AdMobInterstitialAdsWrapper.isInterstitialReady", c.admobAnswer},
                         {"KidozInterstitialAdsWrapper.isInterstitialReady", c.kidozAnswer}};
        // The absent class of one row must not reach the next. In the fourth row AdMob is scripted
        // to say yes, but its class is missing, so that answer is never read and Kidoz decides.
        host->missing.clear();
        if (c.admobMissing) host->missing.insert("com/parvistudio/library/AdMobInterstitialAdsWrapper");
        EXPECT_EQ(ParviAds::isInterstitialReady(), c.ready);
        EXPECT_EQ(host->calls, c.calls);
    }
    host->answers = {{"AdMobBannerWrapper.isBannerReady", true}};
    EXPECT_TRUE(ParviAds::isBannerReady());
}

// --- analytics

TEST_F(BridgeTest, AnalyticsReportsReachFirebaseWithTheirTextsInOrder) {
    ParviAnalytics::logScreen("SceneSetting");
    ParviAnalytics::logAction("Button", "Facebook");
    EXPECT_EQ(host->calls, (Calls{"FirebaseWrapper.logScreen (Ljava/lang/String;)V (SceneSetting)",
                                  "FirebaseWrapper.logEvent (Ljava/lang/String;Ljava/lang/String;)V (Button,Facebook)"}));
}

// --- GlobalVar wrappers that do not call the host

TEST_F(BridgeTest, ExitAppEndsAudioAndTheRunLoopWithoutAskingTheHost) {
    // The trace is captured first, because the end of the audio can be seen only there. The host's
    // list stays empty: leaving the program is done by the engine alone.
    auto& lines = captureTrace();
    GlobalVar::jniExitApp();
    EXPECT_TRUE(director()->hasEnded());
    EXPECT_TRUE(traced(R"("op":"end")"));
    EXPECT_TRUE(host->calls.empty());
    EXPECT_EQ(countEvents("host"), 0) << lines.size();
}

TEST_F(BridgeTest, PageAddressesGoToTheApplicationsOpenUrl) {
    TestApp app;
    captureTrace();
    // The address has a query part to show that it arrives unchanged.
    GlobalVar::jniShowUrl("https://x.example/p?q=1");
    GlobalVar::jniShowFB();
    GlobalVar::jniShowInstagram();
    GlobalVar::jniShowTwitter();
    GlobalVar::jniShowGooglePlus();
    std::vector<std::string> urls;
    for (auto& l : traceLines)
        if (l.find(R"("ev":"url")") != std::string::npos) urls.push_back(l);
    // An ASSERT, since the loop below reads five entries by index.
    ASSERT_EQ(urls.size(), 5u);
    const char* expected[] = {"https://x.example/p?q=1", kw::settings::facebookPageUrl,
                              kw::settings::instagramPageUrl, kw::settings::twitterPageUrl,
                              kw::settings::googlePlusPageUrl};
    std::set<std::string> distinct;
    for (size_t k = 0; k < 5; ++k) {
        // The addresses are compared in the order of the calls, and the quotes on both sides rule
        // out a longer address that only contains the expected one.
        EXPECT_NE(urls[k].find(std::string("\"url\":\"") + expected[k] + "\""), std::string::npos) << urls[k];
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // address begins with "http".
        EXPECT_EQ(std::string(expected[k]).rfind("http", 0), 0u) << expected[k];
        distinct.insert(expected[k]);
    }
    // Five different addresses mean that no two wrappers can share a page unnoticed.
    EXPECT_EQ(distinct.size(), 5u);
    EXPECT_TRUE(host->calls.empty());
}

TEST_F(BridgeTest, WithoutAnApplicationObjectUrlsAndVersionAreLoggedNotOpened) {
    // Guards the premise: an application object left alive elsewhere would make the wrappers take
    // their other path.
    ASSERT_EQ(eng::Application::getInstance(), nullptr);
    captureTrace();
    GlobalVar::jniShowTwitter();
    EXPECT_EQ(GlobalVar::jniGetVersion(), "");
    EXPECT_EQ(countEvents("url"), 0);
    EXPECT_EQ(countEvents("log"), 2);
}

TEST_F(BridgeTest, NameIsAlwaysEmptyAndVersionComesFromTheApplication) {
    TestApp app;
    eng::DesktopHost::get().version = "2.4.1";
    EXPECT_EQ(GlobalVar::jniGetVersion(), "2.4.1");
    // The version is shared by the whole process, so it is put back. The check above is an EXPECT,
    // which goes on after a failure, so this line is reached either way.
    eng::DesktopHost::get().version = "1.0";
    EXPECT_EQ(GlobalVar::jniGetName(), "");
    EXPECT_TRUE(host->calls.empty());
}

TEST_F(BridgeTest, CopyScreenshotPassesTheFullWritablePathAndTheName) {
    // The file name is appended directly, so the writable path has to end in its separator.
    std::string writable = eng::FileUtils::getInstance()->getWritablePath();
    GlobalVar::jniCopyScreenshot("shot 1.png");
    EXPECT_EQ(host->calls, (Calls{"CreativeWrapper.copyFileToSD (Ljava/lang/String;Ljava/lang/String;)V (" +
                                  writable + "shot 1.png,shot 1.png)"}));
}

// --- the host's events

TEST_F(BridgeTest, ScreenshotCopiedOpensAMessageBoxWithThePathAsIs) {
    captureTrace();
    // The path holds "%s" and "%d" to show that it is treated as plain text: used as a format
    // string, it would come out changed.
    CreativeWrapperListener::onCopyFileToSDSuccess("/sdcard/Pictures/100%s %d.png");
    EXPECT_TRUE(traced(R"("ev":"message","title":"Screenshot Captured","text":"/sdcard/Pictures/100%s %d.png")"));
}

TEST_F(BridgeTest, PauseStopsFramesAndSoundAndResumeBringsBothBackUnconditionally) {
    auto rec = std::make_unique<eng::RecordingBackend>();
    // The engine takes over the recorder below, and this pointer reads its calls afterwards. It is
    // good until TearDown sets another back end.
    auto* audio = rec.get();
    eng::AudioEngine::getInstance()->setBackend(std::move(rec));
    auto oldPaths = eng::FileUtils::getInstance()->getSearchPaths();
    // Points the search at the real assets so that the theme can be found. The old paths are put
    // back at the end, which is reached because the test uses only EXPECT.
    eng::FileUtils::getInstance()->setSearchPaths({KW_ASSETS_DIR});
    eng::AudioEngine::getInstance()->playBackgroundMusic("sfx/theme.ogg", true);

    CreativeWrapperListener::onAppPaused();
    EXPECT_FALSE(director()->isAnimating());
    EXPECT_FALSE(eng::AudioEngine::getInstance()->isBackgroundMusicPlaying());
    CreativeWrapperListener::onAppResumed();
    EXPECT_TRUE(director()->isAnimating());
    EXPECT_TRUE(eng::AudioEngine::getInstance()->isBackgroundMusicPlaying());
    // A resume with nothing paused is harmless: the frame loop and the music keep going.
    CreativeWrapperListener::onAppResumed();
    EXPECT_TRUE(director()->isAnimating());
    EXPECT_TRUE(eng::AudioEngine::getInstance()->isBackgroundMusicPlaying());
    // With no music playing, a pause leaves the music alone.
    eng::AudioEngine::getInstance()->stopBackgroundMusic();
    CreativeWrapperListener::onAppPaused();
    CreativeWrapperListener::onAppResumed();
    // Works on a copy, so removing the first entry leaves the recorder as it is.
    std::vector<std::string> calls = audio->calls();
    calls.erase(calls.begin());  // playMusic
    // Reads in step with the test: a pause and a resume with music, a second resume that touches
    // only the effects, the stop, and then a pause and a resume that leave the stopped music
    // alone.
    EXPECT_EQ(calls, (Calls{"pauseAllEffects", "pauseMusic", "resumeAllEffects", "resumeMusic", "resumeAllEffects",
                            "stopMusic", "pauseAllEffects", "resumeAllEffects"}));
    eng::FileUtils::getInstance()->setSearchPaths(oldPaths);
}

TEST_F(BridgeTest, HostEventsByJavaMethodNameRunTheirReceiverAtTheNextFrame) {
    std::vector<std::string> names;
    for (auto& e : hostEvents()) names.push_back(e.method);
    // The names are those the host sends, in the order of the table. They can differ from the
    // receivers': "onBannerNotLoaded" runs onBannerFailedToLoad.
    EXPECT_EQ(names, (Calls{"onCopyFileToSDSuccess", "onAppPaused", "onAppResumed", "onInterstitialShown",
                            "onAmazonInterstitialShown", "onInterstitialDismissed", "onAmazonInterstitialDismissed",
                            "onBannerLoaded", "onBannerNotLoaded"}));
    EXPECT_EQ(findHostEvent("onBannerFailedToLoad"), nullptr);  // the receiver's name, not the host's
    ASSERT_NE(findHostEvent("onCopyFileToSDSuccess"), nullptr);
    EXPECT_TRUE(findHostEvent("onCopyFileToSDSuccess")->takesText);
    EXPECT_FALSE(findHostEvent("onAppPaused")->takesText);

    captureTrace();
    // With the permission cleared, the banner event causes a call to the host, which makes its
    // arrival visible.
    ParviAds::_allowBanner = false;
    // The events are posted from another thread, as a host may do. After the join they are surely
    // posted, yet nothing has run: the receivers wait for the next frame on the test's own thread.
    std::thread t([] {
        postHostEvent(*findHostEvent("onBannerNotLoaded"), "");
        postHostEvent(*findHostEvent("onCopyFileToSDSuccess"), "/tmp/a.png");
    });
    t.join();
    EXPECT_TRUE(host->calls.empty());
    EXPECT_EQ(countEvents("message"), 0);
    frame();
    EXPECT_EQ(host->calls, (Calls{"AdMobBannerWrapper.hideBanner ()V"}));
    EXPECT_TRUE(traced(R"("title":"Screenshot Captured","text":"/tmp/a.png")"));
}

TEST_F(BridgeTest, AResumePostedWhileTheFrameLoopIsStoppedStillArrives) {
    // The pause is only posted here; the frame after it runs the receiver, which stops the frame
    // loop.
    postHostEvent(*findHostEvent("onAppPaused"), "");
    frame();
    ASSERT_FALSE(director()->isAnimating());
    unsigned frozenAt = director()->getTotalFrames();
    postHostEvent(*findHostEvent("onAppResumed"), "");
    // Posted events are handled even while the loop is stopped. Otherwise a resume could never
    // arrive and the game would stay frozen.
    frame();
    EXPECT_TRUE(director()->isAnimating());
    frame();
    // Two frames have been asked for since the pause, but the total grows by one: the frame that
    // only brought the resume is not counted, the one after it is.
    EXPECT_EQ(director()->getTotalFrames(), frozenAt + 1);
}
