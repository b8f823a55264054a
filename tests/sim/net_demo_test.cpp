// The runner's network pieces end to end: server overrides, net-idle and web-nav, with the
// demo scene fetching from a server on 127.0.0.1 that the test starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "sim/harness.h"

namespace {

// Python's standard-library HTTP server on an ephemeral port, serving a folder.
class LocalServer {
public:
    explicit LocalServer(const std::string& root) {
        portFile_ = root + "/.port";
        std::string code =
            "import http.server,functools,sys\n"
            "class Quiet(http.server.SimpleHTTPRequestHandler):\n"
            "    def log_message(self,*a): pass\n"
            "h=functools.partial(Quiet,directory=sys.argv[1])\n"
            "s=http.server.ThreadingHTTPServer(('127.0.0.1',0),h)\n"
            "open(sys.argv[2],'w').write(str(s.server_address[1]))\n"
            "s.serve_forever()\n";
        pid_ = fork();
        if (pid_ == 0) {
            execlp("python3", "python3", "-c", code.c_str(), root.c_str(), portFile_.c_str(), nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200 && port_ == 0; ++i) {
            std::ifstream in(portFile_);
            in >> port_;
            if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~LocalServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string portFile_;
};

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

TEST(RunnerNet, DemoFetchesThroughTheServerAndNetIdleWaitsForIt) {
    sim::TempDir site;
    writeFile(site.path() + "/demo.html", "<html><body>hello</body></html>");
    writeFile(site.path() + "/demo.txt", "hello");
    writeFile(site.path() + "/demo.png", "not really a picture");
    LocalServer server(site.path());
    ASSERT_GT(server.port(), 0);

    sim::Run r;
    r.args = {"--start", "SceneDemo2", "--content-server", server.url()};
    const std::string secret = "5e0d2b9a47f1c86e3d05b2a9f714c8e6";
    r.script = "net-idle 20\ndump after.json\nweb-nav " + server.url() + "/demo.txt\nnet-idle 20\n" +
               "web-nav " + server.url() + "/nothing?key=" + secret + "&platform=android\nnet-idle 20\n";
    auto res = sim::run(r);
    ASSERT_EQ(res.status, 0) << res.err;

    const auto* http = res.find("http", "url", (server.url() + "/demo.txt").c_str());
    ASSERT_NE(http, nullptr) << res.traceText;
    EXPECT_EQ(sim::num(*http, "status"), 200);
    auto downloads = res.events("download");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_TRUE((*downloads[0])["ok"].GetBool());
    EXPECT_NE(res.find("web", "op", "finished"), nullptr);
    EXPECT_NE(res.find("web", "op", "navigate"), nullptr);
    // the API key travels in the query; the trace and the log show it only as ***
    const std::string hidden = server.url() + "/nothing?key=***&platform=android";
    EXPECT_NE(res.find("web", "url", hidden.c_str()), nullptr) << res.traceText;
    EXPECT_EQ(res.traceText.find(secret), std::string::npos);
    EXPECT_EQ(res.err.find(secret), std::string::npos);

    // the dump shows the skeleton and the web view with their own fields
    auto dump = res.json("after.json");
    const rapidjson::Value* skeleton = nullptr;
    const rapidjson::Value* web = nullptr;
    std::vector<const rapidjson::Value*> stack{&dump["root"]};
    while (!stack.empty()) {
        const auto* n = stack.back();
        stack.pop_back();
        if (n->HasMember("skeleton")) skeleton = &(*n)["skeleton"];
        if (n->HasMember("web")) web = &(*n)["web"];
        for (auto& c : (*n)["children"].GetArray()) stack.push_back(&c);
    }
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(sim::str(*skeleton, "json"), "spine/Awan.json");
    EXPECT_EQ(sim::str((*skeleton)["tracks"][0], "animation"), "AwanIdle");
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(sim::str(*web, "url"), server.url() + "/demo.html");
    EXPECT_FALSE((*web)["loading"].GetBool());
}

TEST(RunnerNet, NetIdleTimesOutNamingWhatIsInFlightAndServerOptionsAreChecked) {
    // a server that accepts and never answers
    sim::TempDir site;
    std::string portFile = site.path() + "/.port";
    pid_t pid = fork();
    if (pid == 0) {
        execlp("python3", "python3", "-c",
               "import socket,sys,time\n"
               "s=socket.socket();s.bind(('127.0.0.1',0));s.listen(8)\n"
               "open(sys.argv[1],'w').write(str(s.getsockname()[1]))\n"
               "c=[]\n"
               "while True: c.append(s.accept())\n",
               portFile.c_str(), nullptr);
        _exit(127);
    }
    int port = 0;
    for (int i = 0; i < 200 && port == 0; ++i) {
        std::ifstream in(portFile);
        in >> port;
        if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_GT(port, 0);
    sim::Run r;
    r.args = {"--start", "SceneDemo2", "--content-server", "http://127.0.0.1:" + std::to_string(port)};
    r.script = "net-idle 0.5\n";
    auto res = sim::run(r);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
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
