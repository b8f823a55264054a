#include "NetFixture.h"
#include "engine/net/Downloader.h"
#include "engine/net/HttpClient.h"
#include "engine/net/Transfer.h"
#include "engine/SceneRegistry.h"

using eng::net::HttpClient;
using eng::net::HttpResponse;

namespace {

// Short limits for one test; the client is process-wide, so they are put back after it.
struct ShortLimits {
    eng::net::Limits saved = HttpClient::getInstance()->getLimits();
    explicit ShortLimits(eng::net::Limits l) { HttpClient::getInstance()->setLimits(l); }
    ~ShortLimits() { HttpClient::getInstance()->setLimits(saved); }
};

}  // namespace

TEST_F(NetTest, HttpAnswersEveryStatusAndReportsFailuresWithStatusZero) {
    server->route("/ok", reply(200, "hello"));
    server->route("/boom", reply(500, "oops"));
    auto moved = reply(301, "");
    moved.headers = {"Location: /ok"};
    server->route("/moved", moved);
    auto silent = reply(200, "");
    silent.sendHeaders = false;
    silent.stall = true;
    server->route("/silent", silent);
    ShortLimits limits({2, 1, 0, 0});

    struct Case {
        std::string name, url;
        bool succeed;
        long status;
        std::string body;
    };
    std::string port = std::to_string(server->port());
    std::vector<Case> cases = {
        {"ok", server->url("/ok"), true, 200, "hello"},
        {"redirect", server->url("/moved"), true, 200, "hello"},
        {"notfound", server->url("/missing"), true, 404, "not found"},
        {"servererror", server->url("/boom"), true, 500, "oops"},
        {"refused", "http://127.0.0.1:" + std::to_string(TestServer::closedPort()) + "/ok", false, 0, ""},
        {"timeout", server->url("/silent"), false, 0, ""},
        {"malformed", "http://[::1/x", false, 0, ""},
        {"scheme", "file:///etc/hostname", false, 0, ""},
        {"ftp", "ftp://127.0.0.1:" + port + "/ok", false, 0, ""},
    };
    captureTrace();
    std::vector<std::vector<HttpResponse>> got(cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        HttpClient::getInstance()->get(
            cases[i].url, [&got, i](const HttpResponse& r) { got[i].push_back(r); }, cases[i].name);
    for (auto& g : got) EXPECT_TRUE(g.empty());
    ASSERT_TRUE(waitFor([&] {
        for (auto& g : got)
            if (g.empty()) return false;
        return true;
    }));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(got[i].size(), 1u);
        const HttpResponse& r = got[i][0];
        EXPECT_EQ(r.tag, c.name);
        EXPECT_EQ(r.succeed, c.succeed);
        EXPECT_EQ(r.responseCode, c.status);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.error.empty(), c.succeed) << r.error;
        auto lines = linesWith("\"ev\":\"http\",\"url\":\"" + c.url + "\"");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("\"status\":" + std::to_string(c.status) + "}"), std::string::npos) << lines[0];
    }
    // Failures and error statuses reach the log, each naming its request.
    EXPECT_EQ(logLines(), 7u);
    EXPECT_EQ(countTraced("(timeout) failed"), 1u);
    EXPECT_EQ(server->hits("/ok"), 2);
}

TEST_F(NetTest, HttpSendsHeadersAndCancelledRequestsAnswerNothing) {
    server->route("/ok", reply(200, "hello"));
    server->route("/other", reply(200, "other"));
    int answers = 0, cancelledAnswers = 0;
    HttpClient::getInstance()->get(server->url("/ok"), [&](const HttpResponse&) { ++answers; }, "",
                                   {"X-Kw-Test: 42"});
    auto id = HttpClient::getInstance()->get(server->url("/other"), [&](const HttpResponse&) { ++cancelledAnswers; });
    HttpClient::getInstance()->cancel(id);
    EXPECT_EQ(eng::net::inFlightCount(), 1u);
    ASSERT_TRUE(waitIdle());
    frames(5);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(cancelledAnswers, 0);
    EXPECT_NE(server->lastRequest("/ok").find("X-Kw-Test: 42\r\n"), std::string::npos);
    // A request without a callback is fire and forget.
    HttpClient::getInstance()->get(server->url("/ok"), nullptr);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(server->hits("/ok"), 2);
}

TEST(NetRedact, SecretQueryValuesAndPasswordsAreHidden) {
    eng::net::addSecretQueryKey("key");
    eng::net::addSecretQueryKey("token");
    struct Case {
        const char* in;
        const char* out;
    };
    Case cases[] = {
        {"https://c.example/api/app_open?key=5e0d2b9a&platform=android&package=com.a",
         "https://c.example/api/app_open?key=***&platform=android&package=com.a"},
        {"https://c.example/x?a=1&token=t&key=k#frag", "https://c.example/x?a=1&token=***&key=***#frag"},
        {"https://c.example/x?monkey=1", "https://c.example/x?monkey=1"},
        {"https://user:pw@c.example/x", "https://user:***@c.example/x"},
        {"https://c.example/a@b?key=1", "https://c.example/a@b?key=***"},
        {"velmora:exit", "velmora:exit"},
    };
    for (auto& c : cases) EXPECT_EQ(eng::net::redact(c.in), c.out) << c.in;
}

TEST_F(NetTest, SecretsNeverReachTraceOrLogInTheClear) {
    const std::string secret = "5e0d2b9a47f1c86e3d05b2a9f714c8e6";
    eng::net::addSecretQueryKey("key");
    captureTrace();
    std::string query = "?key=" + secret + "&platform=android";
    int answers = 0;
    HttpClient::getInstance()->get(server->url("/api/app_open") + query, [&](const HttpResponse&) { ++answers; });
    eng::net::Downloader d;
    d.onTaskError = [&](const eng::net::DownloadTask&, int, const std::string&) { ++answers; };
    d.createDownloadFileTask(server->url("/cross") + query, dir + "x.json", "x.json");
    for (auto& a : eng::net::inFlight()) EXPECT_EQ(a.url.find(secret), std::string::npos);
    EXPECT_EQ(eng::net::describeInFlight().find(secret), std::string::npos);
    ASSERT_TRUE(waitFor([&] { return answers == 2; }));
    EXPECT_EQ(countTraced("key=***&platform=android"), 4u);  // two events, two log lines
    EXPECT_EQ(countTraced(secret), 0u);
    // The server did get the real key.
    EXPECT_NE(server->lastRequest("/api/app_open").find(secret), std::string::npos);
}

TEST_F(NetTest, RequestsAndDownloadsSendTheUserAgentTheGameNames) {
    auto& hooks = eng::RunnerHooks::get();
    const std::string saved = hooks.userAgent;
    hooks.userAgent = "TestProduct/9.1";
    server->route("/ok", reply(200, "hello"));
    server->route("/pic", reply(200, "png"));
    int answers = 0;
    HttpClient::getInstance()->get(server->url("/ok"), [&](const HttpResponse&) { ++answers; });
    eng::net::Downloader d;
    d.onFileTaskSuccess = [&](const eng::net::DownloadTask&) { ++answers; };
    d.createDownloadFileTask(server->url("/pic"), dir + "pic.png", "pic.png");
    hooks.userAgent = saved;  // taken when the transfer starts
    ASSERT_TRUE(waitFor([&] { return answers == 2; }));
    for (const char* path : {"/ok", "/pic"})
        EXPECT_NE(server->lastRequest(path).find("User-Agent: TestProduct/9.1\r\n"), std::string::npos)
            << server->lastRequest(path);
}

TEST(NetAddresses, HostsUnderTheReservedInvalidDomainNeverResolve) {
    struct Case {
        const char* url;
        bool never;
    };
    const Case cases[] = {
        {"https://cross.kiwadorin.invalid/cross/v1/ads_request/x/android", true},
        {"http://INVALID", true},
        {"https://a.b.invalid.:8443/x?y", true},
        {"https://user@host.invalid/", true},
        {"https://invalid.example/", false},
        {"https://notinvalid/", false},
        {"https://host.invalidx/", false},
        {"http://127.0.0.1:9/", false},
        {"http://[::1]/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::net::hostNeverResolves(c.url), c.never) << c.url;
}

TEST_F(NetTest, AnAnswerFromAnInvalidHostFailsOnTheVeryNextFrame) {
    // Placeholder servers answer on the same frame every run, however the network is.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        int answers = 0;
        long status = -1;
        HttpClient::getInstance()->get("https://content.kiwadorin.invalid/api/app_open", [&](const HttpResponse& r) {
            ++answers;
            status = r.responseCode;
        });
        EXPECT_EQ(answers, 0) << "never inside the call";
        frame();
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(status, 0);
    }
}

// A menu build sends a view report per unit whose answers nobody reads: however many are made,
// only a few hold a connection at once, the others wait in order, and none is dropped.
TEST_F(NetTest, OnlyAFewRequestsRunAtOnceAndTheRestWaitTheirTurn) {
    server->route("/slow", stallingReply(64, 0));
    server->route("/quick", reply(200, "ok"));
    constexpr int kMade = 20;
    for (int i = 0; i < kMade; ++i) HttpClient::getInstance()->get(server->url("/slow"), nullptr, "view");
    ASSERT_TRUE(waitReal([&] { return server->stalled() == static_cast<int>(eng::net::detail::kMaxRequestsInFlight); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(server->stalled(), static_cast<int>(eng::net::detail::kMaxRequestsInFlight));
    EXPECT_EQ(eng::net::inFlightCount(), static_cast<size_t>(kMade));  // waiting ones are listed
    eng::net::shutdown();
    ASSERT_TRUE(waitReal([&] { return server->stalled() == 0; }));

    // Answered ones make room at once: every one of them arrives.
    std::vector<int> answered;
    for (int i = 0; i < kMade; ++i)
        HttpClient::getInstance()->get(server->url("/quick"), [&answered, i](const HttpResponse& r) {
            if (r.responseCode == 200) answered.push_back(i);
        });
    ASSERT_TRUE(waitFor([&] { return answered.size() == static_cast<size_t>(kMade); }));
    EXPECT_EQ(server->hits("/quick"), kMade);
}

// An answer nobody reads is dropped as it arrives, whatever its size; one kept in memory has a
// byte limit, as downloads do.
TEST_F(NetTest, AnUnreadAnswerIsDroppedAsItArrivesAndAKeptOneHasAByteLimit) {
    server->route("/huge", reply(200, std::string(size_t(70) << 20, 'x')));
    server->route("/big", reply(200, std::string((size_t(16) << 20) + 1, 'y')));
    server->route("/fits", reply(200, std::string(size_t(1) << 20, 'z')));
    captureTrace();
    HttpClient::getInstance()->get(server->url("/huge"), nullptr, "view");
    HttpResponse big, fits;
    int answers = 0;
    HttpClient::getInstance()->get(server->url("/big"), [&](const HttpResponse& r) { big = r, ++answers; });
    HttpClient::getInstance()->get(server->url("/fits"), [&](const HttpResponse& r) { fits = r, ++answers; });
    ASSERT_TRUE(waitFor([&] { return answers == 2 && eng::net::pendingTransfers() == 0; }, 30));
    EXPECT_EQ(countTraced(R"("url":")" + server->url("/huge") + R"(","status":200)"), 1u);
    EXPECT_FALSE(big.succeed);
    EXPECT_NE(big.error.find("larger than the limit"), std::string::npos) << big.error;
    EXPECT_TRUE(big.body.empty());
    EXPECT_TRUE(fits.succeed);
    EXPECT_EQ(fits.body.size(), size_t(1) << 20);
}
