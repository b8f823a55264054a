// The demo scene played through the runner: trace events, dump format, timing of commands,
// settings kept by --data.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "sim/harness.h"

namespace {

using sim::num;
using sim::str;

// At the default 1920x1080 screen the demo's window is 1365.3334 points wide; its button
// sits at the middle, 200 points up.
constexpr const char* kButton = "682.667 200";
// The game's own first scene comes first unless the demo is asked for.
const std::vector<std::string> kDemo = {"--start", "SceneDemo"};

const rapidjson::Value* findNamed(const rapidjson::Value& root, const std::string& name) {
    return sim::findNode(root, [&name](const rapidjson::Value& n) { return str(n, "name") == name; });
}

std::vector<double> numbers(const rapidjson::Value& node, const char* key) {
    std::vector<double> out;
    for (auto& v : node[key].GetArray()) out.push_back(v.GetDouble());
    return out;
}

// Every node carries the common fields with their types, and nothing but what its type adds.
void checkNodeFormat(const rapidjson::Value& n, const std::string& path) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(n.IsObject());
    const std::vector<std::pair<const char*, int>> arrays = {{"pos", 2},  {"world", 2}, {"box", 4},
                                                             {"size", 2}, {"scale", 2}, {"anchor", 2},
                                                             {"color", 3}};
    for (auto& [k, len] : arrays) {
        ASSERT_TRUE(n.HasMember(k) && n[k].IsArray()) << k;
        ASSERT_EQ(n[k].Size(), static_cast<unsigned>(len)) << k;
        for (auto& v : n[k].GetArray()) EXPECT_TRUE(v.IsNumber()) << k;
    }
    for (const char* k : {"type", "name"}) EXPECT_TRUE(n.HasMember(k) && n[k].IsString()) << k;
    for (const char* k : {"tag", "z", "opacity", "actions"}) EXPECT_TRUE(n.HasMember(k) && n[k].IsInt()) << k;
    EXPECT_TRUE(n.HasMember("rotation") && n["rotation"].IsNumber());
    EXPECT_TRUE(n.HasMember("visible") && n["visible"].IsBool());
    ASSERT_TRUE(n.HasMember("children") && n["children"].IsArray());

    // The common fields come first and in this order, children last, so dumps diff line by line.
    static const std::vector<std::string> leading = {"type", "name",  "tag",      "z",      "visible",
                                                     "opacity", "pos", "world",  "box",    "size",
                                                     "scale", "rotation", "anchor", "actions"};
    std::vector<std::string> keys;
    for (auto& m : n.GetObject()) keys.emplace_back(m.name.GetString());
    ASSERT_GE(keys.size(), leading.size() + 2);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + static_cast<long>(leading.size())), leading);
    EXPECT_EQ(keys.back(), "children");

    static const std::set<std::string> common = [] {
        std::set<std::string> c(leading.begin(), leading.end());
        c.insert({"color", "children"});
        return c;
    }();
    static const std::set<std::string> typed = {"frame",     "text", "enabled", "selected", "index",
                                                "percent",   "particles", "offset", "skeleton", "web",
                                                "touches"};
    for (auto& m : n.GetObject()) {
        std::string k = m.name.GetString();
        EXPECT_TRUE(common.count(k) || typed.count(k)) << "unexpected field " << k;
    }
    std::string type = str(n, "type");
    if (type == "Sprite") {
        EXPECT_TRUE(n.HasMember("frame"));
    }
    if (type == "Label") {
        EXPECT_TRUE(n.HasMember("text"));
    }
    if (type.rfind("MenuItem", 0) == 0) {
        EXPECT_TRUE(n.HasMember("enabled") && n.HasMember("selected"));
    }
    int i = 0;
    for (auto& c : n["children"].GetArray()) checkNodeFormat(c, path + "/" + std::to_string(i++) + str(c, "type"));
}

TEST(RunnerDemo, PlaysTheDemoAndTracesWhatHappens) {
    auto r = sim::run({kDemo,
                       "wait 0.5\n"
                       "dump start.json\n"
                       "down " + std::string(kButton) + "\n"
                       "dump pressed.json\n"
                       "cancel\n"  // a cancelled press does not activate the button
                       "wait 0.1\n"
                       "tap " + kButton + "\n"
                       "wait 0.1\n"
                       "dump fading.json\n"
                       "until SceneDemo2 2\n"
                       "dump second.json\n"
                       "key back\n"  // back on the second scene fades to the first
                       "until SceneDemo 2\n"
                       "key back\n"  // back on the first ends the run
                       "dump never.json\n"});
    ASSERT_EQ(r.status, 0) << r.err;

    ASSERT_GE(r.trace.size(), 3u);
    auto scenes = r.events("scene");
    ASSERT_EQ(scenes.size(), 3u);
    EXPECT_EQ(str(*scenes[0], "name"), "SceneDemo");
    EXPECT_EQ(num(*scenes[0], "t"), 0);
    EXPECT_EQ(str(*scenes[1], "name"), "SceneDemo2");
    EXPECT_EQ(str(*scenes[2], "name"), "SceneDemo");

    auto replaces = r.events("replace");
    ASSERT_EQ(replaces.size(), 3u);
    EXPECT_EQ(str(*replaces[0], "to"), "SceneDemo");
    EXPECT_EQ(num(*replaces[0], "fade"), 0);
    EXPECT_EQ(str(*replaces[1], "to"), "SceneDemo2");
    EXPECT_EQ(num(*replaces[1], "fade"), 0.5);
    // the tap's touch ends one frame after it began: 0.5 + 0.1 + 1/60 s
    EXPECT_EQ(num(*replaces[1], "t"), 0.617);
    EXPECT_GE(num(*scenes[1], "t"), 0.617 + 0.5);
    EXPECT_EQ(str(*replaces[2], "to"), "SceneDemo");
    EXPECT_EQ(num(*replaces[2], "fade"), 0.35);

    auto* music = r.find("audio", "op", "playMusic");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(str(*music, "name"), "sfx/demo_music.ogg");
    auto effects = r.events("audio");
    int touches = 0;
    for (auto* e : effects)
        if (str(*e, "op") == "playEffect") {
            EXPECT_EQ(str(*e, "name"), "sfx/touch.ogg");
            EXPECT_EQ(num(*e, "t"), 0.617);
            ++touches;
        }
    EXPECT_EQ(touches, 1) << "the cancelled press played a sound, or the tap none";

    for (auto [kind, name] : std::vector<std::pair<const char*, const char*>>{{"pack", "tpack/Demo.plist"},
                                                                             {"frame", "DemoButton1.png"},
                                                                             {"frame", "DemoMonster.png"},
                                                                             {"font", "fonts/Dimbo.ttf"},
                                                                             {"sound", "sfx/touch.ogg"}}) {
        auto* a = r.find("asset", "name", name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(str(*a, "kind"), kind);
        EXPECT_TRUE((*a)["found"].GetBool());
    }

    // the run loop ended with the back key: traced once, last, and the script stopped there
    auto exits = r.events("exit");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0], &r.trace.back().doc);
    EXPECT_TRUE(r.file("never.json").empty());

    // dumps
    auto start = r.json("start.json");
    ASSERT_TRUE(start.IsObject());
    std::vector<std::string> top;
    for (auto& m : start.GetObject()) top.emplace_back(m.name.GetString());
    EXPECT_EQ(top, (std::vector<std::string>{"scene", "window", "relativeSize", "frozen", "root"}));
    EXPECT_EQ(str(start, "scene"), "SceneDemo");
    EXPECT_EQ(numbers(start, "window"), (std::vector<double>{1365.3334, 768}));
    EXPECT_EQ(numbers(start, "relativeSize"), (std::vector<double>{170.6667, 0}));  // the game's margin
    const auto& root = start["root"];
    checkNodeFormat(root, "root");
    EXPECT_EQ(str(root, "type"), "Scene");
    ASSERT_EQ(root["children"].Size(), 1u);
    const auto& layer = root["children"][0];
    EXPECT_EQ(str(layer, "type"), "SceneDemo");
    EXPECT_EQ(layer["tag"].GetInt(), 1);

    auto* button = findNamed(root, "button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(str(*button, "type"), "MenuItemSprite");
    EXPECT_TRUE((*button)["enabled"].GetBool());
    EXPECT_FALSE((*button)["selected"].GetBool());
    EXPECT_EQ(numbers(*button, "world"), (std::vector<double>{682.6667, 200}));
    EXPECT_EQ(numbers(*button, "box"), (std::vector<double>{607.6667, 125, 150, 150}));
    EXPECT_EQ(numbers(*button, "size"), (std::vector<double>{150, 150}));
    ASSERT_EQ((*button)["children"].Size(), 2u);
    EXPECT_EQ(str((*button)["children"][0], "frame"), "DemoButton1.png");
    EXPECT_EQ(str((*button)["children"][1], "frame"), "DemoButton2.png");

    auto* star = findNamed(root, "star");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ((*star)["actions"].GetInt(), 1);
    EXPECT_EQ(num(*star, "rotation"), 90) << "a turn in 2 s, dumped after 0.5 s";
    auto* title = findNamed(root, "title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(str(*title, "text"), "Kiwadorin engine demo");

    auto pressed = r.json("pressed.json");
    auto* held = findNamed(pressed["root"], "button");
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE((*held)["selected"].GetBool());

    // during the fade the outgoing scene still counts as the running one
    auto fading = r.json("fading.json");
    EXPECT_EQ(str(fading, "scene"), "SceneDemo");
    EXPECT_EQ(str(fading["root"], "type"), "Scene");
    EXPECT_EQ(str(fading["root"]["children"][0], "type"), "SceneDemo");
    auto second = r.json("second.json");
    EXPECT_EQ(str(second, "scene"), "SceneDemo2");
    checkNodeFormat(second["root"], "second");
}

TEST(RunnerDemo, OnlyTimedCommandsAdvanceTime) {
    // frames 3 + tap 1 + wait 15 + drag 30 + until (already there) 0; the frames waited in the
    // background do not run
    auto r = sim::run({kDemo,
                       "frames 3\n"
                       "tap 5 5\n"
                       "wait 0.25\n"
                       "drag 5 5 50 50 0.5\n"
                       "down 5 5\nmove 6 6\nup 7 7\n"
                       "dump a.json\n"
                       "background\n"
                       "wait 1\n"
                       "foreground\n"
                       "until SceneDemo 1\n"
                       "key back\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto exits = r.events("exit");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(num(*exits[0], "t"), 0.817);  // 49 frames
}

TEST(RunnerDemo, DragActivatesTheButtonOnlyWhenItEndsOnIt) {
    struct Case {
        const char* script;
        bool activates;
    };
    const std::vector<Case> cases = {
        {"drag 682.667 200 700 220 0.3\n", true},
        {"drag 682.667 200 682.667 600 0.3\n", false},
        {"drag 100 100 682.667 200 0.3\n", false},  // began outside: the menu never claimed it
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto r = sim::run({kDemo, c.script});
        ASSERT_EQ(r.status, 0) << r.err;
        auto* to2 = r.find("replace", "to", "SceneDemo2");
        EXPECT_EQ(to2 != nullptr, c.activates);
        if (to2) {
            EXPECT_EQ(num(*to2, "t"), 0.3);
        }
    }
}

TEST(RunnerDemo, SameSeedAndScriptGiveTheSameTrace) {
    const std::string script = "wait 0.3\ntap 682.667 200\nwait 1\nkey back\nuntil SceneDemo 1\ndrag 1 1 9 9 0.2\n";
    // Whatever the game fetches at start-up goes to its build's servers, placeholders that fail
    // at once: their failures land on the same frames every run.
    const std::vector<std::string> args = {"--seed", "7", "--start", "SceneDemo"};
    auto a = sim::run({args, script});
    auto b = sim::run({args, script});
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    EXPECT_FALSE(a.traceText.empty());
    EXPECT_EQ(a.traceText, b.traceText);
}

TEST(RunnerDemo, StartSceneAndWindowSize) {
    struct Case {
        std::vector<std::string> args;
        const char* scene;
        std::vector<double> window;
    };
    const std::vector<Case> cases = {
        {kDemo, "SceneDemo", {1365.3334, 768}},
        {{"--start", "SceneDemo2"}, "SceneDemo2", {1365.3334, 768}},
        {{"--window", "2048x1536", "--start", "SceneDemo"}, "SceneDemo", {1024, 768}},    // 4:3
        {{"--window=2160x1080", "--start", "SceneDemo"}, "SceneDemo", {1366, 768}},        // 2:1, capped at the design width
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.scene);
        auto r = sim::run({c.args, "dump d.json\n"});
        ASSERT_EQ(r.status, 0) << r.err;
        auto replaces = r.events("replace");
        ASSERT_EQ(replaces.size(), 1u);
        EXPECT_EQ(str(*replaces[0], "to"), c.scene);
        auto d = r.json("d.json");
        EXPECT_EQ(str(d, "scene"), c.scene);
        EXPECT_EQ(numbers(d, "window"), c.window);
    }
}

TEST(RunnerDemo, DataFolderKeepsSettingsBetweenRuns) {
    sim::TempDir data;
    auto runs = [](const rapidjson::Value* e) { return e ? (*e)["value"].GetInt() : -1; };
    auto first = sim::run({{"--data", data.path(), "--start", "SceneDemo"}, "wait 0.1\n"});
    auto second = sim::run({{"--data", data.path(), "--start", "SceneDemo"}, "wait 0.1\n"});
    EXPECT_EQ(runs(first.find("settings", "key", "DemoRuns")), 1);
    EXPECT_EQ(runs(second.find("settings", "key", "DemoRuns")), 2);
    // without --data every run starts afresh
    auto fresh1 = sim::run({kDemo, "wait 0.1\n"});
    auto fresh2 = sim::run({kDemo, "wait 0.1\n"});
    EXPECT_EQ(runs(fresh1.find("settings", "key", "DemoRuns")), 1);
    EXPECT_EQ(runs(fresh2.find("settings", "key", "DemoRuns")), 1);
}

TEST(RunnerDemo, DefaultDataFolderIsFreshAndGoneAfterTheRun) {
    // The harness gives each run a temporary folder of its own and fails a run that leaves
    // anything in it; this run did write its settings there.
    auto r = sim::run({kDemo, "wait 0.1\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.find("settings", "key", "DemoRuns"), nullptr);
    EXPECT_NE(r.err.find(r.dir + "/tmp/kiwadorin-data-"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(r.dir + "/tmp"));
    // the trace names it <data>, so that runs compare equal
    EXPECT_EQ(r.traceText.find(r.dir), std::string::npos);

    // a folder given with --data stays, settings file and all
    sim::TempDir data;
    auto kept = sim::run({{"--data", data.path(), "--start", "SceneDemo"}, "wait 0.1\n"});
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_TRUE(std::filesystem::exists(data.path() + "/UserDefault.kvs"));
}

TEST(RunnerDemo, ARunThatAsksForAnAssetTheKitLacksFailsItsTest) {
    // the kit without the button's sound: only the tap asks for it
    sim::TempDir kit;
    std::filesystem::copy(KW_ASSETS_DIR, kit.path(), std::filesystem::copy_options::recursive);
    ASSERT_TRUE(std::filesystem::remove(kit.path() + "/sfx/touch.ogg"));
    const sim::Run run = {{"--assets", kit.path(), "--start", "SceneDemo"},
                          "wait 0.5\ntap " + std::string(kButton) + "\nwait 0.1\n"};
    EXPECT_NONFATAL_FAILURE(sim::run(run), "the run asked for an asset the kit lacks: sound sfx/touch.ogg");
    // and the same run passes when it says it expects the gap
    sim::Run expected = run;
    expected.allowMissingAssets = true;
    auto r = sim::run(expected);
    EXPECT_EQ(r.status, 0) << r.err;
    auto* sound = r.find("asset", "name", "sfx/touch.ogg");
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE((*sound)["found"].GetBool());
}

TEST(RunnerDemo, MissingAssetsFailTheRunUnlessExpected) {
    // an empty asset folder: every request of the demo misses
    sim::TempDir empty;
    auto r = sim::run({{"--assets", empty.path(), "--start", "SceneDemo"}, "wait 0.1\n", /*allowMissingAssets=*/true});
    EXPECT_EQ(r.status, 0) << r.err;
    auto* pack = r.find("asset", "name", "tpack/Demo.plist");
    ASSERT_NE(pack, nullptr);
    EXPECT_FALSE((*pack)["found"].GetBool());
}

}  // namespace
