#include <cstdio>
#include <functional>
#include <memory>

#include "NetFixture.h"
#include "engine/net/Downloader.h"

using eng::net::Downloader;
using eng::net::DownloadTask;
using eng::net::Limits;

namespace {

// What one downloader reported.
struct Outcome {
    int successes = 0;
    int errors = 0;
    int code = 0;
    std::string error;
    bool done() const { return successes + errors > 0; }
};

// A downloader of its own for one file, reporting into `out`.
std::unique_ptr<Downloader> startDownload(Outcome& out, const std::string& url, const std::string& path,
                                          const std::string& id, const Limits& limits = Downloader::defaultLimits()) {
    auto d = std::make_unique<Downloader>(limits);
    d->onFileTaskSuccess = [&out](const DownloadTask&) { ++out.successes; };
    d->onTaskError = [&out](const DownloadTask&, int code, const std::string& e) {
        ++out.errors;
        out.code = code;
        out.error = e;
    };
    d->createDownloadFileTask(url, path, id);
    return d;
}

bool allDone(const std::vector<Outcome>& outcomes) {
    for (auto& o : outcomes)
        if (!o.done()) return false;
    return true;
}

}  // namespace

TEST_F(NetTest, DownloadReplacesTheFileOnlyWithAWholeSuccessfulBody) {
    server->route("/ok", reply(200, "new picture"));
    server->route("/boom", reply(500, "server error page"));
    auto shortBody = reply(200, std::string(100, 's'));
    shortBody.contentLength = 1000;  // then the connection closes
    server->route("/short", shortBody);
    auto silent = reply(200, "never");
    silent.sendHeaders = false;
    silent.stall = true;
    server->route("/silent", silent);
    server->route("/trickle", stallingReply(1000, 1, 't'));
    auto moved = reply(302, "");
    moved.headers = {"Location: /ok"};
    server->route("/moved", moved);
    auto toFtp = reply(302, "");
    toFtp.headers = {"Location: ftp://127.0.0.1:" + std::to_string(server->port()) + "/ok"};
    server->route("/to-ftp", toFtp);

    Limits lowSpeedOnly{2, 0, 1, 1};
    Limits totalOnly{2, 1, 0, 0};
    struct Case {
        std::string name, url;
        bool ok;
        int code;
        Limits limits = Downloader::defaultLimits();
    };
    std::string refused = "http://127.0.0.1:" + std::to_string(TestServer::closedPort()) + "/ok";
    std::vector<Case> cases = {
        {"ok", server->url("/ok"), true, 0},
        {"redirect", server->url("/moved"), true, 0},
        {"notfound", server->url("/missing"), false, Downloader::ERROR_HTTP_STATUS},
        {"servererror", server->url("/boom"), false, Downloader::ERROR_HTTP_STATUS},
        {"cutshort", server->url("/short"), false, Downloader::ERROR_NETWORK},
        {"refused", refused, false, Downloader::ERROR_NETWORK},
        {"silent", server->url("/silent"), false, Downloader::ERROR_NETWORK, totalOnly},
        {"trickle", server->url("/trickle"), false, Downloader::ERROR_NETWORK, lowSpeedOnly},
        {"redirecttoftp", server->url("/to-ftp"), false, Downloader::ERROR_ADDRESS},
        {"ftp", "ftp://127.0.0.1:" + std::to_string(server->port()) + "/ok", false, Downloader::ERROR_ADDRESS},
        {"malformed", "http://[::1/x", false, Downloader::ERROR_ADDRESS},
    };
    captureTrace();
    std::vector<Outcome> outcomes(cases.size());
    std::vector<std::unique_ptr<Downloader>> downloaders;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        std::string folder = dir + c.name + "/";
        std::filesystem::create_directories(folder);
        writeFile(folder + "pic.png", "old");
        downloaders.push_back(startDownload(outcomes[i], c.url, folder + "pic.png", c.name, c.limits));
    }
    // Nothing is reported inside the call that starts a task.
    for (auto& o : outcomes) EXPECT_FALSE(o.done());
    ASSERT_TRUE(waitFor([&] { return allDone(outcomes); }));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string folder = dir + c.name + "/";
        EXPECT_EQ(outcomes[i].successes + outcomes[i].errors, 1);
        EXPECT_EQ(outcomes[i].successes, c.ok ? 1 : 0);
        EXPECT_EQ(outcomes[i].code, c.code) << outcomes[i].error;
        EXPECT_EQ(readFile(folder + "pic.png"), c.ok ? "new picture" : "old");
        EXPECT_EQ(filesUnder(folder), std::vector<std::string>{"pic.png"});
        auto lines = linesWith("\"id\":\"" + c.name + "\"");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("\"ev\":\"download\""), std::string::npos);
        EXPECT_NE(lines[0].find(c.ok ? "\"ok\":true" : "\"ok\":false"), std::string::npos);
    }
    EXPECT_EQ(outcomes[2].error, "HTTP 404");
    // Addresses that are not http or https never reach the server.
    EXPECT_EQ(server->hits("/ok"), 2);
    // Each failure is logged once, naming the task.
    EXPECT_EQ(logLines(), 9u);
    EXPECT_EQ(countTraced("download notfound of"), 1u);
}

TEST_F(NetTest, DownloadCreatesMissingFoldersButNotAFileOnFailure) {
    server->route("/ok", reply(200, "new picture"));
    Outcome good, bad;
    auto d1 = startDownload(good, server->url("/ok"), dir + "internal/deep/unit5_ads.png", "unit5_ads.png");
    auto d2 = startDownload(bad, server->url("/missing"), dir + "other/unit6_ads.png", "unit6_ads.png");
    ASSERT_TRUE(waitFor([&] { return good.done() && bad.done(); }));
    EXPECT_EQ(good.successes, 1);
    EXPECT_EQ(readFile(dir + "internal/deep/unit5_ads.png"), "new picture");
    EXPECT_EQ(bad.errors, 1);
    EXPECT_EQ(filesUnder(dir), std::vector<std::string>{"internal/deep/unit5_ads.png"});
}

TEST_F(NetTest, DestroyedDownloaderReportsNothingAndLeavesNoFile) {
    server->route("/slow", stallingReply(100000, 1000));
    server->route("/ok", reply(200, "new picture"));
    writeFile(dir + "a.png", "old");
    writeFile(dir + "b.png", "old");
    captureTrace();

    // Mid-body: the partial body sits in a temporary file beside the destination.
    Outcome midBody;
    auto d = startDownload(midBody, server->url("/slow"), dir + "a.png", "a");
    ASSERT_TRUE(waitFor([&] { return server->stalled() == 1; }));
    EXPECT_EQ(filesUnder(dir).size(), 3u);
    d.reset();

    // Answered but not yet delivered: the frame that would report it has not come.
    Outcome answered;
    d = startDownload(answered, server->url("/ok"), dir + "b.png", "b");
    ASSERT_TRUE(waitReal([] {
        auto a = eng::net::inFlight();
        return a.size() == 1 && a[0].undelivered;
    }));
    d.reset();
    EXPECT_EQ(eng::net::inFlightCount(), 0u);

    ASSERT_TRUE(waitIdle());
    frames(10);
    EXPECT_FALSE(midBody.done());
    EXPECT_FALSE(answered.done());
    EXPECT_EQ(filesUnder(dir), (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(readFile(dir + "a.png"), "old");
    EXPECT_EQ(readFile(dir + "b.png"), "old");
    EXPECT_EQ(countTraced("\"ev\":\"download\""), 0u);
    // The abandoned transfer hung up on the server.
    EXPECT_TRUE(waitReal([&] { return server->stalled() == 0; }));
}

TEST_F(NetTest, CallbackMayReplaceItsOwnDownloader) {
    server->route("/catalogue", reply(200, "{}"));
    server->route("/picture", reply(200, "png"));
    // One slot, reused the way the house-ads service reuses its slots.
    std::unique_ptr<Downloader> slot;
    std::vector<std::string> got;
    std::function<void(const std::string&, const std::string&)> startIn = [&](const std::string& path,
                                                                             const std::string& id) {
        slot = std::make_unique<Downloader>();
        slot->onFileTaskSuccess = [&](const DownloadTask& t) {
            got.push_back(t.identifier);
            if (t.identifier == "catalogue") startIn("/picture", "picture");
        };
        slot->createDownloadFileTask(server->url(path), dir + id, id);
    };
    startIn("/catalogue", "catalogue");
    ASSERT_TRUE(waitFor([&] { return got.size() == 2; }));
    EXPECT_EQ(got, (std::vector<std::string>{"catalogue", "picture"}));
    EXPECT_EQ(readFile(dir + "picture"), "png");
}

TEST_F(NetTest, StalledDownloadHoldsUpNoOtherAndIsListedUntilShutdown) {
    server->route("/slow", stallingReply(100000, 10));
    server->route("/ok", reply(200, "new picture"));
    Outcome stalled;
    auto d = startDownload(stalled, server->url("/slow"), dir + "slow.png", "slow.png");
    std::vector<Outcome> others(6);
    std::vector<std::unique_ptr<Downloader>> ds;
    for (size_t i = 0; i < others.size(); ++i) {
        std::string id = "unit" + std::to_string(i);
        ds.push_back(startDownload(others[i], server->url("/ok"), dir + id + ".png", id));
    }
    ASSERT_TRUE(waitFor([&] { return allDone(others); }));
    for (auto& o : others) EXPECT_EQ(o.successes, 1);

    auto busy = eng::net::inFlight();
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_EQ(busy[0].kind, "download");
    EXPECT_EQ(busy[0].url, server->url("/slow"));
    EXPECT_EQ(busy[0].detail, "-> " + dir + "slow.png (id slow.png)");
    EXPECT_EQ(eng::net::describeInFlight(), "download " + server->url("/slow") + " -> " + dir + "slow.png (id slow.png)");

    EXPECT_EQ(eng::net::workerThreadCount(), 1u);
    eng::net::shutdown();
    EXPECT_EQ(eng::net::workerThreadCount(), 0u);
    EXPECT_EQ(eng::net::inFlightCount(), 0u);
    frames(10);
    EXPECT_FALSE(stalled.done());
    EXPECT_FALSE(std::filesystem::exists(dir + "slow.png"));
    EXPECT_EQ(filesUnder(dir).size(), others.size());

    // The network comes back for the next request.
    Outcome again;
    auto d2 = startDownload(again, server->url("/ok"), dir + "again.png", "again.png");
    ASSERT_TRUE(waitFor([&] { return again.done(); }));
    EXPECT_EQ(again.successes, 1);
}

TEST_F(NetTest, DirectorResetAbandonsWhatIsStillRunning) {
    server->route("/slow", stallingReply(100000, 10));
    server->route("/ok", reply(200, "new picture"));
    Outcome stalled, answered;
    auto d1 = startDownload(stalled, server->url("/slow"), dir + "slow.png", "slow.png");
    auto d2 = startDownload(answered, server->url("/ok"), dir + "ok.png", "ok.png");
    ASSERT_TRUE(waitReal([&] { return server->stalled() == 1 && eng::net::inFlight().size() == 2 &&
                                      eng::net::inFlight()[1].undelivered; }));

    // The reset runs the main-thread queue one last time: the answer already in is delivered then.
    eng::Director::reset();
    EXPECT_EQ(answered.successes, 1);
    scene = eng::Scene::create();
    director()->runWithScene(scene);
    EXPECT_EQ(eng::net::inFlightCount(), 0u);
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(stalled.done());
    EXPECT_EQ(filesUnder(dir), std::vector<std::string>{"ok.png"});

    // The new director gets its own answers.
    Outcome fresh;
    auto d3 = startDownload(fresh, server->url("/ok"), dir + "fresh.png", "fresh.png");
    ASSERT_TRUE(waitFor([&] { return fresh.done(); }));
    EXPECT_EQ(fresh.successes, 1);
}

namespace {

// `text` compressed by the system's gzip, as a server would send it with Content-Encoding: gzip.
std::string gzipped(const std::string& text, const std::string& scratch) {
    {
        std::ofstream(scratch, std::ios::binary) << text;
    }
    std::string out;
    if (std::FILE* p = ::popen(("gzip -c -n " + scratch).c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    std::filesystem::remove(scratch);
    return out;
}

}  // namespace

TEST_F(NetTest, ABodyPastTheByteLimitFailsTheDownloadAndLeavesNothing) {
    EXPECT_EQ(Downloader().maxBytes(), 16u << 20);
    const size_t limit = 4096;
    server->route("/exact", reply(200, std::string(limit, 'e')));
    server->route("/over", reply(200, std::string(limit + 1, 'o')));
    // no length given: only the bytes themselves can tell
    auto endless = reply(200, std::string(200000, 'u'));
    endless.sendLength = false;
    server->route("/unbounded", endless);
    // a small answer that inflates far past the limit
    auto bomb = reply(200, gzipped(std::string(1 << 20, '\0'), dir + "bomb.raw"));
    ASSERT_GT(bomb.body.size(), 0u);
    ASSERT_LT(bomb.body.size(), limit);
    bomb.headers = {"Content-Encoding: gzip"};
    server->route("/bomb", bomb);
    // the same inflating to exactly the limit is fine
    auto smallZip = reply(200, gzipped(std::string(limit, 'z'), dir + "small.raw"));
    smallZip.headers = {"Content-Encoding: gzip"};
    server->route("/zip", smallZip);

    struct Case {
        std::string name;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"exact", true}, {"over", false}, {"unbounded", false}, {"bomb", false}, {"zip", true}};
    captureTrace();
    std::vector<Outcome> outcomes(cases.size());
    std::vector<std::unique_ptr<Downloader>> downloaders;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string folder = dir + cases[i].name + "/";
        std::filesystem::create_directories(folder);
        writeFile(folder + "pic.png", "old");
        auto d = std::make_unique<Downloader>();
        d->setMaxBytes(limit);
        Outcome& out = outcomes[i];
        d->onFileTaskSuccess = [&out](const DownloadTask&) { ++out.successes; };
        d->onTaskError = [&out](const DownloadTask&, int code, const std::string& e) {
            ++out.errors;
            out.code = code;
            out.error = e;
        };
        d->createDownloadFileTask(server->url("/" + cases[i].name), folder + "pic.png", cases[i].name);
        downloaders.push_back(std::move(d));
    }
    ASSERT_TRUE(waitFor([&] { return allDone(outcomes); }));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string folder = dir + c.name + "/";
        EXPECT_EQ(outcomes[i].successes, c.ok ? 1 : 0);
        EXPECT_EQ(outcomes[i].code, c.ok ? 0 : int(Downloader::ERROR_TOO_LARGE)) << outcomes[i].error;
        std::string got = readFile(folder + "pic.png");
        if (c.ok)
            EXPECT_EQ(got.size(), limit);
        else
            EXPECT_EQ(got, "old");
        EXPECT_EQ(filesUnder(folder), std::vector<std::string>{"pic.png"});
        EXPECT_EQ(countTraced("download " + c.name + " of"), c.ok ? 0u : 1u);
    }
    EXPECT_NE(outcomes[1].error.find("4096 bytes"), std::string::npos) << outcomes[1].error;
}

TEST_F(NetTest, ANewDownloadRemovesTheStaleTemporaryFilesOfItsDestination) {
    server->route("/slow", stallingReply(100000, 1000));
    server->route("/ok", reply(200, "new picture"));
    // what killed runs left, and what only looks alike
    writeFile(dir + "pic.png.part-AbC123", std::string(5000, 's'));
    writeFile(dir + "pic.png.part-x9Y8z7", "s");
    writeFile(dir + "pic.png.part-short", "kept: not a name the downloader makes");
    writeFile(dir + "other.png.part-QwErTy", "kept: another destination");
    std::filesystem::create_directories(dir + "pic.png.part-Dir123");
    captureTrace();

    // A download still running to the same destination keeps its own temporary file.
    Outcome slow;
    auto d1 = startDownload(slow, server->url("/slow"), dir + "busy.png", "busy");
    ASSERT_TRUE(waitFor([&] { return server->stalled() == 1; }));
    std::vector<std::string> before = filesUnder(dir);
    std::string running;
    for (auto& f : before)
        if (f.rfind("busy.png.part-", 0) == 0) running = f;
    ASSERT_FALSE(running.empty());
    Outcome second;
    auto d2 = startDownload(second, server->url("/ok"), dir + "busy.png", "busy2");

    Outcome fresh;
    auto d3 = startDownload(fresh, server->url("/ok"), dir + "pic.png", "pic");
    // removed when the download starts, not when it ends
    EXPECT_FALSE(std::filesystem::exists(dir + "pic.png.part-AbC123"));
    ASSERT_TRUE(waitFor([&] { return fresh.done() && second.done(); }));
    EXPECT_EQ(fresh.successes, 1);
    EXPECT_EQ(second.successes, 1);
    EXPECT_FALSE(slow.done());
    std::vector<std::string> left{"busy.png", "other.png.part-QwErTy", "pic.png", "pic.png.part-short", running};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(filesUnder(dir), left);
    EXPECT_TRUE(std::filesystem::is_directory(dir + "pic.png.part-Dir123"));
    EXPECT_EQ(logLines("stale temporary file"), 2u);
    EXPECT_EQ(countTraced("pic.png.part-AbC123"), 1u);
}
