// The runner's network pieces end to end: server overrides, net-idle and web-nav, with the
// demo scene fetching from a server on 127.0.0.1 that the test starts.
#include <gtest/gtest.h>

#include "net/TestServer.h"
#include "sim/harness.h"

TEST(RunnerNet, DemoFetchesThroughTheServerAndNetIdleWaitsForIt) {
    TestServer server;
    server.route("/demo.html", {200, "<html><body>hello</body></html>"});
    server.route("/demo.txt", {200, "hello"});
    server.route("/demo.png", {200, "not really a picture"});

    const std::string base = server.url("");
    sim::Run r;
    // the game's own fetches (the house-ads catalogue) go to the same server and miss there
    r.args = {"--start", "SceneDemo2", "--content-server", base, "--promo-server", base};
    const std::string secret = "5e0d2b9a47f1c86e3d05b2a9f714c8e6";
    r.script = "net-idle 20\ndump after.json\nweb-nav " + server.url("/demo.txt") + "\nnet-idle 20\n" +
               "web-nav " + base + "/nothing?key=" + secret + "&platform=android\nnet-idle 20\n";
    auto res = sim::run(r);
    ASSERT_EQ(res.status, 0) << res.err;

    const auto* http = res.find("http", "url", server.url("/demo.txt").c_str());
    ASSERT_NE(http, nullptr) << res.traceText;
    EXPECT_EQ(sim::num(*http, "status"), 200);
    const auto* download = res.find("download", "url", server.url("/demo.png").c_str());
    ASSERT_NE(download, nullptr) << res.traceText;
    EXPECT_TRUE((*download)["ok"].GetBool());
    EXPECT_NE(res.find("web", "op", "finished"), nullptr);
    EXPECT_NE(res.find("web", "op", "navigate"), nullptr);
    // the API key travels in the query; the trace and the log show it only as ***
    const std::string hidden = base + "/nothing?key=***&platform=android";
    EXPECT_NE(res.find("web", "url", hidden.c_str()), nullptr) << res.traceText;
    EXPECT_EQ(res.traceText.find(secret), std::string::npos);
    EXPECT_EQ(res.err.find(secret), std::string::npos);

    // the dump shows the skeleton and the web view with their own fields
    auto dump = res.json("after.json");
    auto withField = [&dump](const char* key) -> const rapidjson::Value* {
        const auto* n = sim::findNode(dump["root"], [key](const rapidjson::Value& v) { return v.HasMember(key); });
        return n ? &(*n)[key] : nullptr;
    };
    const rapidjson::Value* skeleton = withField("skeleton");
    const rapidjson::Value* web = withField("web");
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(sim::str(*skeleton, "json"), "spine/Awan.json");
    EXPECT_EQ(sim::str((*skeleton)["tracks"][0], "animation"), "AwanIdle");
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(sim::str(*web, "url"), server.url("/demo.html"));
    EXPECT_FALSE((*web)["loading"].GetBool());
}

TEST(RunnerNet, NetIdleTimesOutNamingWhatIsInFlightAndServerOptionsAreChecked) {
    // a server that takes every request of the demo and never answers
    TestServer server;
    TestServer::Reply silent;
    silent.sendHeaders = false;
    silent.stall = true;
    for (const char* path : {"/demo.html", "/demo.txt", "/demo.png"}) server.route(path, silent);
    sim::Run r;
    r.args = {"--start", "SceneDemo2", "--content-server", server.url("")};
    r.script = "net-idle 0.5\n";
    auto res = sim::run(r);
    EXPECT_EQ(res.status, 1);
    EXPECT_NE(res.err.find("still in flight"), std::string::npos) << res.err;
    EXPECT_NE(res.err.find("demo.png"), std::string::npos) << res.err;

    // every override refuses a value the game could not use, naming the option
    struct Bad {
        const char* option;
        const char* value;
    };
    const Bad bads[] = {{"--content-server", "ftp://c.example"}, {"--promo-server", "file:///etc/passwd"},
                        {"--more-apps-server", "apps.example"},  {"--store-server", "javascript:alert(1)"},
                        {"--maker-domain", "maker.example/path"}};
    for (auto& b : bads) {
        sim::Run bad;
        bad.args = {b.option, b.value};
        auto badRes = sim::run(bad);
        EXPECT_EQ(badRes.status, 2) << b.option;
        EXPECT_NE(badRes.err.find(b.option), std::string::npos) << badRes.err;
    }
    sim::Run good;
    good.args = {"--promo-server", "https://p.example/", "--more-apps-server", "http://a.example",
                 "--store-server", "https://s.example", "--maker-domain", "maker.example"};
    good.script = "wait 0.1\n";
    EXPECT_EQ(sim::run(good).status, 0);
}

TEST(RunnerNet, ASecretInAnEchoedScriptLineNeverShows) {
    const std::string secret = "5e0d2b9a47f1c86e3d05b2a9f714c8e6";
    const std::string address = "http://127.0.0.1:9/api?key=" + secret + "&platform=android";
    // no web view is shown: the failing command is echoed in a log line
    sim::Run noView{{"--start", "SceneDemo"}, "web-nav " + address + "\n"};
    // a bad line: echoed in the message of exit status 2
    sim::Run badLine{{"--start", "SceneDemo"}, "web-nav " + address + " extra\n"};
    for (const auto* r : {&noView, &badLine}) {
        auto res = sim::run(*r);
        EXPECT_EQ(res.status, r == &noView ? 1 : 2) << res.err;
        EXPECT_NE(res.err.find("key=***"), std::string::npos) << res.err;
        EXPECT_EQ(res.err.find(secret), std::string::npos) << res.err;
        EXPECT_EQ(res.traceText.find(secret), std::string::npos) << res.traceText;
    }
}
