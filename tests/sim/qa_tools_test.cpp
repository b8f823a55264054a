// The testers' tools of the runner: what a tester ran into with numbers, paths and texts, record
// and replay, the monkey player and screenshot comparison.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include "sim/harness.h"

namespace {

namespace fs = std::filesystem;
using sim::str;

const char* const kMatchThree = "SceneBermain06MatchThree";

// --- what a tester ran into

struct Case {
    const char* what;
    std::string script;
    int status;
    std::vector<std::string> mustSay;  // on standard error
};

TEST(RunnerInput, NumbersFramesAndBadLinesAreReadAsDocumented) {
    const std::string tenMb(10 * 1024 * 1024, 'x');
    const std::vector<Case> cases = {
        {"frames past a day", "frames 5184001\n", 2, {"frames 5184001", "from 0 to 5184000", "\"5184001\""}},
        {"ten digits of frames", "frames 1000000000\n", 2, {"from 0 to 5184000"}},
        {"a day of frames is fine", "frames 5184000\nquit\n", -1, {}},
        {"exponents as C reads them", "tap 1e-3 2.5E2\nwait 1e-1\n", 0, {}},
        {"a coordinate far outside", "tap 12345678901234567890 -1\n", 0, {}},
        {"infinity", "tap inf 3\n", 2, {"X must be a finite number", "\"inf\""}},
        {"out of range", "tap 1e999 3\n", 2, {"\"1e999\""}},
        {"not a number", "tap nan 3\n", 2, {"\"nan\""}},
        {"trailing junk", "tap 3.5x 3\n", 2, {"\"3.5x\""}},
        {"a NUL byte", std::string("tap 1\0zz 3\n", 11), 2, {"tap 1\\x00zz 3", "\"1\\x00zz\""}},
        {"a byte-order mark", "\xEF\xBB\xBFwait 0.1\n", 0, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // "a day of frames" would run for minutes: it is only parsed (quit first).
        std::string script = c.status == -1 ? "quit\n" + c.script : c.script;
        sim::Result r = sim::run({{"--start", "SceneDemo"}, script});
        EXPECT_EQ(r.status, c.status == -1 ? 0 : c.status) << r.err;
        for (auto& s : c.mustSay) EXPECT_NE(r.err.find(s), std::string::npos) << s << "\n" << r.err.substr(0, 500);
    }
    // A 10 MB line is shown once, cut short.
    sim::Result r = sim::run({{"--start", "SceneDemo"}, "tap " + tenMb + " 1\n"});
    EXPECT_EQ(r.status, 2);
    EXPECT_LT(r.err.size(), 600u);
    EXPECT_NE(r.err.find("..."), std::string::npos);
}

TEST(RunnerOutput, DumpAndShotWriteIntoExistingFoldersOnly) {
    for (const char* cmd : {"dump", "shot"}) {
        SCOPED_TRACE(cmd);
        sim::Result r = sim::run({{"--start", "SceneDemo"}, std::string(cmd) + " missing/deeper/out.file\n"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("the folder missing/deeper does not exist"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(r.dir + "/missing"));
        sim::Result ok = sim::run({{"--start", "SceneDemo"}, std::string(cmd) + " out.file\n"});
        if (std::string_view(cmd) == "shot" && !KW_RUNNER_DRAWS) {
            // A runner without the renderer says so rather than writing an empty picture.
            EXPECT_EQ(ok.status, 1);
            EXPECT_NE(ok.err.find("without the renderer"), std::string::npos) << ok.err;
            continue;
        }
        EXPECT_EQ(ok.status, 0) << ok.err;
        EXPECT_TRUE(fs::exists(ok.dir + "/out.file"));
    }
}

TEST(RunnerData, AnUnwritableDataFolderExits2NamingIt) {
    // Not writable even for root.
    sim::Result r = sim::run({{"--data", "/proc/self", "--start", "SceneDemo"}, ""});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--data /proc/self"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot be written"), std::string::npos) << r.err;
}

TEST(RunnerData, TheLanguageWriteAndItsLogLinesAreInTheTrace) {
    sim::Result r = sim::run({{"--lang", "1", "--start", "SceneDemo"}, ""});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.trace.empty());
    const rapidjson::Value* lang = r.find("settings", "key", "lang");
    ASSERT_NE(lang, nullptr) << r.traceText.substr(0, 400);
    // The store's first look at its file comes before the write, and is traced too.
    EXPECT_EQ(str(r.trace.front().doc, "ev"), "log");
}

TEST(RunnerData, ASettingsFileThatIsALinkLoopIsNamedSo) {
    sim::TempDir data;
    fs::create_symlink("UserDefault.kvs", data.path() + "/UserDefault.kvs");
    sim::Result r = sim::run({{"--data", data.path(), "--start", "SceneDemo"}, ""});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.traceText.find("is a link that leads to no file"), std::string::npos) << r.traceText.substr(0, 600);
    EXPECT_EQ(r.traceText.find("does not exist yet"), std::string::npos);
}

// --- record and replay

// The trace without the house-ads catalogue's fetch: its retry comes from a worker thread on the
// clock, so how often it fails within a run is not the script's doing.
std::string withoutCatalogue(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.find("PRVAds.json") == std::string::npos) out += line + "\n";
        at = end + 1;
    }
    return out;
}

std::string traceOf(const sim::Result& r) { return withoutCatalogue(r.traceText); }

// A recording's inputs: without the frames at which the network's answers and the workers' firings
// came, which follow the clock. Frames between inputs are added up again.
std::string inputsOf(const std::string& recording) {
    std::string out;
    long frames = 0;
    std::istringstream lines(recording);
    for (std::string l; std::getline(lines, l);) {
        if (l.rfind("net-answer ", 0) == 0 || l.rfind("worker ", 0) == 0) continue;
        if (l.rfind("frames ", 0) == 0) {
            frames += std::stol(l.substr(7));
            continue;
        }
        if (frames) out += "frames " + std::to_string(frames) + "\n";
        frames = 0;
        out += l + "\n";
    }
    if (frames) out += "frames " + std::to_string(frames) + "\n";
    return out;
}

TEST(RecordReplay, AScriptedMatchThreeRoundReplaysToTheSameTrace) {
    const std::string script =
        "wait 1.5\ntap 600 300\nwait 0.4\ntap 700 400\ndrag 400 200 900 500 0.5\nkey back\nbackground\nwait 0.3\n"
        "foreground\ndown 500 500\nmove 520 480\ncancel\nwait 2\ntap 683 384\nwait 1\n";
    sim::Result rec = sim::run({{"--start", kMatchThree, "--seed", "7", "--record", "rec.script"}, script});
    ASSERT_EQ(rec.status, 0) << rec.err;
    std::string recording = rec.file("rec.script");
    EXPECT_NE(recording.find("# kiwadorin recording: seed 7, window 1920x1080, start SceneBermain06MatchThree"),
              std::string::npos)
        << recording.substr(0, 300);
    for (const char* line : {"\nbackground\n", "\nforeground\n", "\ncancel\n", "\nkey back\n", "\ndown 600 300\n"})
        EXPECT_NE(recording.find(line), std::string::npos) << line;

    sim::Result replay = sim::run({{"--start", kMatchThree, "--seed", "7"}, recording});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(traceOf(replay), traceOf(rec));
    EXPECT_GT(rec.events("audio").size(), 3u);
}

// Several fingers: each touch phase is a trace line naming its finger, point and what took it;
// the recording writes the fingers' ids (finger 0 without one) and replays them.
TEST(RecordReplay, FingersAreTracedByIdRecordedAndReplayed) {
    const std::string script =
        "wait 2.5\ndown 100 700 2\ntap 683 384\nmove 120 690 2\ndown 600 300 1\nup 600 300 1\ncancel 2\n"
        "down 10 10 4\nwait 0.2\nup 10 10 4\nwait 0.5\n";
    sim::Result rec = sim::run({{"--start", kMatchThree, "--seed", "3", "--record", "rec.script"}, script});
    ASSERT_EQ(rec.status, 0) << rec.err;
    std::string recording = rec.file("rec.script");
    for (const char* line : {"\ndown 100 700 2\n", "\ndown 683 384\n", "\nup 683 384\n", "\nmove 120 690 2\n",
                             "\ndown 600 300 1\n", "\nup 600 300 1\n", "\ncancel 2\n", "\nup 10 10 4\n"})
        EXPECT_NE(recording.find(line), std::string::npos) << line << recording;

    std::vector<std::string> phases;
    for (const auto* e : rec.events("touch")) {
        phases.push_back(str(*e, "phase") + " " + std::to_string((*e)["id"].GetInt()));
        ASSERT_TRUE((*e)["claimed"].IsArray());
    }
    const std::vector<std::string> want = {"began 2", "began 0", "ended 0", "moved 2",  "began 1",
                                           "ended 1", "cancelled 2", "began 4", "ended 4"};
    EXPECT_EQ(phases, want);
    // Claimed by the game's layer; the node under the point is named as the dump names it.
    const auto* began = rec.events("touch")[1];
    ASSERT_EQ((*began)["claimed"].Size(), 1u);
    EXPECT_EQ(str((*began)["claimed"][0], "scene"), kMatchThree);
    EXPECT_FALSE(str((*began)["claimed"][0], "node").empty());
    EXPECT_EQ((*began)["x"].GetDouble(), 683);

    sim::Result replay = sim::run({{"--start", kMatchThree, "--seed", "3"}, recording});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(traceOf(replay), traceOf(rec));
}

// A touch nothing takes says so: one that lands in a fade is traced with an empty claim.
TEST(RunnerTrace, ATouchThatNothingTakesIsTracedWithAnEmptyClaim) {
    // The play button, shifted with the menu by the margin of a 16:9 window.
    sim::Result r = sim::run({{"--start", "SceneMenu"}, "wait 3\ntap 547 275\nframes 2\ntap 700 400\nwait 1\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto touches = r.events("touch");
    ASSERT_EQ(touches.size(), 3u) << r.traceText;
    for (int i : {0, 1}) {
        ASSERT_EQ((*touches[static_cast<size_t>(i)])["claimed"].Size(), 1u);
        EXPECT_EQ(str((*touches[static_cast<size_t>(i)])["claimed"][0], "node"), "ButtonPlay1.png");
        EXPECT_EQ(str((*touches[static_cast<size_t>(i)])["claimed"][0], "scene"), "SceneMenu");
    }
    EXPECT_EQ(str(*touches[2], "phase"), "began");
    EXPECT_EQ((*touches[2])["claimed"].Size(), 0u) << "the fade to the selection takes no touch";
    EXPECT_NE(r.find("replace", "to", "ScenePilihBermain"), nullptr);
}

TEST(RecordReplay, HostEventsAreRecordedAsWritten) {
    sim::Result rec = sim::run({{"--start", "SceneMenu", "--record", "rec.script"},
                                "wait 0.5\nhost onAppPaused\nwait 0.5\nhost onAppResumed\nwait 0.5\n"});
    ASSERT_EQ(rec.status, 0) << rec.err;
    std::string recording = rec.file("rec.script");
    EXPECT_NE(inputsOf(recording).find("frames 30\nhost onAppPaused\nframes 30\nhost onAppResumed\nframes 30\n"),
              std::string::npos)
        << recording;
    sim::Result replay = sim::run({{"--start", "SceneMenu"}, recording});
    EXPECT_EQ(traceOf(replay), traceOf(rec));
}

TEST(RecordReplay, ARecordingIsWrittenLineByLineSoAKilledRunKeepsItsInputs) {
    // The run is killed in the middle of a long wait: every input before it is in the file.
    sim::TempDir dir;
    const std::string file = dir.path() + "/rec.script";
    std::ofstream(dir.path() + "/s.script") << "tap 100 100\nwait 1\nkey back\nnet-idle 1\nwait 86400\n";
    pid_t pid = ::fork();
    if (pid == 0) {
        execl(KW_RUNNER, KW_RUNNER, "--headless", "--start", "SceneDemo", "--trace", "/dev/null", "--script",
              (dir.path() + "/s.script").c_str(), "--record", file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string text;
    for (int i = 0; i < 500 && text.find("key back") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(file);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ::kill(pid, SIGKILL);
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_NE(inputsOf(text).find("down 100 100\nframes 1\nup 100 100\nframes 60\nkey back\n"), std::string::npos) << text;
}

// A window under a virtual display, played with synthetic mouse events, then replayed headless.
TEST(RecordReplay, AWindowSessionWithTheMouseReplaysHeadlessToTheSameTrace) {
    if (!KW_RUNNER_DRAWS) GTEST_SKIP() << "the runner is built without the window (KW_WINDOW=OFF)";
    if (!sim::VirtualDisplay::available()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup.sh installs them)";
    sim::TempDir dir;
    sim::VirtualDisplay x(90);
    ASSERT_TRUE(x.up()) << "Xvfb did not start on " << x.name();
    const std::string env = x.env();
    const std::string trace = dir.path() + "/window.jsonl", rec = dir.path() + "/rec.script";
    pid_t runner =
        x.startRunner({"--window", "800x600", "--start", kMatchThree, "--trace", trace, "--record", rec});
    // Wait for the window, then click and drag in it.
    std::string find = env + "xdotool search --sync --onlyvisible --name Kiwadorin >/dev/null 2>&1";
    ASSERT_EQ(std::system(find.c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string act =
        env + "xdotool search --name Kiwadorin windowactivate --sync >/dev/null 2>&1; " + env +
        "xdotool search --name Kiwadorin mousemove --window %1 300 300 click 1 sleep 0.3 "
        "mousemove --window %1 400 250 mousedown 1 mousemove --window %1 450 300 mousemove --window %1 500 350 "
        "mouseup 1 sleep 0.3 key Escape sleep 0.5 >/dev/null 2>&1";
    std::system(act.c_str());
    ::kill(runner, SIGTERM);  // SDL turns it into a quit, as closing the window does
    int st = 0;
    ::waitpid(runner, &st, 0);
    ASSERT_TRUE(WIFEXITED(st)) << "the window run did not end cleanly";

    std::ifstream in(rec);
    std::string recording((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(recording.find("\ndown "), std::string::npos) << recording;
    EXPECT_NE(recording.find("\nmove "), std::string::npos) << recording;
    EXPECT_NE(recording.find("\nkey back\n"), std::string::npos) << recording;
    std::ifstream tin(trace);
    std::string windowTrace((std::istreambuf_iterator<char>(tin)), std::istreambuf_iterator<char>());

    sim::Result replay = sim::run({{"--window", "800x600", "--start", kMatchThree}, recording});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(traceOf(replay), withoutCatalogue(windowTrace));
}

// A window whose window manager takes it away (destroyed under the runner, or its connection to
// the display killed) ends the run cleanly: exit 0 and a recording with its last frames, which
// replays headless to the same trace. A press in the black bars beside the view is no touch.
TEST(RecordReplay, AWindowTakenAwayEndsCleanlyAndKeepsItsRecording) {
    if (!KW_RUNNER_DRAWS) GTEST_SKIP() << "the runner is built without the window (KW_WINDOW=OFF)";
    if (!sim::VirtualDisplay::available()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup.sh installs them)";
    sim::VirtualDisplay x(900);
    ASSERT_TRUE(x.up()) << "Xvfb did not start on " << x.name();
    const std::string env = x.env();
    for (const char* how : {"windowclose", "windowkill"}) {
        SCOPED_TRACE(how);
        sim::TempDir dir;
        const std::string trace = dir.path() + "/window.jsonl", rec = dir.path() + "/rec.script";
        // 19.5:9: the view leaves black bars of 93 pixels on either side
        pid_t runner = x.startRunner({"--window", "1040x480", "--start", "SceneMenu", "--trace", trace, "--record", rec});
        ASSERT_EQ(std::system((env + "xdotool search --sync --onlyvisible --name Kiwadorin >/dev/null 2>&1").c_str()), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::system((env + "xdotool search --name Kiwadorin mousemove --window %1 40 240 click 1 sleep 0.3 "
                           "mousemove --window %1 1000 100 click 1 sleep 0.3 mousemove --window %1 520 240 click 1 "
                           "sleep 0.5 >/dev/null 2>&1")
                            .c_str());
        std::system((env + "xdotool search --name Kiwadorin " + how + " >/dev/null 2>&1").c_str());
        int st = 0;
        pid_t done = 0;
        for (int i = 0; i < 200 && done == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            done = ::waitpid(runner, &st, WNOHANG);
        }
        if (done == 0) {
            ::kill(runner, SIGKILL);
            ::waitpid(runner, &st, 0);
            ADD_FAILURE() << "the runner did not end when its window went";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
        std::ifstream in(rec);
        std::string recording((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // one press in the view; the two in the bars are none
        size_t downs = 0;
        for (size_t at = recording.find("\ndown "); at != std::string::npos; at = recording.find("\ndown ", at + 1)) ++downs;
        EXPECT_EQ(downs, 1u) << recording;
        std::ifstream tin(trace);
        std::string windowTrace((std::istreambuf_iterator<char>(tin)), std::istreambuf_iterator<char>());
        sim::Result replay = sim::run({{"--window", "1040x480", "--start", "SceneMenu"}, recording});
        ASSERT_EQ(replay.status, 0) << replay.err;
        EXPECT_EQ(replay.traceText, windowTrace);
    }
}

// --- the monkey

TEST(Monkey, ItsPlayReplaysFromTheRecordingAndLeavesTheGamesDrawsAlone) {
    sim::Result rec =
        sim::run({{"--start", "SceneBermain04QualityControl", "--seed", "3", "--record", "rec.script"}, "monkey 60 11\n"});
    ASSERT_EQ(rec.status, 0) << rec.err;
    auto summary = rec.events("monkey");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(sim::num(*summary[0], "seed"), 11);
    EXPECT_GT(sim::num(*summary[0], "inputs"), 50);
    EXPECT_GT(sim::num(*summary[0], "peakNodes"), 10);
    // Had the monkey drawn from the game's random engine, the replay, which does not, would part ways.
    sim::Result replay = sim::run({{"--start", "SceneBermain04QualityControl", "--seed", "3"}, rec.file("rec.script")});
    ASSERT_EQ(replay.status, 0) << replay.err;
    std::string withoutSummary;
    for (auto& line : rec.trace)
        if (str(line.doc, "ev") != "monkey") withoutSummary += line.text + "\n";
    EXPECT_EQ(traceOf(replay), withoutCatalogue(withoutSummary));
}

TEST(Monkey, TheSameSeedPlaysTheSameAndAnotherPlaysOtherwise) {
    auto play = [](const char* seed) {
        return inputsOf(
            sim::run({{"--start", "ScenePilihBermain", "--record", "rec.script"}, std::string("monkey 20 ") + seed + "\n"})
                .file("rec.script"));
    };
    std::string a = play("5"), b = play("5"), c = play("6");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a.find("\ndown "), std::string::npos);
}

TEST(Monkey, ABrokenCheckExits1WithItsNameTimeAndTheLastInputsAsAScript) {
    // No scene of the game breaks a check, so a bound a tester tightened stands in for a leak.
    sim::Result r = sim::run({{"--start", "SceneMenu", "--monkey-max-nodes", "20"},
                              "wait 1\nmonkey 30 4\n"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("check live-nodes broke at t="), std::string::npos) << r.err.substr(0, 600);
    auto broke = r.events("monkeyCheck");
    ASSERT_EQ(broke.size(), 1u);
    EXPECT_EQ(str(*broke[0], "check"), "live-nodes");
    std::string script = r.file("monkey-failure.script");
    EXPECT_NE(script.find("# the last 50 inputs; replay: kiwadorin --headless --seed 1 --window 1920x1080 --start SceneMenu"),
              std::string::npos)
        << script.substr(0, 400);
    // It is a script the runner takes, and replays to the same break.
    sim::Result again = sim::run({{"--start", "SceneMenu", "--monkey-max-nodes", "20"}, script + "monkey 1 1\n"});
    EXPECT_EQ(again.status, 1) << again.err.substr(0, 400);
}

TEST(Monkey, PeaksStayUnderTheBoundsInAWholeRoundOfMatchThree) {
    sim::Result r = sim::run({{"--start", kMatchThree}, "monkey 200\n"});
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 600);
    auto summary = r.events("monkey");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_LT(sim::num(*summary[0], "peakNodes"), 5000);
    EXPECT_LE(sim::num(*summary[0], "peakLoops"), 8);
}

TEST(Monkey, ArgumentsAreChecked) {
    for (const char* bad : {"monkey\n", "monkey 5 -1\n", "monkey 5 4294967296\n", "monkey x\n", "down 1 1\nmonkey 5\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(sim::run({{"--start", "SceneDemo"}, bad}).status, 2);
    }
}

// --- screenshot comparison

TEST(ExpectShot, PassesOnItsOwnFrameAndFailsWithAMarkedDifferenceOtherwise) {
    if (!KW_RUNNER_DRAWS) GTEST_SKIP() << "the runner is built without the renderer (KW_WINDOW=OFF)";
    sim::TempDir refs;
    const std::string ref = refs.path() + "/menu.png";
    sim::Result made =
        sim::run({{"--window", "640x480", "--start", "SceneMenu", "--update-shots"}, "wait 2\nexpect-shot " + ref + "\n"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_TRUE(fs::exists(ref));

    sim::Result same = sim::run({{"--window", "640x480", "--start", "SceneMenu"}, "wait 2\nexpect-shot " + ref + "\n"});
    EXPECT_EQ(same.status, 0) << same.err;

    sim::Result moved =
        sim::run({{"--window", "640x480", "--start", "SceneMenu"},
                  "wait 2\ntap 683 250\nwait 1\nexpect-shot " + ref + " 0.002\n"});
    EXPECT_EQ(moved.status, 1);
    EXPECT_NE(moved.err.find("of the pixels differ from"), std::string::npos) << moved.err;
    EXPECT_NE(moved.err.find("in the box x "), std::string::npos) << moved.err;
    EXPECT_TRUE(fs::exists(moved.dir + "/menu-line4.diff.png")) << moved.err;

    // Every mismatch of a run is reported, each with its own picture, and the run goes to its end.
    sim::Result both = sim::run({{"--window", "640x480", "--start", "SceneMenu"},
                                 "wait 2\ntap 683 250\nwait 1\nexpect-shot " + ref + "\nwait 0.5\nexpect-shot " + ref +
                                     "\ndump end.json\n"});
    EXPECT_EQ(both.status, 1);
    EXPECT_NE(both.err.find("script.txt:4: expect-shot"), std::string::npos) << both.err;
    EXPECT_NE(both.err.find("script.txt:6: expect-shot"), std::string::npos) << both.err;
    EXPECT_TRUE(fs::exists(both.dir + "/menu-line4.diff.png"));
    EXPECT_TRUE(fs::exists(both.dir + "/menu-line6.diff.png"));
    EXPECT_TRUE(fs::exists(both.dir + "/end.json"));

    sim::Result loose = sim::run({{"--window", "640x480", "--start", "SceneMenu"},
                                  "wait 2\ntap 683 250\nwait 1\nexpect-shot " + ref + " 1\n"});
    EXPECT_EQ(loose.status, 0) << loose.err;

    sim::Result sized = sim::run({{"--window", "800x480", "--start", "SceneMenu"}, "expect-shot " + ref + "\n"});
    EXPECT_EQ(sized.status, 1);
    EXPECT_NE(sized.err.find("is 640x480, the frame is 800x480"), std::string::npos) << sized.err;

    sim::Result missing = sim::run({{"--start", "SceneMenu"}, "expect-shot nowhere.png\n"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read the reference nowhere.png"), std::string::npos) << missing.err;

    EXPECT_EQ(sim::run({{"--start", "SceneMenu"}, "expect-shot a.png 2\n"}).status, 2);
}

}  // namespace

// --- the same game on every build

// The comparison CI runs between builds: on one runner every seeded script of tests/traces/
// plays twice to the same trace, and a runner whose trace differs fails naming the line.
TEST(CompareTraces, TheSeededScriptsRepeatAndADifferenceIsNamedByItsLine) {
    sim::TempDir dir;
    const std::string script = std::string(KW_SOURCE_DIR) + "/scripts/compare-traces.sh";
    const std::string env = "KW_ASSETS='" + std::string(KW_ASSETS_DIR) + "' ";
    const std::string out = dir.path() + "/out.txt";
    int rc = std::system((env + "'" + script + "' '" + KW_RUNNER + "' '" + KW_RUNNER + "' >'" + out + "' 2>&1").c_str());
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << text;
    for (const char* name : {"splash-to-selection", "magic-garden", "water-park", "magic-field", "quality-control",
                             "insect-attack", "match-three"})
        EXPECT_NE(text.find(std::string(name) + ": "), std::string::npos) << name << "\n" << text;

    // A runner that writes another fifth line.
    const std::string other = dir.path() + "/other.sh";
    std::ofstream(other) << "#!/bin/sh\n'" << KW_RUNNER << "' \"$@\"; rc=$?\n"
                         << "while [ $# -gt 0 ]; do [ \"$1\" = --trace ] && sed -i '5s/.*/{\"ev\":\"other\"}/' \"$2\"; shift; done\n"
                         << "exit $rc\n";
    fs::permissions(other, fs::perms::owner_all);
    fs::create_directories(dir.path() + "/one");
    fs::copy_file(std::string(KW_SOURCE_DIR) + "/tests/traces/splash-to-selection.script", dir.path() + "/one/road.script");
    rc = std::system((env + "KW_TRACE_SCRIPTS='" + dir.path() + "/one' '" + script + "' '" + KW_RUNNER + "' '" + other +
                      "' >'" + out + "' 2>&1")
                         .c_str());
    std::ifstream again(out);
    text.assign((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1) << text;
    EXPECT_NE(text.find("road: the traces differ from line 5"), std::string::npos) << text;
    EXPECT_NE(text.find("{\"ev\":\"other\"}"), std::string::npos) << text;
}
