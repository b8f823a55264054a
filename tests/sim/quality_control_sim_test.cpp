// The quality-control belt played through the runner from the game selection with a fixed
// seed: the first seeds ride into the box (the bar takes the penalties and stops at 0), every
// later sick or evil seed is dragged into the bin as the dumps show it, and the round runs to
// the result panel, its play again, and home.
//
// A run always starts afresh and the same seed replays the same round, so the script grows run
// by run: each run's last dump says where the next drag starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/harness.h"

namespace {

using sim::num;
using sim::str;

const std::vector<std::string> kArgs = {"--start", "ScenePilihBermain", "--seed", "5"};
constexpr const char* kGame = "SceneBermain04QualityControl";
// Seeds left to ride in before the dragging starts.
constexpr int kRideIn = 4;

using sim::fmt;

struct SeedSeen {
    int kind;
    int opacity;
    bool visible;
    double x, y;
};

// What a dump shows of the belt; seeds in spawn order (finished ones stay in the scene).
struct Belt {
    bool running = false;
    float rx = 0;
    std::vector<SeedSeen> seeds;
    double fill = -1;
    bool panel = false;
    int held = 0;  // the seed under the finger, shown
};


Belt readBelt(const rapidjson::Document& d) {
    Belt b;
    b.rx = static_cast<float>(d["relativeSize"][0].GetDouble());
    const rapidjson::Value* layer = sim::gameLayer(d, kGame);
    if (!layer) return b;
    b.running = true;
    for (auto& n : (*layer)["children"].GetArray()) {
        const std::string type = str(n, "type");
        if (type == "ProgressTimer") b.fill = num(n, "percent");
        if (str(n, "frame") == "PanelDialog.png" ||
            sim::findNode(n, [](const rapidjson::Value& v) { return str(v, "frame") == "PanelDialog.png"; }))
            b.panel = true;
        if (type != "Skeleton" || str(n["skeleton"], "json").rfind("spine/Biji", 0) != 0) continue;
        const int tag = n["tag"].GetInt();
        if (tag < 1) {  // the one under the finger
            b.held += n["visible"].GetBool();
            continue;
        }
        b.seeds.push_back({tag, n["opacity"].GetInt(), n["visible"].GetBool(), n["world"][0].GetDouble(),
                           n["world"][1].GetDouble()});
    }
    return b;
}

// The sound effects whose name starts with `name`.
std::vector<const rapidjson::Value*> effects(const sim::Result& r, const char* name) {
    return sim::sounds(r, "playEffect", name);
}

using sim::replaceTo;

int delta(int kind) { return kind == 1 ? 5 : kind == 2 ? -2 : -5; }

// Plays the round from the selection: returns the script that ends with the panel up (or
// gives up after `limit` runs), and the belts seen along the way.
std::string playRound(float rx, std::vector<Belt>& seen, int limit = 300) {
    std::string script = "wait 1\ntap " + fmt(rx + 232) + " 262\nuntil " + kGame + " 2\nwait 14\n";
    const std::string bin = "141 96";
    for (int n = 0; n < limit; ++n) {
        auto r = sim::run({kArgs, script + "dump belt.json\n"});
        EXPECT_EQ(r.status, 0) << r.err;
        if (r.status != 0) break;
        Belt b = readBelt(r.json("belt.json"));
        EXPECT_TRUE(b.running);
        seen.push_back(b);
        if (b.panel) return script;
        // The oldest sick or evil seed that rides, past the first few.
        const SeedSeen* next = nullptr;
        for (size_t i = kRideIn; i < b.seeds.size() && !next; ++i) {
            const SeedSeen& s = b.seeds[i];
            if (s.kind != 1 && s.opacity == 255 && s.visible) next = &s;
        }
        if (next)
            // Into the bin in 0.3 s; the drop's animation takes 0.5 s more.
            script += "drag " + fmt(next->x) + " " + fmt(next->y) + " " + bin + " 0.3\nwait 0.6\n";
        else
            script += "wait 2.3\n";  // the next seed
    }
    ADD_FAILURE() << "no result panel after " << limit << " runs";
    return script;
}

float relativeX() {
    auto r = sim::run({kArgs, "dump d.json\n"});
    EXPECT_EQ(r.status, 0) << r.err;
    return static_cast<float>(r.json("d.json")["relativeSize"][0].GetDouble());
}

TEST(QualityControlSim, ARoundFromTheSelectionToThePanelAndOn) {
    const float rx = relativeX();
    std::vector<Belt> seen;
    const std::string round = playRound(rx, seen);
    ASSERT_FALSE(seen.empty());
    const Belt& won = seen.back();
    ASSERT_TRUE(won.panel);

    // The first seeds rode in; their penalties held the bar at 0 and above.
    ASSERT_GE(won.seeds.size(), static_cast<size_t>(kRideIn));
    int expect = 0;
    bool floorHit = false;
    for (int i = 0; i < kRideIn; ++i) {
        int v = expect + delta(won.seeds[static_cast<size_t>(i)].kind);
        floorHit |= v < 0;
        expect = std::clamp(v, 0, 100);
    }
    EXPECT_TRUE(floorHit) << "this seed starts with an evil seed riding in at 0 %";
    bool checked = false;
    double settled = -1;
    for (const Belt& b : seen) {
        // A moment when those had all gone in and nothing else had.
        if (b.panel || b.seeds.size() < static_cast<size_t>(kRideIn) + 2) continue;
        const bool firstIn = std::all_of(b.seeds.begin(), b.seeds.begin() + kRideIn, [](auto& s) { return s.opacity == 0; });
        // Later seeds in the bin change nothing; one jumping or a good one in would.
        const bool restOut = std::none_of(b.seeds.begin() + kRideIn, b.seeds.end(), [](auto& s) {
            return s.opacity == 254 || (s.opacity == 0 && s.kind == 1);
        });
        // The last such dump: the bar's run has settled by then.
        if (firstIn && restOut) {
            settled = b.fill;
            checked = true;
        }
        EXPECT_GE(b.fill, 0);
        EXPECT_LE(b.fill, 100);
    }
    EXPECT_TRUE(checked) << "no dump between the first seeds and the rest";
    EXPECT_DOUBLE_EQ(settled, expect);

    // Every later sick or evil seed went into the bin: none reached the box.
    int badLater = 0, badTrashed = 0, goodIn = 0, badFirst = 0;
    for (size_t i = 0; i < won.seeds.size(); ++i) {
        const SeedSeen& s = won.seeds[i];
        if (i < static_cast<size_t>(kRideIn)) {
            badFirst += s.kind != 1;
            goodIn += s.kind == 1;
        } else if (s.kind != 1) {
            ++badLater;
            badTrashed += s.opacity == 0;
            EXPECT_TRUE(s.opacity == 255 || s.opacity == 0) << "seed " << i << " never jumped";
        } else {
            goodIn += s.opacity == 0;
        }
    }
    EXPECT_GT(badLater, 3);
    EXPECT_EQ(won.held, 0);

    // To the panel's buttons, then play again (a cut to a new belt), then home.
    const std::string againButton = fmt(rx + 647) + " 247";
    auto r = sim::run({kArgs, round + "wait 0.3\ndump won.json\nwait 3\ntap " + againButton +
                                  "\nwait 0.5\ndump again.json\nkey back\nkey back\nuntil ScenePilihBermain 3\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    Belt end = readBelt(r.json("won.json"));
    EXPECT_DOUBLE_EQ(end.fill, 100);
    EXPECT_TRUE(end.panel);

    const rapidjson::Value* in = replaceTo(r, kGame);
    ASSERT_NE(in, nullptr) << "the selection's fourth button opens the belt";
    EXPECT_DOUBLE_EQ(num(*in, "fade"), 0.35);
    auto ends = effects(r, "sfx/cringEnd");
    ASSERT_EQ(ends.size(), 1u);
    // No sick or evil seed after the first ones reached the box: each in the box plays oo.
    // The wrong answers: the bad ones that rode in at the start, and nothing else.
    EXPECT_EQ(static_cast<int>(effects(r, "sfx/oo").size()), badFirst);
    // Right answers: every good seed in the box and every bad one in the bin.
    EXPECT_EQ(static_cast<int>(effects(r, "sfx/cringShort").size()), goodIn + badTrashed);
    // A drag each, and two from the panel's ornaments; a drag that the win cut short trashed nothing.
    int drags = 0;
    for (size_t at = round.find("drag "); at != std::string::npos; at = round.find("drag ", at + 1)) ++drags;
    EXPECT_EQ(static_cast<int>(effects(r, "sfx/drag").size()), drags + 2);
    EXPECT_GE(drags, badTrashed);
    EXPECT_LE(drags, badTrashed + 1);

    // Play again cuts to a fresh belt.
    const rapidjson::Value* again = replaceTo(r, kGame, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_DOUBLE_EQ(num(*again, "fade"), 0);
    Belt fresh = readBelt(r.json("again.json"));
    EXPECT_TRUE(fresh.running);
    EXPECT_DOUBLE_EQ(fresh.fill, 0);
    EXPECT_TRUE(fresh.seeds.empty());
    EXPECT_FALSE(fresh.panel);
    // Home from the new belt, once for two presses, 1.1 s later, with the main theme.
    const rapidjson::Value* home = replaceTo(r, "ScenePilihBermain", 1);
    ASSERT_NE(home, nullptr);
    EXPECT_DOUBLE_EQ(num(*home, "fade"), 0.35);
    auto touches = effects(r, "sfx/touch");
    ASSERT_FALSE(touches.empty());
    EXPECT_NEAR(num(*home, "t") - num(*touches.back(), "t"), 1.1, 0.02);
    EXPECT_EQ(replaceTo(r, "ScenePilihBermain", 2), nullptr);
    std::vector<const rapidjson::Value*> music;
    for (auto* e : r.events("audio"))
        if (str(*e, "op") == "playMusic") music.push_back(e);
    ASSERT_FALSE(music.empty());
    EXPECT_EQ(str(*music.back(), "name"), "sfx/theme.ogg");
}

// A drag held across the seed's end of the road and a touch cancelled by the host: neither
// leaves a seed hidden or the belt stuck.
TEST(QualityControlSim, AHeldSeedReachingTheEndAndACancelledTouchLeaveNothingHanging) {
    const float rx = relativeX();
    const std::string into = "wait 1\ntap " + fmt(rx + 232) + " 262\nuntil " + std::string(kGame) + " 2\nwait 14\n";
    auto first = sim::run({kArgs, into + "dump a.json\n"});
    ASSERT_EQ(first.status, 0) << first.err;
    Belt a = readBelt(first.json("a.json"));
    // The oldest seed riding: hold it until it has gone into the box; then pick the next and
    // have the touch cancelled.
    auto riding = std::find_if(a.seeds.begin(), a.seeds.end(), [](auto& s) { return s.opacity == 255; });
    ASSERT_NE(riding, a.seeds.end());
    const SeedSeen& s = *riding;
    const size_t index = static_cast<size_t>(riding - a.seeds.begin());
    auto r = sim::run({kArgs, into + "down " + fmt(s.x) + " " + fmt(s.y) + "\nwait 0.1\ndump held.json\nwait 4\n" +
                                  "dump end.json\nup 141 96\nwait 1.5\ndump after.json\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    Belt held = readBelt(r.json("held.json"));
    EXPECT_EQ(held.held, 1);
    EXPECT_FALSE(held.seeds[index].visible);
    Belt end = readBelt(r.json("end.json"));
    EXPECT_EQ(end.held, 0) << "taken from the finger";
    Belt after = readBelt(r.json("after.json"));
    EXPECT_EQ(after.seeds[index].opacity, 0) << "it went into the box, not the bin";
    EXPECT_EQ(effects(r, "sfx/return").size(), 1u);

    // The next seed riding, picked up and cancelled.
    // The newest riding seed, far from the end.
    auto next = std::find_if(after.seeds.rbegin(), after.seeds.rend(), [](auto& x) { return x.opacity == 255; });
    ASSERT_NE(next, after.seeds.rend());
    const size_t nextIndex = static_cast<size_t>(after.seeds.rend() - next) - 1;
    auto c = sim::run({kArgs, into + "down " + fmt(s.x) + " " + fmt(s.y) + "\nwait 4.1\nup 141 96\nwait 1.5\n" +
                                  "down " + fmt(next->x) + " " + fmt(next->y) + "\nwait 0.1\ncancel\nwait 0.3\ndump c.json\n"});
    ASSERT_EQ(c.status, 0) << c.err;
    Belt cancelled = readBelt(c.json("c.json"));
    EXPECT_EQ(cancelled.held, 0);
    EXPECT_TRUE(cancelled.seeds[nextIndex].visible);
    EXPECT_EQ(cancelled.seeds[nextIndex].opacity, 255);
    EXPECT_EQ(effects(c, "sfx/return").size(), 2u);
}

}  // namespace
