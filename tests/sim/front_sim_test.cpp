// The front door through the runner, started as a phone starts: the splash reports the start to
// a content server on 127.0.0.1 and hands over to the loading and the main menu; the menu's
// layout, its music switch across two starts, the way to the game selection and the exit
// dialog's back-key alternation with a served picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "net/TestServer.h"
#include "sim/harness.h"

namespace {

using sim::num;
using sim::str;

// Both reports must carry this value as their first query pair, while the trace and the error
// output must never show it; the trace has "key=***" in its place.
constexpr const char* kKey = "5e0d2b9a47f1c86e3d05b2a9f714c8e6";  // the build's default
constexpr const char* kPackage = "com.kiwadorin.desktop";
// Ends in a newline so that a test can append its own commands. Wrap it in std::string first,
// since two C strings cannot be added.
constexpr const char* kReachMenu = "until SceneMenu 12\n";

using sim::fmt;

// Undoes percent escapes byte by byte: "a%26b" becomes "a&b". A '+' stays a plus, so a blank has
// to arrive as "%20". A '%' without two characters after it is copied as it is, but a pair such as
// "%zz" makes std::stoi throw.
std::string decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            // Steps over the two digits; the loop's own ++i steps over the '%'.
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The query of the last request a server saw for a path: key -> decoded value, in order.
std::vector<std::pair<std::string, std::string>> queryOf(const std::string& request) {
    std::vector<std::pair<std::string, std::string>> out;
    // Cuts the request down to its first line, so a '?' in a header cannot be taken for the start
    // of the query.
    std::string line = request.substr(0, request.find("\r\n"));
    auto q = line.find('?');
    if (q == std::string::npos) return out;
    // The query runs from behind the '?' to the blank before the protocol: "GET /p?a=1&b=2
    // HTTP/1.1" gives "a=1&b=2".
    std::string query = line.substr(q + 1, line.find(' ', q) - q - 1);
    std::stringstream in(query);
    for (std::string pair; std::getline(in, pair, '&');) {
        auto eq = pair.find('=');
        // Splitting comes before decoding, so an escaped '&' stays inside its value while a bare
        // one makes an extra pair, which the size checks in the tests notice. The cut is at the
        // first '=', and a part without one gets an empty value. Keys are not decoded.
        out.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "" : decode(pair.substr(eq + 1)));
    }
    return out;
}

// Asks the runner for a scene it does not have and reads the names from its complaint. Without the
// "(known: " marker or a closing bracket the list is empty, and known() then answers false for any
// scene.
std::vector<std::string> knownScenes() {
    auto r = sim::run({{"--start", "SceneNoSuchThing"}});
    auto open = r.err.find("(known: ");
    auto close = r.err.rfind(')');
    std::vector<std::string> names;
    if (open == std::string::npos || close == std::string::npos) return names;
    // 8 is the length of "(known: ". From "(known: A, B)" this leaves "A, B", which splits into
    // "A" and " B"; the loop then drops the leading blank.
    std::stringstream list(r.err.substr(open + 8, close - open - 8));
    for (std::string name; std::getline(list, name, ',');) names.push_back(name.substr(name.find_first_not_of(' ')));
    return names;
}

bool known(const std::string& scene) {
    // Filled on the first call and kept for the rest of the process, so the extra run of the game
    // happens once.
    static const auto names = knownScenes();
    return std::find(names.begin(), names.end(), scene) != names.end();
}

using sim::replaceTo;
using sim::timeOf;
// Takes the name without ".ogg" and compares it whole, so "sfx/title" does not pick up the
// sub-title's sounds.
std::vector<const rapidjson::Value*> effects(const sim::Result& r, const std::string& name) {
    std::vector<const rapidjson::Value*> out;
    for (auto* e : r.events("audio"))
        if (str(*e, "op") == "playEffect" && str(*e, "name") == name + ".ogg") out.push_back(e);
    return out;
}

const rapidjson::Value* skeletonNode(const rapidjson::Value& root, const std::string& json) {
    return sim::findNode(root, [&](const rapidjson::Value& n) {
        // The member test must come first: reading a missing member through operator[] is an error
        // in rapidjson.
        return n.HasMember("skeleton") && str(n["skeleton"], "json") == json;
    });
}
const rapidjson::Value* byFrame(const rapidjson::Value& root, const std::string& frame) {
    return sim::findNode(root, [&](const rapidjson::Value& n) { return str(n, "frame") == frame; });
}
const rapidjson::Value* byType(const rapidjson::Value& root, const std::string& type) {
    return sim::findNode(root, [&](const rapidjson::Value& n) { return str(n, "type") == type; });
}
const rapidjson::Value* byName(const rapidjson::Value& root, const std::string& name) {
    return sim::findNode(root, [&](const rapidjson::Value& n) { return str(n, "name") == name; });
}
// A box is x, y, width, height. One of 100, 40, 60, 20 gives 130 and 50, joined by a blank as the
// tap command takes them.
std::string centreOf(const rapidjson::Value& n) {
    const auto& b = n["box"];
    return fmt(b[0].GetDouble() + b[2].GetDouble() / 2) + " " + fmt(b[1].GetDouble() + b[3].GetDouble() / 2);
}

// A content server that records the two reports and a house-ads server with an exit unit.
struct Servers {
    TestServer server;
    std::string picture;
    explicit Servers(bool withExitPicture = false) {
        server.route("/api/app_install", {200, "{}"});
        // The open report is answered with an error, yet the tests expect the start to go on to
        // the menu and the report to be counted once per start.
        server.route("/api/app_open", {500, "busy"});
        if (withExitPicture) {
            std::ifstream in(std::string(KW_ASSETS_DIR) + "/internal/AdColor.png", std::ios::binary);
            // If the picture cannot be read this leaves an empty string, which would then be
            // served as the body.
            picture.assign(std::istreambuf_iterator<char>(in), {});
            server.route("/exit5.png", {200, picture});
            // The package name is part of the path, so this answer fits runs under kPackage. The
            // raw string is broken off to insert the picture's address on this same server.
            server.route(std::string("/cross/v1/ads_request/") + kPackage + "/android",
                         {200, R"({"ads":[{"id_unit":5,"name_unit":"exit_id","url_image":")" + server.url("/exit5.png") +
                                   R"(","clickable":1}]})"});
        }
    }
    std::vector<std::string> args(std::vector<std::string> more = {}) {
        // Both roles go to the one server. The test's own options follow these.
        std::vector<std::string> a = {"--content-server", server.url(""), "--promo-server", server.url("")};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
};

TEST(FrontSim, TwoStartsReportInstallOnceOpenTwiceAndKeepTheMusicSwitchOff) {
    Servers s;
    // Both runs share this folder, so what the second start remembers has to come from the first
    // one's store. It must live until both are done.
    sim::TempDir data;
    // On a 1366-wide window the music switch stands 54 points from the right edge; it answers
    // while the opening still freezes the menu.
    const std::vector<std::string> args = s.args({"--data", data.path(), "--window", "2160x1080"});
    // The tap's x is 1366 - 54 = 1312. The script ends by letting the network settle, before the
    // server's hits are counted below.
    auto first = sim::run({args, std::string(kReachMenu) + "wait 1\ntap 1312 142\nwait 3\ndump menu.json\nnet-idle 10\n"});
    ASSERT_EQ(first.status, 0) << first.err;
    auto second = sim::run({args, std::string(kReachMenu) + "wait 4\ndump menu.json\nnet-idle 10\n"});
    ASSERT_EQ(second.status, 0) << second.err;

    // Two starts give one install report but two open reports, because the stored "f_st" marks the
    // first start as done.
    EXPECT_EQ(s.server.hits("/api/app_install"), 1);
    EXPECT_EQ(s.server.hits("/api/app_open"), 2);
    for (const char* path : {"/api/app_install", "/api/app_open"}) {
        SCOPED_TRACE(path);
        auto q = queryOf(s.server.lastRequest(path));
        // Has to be an ASSERT: the lines below index three pairs. They also fix the order of the
        // pairs.
        ASSERT_EQ(q.size(), 3u) << s.server.lastRequest(path);
        EXPECT_EQ(q[0], (std::pair<std::string, std::string>{"key", kKey}));
        EXPECT_EQ(q[1], (std::pair<std::string, std::string>{"platform", "android"}));
        EXPECT_EQ(q[2], (std::pair<std::string, std::string>{"package", kPackage}));
        EXPECT_EQ(s.server.lastRequest(path).find("Cookie"), std::string::npos);
    }
    // "f_st" goes false before the install report's answer, once; answers are not read
    const auto* firstStart = first.find("settings", "key", "f_st");
    ASSERT_NE(firstStart, nullptr);
    EXPECT_FALSE((*firstStart)["value"].GetBool());
    EXPECT_EQ(second.find("settings", "key", "f_st"), nullptr);
    for (const auto* r : {&first, &second}) {
        EXPECT_EQ(r->traceText.find(kKey), std::string::npos);
        EXPECT_EQ(r->err.find(kKey), std::string::npos);
        EXPECT_NE(r->traceText.find("key=***"), std::string::npos);
    }

    // off in the first start, remembered in the second, where the theme does not start
    EXPECT_EQ(num(*byType(first.json("menu.json")["root"], "MenuItemToggle"), "index"), 1);
    const auto* stored = first.find("settings", "key", "MUSIC");
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE((*stored)["value"].GetBool());
    bool stopped = false;
    for (auto* e : first.events("audio")) stopped |= str(*e, "op") == "stopMusic";
    EXPECT_TRUE(stopped);
    // Keep the dump in a local: byType returns a pointer into it.
    auto again = second.json("menu.json");
    const auto* music = byType(again["root"], "MenuItemToggle");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(num(*music, "index"), 1);
    // Covers the whole second run, splash and loading included, not just the menu.
    for (auto* e : second.events("audio")) EXPECT_NE(str(*e, "op"), "playMusic") << str(*e, "name");
}

TEST(FrontSim, TheRoadTakesItsFadesAndTimesAndTheMenuItsPlacesOnAWideWindow) {
    Servers s;
    auto r = sim::run({s.args({"--seed", "3", "--window", "2160x1080"}),
                       std::string(kReachMenu) + "wait 4\ndump menu.json\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto scenes = r.events("scene");
    // Splash, loading and menu make three.
    ASSERT_GE(scenes.size(), 3u);
    EXPECT_EQ(str(*scenes[0], "name"), "SceneSplash");
    EXPECT_EQ(num(*scenes[0], "t"), 0);

    const auto* toLoading = replaceTo(r, "SceneLoading");
    const auto* toMenu = replaceTo(r, "SceneMenu");
    ASSERT_NE(toLoading, nullptr);
    ASSERT_NE(toMenu, nullptr);
    EXPECT_EQ(num(*toLoading, "fade"), 0.35);
    EXPECT_EQ(num(*toMenu, "fade"), 0.5);
    // the packs start between 4.8 and 6.6 s and take six steps of 0.05 s
    EXPECT_GE(timeOf(toLoading), 4.8 + 0.3);
    EXPECT_LE(timeOf(toLoading), 6.6 + 0.3 + 0.1);
    EXPECT_NEAR(timeOf(toMenu) - timeOf(toLoading), 1.0, 0.02);
    auto jingle = effects(r, "sfx/parvistudio");
    ASSERT_EQ(jingle.size(), 1u);
    EXPECT_NEAR(timeOf(jingle[0]), 0.5, 0.02);
    // the menu is built when it is asked for; its title sounds at 1 s, the sub-title and the
    // theme at 3.3 s
    auto titles = effects(r, "sfx/title");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_NEAR(timeOf(titles[0]) - timeOf(toMenu), 1.0, 0.02);
    const rapidjson::Value* sub = nullptr;
    // Matches by prefix, as the rest of the name is left open. If several fit, the last one
    // counts.
    for (auto* e : r.events("audio"))
        if (str(*e, "name").rfind("sfx/title_sub", 0) == 0) sub = e;
    ASSERT_NE(sub, nullptr);
    EXPECT_NEAR(timeOf(sub) - timeOf(toMenu), 3.3, 0.02);
    const auto* theme = r.find("audio", "op", "playMusic");
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(str(*theme, "name"), "sfx/theme.ogg");
    EXPECT_NEAR(timeOf(theme) - timeOf(toMenu), 3.3, 0.02);

    // 1366 points wide: the cloud shifted twice, the late characters once, the right column
    // 54 points from the right edge, and every button inside the window
    auto d = r.json("menu.json");
    const double rx = d["relativeSize"][0].GetDouble(), width = d["window"][0].GetDouble();
    // The margin is half of what the window has beyond 1024: (1366 - 1024) / 2 = 171. The expected
    // places below build on both numbers, so a wrong one stops the test here.
    ASSERT_EQ(width, 1366);
    ASSERT_EQ(rx, 171);
    const auto* cloud = skeletonNode(d["root"], "spine/Awan.json");
    const auto* rilo = skeletonNode(d["root"], "spine/Rilo.json");
    ASSERT_NE(cloud, nullptr);
    ASSERT_NE(rilo, nullptr);
    // With rx at 171 the cloud is expected at 342 + 732.9715 = 1074.9715 and Rilo at 171 +
    // 554.5977 = 725.5977.
    EXPECT_NEAR((*cloud)["world"][0].GetDouble(), 2 * rx + 732.9715, 0.01);
    EXPECT_NEAR((*rilo)["world"][0].GetDouble(), rx + 554.5977, 0.01);
    for (const char* frame : {"ButtonMusic1.png", "ButtonSetting1.png"}) {
        const auto* b = byFrame(d["root"], frame);
        ASSERT_NE(b, nullptr) << frame;
        // the frame is the item's picture; its item sits at the picture's centre
        const auto& box = (*b)["box"];
        EXPECT_NEAR(width - (box[0].GetDouble() + box[2].GetDouble() / 2), 54, 0.01) << frame;
        EXPECT_GE(box[0].GetDouble(), 0);
        EXPECT_LE(box[0].GetDouble() + box[2].GetDouble(), width);
        EXPECT_GE(box[1].GetDouble(), 0);
    }
    // Rilo stands clear of the cloud and the sun, so a tap on her reaches her
    const auto* sun = skeletonNode(d["root"], "spine/Matahari.json");
    ASSERT_NE(sun, nullptr);
    auto overlaps = [](const rapidjson::Value& a, const rapidjson::Value& b) {
        const auto &p = a["box"], &q = b["box"];
        // Two boxes overlap when they do so on both axes. The comparisons are strict, so boxes
        // that merely share an edge count as apart.
        return p[0].GetDouble() < q[0].GetDouble() + q[2].GetDouble() && q[0].GetDouble() < p[0].GetDouble() + p[2].GetDouble() &&
               p[1].GetDouble() < q[1].GetDouble() + q[3].GetDouble() && q[1].GetDouble() < p[1].GetDouble() + p[3].GetDouble();
    };
    EXPECT_FALSE(overlaps(*rilo, *cloud));
    EXPECT_FALSE(overlaps(*rilo, *sun));
    // Indonesian by default: the Indonesian store plate
    EXPECT_NE(byFrame(d["root"], "internal/StoreButton/ID_PanelTokoDepan.png"), nullptr);
}

TEST(FrontSim, OnA1024WideWindowTheRightColumnStandsAt970) {
    Servers s;
    auto r = sim::run({s.args({"--window", "2048x1536"}), std::string(kReachMenu) + "dump menu.json\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto d = r.json("menu.json");
    ASSERT_EQ(d["window"][0].GetDouble(), 1024);
    for (const char* frame : {"ButtonMusic1.png", "ButtonSetting1.png"}) {
        const auto* b = byFrame(d["root"], frame);
        ASSERT_NE(b, nullptr) << frame;
        const auto& box = (*b)["box"];
        // The same 54 points from the right edge as on the wide window: 1024 - 54 = 970.
        EXPECT_NEAR(box[0].GetDouble() + box[2].GetDouble() / 2, 970, 0.01) << frame;
    }
}

TEST(FrontSim, TheStoredLanguageChoosesTheStorePlateAndOnlyOneMeansEnglish) {
    struct Case {
        const char* lang;
        const char* plate;
    };
    // Values other than "1", including an out-of-range "2" and "-1", must fall back to the
    // Indonesian plate.
    const Case cases[] = {{"0", "ID"}, {"1", "EN"}, {"2", "ID"}, {"-1", "ID"}};
    Servers s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        auto r = sim::run({s.args({"--lang", c.lang}), std::string(kReachMenu) + "dump menu.json\n"});
        ASSERT_EQ(r.status, 0) << r.err;
        auto d = r.json("menu.json");
        std::string plate = std::string("internal/StoreButton/") + c.plate + "_PanelTokoDepan.png";
        EXPECT_NE(byFrame(d["root"], plate), nullptr) << plate;
    }
}

TEST(FrontSim, ThePackageNameGoesOutWholeAsOneQueryValue) {
    // Unescaped, the '&' would add a fourth pair, '#' would start a fragment and the blank would
    // end the address early.
    const char* packages[] = {"com.kiwadorin.desktop", "com.a&platform=ios", "a=b", "pkg#frag", "two words"};
    for (const char* package : packages) {
        SCOPED_TRACE(package);
        // A new server for each package keeps the hit counts at one per run.
        Servers s;
        auto r = sim::run({s.args({"--package", package}), "net-idle 10\n"});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* path : {"/api/app_install", "/api/app_open"}) {
            ASSERT_EQ(s.server.hits(path), 1) << path;
            auto q = queryOf(s.server.lastRequest(path));
            ASSERT_EQ(q.size(), 3u) << s.server.lastRequest(path);
            EXPECT_EQ(q[2], (std::pair<std::string, std::string>{"package", package}));
        }
    }
}

TEST(FrontSim, PlayLeadsToTheGameSelection) {
    Servers s;
    // A first run finds where the play button stands and a second one taps there. Both wait the
    // same time after the menu appears, so the measured place holds for the tap.
    auto look = sim::run({s.args(), std::string(kReachMenu) + "wait 2\ndump menu.json\n"});
    ASSERT_EQ(look.status, 0) << look.err;
    auto d = look.json("menu.json");
    const auto* play = byFrame(d["root"], "ButtonPlay1.png");
    ASSERT_NE(play, nullptr);
    auto r = sim::run({s.args(), std::string(kReachMenu) + "wait 2\ntap " + centreOf(*play) + "\nuntil ScenePilihBermain 2\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto* toSelection = replaceTo(r, "ScenePilihBermain");
    ASSERT_NE(toSelection, nullptr);
    EXPECT_EQ(num(*toSelection, "fade"), 0.35);
    EXPECT_FALSE(effects(r, "sfx/touch").empty());
}

TEST(FrontSim, WithAServedExitPictureBackAlternatesBetweenTheDialogAndTheExitScene) {
    Servers s(true);
    // The network must settle before the first back key, since the dialog depends on the served
    // picture.
    std::string script = std::string(kReachMenu) + "wait 2\nnet-idle 10\n" +
                         "key back\nwait 0.6\ndump dialog.json\n"   // the dialog
                         "key back\nwait 0.6\ndump closed.json\n"   // closed again
                         "key back\nwait 1\ndump third.json\n";     // the exit scene
    const bool exitScene = known("SceneExit");
    // Where the exit scene exists, a fourth back returns to the menu and a fifth must open the
    // dialog again.
    if (exitScene) script += "key back\nuntil SceneMenu 3\nwait 2.1\nkey back\nwait 0.6\ndump again.json\n";
    auto r = sim::run({s.args(), script});
    ASSERT_EQ(r.status, 0) << r.err;
    // One download serves the whole run, even when the menu is built a second time.
    EXPECT_EQ(s.server.hits("/exit5.png"), 1);

    auto dialog = r.json("dialog.json");
    EXPECT_NE(byName(dialog["root"], "LAYER_EXIT"), nullptr);
    const auto* panel = byName(dialog["root"], "LAYER_MORE");
    ASSERT_NE(panel, nullptr);
    // The panel stays in the tree but hidden while the dialog is up, and shows again once it
    // closes.
    EXPECT_FALSE((*panel)["visible"].GetBool());
    auto closed = r.json("closed.json");
    EXPECT_EQ(byName(closed["root"], "LAYER_EXIT"), nullptr);
    EXPECT_TRUE((*byName(closed["root"], "LAYER_MORE"))["visible"].GetBool());

    if (exitScene) {
        EXPECT_NE(replaceTo(r, "SceneExit"), nullptr);
        auto again = r.json("again.json");
        EXPECT_EQ(str(again, "scene"), "SceneMenu");
        EXPECT_NE(byName(again["root"], "LAYER_EXIT"), nullptr) << "the next menu offers the dialog again";
    } else {
        // Without the exit scene the third back leaves the player on the menu and a note in the
        // trace.
        EXPECT_NE(r.traceText.find("SceneExit is not in this build"), std::string::npos);
        EXPECT_EQ(str(r.json("third.json"), "scene"), "SceneMenu");
    }
}

}  // namespace

// The placeholder kit is drawn so that a tap on a character reaches it: on the settled menu no
// button (the scene's, the house-ads panel's) covers any character, at 4:3, 16:9 and 19.5:9.
// Characters may overlap each other; the tap order lets a second tap fall through.
TEST(MenuSim, NoButtonCoversACharacterAtAnyScreenShape) {
    for (const char* window : {"640x480", "854x480", "1040x480"}) {
        SCOPED_TRACE(window);
        auto r = sim::run({{"--start", "SceneMenu", "--window", window}, "wait 3\ndump menu.json\n"});
        ASSERT_EQ(r.status, 0) << r.err;
        auto dump = r.json("menu.json");
        std::vector<std::pair<std::string, const rapidjson::Value*>> buttons, characters;
        // A std::function, because the lambda calls itself by name. It collects pointers into
        // dump, which therefore has to outlive both lists.
        std::function<void(const rapidjson::Value&)> walk = [&](const rapidjson::Value& n) {
            const std::string type = str(n, "type");
            // The prefix takes in all kinds of menu item. Just the item's own visible flag is
            // looked at, not its parents'.
            if (type.rfind("MenuItem", 0) == 0 && n["visible"].GetBool()) buttons.emplace_back(type, &n["box"]);
            if (n.HasMember("skeleton")) characters.emplace_back(str(n["skeleton"], "json"), &n["box"]);
            for (const auto& c : n["children"].GetArray()) walk(c);
        };
        walk(dump["root"]);
        // These counts keep the test from passing on empty lists, where the loops below would
        // compare nothing. A character added to or taken from the menu changes the 10.
        ASSERT_GE(buttons.size(), 5u);
        ASSERT_EQ(characters.size(), 10u);
        for (const auto& [button, b] : buttons)
            for (const auto& [character, c] : characters) {
                const auto& B = *b;
                const auto& C = *c;
                const bool overlap = B[0].GetDouble() < C[0].GetDouble() + C[2].GetDouble() &&
                                     C[0].GetDouble() < B[0].GetDouble() + B[2].GetDouble() &&
                                     B[1].GetDouble() < C[1].GetDouble() + C[3].GetDouble() &&
                                     C[1].GetDouble() < B[1].GetDouble() + B[3].GetDouble();
                EXPECT_FALSE(overlap) << "a button at (" << B[0].GetDouble() << ", " << B[1].GetDouble()
                                      << ") covers " << character;
            }
    }
}
