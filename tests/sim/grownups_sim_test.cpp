// The grown-ups' road through the runner with a fixed seed: the parental gate answered from
// what a dump shows, the settings links and their host calls, the exit dialog and the
// goodbye that ends the run.
//
// A run always starts afresh, so a script that depends on a dump is built in steps: the same
// seed asks the same question, and each run extends the script of the last.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "sim/harness.h"

namespace {

using sim::num;
using sim::str;

const std::vector<std::string> kGateArgs = {"--start", "ScenePersetujuan", "--seed", "9"};
const char* const kColours[5] = {"Blue", "Brown", "Green", "Red", "White"};

using sim::fmt;

struct Point {
    double x = 0, y = 0;
    std::string tap() const { return "tap " + fmt(x) + " " + fmt(y) + "\n"; }
};
Point worldOf(const rapidjson::Value& n) { return {n["world"][0].GetDouble(), n["world"][1].GetDouble()}; }

// A menu item whose normal image shows `frame`, or null.
const rapidjson::Value* item(const rapidjson::Value& root, const std::string& frame) {
    return sim::findNode(root, [&](const rapidjson::Value& n) {
        if (str(n, "type").rfind("MenuItem", 0) != 0) return false;
        for (auto& c : n["children"].GetArray())
            if (str(c, "frame") == frame) return true;
        return false;
    });
}
const rapidjson::Value* sprite(const rapidjson::Value& root, const std::string& frame) {
    return sim::findNode(root, [&](const rapidjson::Value& n) { return str(n, "frame") == frame; });
}

// What a dump of the gate shows.
struct Gate {
    double rx = 0;
    std::vector<int> question;  // colours 1..5 in place order
    std::map<int, Point> colour;
    Point undo, open;
    std::vector<bool> colourShown, colourEnabled;
    bool undoShown = false, openShown = false;
    std::vector<int> slots;  // colours shown in the answer slots, left to right
};

Gate readGate(const rapidjson::Document& d) {
    Gate g;
    EXPECT_EQ(str(d, "scene"), "ScenePersetujuan");
    g.rx = d["relativeSize"][0].GetDouble();
    const rapidjson::Value& root = d["root"];
    std::vector<std::pair<double, int>> quests, slots;
    for (int c = 1; c <= 5; ++c) {
        std::string q = "Quest" + std::to_string(c) + ".png";
        std::string t = "Text" + std::to_string(c) + ".png";
        sim::findNode(root, [&](const rapidjson::Value& n) {
            if (str(n, "frame") == q) quests.emplace_back(n["world"][0].GetDouble(), c);
            if (str(n, "frame") == t && n["visible"].GetBool()) slots.emplace_back(n["world"][0].GetDouble(), c);
            return false;
        });
        const rapidjson::Value* b = item(root, std::string("Button") + kColours[c - 1] + "1.png");
        EXPECT_NE(b, nullptr) << kColours[c - 1];
        if (!b) continue;
        g.colour[c] = worldOf(*b);
        g.colourShown.push_back((*b)["visible"].GetBool());
        g.colourEnabled.push_back((*b)["enabled"].GetBool());
    }
    std::sort(quests.begin(), quests.end());
    std::sort(slots.begin(), slots.end());
    for (auto& [x, c] : quests) g.question.push_back(c);
    for (auto& [x, c] : slots) g.slots.push_back(c);
    if (auto* u = item(root, "ButtonUndo1.png")) {
        g.undo = worldOf(*u);
        g.undoShown = (*u)["visible"].GetBool();
    }
    if (auto* o = item(root, "ButtonOpen1.png")) {
        g.open = worldOf(*o);
        g.openShown = (*o)["visible"].GetBool();
    }
    return g;
}

bool all(const std::vector<bool>& v, bool want) {
    return !v.empty() && std::all_of(v.begin(), v.end(), [want](bool b) { return b == want; });
}

using sim::replaceTo;
// Audio events of one op (and, when given, a name starting with `name`), in order.
std::vector<const rapidjson::Value*> audio(const sim::Result& r, const char* op, const char* name = nullptr) {
    return sim::sounds(r, op, name);
}
size_t touchesBetween(const sim::Result& r, double from, double to) {
    size_t n = 0;
    for (auto* e : audio(r, "playEffect", "sfx/touch"))
        n += num(*e, "t") > from && num(*e, "t") <= to;
    return n;
}

// The links' host and url events, as "method" or "url ADDRESS", with their times.
std::vector<std::pair<double, std::string>> linkCalls(const sim::Result& r) {
    std::vector<std::pair<double, std::string>> out;
    for (auto& l : r.trace) {
        const auto& d = l.doc;
        std::string ev = str(d, "ev");
        if (ev == "url") out.emplace_back(num(d, "t"), "url " + str(d, "url"));
        if (ev == "host") {
            std::string m = str(d, "method");
            if (m == "showRate" || m == "showMore" || m == "showMail" || m == "logEvent") {
                std::string a;
                for (auto& v : d["args"].GetArray()) a += std::string(" ") + (v.IsString() ? v.GetString() : "?");
                out.emplace_back(num(d, "t"), m + " " + str(d, "class") + " " + str(d, "sig") + a);
            }
        }
    }
    return out;
}

TEST(GrownUpsSim, TheGateIsAnsweredFromTheDumpAndOpensTheSettingsWhoseLinksCallTheHost) {
    // Run 1: the question and the button places.
    std::string script = "wait 3\ndump q.json\n";
    auto r1 = sim::run({kGateArgs, script});
    ASSERT_EQ(r1.status, 0) << r1.err;
    Gate g = readGate(r1.json("q.json"));
    ASSERT_EQ(g.question.size(), 3u);
    EXPECT_NE(g.question[0], g.question[1]);
    EXPECT_FALSE(g.undoShown);
    EXPECT_FALSE(g.openShown);
    EXPECT_TRUE(all(g.colourShown, true) && all(g.colourEnabled, true));
    // The same seed asks the same question.
    auto again = sim::run({kGateArgs, script});
    EXPECT_EQ(readGate(again.json("q.json")).question, g.question);

    const int wrong = g.question[2] % 5 + 1;
    const Point green = g.colour[3];
    EXPECT_NEAR(green.x, g.rx + 512, 0.01);
    EXPECT_NEAR(green.y, 260, 0.01);
    script += g.colour[g.question[0]].tap() + g.colour[g.question[1]].tap() + g.colour[wrong].tap();
    script += "dump wrong.json\n";
    script += "wait 0.5\n" + green.tap() + "wait 0.5\ndump green.json\n";
    script += g.undo.tap() + g.colour[g.question[2]].tap() + "dump right.json\n";
    script += g.open.tap() + "until SceneSetting 2\nwait 1.5\ndump settings.json\n";

    // Run 2: the states, then through to the settings.
    auto r2 = sim::run({kGateArgs, script});
    ASSERT_EQ(r2.status, 0) << r2.err;
    Gate w = readGate(r2.json("wrong.json"));
    EXPECT_TRUE(w.undoShown);
    EXPECT_FALSE(w.openShown);
    EXPECT_TRUE(all(w.colourShown, true));
    EXPECT_TRUE(all(w.colourEnabled, false)) << "three answers, one wrong: shown but disabled";
    EXPECT_EQ(w.slots, (std::vector<int>{g.question[0], g.question[1], wrong}));
    // The tap on the green spot found nothing: no sound, no answer, no scene change.
    Gate gr = readGate(r2.json("green.json"));
    EXPECT_EQ(gr.slots, w.slots);
    EXPECT_FALSE(gr.openShown);
    // The next sound after the wrong colour is the undo, a second later.
    const auto r2touches = audio(r2, "playEffect", "sfx/touch");
    ASSERT_GE(r2touches.size(), 4u);
    EXPECT_GT(num(*r2touches[3], "t") - num(*r2touches[2], "t"), 1.0);
    Gate right = readGate(r2.json("right.json"));
    EXPECT_EQ(right.slots, g.question);
    EXPECT_TRUE(right.openShown);
    EXPECT_TRUE(all(right.colourShown, false));
    const auto* toSettings = replaceTo(r2, "SceneSetting");
    ASSERT_NE(toSettings, nullptr);
    EXPECT_NEAR(num(*toSettings, "fade"), 0.35, 1e-6);

    // Run 3: every link, rate twice, then back to the menu.
    const auto s = r2.json("settings.json");
    ASSERT_EQ(str(s, "scene"), "SceneSetting");
    const char* links[] = {"ButtonRate1s.png", "ButtonRate1s.png", "ButtonMore1s.png", "ButtonMail1s.png",
                           "ButtonFacebook1s.png", "ButtonTwitter1s.png"};
    for (const char* l : links) {
        const rapidjson::Value* b = item(s["root"], l);
        ASSERT_NE(b, nullptr) << l;
        script += worldOf(*b).tap();
    }
    script += "dump after.json\nkey back\nuntil SceneMenu 3\n";
    auto r3 = sim::run({kGateArgs, script});
    ASSERT_EQ(r3.status, 0) << r3.err;

    const double opened = num(*replaceTo(r3, "SceneSetting"), "t");
    const auto calls = linkCalls(r3);
    for (auto& [t, c] : calls) EXPECT_GT(t, opened) << "a link call before the gate opened: " << c;
    const std::string wrapper = " com/parvistudio/wrapper/CreativeWrapper ()V";
    const std::string firebase = " com/parvistudio/library/FirebaseWrapper (Ljava/lang/String;Ljava/lang/String;)V";
    std::vector<std::string> said;
    for (auto& [t, c] : calls) said.push_back(c);
    const std::vector<std::string> expected = {
        "showRate" + wrapper,
        "showRate" + wrapper,
        "showMore" + wrapper,
        "showMail" + wrapper,
        "url https://www.facebook.com/kiwadorin.example",
        "logEvent" + firebase + " Button Facebook",
        "url https://twitter.com/kiwadorin_example",
        "logEvent" + firebase + " Button Twitter",
    };
    EXPECT_EQ(said, expected);
    // Each press was heard before its call.
    EXPECT_EQ(touchesBetween(r3, opened, calls.back().first), 6u + 1u) << "six links and the open press";
    EXPECT_EQ(str(r3.json("after.json"), "scene"), "SceneSetting") << "the page stays";
    const auto* toMenu = replaceTo(r3, "SceneMenu");
    ASSERT_NE(toMenu, nullptr);
    EXPECT_NEAR(num(*toMenu, "fade"), 0.35, 1e-6);
}

TEST(GrownUpsSim, ReviewTwiceThenBackLeavesTheExitDialogForTheMenu) {
    const std::vector<std::string> args = {"--start", "SceneExit"};
    auto r1 = sim::run({args, "wait 1.5\ndump exit.json\n"});
    ASSERT_EQ(r1.status, 0) << r1.err;
    const auto d = r1.json("exit.json");
    const rapidjson::Value* review = item(d["root"], "ButtonReview1.png");
    ASSERT_NE(review, nullptr);
    const std::string taps = worldOf(*review).tap() + worldOf(*review).tap();
    auto r = sim::run({args, "wait 1.5\n" + taps + "dump still.json\nkey back\nuntil SceneMenu 2\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    size_t rates = 0;
    for (auto* e : r.events("host")) rates += str(*e, "method") == "showRate";
    EXPECT_EQ(rates, 2u);
    EXPECT_EQ(str(r.json("still.json"), "scene"), "SceneExit");
    EXPECT_EQ(r.find("host", "method", "exit"), nullptr);
}

// A server that takes connections and never answers: the catalogue request stays under way.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            ADD_FAILURE() << "no local socket";
            return;
        }
        port_ = ntohs(a.sin_port);
    }
    ~SilentServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(GrownUpsSim, LaterEndsTheRunThroughTheGoodbyeWithStatusZero) {
    // The house-ads worker sleeps and its catalogue request hangs on a server that never answers:
    // the end still comes at once (a join or a late callback would hang or crash the run).
    // (A data folder of its own: the download cut off by the end may still be tidying the
    // folder as the process goes, which is the downloader's business, not this road's.)
    SilentServer silent;
    sim::TempDir data;
    const std::vector<std::string> args = {"--start", "SceneExit", "--window", "1920x1080", "--promo-server",
                                           silent.url(), "--data", data.path()};
    auto r1 = sim::run({args, "wait 1.5\ndump exit.json\n"});
    ASSERT_EQ(r1.status, 0) << r1.err;
    const auto d = r1.json("exit.json");
    const double rx = d["relativeSize"][0].GetDouble();
    const rapidjson::Value* later = item(d["root"], "ButtonLater1.png");
    const rapidjson::Value* panel = sprite(d["root"], "PanelDialog.png");
    ASSERT_NE(later, nullptr);
    ASSERT_NE(panel, nullptr);
    // Later in the window's corner, the dialog on the content's centre.
    EXPECT_NEAR((*later)["box"][0].GetDouble(), 20, 0.01);
    EXPECT_NEAR((*later)["box"][1].GetDouble() + (*later)["box"][3].GetDouble(), 748, 0.01);
    EXPECT_NEAR(worldOf(*panel).x, rx + 512, 0.01);

    auto r = sim::run({args, "wait 1.5\n" + worldOf(*later).tap() + "wait 5\ndump never.json\n"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.file("never.json").empty()) << "a script line ran after the end";
    const auto* toBye = replaceTo(r, "SceneBye");
    ASSERT_NE(toBye, nullptr);
    EXPECT_EQ(num(*toBye, "fade"), 0);
    const double built = num(*toBye, "t");
    const auto bye = audio(r, "playEffect", "sfx/bye");
    ASSERT_EQ(bye.size(), 1u);
    EXPECT_NEAR(num(*bye[0], "t") - built, 0.3, 1.5 / 60);
    const auto end = audio(r, "end");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_NEAR(num(*end[0], "t") - built, 2.0, 1.5 / 60);
    const auto exits = r.events("exit");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_GE(num(*exits[0], "t"), num(*end[0], "t"));
    // The exit comes after the end of the audio, and nothing after it.
    EXPECT_EQ(str(r.trace.back().doc, "ev"), "exit");
    EXPECT_EQ(r.find("host", "method", "exit"), nullptr);
    EXPECT_FALSE(audio(r, "stopMusic").empty());
}

TEST(GrownUpsSim, FromTheMenuTheParentButtonLeadsToTheGateAndTheBackKeyToTheExit) {
    const std::vector<std::string> args = {"--start", "SceneMenu"};
    auto r1 = sim::run({args, "wait 3\ndump menu.json\n"});
    ASSERT_EQ(r1.status, 0) << r1.err;
    const auto menu = r1.json("menu.json");
    const rapidjson::Value* parent = item(menu["root"], "ButtonSetting1.png");
    ASSERT_NE(parent, nullptr);
    auto r = sim::run({args, "wait 3\n" + worldOf(*parent).tap() +
                                 "until ScenePersetujuan 2\nkey back\nuntil SceneMenu 2\nwait 3\nkey back\n"
                                 "until SceneExit 2\n"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.find("scene", "name", "ScenePersetujuan"), nullptr);
    EXPECT_NE(r.find("scene", "name", "SceneExit"), nullptr);
}

}  // namespace
