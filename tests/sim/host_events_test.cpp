// The host's events delivered by the runner's `host EVENT [ARG]`: each through the game's
// receivers, at the frame after the command, as the Java host's calls arrive.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "sim/harness.h"

namespace {

using sim::num;
using sim::str;

const std::vector<std::string> kDemo = {"--start", "SceneDemo"};

// Trace events after the first hostEvent, as "ev op-or-name", with their times.
std::vector<std::pair<std::string, double>> afterFirstHostEvent(const sim::Result& r) {
    std::vector<std::pair<std::string, double>> out;
    bool on = false;
    for (auto& l : r.trace) {
        std::string ev = str(l.doc, "ev");
        if (ev == "hostEvent") on = true;
        if (!on || ev == "asset" || ev == "log") continue;
        std::string what = str(l.doc, "op");
        if (what.empty()) what = str(l.doc, "name");
        if (what.empty()) what = str(l.doc, "method");
        out.emplace_back(ev + " " + what, num(l.doc, "t"));
    }
    return out;
}

}  // namespace

TEST(RunnerHostEvents, PauseResumeAndScreenshotReachTheirReceiversAtTheNextFrame) {
    auto r = sim::run({kDemo,
                       "wait 0.5\n"
                       "host onCopyFileToSDSuccess /sdcard/Pictures/shot 1.png\n"
                       "wait 0.1\n"
                       "host onAppPaused\n"
                       "wait 1\n"
                       "host onAppResumed\n"
                       "wait 0.1\n"
                       "quit\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto* msg = r.find("message", "title", "Screenshot Captured");
    ASSERT_NE(msg, nullptr) << r.traceText;
    EXPECT_EQ(str(*msg, "text"), "/sdcard/Pictures/shot 1.png");

    // The demo plays its music, so the pause pauses the music too.
    auto evs = afterFirstHostEvent(r);
    std::vector<std::string> names;
    for (auto& e : evs) names.push_back(e.first);
    EXPECT_EQ(names, (std::vector<std::string>{"hostEvent onCopyFileToSDSuccess", "message ", "hostEvent onAppPaused",
                                               "audio pauseAllEffects", "audio pauseMusic", "hostEvent onAppResumed",
                                               "audio resumeAllEffects", "audio resumeMusic"}))
        << r.traceText;
    ASSERT_EQ(evs.size(), 8u);
    const double frame = 1.0 / 60;
    EXPECT_NEAR(evs[1].second - evs[0].second, frame, 1e-3);  // the message box one frame later
    EXPECT_NEAR(evs[3].second - evs[2].second, frame, 1e-3);
    // The paused second moved no game time; the resume still arrived.
    EXPECT_NEAR(evs[6].second, evs[3].second, 1e-3);
}

TEST(RunnerHostEvents, EveryEventIsAcceptedAndAdEventsLeaveABannerNoSceneHidAlone) {
    const char* events[] = {"onInterstitialShown",    "onAmazonInterstitialShown", "onInterstitialDismissed",
                            "onAmazonInterstitialDismissed", "onBannerLoaded", "onBannerNotLoaded"};
    std::string script = "wait 0.1\n";
    for (const char* e : events) script += std::string("host ") + e + "\nwait 0.1\n";
    auto r = sim::run({kDemo, script + "quit\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> delivered;
    for (auto* e : r.events("hostEvent")) delivered.push_back(str(*e, "name"));
    EXPECT_EQ(delivered, std::vector<std::string>(std::begin(events), std::end(events)));
    // The demo never hid the banner, so nothing asks the host to hide it.
    EXPECT_EQ(r.find("host", "method", "hideBanner"), nullptr) << r.traceText;
}

TEST(RunnerHostEvents, UnknownEventsAndWrongArgumentsAreScriptErrors) {
    struct Case {
        std::string script;
        std::vector<std::string> mustSay;
    } cases[] = {
        {"wait 1\nhost onResume\n", {"script.txt:2:", "onResume", "onAppResumed", "onBannerNotLoaded"}},
        {"host onBannerFailedToLoad\n", {"script.txt:1:", "onBannerFailedToLoad"}},
        {"host onAppPaused now\n", {"script.txt:1:", "onAppPaused", "no argument"}},
        {"host onCopyFileToSDSuccess\n", {"script.txt:1:", "onCopyFileToSDSuccess", "argument"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto r = sim::run({kDemo, c.script});
        EXPECT_EQ(r.status, 2);
        for (auto& s : c.mustSay) EXPECT_NE(r.err.find(s), std::string::npos) << r.err;
        EXPECT_TRUE(r.trace.empty()) << r.traceText;
    }
}

// The game's own start, not the demo: whatever its first scenes ask of the host shows in the
// trace, and banner events hide the banner exactly when a scene has hidden it before.
TEST(RunnerHostEvents, HostCallsAreTracedWithTheirSignatureAndBannerEventsFollowTheBannerRule) {
    auto r = sim::run({{},
                       "wait 1\n"
                       "host onBannerLoaded\n"
                       "wait 0.1\n"
                       "host onBannerNotLoaded\n"
                       "wait 0.1\n"
                       "quit\n"});
    ASSERT_EQ(r.status, 0) << r.err;

    int hostCalls = 0;
    bool screenReported = false;
    for (auto* e : r.events("host")) {
        ++hostCalls;
        std::string cls = str(*e, "class"), method = str(*e, "method"), sig = str(*e, "sig");
        EXPECT_TRUE(cls.find('/') != std::string::npos && cls.find('.') == std::string::npos) << cls;
        EXPECT_FALSE(method.empty());
        ASSERT_TRUE(e->HasMember("args") && (*e)["args"].IsArray()) << cls << "." << method;
        // One signature code per traced argument, of the argument's type.
        std::string codes;
        for (auto& a : (*e)["args"].GetArray())
            codes += a.IsBool() ? "Z" : a.IsInt() ? "I" : a.IsNumber() ? "F" : a.IsString() ? "Ljava/lang/String;" : "?";
        EXPECT_EQ(sig.substr(0, sig.find(')') + 1), "(" + codes + ")") << cls << "." << method;
        const auto& args = (*e)["args"];
        if (cls == "com/parvistudio/library/FirebaseWrapper" && method == "logScreen" && args.Size() == 1 &&
            args[0].IsString() && std::string(args[0].GetString()).rfind("Scene", 0) == 0)
            screenReported = true;
    }
    EXPECT_GT(hostCalls, 0) << r.traceText;
    EXPECT_TRUE(screenReported) << "the first scene reports its name to the analytics class\n" << r.traceText;

    // The receiver runs at the frame after the command: the hide requests of that frame are its
    // answer. A scene that hid the banner before the event has cleared the permission for good.
    const double frame = 1.0 / 60;
    bool hidden = false;
    std::vector<int> hides, expected;
    double answerAt = -1;
    for (auto& l : r.trace) {
        std::string ev = str(l.doc, "ev");
        if (ev == "hostEvent") {
            hides.push_back(0);
            expected.push_back(hidden ? 1 : 0);
            answerAt = num(l.doc, "t") + frame;
        }
        bool hide = ev == "host" && str(l.doc, "class") == "com/parvistudio/library/AdMobBannerWrapper" &&
                    str(l.doc, "method") == "hideBanner";
        if (!hide) continue;
        if (!hides.empty() && std::abs(num(l.doc, "t") - answerAt) < 1e-3) ++hides.back();
        else hidden = true;  // a scene's own request
    }
    ASSERT_EQ(hides.size(), 2u);
    EXPECT_EQ(hides, expected) << r.traceText;
}

// The content-server key is the one secret of the build. Read from the build's cache, beside
// or above the runner, so that a changed key is still the one looked for.
std::string contentServerKey() {
    for (auto dir = std::filesystem::path(KW_RUNNER).parent_path(); !dir.empty(); dir = dir.parent_path()) {
        std::ifstream cache(dir / "CMakeCache.txt");
        const std::string prefix = "KW_CONTENT_SERVER_KEY:STRING=";
        for (std::string line; std::getline(cache, line);)
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        if (dir == dir.root_path()) break;
    }
    return "";
}

// A whole start of the game, its reports to a content server that refuses them included, never
// shows the key: not in the trace (host calls, requests, failures) nor on either output.
TEST(RunnerHostEvents, TheContentServerKeyNeverReachesTheTraceOrTheLog) {
    std::string key = contentServerKey();
    ASSERT_EQ(key.size(), 32u) << "no content-server key in the build's cache";
    auto r = sim::run({{"--content-server", "http://127.0.0.1:9"}, "wait 2\nnet-idle 20\nquit\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.trace.empty());
    EXPECT_EQ(r.traceText.find(key), std::string::npos) << r.traceText;
    EXPECT_EQ(r.out.find(key), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find(key), std::string::npos) << r.err;
}

// The key's value under another name, in a path or in another case, followed as a link and
// recorded, is still hidden: in the trace, on both outputs and in the recording.
TEST(RunnerHostEvents, TheKeysValueIsHiddenUnderAnyNameAndInTheRecording) {
    std::string key = contentServerKey();
    ASSERT_EQ(key.size(), 32u) << "no content-server key in the build's cache";
    std::string upper = key;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string script = "web-nav http://127.0.0.1:9/x?KEY=" + key + "\nweb-nav http://127.0.0.1:9/v/" + upper +
                               "/a\nhost onCopyFileToSDSuccess /sdcard/" + key + ".png\nframes 2\nquit\n";
    auto r = sim::run({{"--start", "SceneMenu", "--record", "rec.script"}, script});
    const std::string recording = r.file("rec.script");
    ASSERT_FALSE(recording.empty()) << r.err;
    for (const std::string& text : {r.traceText, r.out, r.err, recording}) {
        EXPECT_EQ(text.find(key), std::string::npos) << text;
        EXPECT_EQ(text.find(upper), std::string::npos) << text;
    }
}
