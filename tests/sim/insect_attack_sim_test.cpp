// The insect attack played through the runner from the game selection with a fixed seed:
// insects are found in each dump by their skeletons and tags and tapped away, some are left
// to bite, and the round runs to the result panel, whose play-again starts a new round.
//
// A run always starts afresh, so the script grows run by run: the same seed replays the same
// round, and each run adds the taps for what the last one's dump showed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/harness.h"

namespace {

using sim::num;
using sim::str;

const std::vector<std::string> kArgs = {"--start", "ScenePilihBermain", "--seed", "11"};

std::string fmt(double v) { return sim::fmt(v, 2); }

constexpr const char* kGame = "SceneBermain05InsectAttack";

struct Sight {
    bool inGame = false;
    double percent = -1;
    std::vector<std::pair<double, double>> insects;  // centres of the skeletons still in play
    bool panel = false;
};

Sight look(const rapidjson::Document& d) {
    Sight s;
    const rapidjson::Value* layer = sim::gameLayer(d, kGame);
    if (!layer) return s;
    s.inGame = true;
    s.panel = sim::findNode(*layer, [](const rapidjson::Value& n) { return str(n, "frame") == "Result/TextGoodJob.png"; });
    for (auto& n : (*layer)["children"].GetArray()) {
        if (str(n, "type") == "ProgressTimer") s.percent = num(n, "percent");
        if (n["tag"].GetInt() == 99 || !n["visible"].GetBool()) continue;
        for (auto& c : n["children"].GetArray()) {
            if (str(c, "type") != "Skeleton" || str(c, "name") != "target" || c["tag"].GetInt() == 99) continue;
            const auto& box = c["box"];
            s.insects.emplace_back(box[0].GetDouble() + box[2].GetDouble() / 2, box[1].GetDouble() + box[3].GetDouble() / 2);
        }
    }
    return s;
}

TEST(InsectAttackSim, InsectsFoundInTheDumpAreTappedAwayUntilTheBarIsFullThenPlayAgain) {
    auto first = sim::run({kArgs, "dump d.json\n"});
    ASSERT_EQ(first.status, 0) << first.err;
    const double rx = first.json("d.json")["relativeSize"][0].GetDouble();

    // Into the game, then six seconds with no taps: the first insects land their bites.
    std::string script = "wait 1\ntap " + fmt(rx + 509) + " 262\nuntil SceneBermain05InsectAttack 3\nwait 6\n";
    double lastPercent = 0;
    int taps = 0;
    bool panel = false;
    for (int step = 0; step < 120 && !panel; ++step) {
        auto r = sim::run({kArgs, script + "dump d.json\n"});
        ASSERT_EQ(r.status, 0) << r.err;
        Sight s = look(r.json("d.json"));
        ASSERT_TRUE(s.inGame) << "step " << step;
        ASSERT_GE(s.percent, 0);
        ASSERT_LE(s.percent, 100);
        lastPercent = s.percent;
        panel = s.panel;
        for (auto [x, y] : s.insects) {
            script += "tap " + fmt(x) + " " + fmt(y) + "\n";
            ++taps;
        }
        script += "wait 0.5\n";
    }
    ASSERT_TRUE(panel) << "the result panel never came; the bar showed " << lastPercent << "% after " << taps << " taps";
    EXPECT_EQ(lastPercent, 100);

    auto r = sim::run({kArgs, script + "wait 3\ntap " + fmt(rx + 647) + " 247\nwait 1\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Bites landed during the taps-free start and knock-outs filled the bar from what it showed.
    size_t bites = 0, knockOuts = 0;
    for (auto* e : r.events("audio")) {
        if (str(*e, "op") != "playEffect") continue;
        if (str(*e, "name") == "sfx/gigit.ogg") ++bites;
        if (str(*e, "name") == "sfx/pop.ogg") ++knockOuts;
    }
    EXPECT_GT(bites, 0u);
    EXPECT_GE(knockOuts, 25u);
    const rapidjson::Value* again = nullptr;
    int replaces = 0;
    for (auto* e : r.events("replace"))
        if (str(*e, "to") == "SceneBermain05InsectAttack" && ++replaces == 2) again = e;
    ASSERT_NE(again, nullptr) << "play again starts a new round";
    EXPECT_NEAR(num(*again, "fade"), 0.5, 1e-6);
}

}  // namespace
