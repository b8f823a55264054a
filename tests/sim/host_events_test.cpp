// The host's events delivered by the runner's `host EVENT [ARG]`: each through the game's
// receivers, at the frame after the command, as the Java host's calls arrive.
#include <gtest/gtest.h>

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
