// The application frame through the runner: the game boots through its application object,
// lays itself out for the screen, starts any scene by name with what the splash prepares,
// pauses and resumes with the host, and keeps the player's sound switches in the settings store.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/FileUtils.h"
#include "engine/UserDefault.h"
#include "sim/harness.h"

namespace {

using sim::num;
using sim::str;

std::vector<double> numbers(const rapidjson::Value& node, const char* key) {
    std::vector<double> out;
    for (auto& v : node[key].GetArray()) out.push_back(v.GetDouble());
    return out;
}

// The scenes the runner knows, from its own message for an unknown one.
std::vector<std::string> knownScenes() {
    auto r = sim::run({{"--start", "SceneNoSuchThing"}});
    std::string err = r.err;
    auto open = err.find("(known: ");
    auto close = err.rfind(')');
    std::vector<std::string> names;
    if (open == std::string::npos || close == std::string::npos) return names;
    std::stringstream list(err.substr(open + 8, close - open - 8));
    for (std::string name; std::getline(list, name, ',');) {
        name.erase(0, name.find_first_not_of(' '));
        names.push_back(name);
    }
    return names;
}

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// The audio operations of a run, as "op name" (name without the folder of the kit).
std::vector<std::string> audioOps(const sim::Result& r) {
    std::vector<std::string> out;
    for (auto* e : r.events("audio")) {
        std::string name = str(*e, "name");
        out.push_back(str(*e, "op") + (name.empty() ? "" : " " + name));
    }
    return out;
}

// Reads or writes the settings store of a data folder the way the game does.
class Store {
public:
    explicit Store(const std::string& dir) {
        auto* files = eng::FileUtils::getInstance();
        old_ = files->getWritablePath();
        files->setWritablePath(dir + "/");
        eng::UserDefault::reset();
    }
    ~Store() {
        eng::UserDefault::reset();
        eng::FileUtils::getInstance()->setWritablePath(old_);
    }
    eng::UserDefault* operator->() { return eng::UserDefault::getInstance(); }

private:
    std::string old_;
};

TEST(FrameSim, WindowDecidesTheMarginAndTheDumpShowsIt) {
    struct Case {
        const char* screen;
        std::vector<double> window, margin;
    };
    const std::vector<Case> cases = {
        {"2048x1536", {1024, 768}, {0, 0}},                // 4:3
        {"1920x1080", {1365.3334, 768}, {170.6667, 0}},    // 16:9, fixed height
        {"2160x1080", {1366, 768}, {171, 0}},              // 2:1, switched to show-all
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.screen);
        auto r = sim::run({{"--window", c.screen, "--start", "ScenePilihBermain"}, "dump d.json\n"});
        ASSERT_EQ(r.status, 0) << r.err;
        auto d = r.json("d.json");
        EXPECT_EQ(numbers(d, "window"), c.window);
        EXPECT_EQ(numbers(d, "relativeSize"), c.margin);
    }
}

TEST(FrameSim, WithoutStartTheSplashOrElseTheGameSelectionComesFirst) {
    auto known = knownScenes();
    ASSERT_TRUE(has(known, "ScenePilihBermain")) << "known: " << known.size();
    auto r = sim::run({{}, "wait 0.1\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto scenes = r.events("scene");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(str(*scenes[0], "name"), has(known, "SceneSplash") ? "SceneSplash" : "ScenePilihBermain");
}

TEST(FrameSim, EveryRegisteredSceneStartsWithWhatTheSplashPrepares) {
    auto known = knownScenes();
    ASSERT_GE(known.size(), 3u);
    for (const auto& name : known) {
        SCOPED_TRACE(name);
        auto r = sim::run({{"--start", name}, "wait 1\ndump d.json\n"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(str(r.json("d.json"), "scene"), name);
        if (name == "SceneSplash") continue;  // it loads them itself
        // the six packs are in before the first scene is built
        auto firstScene = std::find_if(r.trace.begin(), r.trace.end(), [](const sim::TraceLine& l) {
            return str(l.doc, "ev") == "replace";
        });
        for (int i = 0; i < 6; ++i) {
            std::string pack = "tpack/Kiwadorin-" + std::to_string(i) + ".plist";
            auto at = std::find_if(r.trace.begin(), r.trace.end(), [&](const sim::TraceLine& l) {
                return str(l.doc, "ev") == "asset" && str(l.doc, "name") == pack;
            });
            ASSERT_NE(at, r.trace.end()) << pack;
            EXPECT_TRUE(at->doc["found"].GetBool()) << pack;
            EXPECT_LT(at, firstScene) << pack;
        }
    }
}

TEST(FrameSim, LangIsStoredAsAnInstallerWouldBeforeStartUp) {
    sim::TempDir data;
    auto r = sim::run({{"--data", data.path(), "--lang", "1", "--start", "ScenePilihBermain"}, "wait 0.1\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.find("settings", "key", "lang"), nullptr) << "the installer's write is traced from the first line on";
    // a later start without the option keeps it
    auto again = sim::run({{"--data", data.path(), "--start", "ScenePilihBermain"}, "wait 0.1\n"});
    ASSERT_EQ(again.status, 0) << again.err;
    {
        Store store(data.path());
        EXPECT_EQ(store->getIntegerForKey("lang", -1), 1);
    }
    for (const char* bad : {"one", "", "1x"}) {
        auto b = sim::run({{"--lang", bad}});
        EXPECT_EQ(b.status, 2) << bad;
        EXPECT_NE(b.err.find("--lang"), std::string::npos) << b.err;
    }
}

TEST(FrameSim, BackgroundPausesSoundAndForegroundResumesIt) {
    struct Case {
        const char* start;
        std::vector<std::string> ops;  // from the background command on
    };
    const std::vector<Case> cases = {
        // the demo's music plays: it is paused and resumed
        {"SceneDemo", {"pauseAllEffects", "pauseMusic", "resumeAllEffects", "resumeMusic"}},
        // no music: none is resumed
        {"ScenePilihBermain", {"pauseAllEffects", "resumeAllEffects"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.start);
        auto r = sim::run({{"--start", c.start}, "wait 0.5\nbackground\nwait 1\nforeground\nwait 0.2\n"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> ops;
        double pausedAt = -1;
        for (auto* e : r.events("audio")) {
            std::string op = str(*e, "op");
            if (op == "pauseAllEffects") pausedAt = num(*e, "t");
            if (pausedAt >= 0) ops.push_back(op);
        }
        EXPECT_EQ(ops, c.ops);
        EXPECT_DOUBLE_EQ(pausedAt, 0.5);
        // no frame runs in the background: the foreground comes at the same game time
        for (auto* e : r.events("audio"))
            if (str(*e, "op") == "resumeAllEffects") {
                EXPECT_DOUBLE_EQ(num(*e, "t"), 0.5);
            }
    }
}

TEST(FrameSim, SoundSwitchesInTheStoreHoldAcrossRestarts) {
    // Choosing match three in the game selection: its title and the touch are effects, the game
    // theme is music. Game 6 sits at (782, 262) in the content frame.
    const std::string script = "wait 1\ntap 952.667 262\nwait 1.5\n";
    auto played = [](const sim::Result& r) {
        bool effects = false, music = false;
        for (auto& op : audioOps(r)) {
            effects = effects || op.rfind("playEffect", 0) == 0;
            music = music || op.rfind("playMusic", 0) == 0;
        }
        return std::pair{effects, music};
    };

    auto fresh = sim::run({{"--start", "ScenePilihBermain"}, script});
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(played(fresh), std::pair(true, true)) << "both switches default on";
    ASSERT_NE(fresh.find("scene", "name", "SceneBermain06MatchThree"), nullptr);

    for (auto [effects, music] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
        SCOPED_TRACE(std::to_string(effects) + std::to_string(music));
        sim::TempDir data;
        {
            Store store(data.path());  // what the settings page leaves behind
            store->setBoolForKey("EFFECT", effects);
            store->setBoolForKey("MUSIC", music);
        }
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            auto r = sim::run({{"--data", data.path(), "--start", "ScenePilihBermain"}, script});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(played(r), std::pair(effects, music));
            ASSERT_NE(r.find("scene", "name", "SceneBermain06MatchThree"), nullptr);
        }
        Store store(data.path());
        EXPECT_EQ(store->getBoolForKey("EFFECT", !effects), effects);
        EXPECT_EQ(store->getBoolForKey("MUSIC", !music), music);
    }
}

}  // namespace
