// The four ways out of the app through the runner with a fixed seed: the side panel's two
// buttons, the exit dialog's install button and the exit scene's review button. When the runner
// gates links out, each press first opens the parental gate: a right answer reaches where the
// press was going, the back key and three wrong answers return to the scene as it was. When it
// does not, each press reaches its target at once, as it always has.
//
// And a whole run, start to store link, in which every address the library asks for carries only
// the query keys it always has carried and nothing of the device but the package name.
//
// A run always starts afresh; a script that answers the gate is built in two runs: the first
// dumps the gate, the second (same seed, same prefix, so the same question) answers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "net/TestServer.h"
#include "sim/harness.h"

namespace {

using sim::num;
using sim::str;

constexpr bool kGated = KW_RUNNER_GATES_LINKS;
constexpr const char* kPackage = "com.kiwadorin.desktop";
const char* const kColours[5] = {"Blue", "Brown", "Green", "Red", "White"};
// Every random draw of the menu is behind it by then (the title's second sound at 3.3 s), so a
// gate opened later asks the same question in every run of the same script.
constexpr const char* kMenuSettled = "wait 4\nnet-idle 10\n";
// The gate's buttons have all grown.
constexpr const char* kGateUp = "until ScenePersetujuan 2\nwait 2.5\n";

using sim::fmt;
std::string tapAt(const rapidjson::Value& n) {
    const auto& b = n["box"];
    return "tap " + fmt(b[0].GetDouble() + b[2].GetDouble() / 2) + " " + fmt(b[1].GetDouble() + b[3].GetDouble() / 2) + "\n";
}

const rapidjson::Value* byName(const rapidjson::Value& root, const std::string& name) {
    return sim::findNode(root, [&](const rapidjson::Value& n) { return str(n, "name") == name; });
}
// A menu item whose normal image shows `frame`.
const rapidjson::Value* item(const rapidjson::Value& root, const std::string& frame) {
    return sim::findNode(root, [&](const rapidjson::Value& n) {
        if (str(n, "type").rfind("MenuItem", 0) != 0) return false;
        for (auto& c : n["children"].GetArray())
            if (str(c, "frame") == frame) return true;
        return false;
    });
}
// The menu items under a named node, in child order.
std::vector<const rapidjson::Value*> itemsUnder(const rapidjson::Value& root, const std::string& name) {
    std::vector<const rapidjson::Value*> out;
    const rapidjson::Value* top = byName(root, name);
    if (!top) return out;
    sim::findNode(*top, [&](const rapidjson::Value& n) {
        if (str(n, "type").rfind("MenuItem", 0) == 0) out.push_back(&n);
        return false;
    });
    return out;
}

// The taps that answer the gate of a dump rightly, then open it.
std::string rightAnswer(const rapidjson::Document& gate) {
    EXPECT_EQ(str(gate, "scene"), "ScenePersetujuan");
    std::vector<std::pair<double, int>> quests;
    for (int c = 1; c <= 5; ++c) {
        const std::string q = "Quest" + std::to_string(c) + ".png";
        sim::findNode(gate["root"], [&](const rapidjson::Value& n) {
            if (str(n, "frame") == q) quests.emplace_back(n["world"][0].GetDouble(), c);
            return false;
        });
    }
    std::sort(quests.begin(), quests.end());
    EXPECT_EQ(quests.size(), 3u);
    std::string taps;
    for (auto& [x, c] : quests) {
        const rapidjson::Value* b = item(gate["root"], std::string("Button") + kColours[c - 1] + "1.png");
        if (b) taps += tapAt(*b);
    }
    // Open takes colour C's place once the colours hide.
    if (const rapidjson::Value* green = item(gate["root"], "ButtonGreen1.png")) taps += tapAt(*green);
    return taps;
}
// Three full wrong answers: one colour three times never matches, as the first two asked differ.
std::string threeWrongAnswers(const rapidjson::Document& gate) {
    const rapidjson::Value* blue = item(gate["root"], "ButtonBlue1.png");
    EXPECT_NE(blue, nullptr);
    std::string taps;
    for (int i = 0; i < 9 && blue; ++i) taps += tapAt(*blue);
    return taps;
}

std::vector<const rapidjson::Value*> replaces(const sim::Result& r, const char* to) {
    std::vector<const rapidjson::Value*> out;
    for (auto* e : r.events("replace"))
        if (str(*e, "to") == to) out.push_back(e);
    return out;
}
size_t hostCalls(const sim::Result& r, const char* method) {
    size_t n = 0;
    for (auto* e : r.events("host")) n += str(*e, "method") == method;
    return n;
}
std::vector<std::string> openedUrls(const sim::Result& r) {
    std::vector<std::string> out;
    for (auto* e : r.events("url")) out.push_back(str(*e, "url"));
    return out;
}
bool dialogUp(const rapidjson::Document& d) {
    const rapidjson::Value* panel = byName(d["root"], "LAYER_MORE");
    return str(d, "scene") == "SceneMenu" && byName(d["root"], "LAYER_EXIT") && panel && !(*panel)["visible"].GetBool();
}

// One local server for everything: start reports, the house ads with the exit unit's picture,
// and both web pages.
struct Servers {
    TestServer server;
    Servers() {
        server.route("/api/app_install", {200, "{}"});
        server.route("/api/app_open", {200, "{}"});
        std::ifstream in(std::string(KW_ASSETS_DIR) + "/internal/AdColor.png", std::ios::binary);
        std::string picture(std::istreambuf_iterator<char>(in), {});
        server.route("/exit5.png", {200, picture});
        server.route("/icon1.png", {200, picture});
        server.route(std::string("/cross/v1/ads_request/") + kPackage + "/android",
                     {200, R"({"ads":[{"id_unit":1,"name_unit":"icon_1","url_image":")" + server.url("/icon1.png") +
                               R"("},{"id_unit":5,"name_unit":"exit_id","url_image":")" + server.url("/exit5.png") +
                               R"("}]})"});
        for (const char* id : {"1", "5"})
            server.route(std::string("/cross/v1/ads_view/") + id + "/" + kPackage + "/android", {200, ""});
        server.route("/brand/pirunandfriends", {200, "<html>more apps</html>"});
        server.route(std::string("/") + kPackage + "/android", {200, "<html>store</html>"});
    }
    std::vector<std::string> args(std::vector<std::string> more) {
        std::vector<std::string> a = {"--seed", "11", "--content-server", server.url(""), "--promo-server",
                                      server.url(""), "--more-apps-server", server.url(""), "--store-server",
                                      server.url(""), "--maker-domain", "127.0.0.1"};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    std::string clickAddress() const { return server.url(std::string("/cross/v1/ads_click/5/") + kPackage + "/android"); }
};

const std::vector<std::string> kMenu = {"--start", "SceneMenu"};

// The side panel's buttons, more games first, from a dump of the menu.
std::pair<std::string, std::string> panelTaps(const sim::Result& look) {
    auto d = look.json("menu.json");
    auto items = itemsUnder(d["root"], "LAYER_MORE");
    EXPECT_EQ(items.size(), 2u);
    if (items.size() < 2) return {};
    return {tapAt(*items[0]), tapAt(*items[1])};
}

TEST(GateLinksSim, TheRunnersHelpNamesTheValueItWasBuiltWith) {
    auto r = sim::run({{"--help"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(kGated ? "KW_GATE_LINKS_OUT=ON" : "KW_GATE_LINKS_OUT=OFF"), std::string::npos) << r.out;
}

TEST(GateLinksSim, ThePanelsButtonsReachTheirPagesAtOnceOrPastTheGateWhoseBackKeyReturnsToTheMenu) {
    Servers s;
    auto look = sim::run({s.args(kMenu), std::string(kMenuSettled) + "dump menu.json\n"});
    ASSERT_EQ(look.status, 0) << look.err;
    const auto [more, store] = panelTaps(look);
    ASSERT_FALSE(more.empty());

    struct Page {
        const char* name;
        std::string tap;
        const char* scene;
    };
    for (const Page& p : {Page{"more games", more, "SceneMore"}, Page{"store", store, "SceneTokoParvi"}}) {
        SCOPED_TRACE(p.name);
        if (!kGated) {
            auto r = sim::run({s.args(kMenu), std::string(kMenuSettled) + p.tap + "wait 0.1\n" +
                                                  "until " + p.scene + " 2\nnet-idle 10\n"});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(replaces(r, "ScenePersetujuan").empty());
            auto to = replaces(r, p.scene);
            ASSERT_EQ(to.size(), 1u);
            EXPECT_NEAR(num(*to[0], "fade"), 0.25, 1e-6);
            continue;
        }
        // The back key leaves the gate for a menu as it was: no dialog, the panel shown.
        const std::string prefix = std::string(kMenuSettled) + p.tap + kGateUp + "key back\nuntil SceneMenu 2\nwait 2.5\n" +
                                   "dump back.json\n" + p.tap + kGateUp + "dump gate.json\n";
        auto first = sim::run({s.args(kMenu), prefix});
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_TRUE(replaces(first, p.scene).empty()) << "the page before the gate was passed";
        auto back = first.json("back.json");
        EXPECT_EQ(str(back, "scene"), "SceneMenu");
        EXPECT_EQ(byName(back["root"], "LAYER_EXIT"), nullptr);
        EXPECT_TRUE((*byName(back["root"], "LAYER_MORE"))["visible"].GetBool());
        const auto toGate = replaces(first, "ScenePersetujuan");
        ASSERT_EQ(toGate.size(), 2u);
        EXPECT_NEAR(num(*toGate[0], "fade"), 0.35, 1e-6);

        auto r = sim::run({s.args(kMenu), prefix + rightAnswer(first.json("gate.json")) + "until " + p.scene +
                                              " 2\nnet-idle 10\n"});
        ASSERT_EQ(r.status, 0) << r.err;
        auto to = replaces(r, p.scene);
        ASSERT_EQ(to.size(), 1u);
        EXPECT_NEAR(num(*to[0], "fade"), 0.25, 1e-6) << "the page's own fade, as the press has without the gate";
        EXPECT_GT(num(*to[0], "t"), num(*replaces(r, "ScenePersetujuan").back(), "t"));
        bool loaded = false;
        for (auto* e : r.events("web")) loaded |= str(*e, "op") == "finished";
        EXPECT_TRUE(loaded) << "the page came from its server";
    }
}

TEST(GateLinksSim, InstallOpensTheStoreLinkAtOnceOrPastTheGateAndTheDialogIsUpAgainWhateverTheGateSaid) {
    Servers s;
    const std::string dialog = std::string(kMenuSettled) + "key back\nwait 0.6\ndump dialog.json\n";
    auto look = sim::run({s.args(kMenu), dialog});
    ASSERT_EQ(look.status, 0) << look.err;
    auto d = look.json("dialog.json");
    ASSERT_TRUE(dialogUp(d));
    auto buttons = itemsUnder(d["root"], "MENU");
    ASSERT_EQ(buttons.size(), 4u) << "picture, close, exit, install";
    const std::string install = tapAt(*buttons[3]);
    const std::string picture = tapAt(*buttons[0]);

    if (!kGated) {
        auto r = sim::run({s.args(kMenu), dialog + install + picture + "wait 0.5\ndump after.json\n"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(openedUrls(r), (std::vector<std::string>{s.clickAddress(), s.clickAddress()}));
        EXPECT_TRUE(replaces(r, "ScenePersetujuan").empty());
        EXPECT_TRUE(dialogUp(r.json("after.json")));
        return;
    }
    // Back from the gate, then three wrong answers, each time to the dialog up again; then the
    // unit's picture, which opens the same link, asks the gate too.
    const std::string comeback = "until SceneMenu 2\nwait 2.5\n";
    std::string prefix = dialog + install + kGateUp + "key back\n" + comeback + "dump back.json\n" + install + kGateUp +
                         "dump wrong.json\n";
    auto first = sim::run({s.args(kMenu), prefix});
    ASSERT_EQ(first.status, 0) << first.err;
    prefix += threeWrongAnswers(first.json("wrong.json")) + comeback + "dump wrong3.json\n" + picture + kGateUp +
              "dump gate.json\n";
    auto second = sim::run({s.args(kMenu), prefix});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(openedUrls(second).empty()) << "no link before the gate was passed";
    EXPECT_TRUE(dialogUp(second.json("back.json")));
    EXPECT_TRUE(dialogUp(second.json("wrong3.json")));
    EXPECT_EQ(replaces(second, "ScenePersetujuan").size(), 3u);

    // Passed: the link opens once and the dialog is up again; it then closes and the next back
    // goes to the exit scene, as the dialog's alternation has it.
    auto r = sim::run({s.args(kMenu), prefix + rightAnswer(second.json("gate.json")) + comeback +
                                          "dump passed.json\nkey back\nwait 0.6\ndump closed.json\nkey back\n"
                                          "until SceneExit 2\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(openedUrls(r), (std::vector<std::string>{s.clickAddress()}));
    EXPECT_TRUE(dialogUp(r.json("passed.json")));
    EXPECT_EQ(byName(r.json("closed.json")["root"], "LAYER_EXIT"), nullptr);
}

TEST(GateLinksSim, ReviewAsksForTheRatingPageAtOnceOrPastTheGateAndComesBackToTheExitScene) {
    const std::vector<std::string> args = {"--start", "SceneExit", "--seed", "11"};
    auto look = sim::run({args, "wait 1.5\ndump exit.json\n"});
    ASSERT_EQ(look.status, 0) << look.err;
    const auto exitDump = look.json("exit.json");
    const rapidjson::Value* review = item(exitDump["root"], "ButtonReview1.png");
    ASSERT_NE(review, nullptr);
    const std::string tap = tapAt(*review);

    if (!kGated) {
        auto r = sim::run({args, "wait 1.5\n" + tap + "dump after.json\n"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(hostCalls(r, "showRate"), 1u);
        EXPECT_TRUE(replaces(r, "ScenePersetujuan").empty());
        EXPECT_EQ(str(r.json("after.json"), "scene"), "SceneExit");
        return;
    }
    const std::string comeback = "until SceneExit 2\nwait 1.5\n";
    std::string prefix = "wait 1.5\n" + tap + kGateUp + "key back\n" + comeback + tap + kGateUp + "dump wrong.json\n";
    auto first = sim::run({args, prefix});
    ASSERT_EQ(first.status, 0) << first.err;
    prefix += threeWrongAnswers(first.json("wrong.json")) + comeback + tap + kGateUp + "dump gate.json\n";
    auto second = sim::run({args, prefix});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(hostCalls(second, "showRate"), 0u) << "no rating page before the gate was passed";
    EXPECT_EQ(replaces(second, "SceneExit").size(), 3u) << "the start, then back and three wrong answers each return";
    EXPECT_TRUE(replaces(second, "SceneMenu").empty());

    auto r = sim::run({args, prefix + rightAnswer(second.json("gate.json")) + comeback + "dump passed.json\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(hostCalls(r, "showRate"), 1u);
    EXPECT_EQ(str(r.json("passed.json"), "scene"), "SceneExit");
    EXPECT_TRUE(replaces(r, "SceneSetting").empty());
}

// A script built as it goes: a press that opens the gate is answered from a dump that a run of
// the script so far took of that gate.
class Road {
public:
    explicit Road(std::vector<std::string> args) : args_(std::move(args)) {}
    void then(const std::string& lines) { script_ += lines; }
    void leaveThrough(const std::string& press) {
        script_ += press;
        if (!kGated) return;
        script_ += kGateUp;
        auto r = sim::run({args_, script_ + "dump gate.json\n"});
        ASSERT_EQ(r.status, 0) << r.err;
        script_ += rightAnswer(r.json("gate.json"));
    }
    sim::Result run() const { return sim::run({args_, script_}); }

private:
    std::vector<std::string> args_;
    std::string script_;
};

std::string pathOf(const std::string& url) {
    auto start = url.find("://");
    start = url.find('/', start == std::string::npos ? 0 : start + 3);
    if (start == std::string::npos) return "/";
    return url.substr(start, url.find_first_of("?#", start) - start);
}
std::set<std::string> queryKeys(const std::string& url) {
    std::set<std::string> keys;
    auto q = url.find('?');
    if (q == std::string::npos) return keys;
    std::stringstream in(url.substr(q + 1, url.find('#', q) - q - 1));
    for (std::string pair; std::getline(in, pair, '&');) keys.insert(pair.substr(0, pair.find('=')));
    return keys;
}

TEST(GateLinksSim, AWholeRunAsksForNoAddressBeyondTheQueryKeysOfTodayAndNothingOfTheDeviceButThePackage) {
    Servers s;
    // Values the host would report and the library has no business sending anywhere.
    const std::string version = "7.7.7-probe", country = "XQ";
    const auto args = s.args({"--version", version, "--country", country});
    auto look = sim::run({s.args(kMenu), std::string(kMenuSettled) + "dump menu.json\nkey back\nwait 0.6\ndump dialog.json\n"});
    ASSERT_EQ(look.status, 0) << look.err;
    const auto [more, store] = panelTaps(look);
    const auto dialogDump = look.json("dialog.json");
    auto buttons = itemsUnder(dialogDump["root"], "MENU");
    ASSERT_EQ(buttons.size(), 4u);
    const std::string install = tapAt(*buttons[3]);

    // From the splash: start reports, catalogue, pictures, view reports, both pages, the store link.
    const std::string menu = "until SceneMenu 12\n" + std::string(kMenuSettled);
    Road road(args);
    road.then(menu);
    ASSERT_NO_FATAL_FAILURE(road.leaveThrough(more));
    road.then("until SceneMore 3\nnet-idle 10\nkey back\n" + menu);
    ASSERT_NO_FATAL_FAILURE(road.leaveThrough(store));
    road.then("until SceneTokoParvi 3\nnet-idle 10\nkey back\n" + menu + "key back\nwait 0.6\n");
    ASSERT_NO_FATAL_FAILURE(road.leaveThrough(install));
    road.then(std::string(kGated ? "until SceneMenu 3\n" : "") + "net-idle 10\n");
    auto r = road.run();
    ASSERT_EQ(r.status, 0) << r.err;

    // Every address of the run, as the engine was asked for it: requests, downloads, page loads,
    // and what went to the system.
    std::vector<std::string> addresses;
    for (auto* e : r.events("http")) addresses.push_back(str(*e, "url"));
    for (auto* e : r.events("download")) addresses.push_back(str(*e, "url"));
    for (auto* e : r.events("web"))
        if (str(*e, "op") == "load" || str(*e, "op") == "navigate") addresses.push_back(str(*e, "url"));
    for (const std::string& u : openedUrls(r)) addresses.push_back(u);

    const std::string pkg = kPackage;
    struct Shape {
        std::regex path;
        std::set<std::string> keys;
    };
    const std::vector<Shape> today = {
        {std::regex("/api/app_(install|open)"), {"key", "platform", "package"}},
        {std::regex("/cross/v1/ads_request/" + pkg + "/android"), {}},
        {std::regex("/cross/v1/ads_(view|click)/[0-9]+/" + pkg + "/android"), {}},
        {std::regex("/(exit5|icon1)\\.png"), {}},  // the catalogue's own picture addresses
        {std::regex("/brand/pirunandfriends"), {"lang"}},
        {std::regex("/" + pkg + "/android"), {}},
    };
    std::set<std::string> seen;
    for (const std::string& url : addresses) {
        SCOPED_TRACE(url);
        const std::string path = pathOf(url);
        auto shape = std::find_if(today.begin(), today.end(), [&](const Shape& sh) { return std::regex_match(path, sh.path); });
        ASSERT_NE(shape, today.end()) << "an address of a kind the library never asked for";
        EXPECT_EQ(queryKeys(url), shape->keys);
        EXPECT_EQ(url.find(version), std::string::npos);
        seen.insert(path);
    }
    for (const char* must : {"/api/app_install", "/api/app_open", "/brand/pirunandfriends", "/exit5.png", "/icon1.png"})
        EXPECT_TRUE(seen.count(must)) << must << " was not asked for: the road did not run whole";
    EXPECT_TRUE(seen.count("/" + pkg + "/android"));
    EXPECT_TRUE(seen.count("/cross/v1/ads_click/5/" + pkg + "/android"));
    EXPECT_TRUE(seen.count("/cross/v1/ads_view/1/" + pkg + "/android")) << "the side panel's view report";

    // What reached the server: the same keys (the key's value shown, not hidden as in the trace),
    // and no device value in the request line or a header.
    for (const std::string& path : seen) {
        SCOPED_TRACE(path);
        const std::string request = s.server.lastRequest(path);
        if (request.empty()) continue;  // the click address goes to the system, not to the server
        const std::string line = request.substr(0, request.find("\r\n"));
        const std::string target = line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
        auto shape = std::find_if(today.begin(), today.end(), [&](const Shape& sh) { return std::regex_match(path, sh.path); });
        EXPECT_EQ(queryKeys(target), shape->keys) << line;
        EXPECT_EQ(request.find(version), std::string::npos) << request;
        EXPECT_EQ(request.find("Cookie"), std::string::npos) << request;
    }
    // Nothing asked the host for a device's identity.
    for (auto* e : r.events("host")) {
        const std::string m = str(*e, "method");
        for (const char* identity : {"getUUID", "getCountry", "getName", "getAdvertisingId"}) EXPECT_NE(m, identity);
    }
}

}  // namespace
