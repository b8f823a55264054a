// Record and replay with the network: a recording carries the frames at which each answer and each
// worker firing reached the game, so a replay against the same servers gives the same trace, event
// for event, from a headless run and from a window session under a virtual display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "net/TestServer.h"
#include "sim/harness.h"

namespace {

// The house ads' catalogue with four units and their pictures, the more-apps page and its links.
struct PromoServer {
    TestServer server;
    explicit PromoServer(const std::string& package = "com.kiwadorin.desktop") {
        std::vector<std::string> pngs;
        for (auto& e : std::filesystem::recursive_directory_iterator(KW_ASSETS_DIR))
            if (e.is_regular_file() && e.path().extension() == ".png") pngs.push_back(e.path().string());
        std::sort(pngs.begin(), pngs.end());
        std::string doc = R"({"title_id":"Aplikasi","title_en":"Apps","ads":[)";
        for (int id = 1; id <= 4; ++id) {
            std::ifstream in(pngs.at(static_cast<size_t>(id) * 5), std::ios::binary);
            std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string path = "/img/" + std::to_string(id) + ".png";
            server.route(path, {200, png});
            doc += std::string(id > 1 ? "," : "") + R"({"id_unit":)" + std::to_string(id) + R"(,"name_unit":"icon_)" +
                   std::to_string(id) + R"(","url_image":")" + server.url(path) + R"("})";
            server.route("/cross/v1/ads_view/" + std::to_string(id) + "/" + package + "/android", {200, ""});
        }
        server.route("/cross/v1/ads_request/" + package + "/android", {200, doc + "]}"});
        server.route("/brand/pirunandfriends", {200, "<html><title>Apps</title><a href=/inside>in</a></html>"});
        server.route("/inside", {200, "<html><title>Inside</title></html>"});
    }
    std::vector<std::string> args() const {
        const std::string base = server.url("");
        return {"--promo-server", base, "--more-apps-server", base, "--store-server", base, "--content-server", base};
    }
};

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(NetReplay, AHeadlessSessionThatOpenedAWebPageReplaysToTheSameTrace) {
    PromoServer promo;
    const auto args = plus(promo.args(), {"--start", "SceneMenu"});
    // The page opens from the side panel once its pictures are in; the link is followed in the page.
    sim::Result rec = sim::run({plus(args, {"--record", "rec.script"}),
                                "net-idle 10\nwait 2.5\ntap-on PanelMoreGamesA.png\nuntil SceneMore 3\nnet-idle 10\n"
                                "web-nav " + promo.server.url("/inside") + "\nnet-idle 10\nwait 0.5\nkey back\n"
                                "until SceneMenu 3\nwait 1\n"});
    ASSERT_EQ(rec.status, 0) << rec.err.substr(0, 1500);
    ASSERT_NE(rec.find("web", "op", "finished"), nullptr) << rec.traceText.substr(0, 2000);
    const std::string recording = rec.file("rec.script");
    EXPECT_NE(recording.find("\nnet-answer 1\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find("\n# net-idle 10\n"), std::string::npos) << recording;
    EXPECT_EQ(std::count(recording.begin(), recording.end(), '\n') > 10, true);

    sim::Result replay = sim::run({args, recording});
    ASSERT_EQ(replay.status, 0) << replay.err.substr(0, 1500);
    EXPECT_EQ(replay.traceText, rec.traceText);

    // Without the answers' frames, the same inputs give another trace (the answers land elsewhere).
    std::string bare;
    std::istringstream lines(recording);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("net-answer ", 0) != 0 && l.rfind("worker ", 0) != 0) bare += l + "\n";
    sim::Result loose = sim::run({args, bare});
    EXPECT_NE(loose.traceText, rec.traceText);
}

TEST(NetReplay, ARecordingWhoseServerIsGoneSaysSo) {
    std::string recording;
    std::vector<std::string> args;
    {
        PromoServer promo;
        args = plus(promo.args(), {"--start", "SceneMenu"});
        sim::Result rec = sim::run({plus(args, {"--record", "rec.script"}), "net-idle 10\nwait 0.5\n"});
        ASSERT_EQ(rec.status, 0) << rec.err.substr(0, 600);
        recording = rec.file("rec.script");
    }
    // The server is gone: the catalogue's answer is a failure, no picture is asked for, and the
    // replay stops at the first answer that cannot come, at once.
    sim::Result replay = sim::run({args, recording});
    EXPECT_EQ(replay.status, 1) << replay.err.substr(0, 600);
    EXPECT_TRUE(std::regex_search(replay.err, std::regex(": net-answer (\\d+): the answer of transfer \\1 did not come in")))
        << replay.err.substr(0, 600);
    EXPECT_EQ(sim::run({{"--start", "SceneDemo"}, "net-answer 0\n"}).status, 2);
    sim::Result noWorker = sim::run({{"--start", "SceneDemo"}, "worker nobody\n"});
    EXPECT_EQ(noWorker.status, 1);
    EXPECT_NE(noWorker.err.find("no worker \"nobody\" has started"), std::string::npos) << noWorker.err;
}

// The web-view stand-in draws the page's address and title, and the message box when one is up,
// so that a shot of a page scene shows which page it is and a failed page is not a blank screen.
TEST(WebViewStandIn, ShotsShowThePagesTitleAndTheMessageBox) {
    if (!KW_RUNNER_DRAWS) GTEST_SKIP() << "the runner is built without the renderer (KW_WINDOW=OFF)";
    sim::TempDir refs;
    const std::string ref = refs.path() + "/page.png";
    // One server for every shot: its port is part of the address drawn.
    PromoServer promo;
    auto pageShot = [&](const std::string& title, bool update) {
        promo.server.route("/brand/pirunandfriends", {200, "<html><head><title>" + title + "</title></head></html>"});
        std::vector<std::string> args = plus(promo.args(), {"--window", "640x480", "--start", "SceneMore"});
        if (update) args.push_back("--update-shots");
        return sim::run({args, "net-idle 10\nwait 1\nexpect-shot " + ref + "\n"});
    };
    ASSERT_EQ(pageShot("Apps", true).status, 0);
    sim::Result same = pageShot("Apps", false);
    EXPECT_EQ(same.status, 0) << same.err.substr(0, 600);
    sim::Result other = pageShot("Other apps", false);
    EXPECT_EQ(other.status, 1) << "another title looks the same";

    // The default more-apps server never resolves: the page fails and the system's message box is up.
    const std::string failed = refs.path() + "/failed.png";
    sim::Result up = sim::run({{"--window", "640x480", "--start", "SceneMore", "--update-shots"},
                               "wait 1\nexpect-shot " + failed + "\n"});
    ASSERT_EQ(up.status, 0) << up.err;
    ASSERT_NE(up.find("message", "text", "Connection Failed"), nullptr) << up.traceText.substr(0, 800);
    // A touch dismisses it: the frame then differs in the middle of the window.
    sim::Result gone = sim::run({{"--window", "640x480", "--start", "SceneMore"},
                                 "wait 1\ntap 5 5\nexpect-shot " + failed + "\n"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("in the box x "), std::string::npos) << gone.err;
}

// A window under a virtual display, the house ads fetched from a local server while the mouse
// plays, then the recording replayed headless.
TEST(NetReplay, AWindowSessionWithALocalPromoServerReplaysHeadlessToTheSameTrace) {
    if (!KW_RUNNER_DRAWS) GTEST_SKIP() << "the runner is built without the window (KW_WINDOW=OFF)";
    if (!sim::VirtualDisplay::available()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup.sh installs them)";
    PromoServer promo;
    sim::TempDir dir;
    sim::VirtualDisplay x(500);
    ASSERT_TRUE(x.up()) << "Xvfb did not start on " << x.name();
    const std::string env = x.env();
    const std::string trace = dir.path() + "/window.jsonl", rec = dir.path() + "/rec.script";
    const auto args = plus(promo.args(), {"--window", "800x600", "--start", "SceneMenu"});
    pid_t runner = x.startRunner(plus(args, {"--trace", trace, "--record", rec}));
    std::string find = env + "xdotool search --sync --onlyvisible --name Kiwadorin >/dev/null 2>&1";
    ASSERT_EQ(std::system(find.c_str()), 0);
    // Taps on the characters while the catalogue and its pictures come in, then the side panel.
    const std::string act = env +
                            "xdotool search --name Kiwadorin mousemove --window %1 300 350 click 1 sleep 0.4 "
                            "mousemove --window %1 500 300 click 1 sleep 2.5 mousemove --window %1 60 60 click 1 "
                            "sleep 1.5 key Escape sleep 1 >/dev/null 2>&1";
    std::system(act.c_str());
    ::kill(runner, SIGTERM);
    int st = 0;
    ::waitpid(runner, &st, 0);
    ASSERT_TRUE(WIFEXITED(st)) << "the window run did not end cleanly";

    std::ifstream in(rec);
    std::string recording((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(recording.find("\nnet-answer "), std::string::npos) << recording;
    EXPECT_NE(recording.find("worker ads-retry\n"), std::string::npos) << recording;
    std::ifstream tin(trace);
    std::string windowTrace((std::istreambuf_iterator<char>(tin)), std::istreambuf_iterator<char>());
    EXPECT_NE(windowTrace.find("\"ev\":\"download\""), std::string::npos);

    sim::Result replay = sim::run({args, recording});
    ASSERT_EQ(replay.status, 0) << replay.err.substr(0, 1500);
    EXPECT_EQ(replay.traceText, windowTrace);
}

}  // namespace
