// The host bridge against the Java stand-ins of java/: every host operation, the facades, the
// GlobalVar wrappers, and the host's events fired from a Java thread.
#include <thread>

#include "KiwadorinSettings.h"
#include "bridge/HostListeners.h"
#include "bridge/ParviAds.h"
#include "bridge/ParviAnalytics.h"
#include "engine/Application.h"
#include "engine/AudioEngine.h"
#include "engine/FileUtils.h"
#include "engine/Scheduler.h"
#include "frame/GlobalVar.h"
#include "host_table.h"
#include "jvm_support.h"
#include "support.h"

using namespace hosttable;

namespace {

// Local references made on this thread outlive nothing: the thread has no Java frame.
class LocalFrame {
public:
    // Room for 16 local references; the largest user here, fireOnJavaThread, makes five: the
    // class, three strings and the result.
    LocalFrame() { jvmtest::env()->PushLocalFrame(16); }
    // The null argument means no reference is carried out of the frame, so what a helper returns
    // must already be copied into a std::string.
    ~LocalFrame() { jvmtest::env()->PopLocalFrame(nullptr); }
};

// Copies the text, so the result outlives the Java reference. A null string becomes "<null>",
// which the tests cannot mistake for the empty text that means no calls or a successful fire.
std::string fromJava(JNIEnv* e, jstring s) {
    if (!s) return "<null>";
    const char* c = e->GetStringUTFChars(s, nullptr);
    std::string out = c;
    // The characters belong to the VM and are gone after this, so the copy has to come first.
    e->ReleaseStringUTFChars(s, c);
    return out;
}

// Gives a local reference, so each caller opens a LocalFrame before asking for it.
jclass hostLog() { return jvmtest::env()->FindClass("kwhost/HostLog"); }

// -Xcheck:jni wants every call into Java followed by an exception check.
void checkNoException(JNIEnv* e) {
    // With an exception pending most JNI calls are not allowed, so it is printed and then cleared.
    // ADD_FAILURE marks the test failed but lets the helper run on to its return.
    if (e->ExceptionCheck()) {
        e->ExceptionDescribe();
        e->ExceptionClear();
        ADD_FAILURE() << "a Java exception in the test's own call";
    }
}

// The stand-ins' calls since the last take, one a line.
std::string takeHostCalls() {
    LocalFrame f;
    JNIEnv* e = jvmtest::env();
    jclass c = hostLog();
    // Taking also empties the record. Calls are joined by a newline with none after the last, each
    // written as class path, dot, method and the arguments in brackets, so a single call compares
    // equal to its plain text.
    auto s = static_cast<jstring>(e->CallStaticObjectMethod(c, e->GetStaticMethodID(c, "take", "()Ljava/lang/String;")));
    checkNoException(e);
    // The std::string is built before f is destroyed, while s is still a valid reference.
    return fromJava(e, s);
}

void answer(const std::string& key, const std::string& value) {
    LocalFrame f;
    JNIEnv* e = jvmtest::env();
    jclass c = hostLog();
    e->CallStaticVoidMethod(c, e->GetStaticMethodID(c, "answer", "(Ljava/lang/String;Ljava/lang/String;)V"),
                            e->NewStringUTF(key.c_str()), e->NewStringUTF(value.c_str()));
    checkNoException(e);
}

// One VM serves the whole run, so an answer set in one test would still hold in the next if SetUp
// did not call this.
void clearAnswers() {
    LocalFrame f;
    JNIEnv* e = jvmtest::env();
    jclass c = hostLog();
    e->CallStaticVoidMethod(c, e->GetStaticMethodID(c, "clearAnswers", "()V"));
    checkNoException(e);
}

// Calls a native method of a stand-in class from a new Java thread, waiting for that thread.
std::string fireOnJavaThread(const char* classPath, const char* method, const char* arg) {
    LocalFrame f;
    JNIEnv* e = jvmtest::env();
    jclass c = hostLog();
    jmethodID m = e->GetStaticMethodID(c, "fireOnNewThread",
                                       "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
    // A null arg goes over as a Java null, which is how the null path is tested. The tests take an
    // empty result as success.
    auto s = static_cast<jstring>(e->CallStaticObjectMethod(c, m, e->NewStringUTF(classPath), e->NewStringUTF(method),
                                                            arg ? e->NewStringUTF(arg) : nullptr));
    checkNoException(e);
    return fromJava(e, s);
}

class BridgeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        jvmtest::createJvm(KW_HOST_CLASSPATH);
        JNIEnv* e = jvmtest::env();
        for (auto& cb : callbacks()) {
            // One frame per row, so the class references are released as the loop goes on.
            LocalFrame f;
            jclass cls = e->FindClass(cb.classPath);
            ASSERT_NE(cls, nullptr) << cb.classPath;
            // The JNI struct declares its two text fields as plain char pointers, hence the casts.
            JNINativeMethod m{const_cast<char*>(cb.method), const_cast<char*>(cb.sig), cb.fn};
            // Ties the C++ function to the class's native method directly, with no lookup by
            // exported name. It gives nonzero when the class declares no native method of this
            // name and signature, so a mistyped row stops here with its exported name.
            ASSERT_EQ(e->RegisterNatives(cls, &m, 1), 0) << cb.exported;
        }
    }
};

// The least an application needs to exist; one test keeps it alive while it calls the GlobalVar
// wrappers.
class TestApp : public eng::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
};

// Starts each test with default answers, an empty call record and banners allowed, and collects
// every trace line together with the thread that delivered it.
class BridgeJvmTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        clearAnswers();
        // The result is dropped on purpose: this only empties the record, so the first take in a
        // test holds that test's calls alone.
        takeHostCalls();
        ParviAds::_allowBanner = true;
        mainThread = std::this_thread::get_id();
        // The callbacks are entered on a Java thread, so the sink may run off the main thread; it
        // locks and notes where it ran. It holds this, so it must not be called once the fixture
        // is gone.
        eng::trace::setSink([this](const std::string& l) {
            std::lock_guard<std::mutex> lock(linesMutex);
            lines.push_back(l);
            threads.push_back(std::this_thread::get_id());
        });
    }
    void TearDown() override {
        // The flag is static and some tests clear it, so it is put back before the next test.
        ParviAds::_allowBanner = true;
        EngineTest::TearDown();
    }
    // Both lists go together, so that entry i of one still belongs to entry i of the other.
    void clearLines() {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.clear();
        threads.clear();
    }
    int count(const std::string& part) {
        std::lock_guard<std::mutex> lock(linesMutex);
        int n = 0;
        // Adds one for each line holding the part, however often it occurs in that line.
        for (auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    // True for an empty list as well, so for receivers that trace nothing this proves nothing by
    // itself.
    bool allOnMainThread() {
        std::lock_guard<std::mutex> lock(linesMutex);
        for (auto id : threads)
            if (id != mainThread) return false;
        return true;
    }
    // Functions queued for the main thread and not yet run; frame() is what empties the queue.
    static size_t pending() { return director()->getScheduler()->pendingMainThreadFunctions(); }

    // Guards lines and threads, which the sink fills and the helpers read.
    std::mutex linesMutex;
    std::vector<std::string> lines;
    std::vector<std::thread::id> threads;
    std::thread::id mainThread;
};

}  // namespace

TEST_F(BridgeJvmTest, EveryHostOperationReachesItsJavaMethodWithItsArgumentsAndConvertsTheResult) {
    // Changes with the table: a row added or removed there needs this number changed too.
    ASSERT_EQ(hostOps().size(), 55u);
    for (auto& op : hostOps()) {
        SCOPED_TRACE(op.native);
        clearLines();
        std::string result = op.call();
        // Equality with one line also rules out a second Java call. For displayToast the text ends
        // in showToast(Tersimpan ü,3).
        EXPECT_EQ(takeHostCalls(), std::string(op.classPath) + "." + op.method + "(" + op.args + ")");
        EXPECT_EQ(result, op.answer);
        // The trace must name the same class, method and signature as the table, in exactly one
        // line.
        EXPECT_EQ(count(std::string(R"("ev":"host","class":")") + op.classPath + R"(","method":")" + op.method +
                        R"(","sig":")" + op.sig + "\""),
                  1);
        // The log line belongs to a failed lookup, so a host that has the method must cause none.
        EXPECT_EQ(count(R"("ev":"log")"), 0);
    }
}

TEST_F(BridgeJvmTest, ResultsFollowTheHostsAnswerAndANullStringIsEmptyText) {
    int checked = 0;
    for (auto& op : hostOps()) {
        std::string sig = op.sig;
        // The return type is the end of the signature: "()Z" gives Z, and "()Ljava/lang/String;"
        // ends in a semicolon and is marked S. V is skipped, since an action has no result to
        // change.
        char code = sig.back() == ';' ? 'S' : sig.back();
        if (code == 'V') continue;
        SCOPED_TRACE(op.native);
        const char* reply = code == 'Z' ? "false" : code == 'I' ? "-3" : code == 'F' ? "0.25" : "null";
        const char* expected = code == 'Z' ? "false" : code == 'I' ? "-3" : code == 'F' ? "0.25" : "";
        answer(std::string(op.classPath) + "." + op.method, reply);
        EXPECT_EQ(op.call(), expected);
        ++checked;
    }
    // Nine bool, five string, three int and one float operation; the count keeps the V test above
    // from skipping rows unnoticed.
    EXPECT_EQ(checked, 18);
    // Letters outside ASCII take two bytes in UTF-8 and must come back whole.
    answer(std::string(kCreative) + ".getCountry", "Indonésia ü");
    EXPECT_EQ(getCountry(), "Indonésia ü");
}

TEST_F(BridgeJvmTest, LogEventGoesToLogScreenAndBannerLoadedAsksForInternetAccess) {
    // Two operations whose Java method has another name than their own; the expected text pins the
    // pairing.
    logEvent("Play");
    EXPECT_TRUE(isBannerLoaded());
    EXPECT_EQ(takeHostCalls(),
              "com/parvistudio/library/FirebaseWrapper.logScreen(Play)\n"
              "com/parvistudio/wrapper/CreativeWrapper.hasInternetAccess()");
}

TEST_F(BridgeJvmTest, GlobalVarWrappersReachTheirHostMethods) {
    // jniCopyScreenshot is given only a file name and puts this path in front for the source,
    // while the target stays the bare name.
    std::string writable = eng::FileUtils::getInstance()->getWritablePath();
    const std::string cw = kCreative;
    struct Case {
        const char* name;
        std::function<std::string()> call;
        std::string calls, result;
    } cases[] = {
        {"jniShowMail", [] { GlobalVar::jniShowMail(); return std::string(); }, cw + ".showMail()", ""},
        {"jniShowRate", [] { GlobalVar::jniShowRate(); return std::string(); }, cw + ".showRate()", ""},
        {"jniShowMore", [] { GlobalVar::jniShowMore(); return std::string(); }, cw + ".showMore()", ""},
        {"jniIsTablet", [] { return text(GlobalVar::jniIsTablet()); }, cw + ".isTablet()", "true"},
        {"jniCopyScreenshot", [] { GlobalVar::jniCopyScreenshot("s.png"); return std::string(); },
         cw + ".copyFileToSD(" + writable + "s.png,s.png)", ""},
        {"jniOpenOtherApps", [] { GlobalVar::jniOpenOtherApps("com.example.c"); return std::string(); },
         cw + ".openOtherApp(com.example.c)", ""},
        {"jniDisplayToast", [] { GlobalVar::jniDisplayToast("Saved", 2); return std::string(); },
         cw + ".showToast(Saved,2)", ""},
        {"jniHasInternet", [] { return text(GlobalVar::jniHasInternet()); }, cw + ".hasInternetAccess()", "true"},
        {"jniGetUUID", [] { return GlobalVar::jniGetUUID(); }, cw + ".getUUID()", "answer:getUUID"},
        {"jniGetCountry", [] { return GlobalVar::jniGetCountry(); }, cw + ".getCountry()", "answer:getCountry"},
        {"jniGetStringFromURL", [] { return GlobalVar::jniGetStringFromURL("https://b.example/"); },
         cw + ".getStringFromURL(https://b.example/)", "answer:getStringFromURL"},
        {"jniGetPackageName", [] { return GlobalVar::jniGetPackageName(); }, cw + ".getPackageName()",
         "answer:getPackageName"},
    };
    // Each case takes the record after its own call, so a stray call is reported under the wrapper
    // that made it.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(takeHostCalls(), c.calls);
    }
}

TEST_F(BridgeJvmTest, WrappersOutsideTheHostNeverCallIt) {
    TestApp app;
    EXPECT_EQ(GlobalVar::jniGetName(), "");
    EXPECT_EQ(GlobalVar::jniGetVersion(), eng::DesktopHost::get().version);
    GlobalVar::jniShowUrl("https://c.example/");
    GlobalVar::jniShowFB();
    GlobalVar::jniShowInstagram();
    GlobalVar::jniShowTwitter();
    GlobalVar::jniShowGooglePlus();
    GlobalVar::jniExitApp();
    // Leaving the game goes through the director, not through the host.
    EXPECT_TRUE(director()->hasEnded());
    // One from jniShowUrl and one from each of the four social pages.
    EXPECT_EQ(count(R"("ev":"url")"), 5);
    EXPECT_EQ(count(R"("ev":"host")"), 0);
    EXPECT_EQ(takeHostCalls(), "");  // in particular not CreativeWrapper.exit
}

// The banner calls go to AdMob alone. The interstitial question goes to AdMob first and to Kidoz
// only after a no, so the three answers tried are yes, no then yes, and no twice.
TEST_F(BridgeJvmTest, AdFacadeAndAnalyticsUseTheirOwnHostMethods) {
    ParviAds::hideBanner();
    EXPECT_FALSE(ParviAds::_allowBanner);
    EXPECT_TRUE(ParviAds::isBannerReady());
    EXPECT_EQ(takeHostCalls(),
              "com/parvistudio/library/AdMobBannerWrapper.hideBanner()\n"
              "com/parvistudio/library/AdMobBannerWrapper.isBannerReady()");

    EXPECT_TRUE(ParviAds::isInterstitialReady());
    EXPECT_EQ(takeHostCalls(), "com/parvistudio/library/AdMobInterstitialAdsWrapper.isInterstitialReady()");
    answer("com/parvistudio/library/AdMobInterstitialAdsWrapper.isInterstitialReady", "false");
    EXPECT_TRUE(ParviAds::isInterstitialReady());
    answer("com/parvistudio/library/KidozInterstitialAdsWrapper.isInterstitialReady", "false");
    EXPECT_FALSE(ParviAds::isInterstitialReady());
    // Two questions since the last take, and each asked both networks, which makes four lines in
    // this order.
    EXPECT_EQ(takeHostCalls(),
              "com/parvistudio/library/AdMobInterstitialAdsWrapper.isInterstitialReady()\n"
              "com/parvistudio/library/KidozInterstitialAdsWrapper.isInterstitialReady()\n"
              "com/parvistudio/library/AdMobInterstitialAdsWrapper.isInterstitialReady()\n"
              "com/parvistudio/library/KidozInterstitialAdsWrapper.isInterstitialReady()");

    ParviAnalytics::logScreen("ScenePilihBermain");
    ParviAnalytics::logAction("Button", "Twitter");
    EXPECT_EQ(takeHostCalls(),
              "com/parvistudio/library/FirebaseWrapper.logScreen(ScenePilihBermain)\n"
              "com/parvistudio/library/FirebaseWrapper.logEvent(Button,Twitter)");
}

TEST_F(BridgeJvmTest, EventsFromAJavaThreadReturnAtOnceAndRunOnTheMainThreadAtTheNextFrame) {
    auto oldPaths = eng::FileUtils::getInstance()->getSearchPaths();
    // The theme has to be found among the test's assets for music to start; the old paths are put
    // back at the end because the FileUtils object is shared.
    eng::FileUtils::getInstance()->setSearchPaths({KW_ASSETS_DIR});
    auto* audio = eng::AudioEngine::getInstance();
    audio->setBackend(nullptr);
    audio->playBackgroundMusic("sfx/theme.ogg", true);
    // The pause and resume checks read this state, so music must be playing before the loop.
    ASSERT_TRUE(audio->isBackgroundMusicPlaying());
    ASSERT_EQ(callbacks().size(), 21u);

    for (auto& cb : callbacks()) {
        SCOPED_TRACE(cb.exported);
        // What each receiver needs to show its work.
        if (cb.receiver == Receiver::Resumed) {
            // Stopped and paused beforehand, since a resume of something already running would
            // show no change.
            director()->stopAnimation();
            audio->pauseBackgroundMusic();
        }
        // The banner receivers act only while banners are not allowed; with the flag true they
        // leave the host alone.
        if (cb.receiver == Receiver::BannerLoaded || cb.receiver == Receiver::BannerNotLoaded)
            ParviAds::_allowBanner = false;
        bool wasAnimating = director()->isAnimating();
        takeHostCalls();
        // Comes after the preparation, whose own trace lines would otherwise be counted.
        clearLines();

        ASSERT_EQ(fireOnJavaThread(cb.classPath, cb.method, "/sdcard/Pictures/shot 1.png"), "");
        // Queued, not run: the Java thread is already done and nothing has changed.
        EXPECT_EQ(pending(), 1u);
        // Compared with the state noted before firing, because the Resumed row starts with
        // animation stopped.
        EXPECT_EQ(director()->isAnimating(), wasAnimating);
        EXPECT_EQ(count("\"ev\""), 0);
        EXPECT_EQ(takeHostCalls(), "");

        // Runs one frame, in which the queued receiver does its work on this thread.
        frame();
        EXPECT_EQ(pending(), 0u);
        EXPECT_TRUE(allOnMainThread());
        switch (cb.receiver) {
            case Receiver::CopyDone:
                EXPECT_EQ(count(R"("ev":"message","title":"Screenshot Captured","text":"/sdcard/Pictures/shot 1.png")"), 1);
                break;
            case Receiver::Paused:
                EXPECT_FALSE(director()->isAnimating());
                EXPECT_EQ(count(R"("op":"pauseAllEffects")"), 1);
                EXPECT_EQ(count(R"("op":"pauseMusic")"), 1);
                EXPECT_FALSE(audio->isBackgroundMusicPlaying());
                // Starts animation and music again, so that the following rows begin from a
                // running game.
                director()->startAnimation();
                audio->resumeBackgroundMusic();
                break;
            case Receiver::Resumed:
                EXPECT_TRUE(director()->isAnimating());
                EXPECT_EQ(count(R"("op":"resumeAllEffects")"), 1);
                EXPECT_TRUE(audio->isBackgroundMusicPlaying());
                break;
            case Receiver::Shown:
            case Receiver::Dismissed:
                // These events have no visible effect: no trace line and no host call.
                EXPECT_EQ(count("\"ev\""), 0);
                EXPECT_EQ(takeHostCalls(), "");
                break;
            case Receiver::BannerLoaded:
            case Receiver::BannerNotLoaded:
                // Whichever network reports, and whether its banner loaded or not, the one call is
                // AdMob's hideBanner.
                EXPECT_EQ(takeHostCalls(), "com/parvistudio/library/AdMobBannerWrapper.hideBanner()");
                break;
        }
    }
    // A null path from the host is shown as empty text.
    clearLines();
    ASSERT_EQ(fireOnJavaThread(kCreative, "onCopyFileToSDSuccess", nullptr), "");
    frame();
    EXPECT_EQ(count(R"("title":"Screenshot Captured","text":"")"), 1);
    audio->setBackend(nullptr);
    eng::FileUtils::getInstance()->setSearchPaths(oldPaths);
}

TEST_F(BridgeJvmTest, BannerEventBeforeAnySceneHidTheBannerLeavesItAlone) {
    // SetUp leaves the flag true, the state before a scene has called hideBanner.
    ASSERT_TRUE(ParviAds::_allowBanner);
    ASSERT_EQ(fireOnJavaThread("com/parvistudio/library/KidozBannerWrapper", "onBannerLoaded", nullptr), "");
    // The event must have been run, not just queued, for the empty record to mean anything.
    frame();
    EXPECT_EQ(takeHostCalls(), "");
}

// The environment is registered before the run, so its SetUp comes ahead of the first test.
// Googletest takes ownership of the object, which is why it is not deleted here.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new BridgeEnvironment());
    return RUN_ALL_TESTS();
}
