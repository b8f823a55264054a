// The magic field played through the runner with a fixed seed: nine babies planted (one
// dropped between plots, one on a planted plot), every request read from a dump and answered
// (one wrong ingredient first, the list dragged to reach the ones out of view, the sun for
// each growth, a tap on a creature just grown), the harvest, the result panel and play again.
//
// A run always starts afresh, so the script grows run by run: the same seed replays the same
// field, and each run answers what the dump of the run before showed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/harness.h"

namespace {

using sim::num;
using sim::str;

const std::vector<std::string> kArgs = {"--start", "SceneBermain03MagicField", "--seed", "7"};
constexpr const char* kScene = "SceneBermain03MagicField";

using sim::fmt;
std::string at(double x, double y) { return fmt(x) + " " + fmt(y); }

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    bool has(double px, double py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
    double midX() const { return x + w / 2; }
    double midY() const { return y + h / 2; }
};
Box boxOf(const rapidjson::Value& n) {
    const auto& b = n["box"];
    return {b[0].GetDouble(), b[1].GetDouble(), b[2].GetDouble(), b[3].GetDouble()};
}
double wx(const rapidjson::Value& n) { return n["world"][0].GetDouble(); }
double wy(const rapidjson::Value& n) { return n["world"][1].GetDouble(); }
std::string skeletonJson(const rapidjson::Value& n) {
    return n.HasMember("skeleton") ? str(n["skeleton"], "json") : std::string();
}
// The animation a skeleton plays on a track, "" for none.
std::string playing(const rapidjson::Value& n, int track) {
    if (!n.HasMember("skeleton")) return "";
    for (auto& t : n["skeleton"]["tracks"].GetArray())
        if (t["track"].GetInt() == track && t["animation"].IsString()) return t["animation"].GetString();
    return "";
}

// What a dump shows of the field.
struct Field {
    double rx = 0;
    bool found = false;
    struct Plot {
        double x = 0, y = 0;
        int stage = 0, request = 0, creature = 0;
        std::string form;    // the creature's skeleton file, "" for none
        std::string track1;  // what its creature plays on track 1
    };
    std::array<Plot, 9> plots;
    Box sun, rilo, list;
    double iconX = 0, iconY = 0;  // where an ingredient waits above its box
    struct Cell {
        int ingredient;
        double x, y;
    };
    std::vector<Cell> cells;  // visible list cells, by their picture's centre
    bool panel = false;
    double homeX = 0;
    bool playAgain = false;
    double playAgainX = 0, playAgainY = 0;

    int stages() const {
        int s = 0;
        for (auto& p : plots) s += p.stage;
        return s;
    }
    // A visible cell of the ingredient whose centre a tap can reach inside the list's window.
    const Cell* cell(int ingredient) const {
        for (auto& c : cells)
            if (c.ingredient == ingredient && c.y > list.y + 10 && c.y < list.y + list.h - 10) return &c;
        return nullptr;
    }
    int lowestShown() const {
        int lo = 99;
        for (auto& c : cells) lo = std::min(lo, c.ingredient);
        return lo;
    }
};

int numberIn(const std::string& s, const std::string& prefix) {
    auto p = s.find(prefix);
    return p == std::string::npos ? 0 : std::atoi(s.c_str() + p + prefix.size());
}

Field readField(const rapidjson::Document& d) {
    Field f;
    f.rx = d["relativeSize"][0].GetDouble();
    const rapidjson::Value* layer = nullptr;
    for (auto& c : d["root"]["children"].GetArray())
        if (str(c, "type") == kScene) layer = &c;
    EXPECT_NE(layer, nullptr) << "the dump's scene is " << str(d, "scene");
    if (!layer) return f;
    f.found = true;
    size_t plot = 0;
    for (auto& n : (*layer)["children"].GetArray()) {
        const std::string frame = str(n, "frame"), json = skeletonJson(n);
        if (frame.rfind("SceneBermain03MagicField/Tanah", 0) == 0 && plot < 9) {
            Field::Plot& p = f.plots[plot++];
            p.x = wx(n);
            p.y = wy(n);
            p.stage = n["tag"].GetInt();
            for (auto& c : n["children"].GetArray()) {
                if (str(c, "name") == "balon") p.request = c["tag"].GetInt();
                if (str(c, "name") == "monsta") {
                    p.creature = c["tag"].GetInt();
                    p.form = skeletonJson(c);
                    p.track1 = playing(c, 1);
                }
            }
        } else if (json == "spine/Matahari.json") {
            f.sun = boxOf(n);
        } else if (json == "spine/Rilo.json") {
            f.rilo = boxOf(n);
        } else if (json == "spine/KotakPandora.json" && n["scale"][0].GetDouble() < 0) {
            f.iconX = wx(n) - 8;
            f.iconY = wy(n) + 140;
        } else if (str(n, "type") == "TableView") {
            f.list = boxOf(n);
            for (auto& c : n["children"].GetArray())
                for (auto& s : c["children"].GetArray())
                    if (int k = numberIn(str(s, "frame"), "Bahan"))
                        f.cells.push_back({k, wx(s), wy(s)});
        } else if (frame == "trans.png") {
            f.panel = true;
        }
        if (str(n, "type") == "Menu")
            for (auto& item : n["children"].GetArray())
                for (auto& img : item["children"].GetArray()) {
                    const std::string picture = str(img, "frame");
                    if (picture == "ButtonHome1.png") f.homeX = wx(item);
                    if (picture == "ButtonPlayAgain1.png") {
                        f.playAgain = true;
                        f.playAgainX = wx(item);
                        f.playAgainY = wy(item);
                    }
                }
    }
    return f;
}

// Audio events of one op whose name starts with `name`, in order.
std::vector<const rapidjson::Value*> audio(const sim::Result& r, const char* op, const char* name) {
    return sim::sounds(r, op, name);
}
double t(const rapidjson::Value* e) { return e ? num(*e, "t") : -1; }

float relativeX() {
    auto r = sim::run({kArgs, "dump d.json\n"});
    EXPECT_EQ(r.status, 0) << r.err;
    return static_cast<float>(r.json("d.json")["relativeSize"][0].GetDouble());
}

// The nine plantings, one tick of the seed box (2 s) apart: the first baby is first dropped
// between plots and the second on the planted first plot; both float back and go in after.
std::string plantAll(double rx) {
    const double babyX = rx + 916, babyY = 239 + 40;      // where a baby waits, a little up its body
    const double backX = rx + 908, backY = babyY;         // where a missed one floats back to
    auto plot = [rx](int i) {
        static const double xs[9] = {297, 513, 728, 337, 513, 690, 380, 510, 640};
        static const double ys[9] = {223, 224, 223, 408, 407, 409, 535, 534, 536};
        return at(rx + xs[i], ys[static_cast<size_t>(i)]);
    };
    std::string s = "wait 2.6\n";
    s += "drag " + at(babyX, babyY) + " " + at(rx + 520, 700) + " 0.3\nwait 0.6\ndump missed.json\n";
    s += "drag " + at(backX, backY) + " " + plot(0) + " 0.3\nwait 1.1\n";  // the next tick is at 4 s
    s += "drag " + at(babyX, babyY) + " " + at(rx + 297, 223 - 60) + " 0.3\nwait 0.6\n";
    // Still out at the 6 s tick, so the next baby comes at 8 s.
    s += "drag " + at(backX, backY) + " " + plot(1) + " 0.3\nwait 2.5\n";
    for (int i = 2; i < 9; ++i) s += "drag " + at(babyX, babyY) + " " + plot(i) + " 0.3\nwait 1.7\n";
    return s;
}

TEST(MagicFieldSim, AWholeRoundIsPlantedFedSunnedAndHarvestedAndPlaysAgain) {
    const double rx = relativeX();
    std::string script = plantAll(rx);
    bool wrongDone = false, grownTapped = false;
    int stalls = 0, lastStages = -1;
    Field f;
    for (int it = 0; it < 80; ++it) {
        auto r = sim::run({kArgs, script + "dump f.json\n"});
        ASSERT_EQ(r.status, 0) << r.err;
        f = readField(r.json("f.json"));
        ASSERT_TRUE(f.found);
        if (f.panel) break;
        if (f.stages() == lastStages) {
            std::string shown;
            for (auto& p : f.plots)
                shown += std::to_string(p.stage) + "/" + std::to_string(p.request) + " ";
            ASSERT_LT(++stalls, 4) << "the round makes no progress at stage/request " << shown;
        } else {
            stalls = 0;
        }
        lastStages = f.stages();

        std::string step;
        int outOfView = 0;
        for (int p = 0; p < 9; ++p) {
            const int want = f.plots[static_cast<size_t>(p)].request;
            if (want < 1 || want > 16) continue;
            const Field::Cell* c = f.cell(want);
            if (!c) {
                if (!outOfView) outOfView = want;
                continue;
            }
            const std::string drop = "drag " + at(f.iconX, f.iconY) + " " +
                                     at(f.plots[static_cast<size_t>(p)].x, f.plots[static_cast<size_t>(p)].y) + " 0.3\n";
            if (!wrongDone) {
                const Field::Cell* wrong = nullptr;
                for (auto& other : f.cells)
                    if (other.ingredient != want && f.cell(other.ingredient)) wrong = &other;
                ASSERT_NE(wrong, nullptr);
                step += "tap " + at(wrong->x, wrong->y) + "\nwait 1.1\n" + drop + "wait 0.6\ndump wrong.json\n";
                wrongDone = true;
            }
            step += "tap " + at(c->x, c->y) + "\nwait 1.1\n" + drop + "wait 0.85\n";
        }
        bool sunAsked = false;
        for (auto& p : f.plots) sunAsked |= p.request > 16;
        if (sunAsked) {
            // Inside the sun, clear of Rilo beside it.
            double sx = f.sun.midX(), sy = f.sun.midY();
            if (f.rilo.has(sx, sy)) sx = f.sun.x + f.sun.w - 5;
            step += "tap " + at(sx, sy) + "\nwait 3.05\n";
            if (!grownTapped) {
                for (int p = 0; p < 9; ++p)
                    if (f.plots[static_cast<size_t>(p)].request > 16) {
                        step += "tap " + at(f.plots[static_cast<size_t>(p)].x, f.plots[static_cast<size_t>(p)].y) +
                                "\nwait 0.1\ndump grown" + std::to_string(p) + ".json\n";
                        grownTapped = true;
                        break;
                    }
            }
            step += "wait 0.6\n";
        }
        if (outOfView) {
            // The list scrolls by dragging: down to bring higher numbers in.
            const double x = f.list.x + 60, mid = f.list.y + f.list.h / 2;
            const bool down = outOfView > f.lowestShown();
            step += "drag " + at(x, mid + (down ? 120 : -120)) + " " + at(x, mid + (down ? -120 : 120)) +
                    " 0.3\nwait 1.5\n";
        }
        if (step.empty()) step = "wait 5\n";
        script += step;
    }
    ASSERT_TRUE(f.panel) << "the round did not reach the result panel";

    // The whole round, read back from the last run with the panel's entrance over and play again.
    script += "wait 3\ndump panel.json\n";
    auto r = sim::run({kArgs, script});
    ASSERT_EQ(r.status, 0) << r.err;
    Field panel = readField(r.json("panel.json"));
    ASSERT_TRUE(panel.playAgain);
    script += "tap " + at(panel.playAgainX, panel.playAgainY) + "\nwait 0.5\ndump again.json\n";
    r = sim::run({kArgs, script});
    ASSERT_EQ(r.status, 0) << r.err;

    // Misses lose nothing: the baby floated back above the box.
    Field missed = readField(r.json("missed.json"));
    for (auto& p : missed.plots) EXPECT_EQ(p.stage, 1);
    // The wrong ingredient: refused, the request still open.
    Field wrong = readField(r.json("wrong.json"));
    int refused = 0;
    for (auto& p : wrong.plots) refused += p.track1.find("Salah") != std::string::npos;
    EXPECT_EQ(refused, 1);
    EXPECT_FALSE(audio(r, "playEffect", "sfx/monster_no").empty());
    // A tap on a creature just grown plays its new form's tap reaction.
    bool grownSeen = false;
    for (int p = 0; p < 9 && !grownSeen; ++p) {
        const std::string name = "grown" + std::to_string(p) + ".json";
        if (r.file(name).empty()) continue;
        grownSeen = true;
        Field g = readField(r.json(name));
        const auto& plot = g.plots[static_cast<size_t>(p)];
        EXPECT_EQ(plot.form, "spine/Monster/Anak" + std::to_string(plot.creature) + ".json");
        EXPECT_EQ(plot.track1, "Anak" + std::to_string(plot.creature) + "Klik");
    }
    EXPECT_TRUE(grownSeen);

    // Every plot ended as a monster; the counts of a round.
    for (auto& p : panel.plots) {
        EXPECT_EQ(p.stage, 11);
        EXPECT_EQ(p.form, "spine/Monster/Monster" + std::to_string(p.creature) + ".json");
    }
    EXPECT_EQ(audio(r, "playEffect", "sfx/cekluk").size(), 9u);
    EXPECT_EQ(audio(r, "playEffect", "sfx/monsterSenang").size(), 63u);
    const auto grown = audio(r, "playEffect", "sfx/cringShort");
    ASSERT_EQ(grown.size(), 18u);
    // The harvest: half a second after the last new form, the hand-over 2.5 s later.
    const auto harvest = audio(r, "playEffect", "sfx/monster_field4_panen");
    ASSERT_EQ(harvest.size(), 2u) << "the first grown monster, then the harvest";
    EXPECT_NEAR(t(harvest[1]) - t(grown.back()), 0.5, 0.02);
    const auto end = audio(r, "playEffect", "sfx/cringEnd");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_NEAR(t(end[0]) - t(harvest[1]), 2.5, 0.02);
    EXPECT_NEAR(panel.homeX, 70 - 250, 1) << "the home button has left";
    // Play again: a new field without a transition.
    const rapidjson::Value* again = nullptr;
    for (auto* e : r.events("replace"))
        if (str(*e, "to") == kScene && t(e) > t(end[0])) again = e;
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(num(*again, "fade"), 0);
    // Over the panel no game theme comes back; its main theme does (play again starts one).
    const auto themes = audio(r, "playMusic", "sfx/theme");
    ASSERT_FALSE(themes.empty());
    EXPECT_GT(t(themes.back()), t(end[0]));
    EXPECT_LT(t(themes.back()), t(again));
    for (auto* e : audio(r, "playMusic", "sfx/gameplay")) EXPECT_TRUE(t(e) < t(end[0]) || t(e) >= t(again)) << t(e);
    Field fresh = readField(r.json("again.json"));
    for (auto& p : fresh.plots) {
        EXPECT_EQ(p.stage, 1);
        EXPECT_EQ(p.creature, 0);
    }
    EXPECT_FALSE(fresh.panel);
}

TEST(MagicFieldSim, HomeReturnsToTheSelectionAfterTheCreaturesShrinkAway) {
    const double rx = relativeX();
    std::string script = plantAll(rx).substr(0, plantAll(rx).find("wait 1.1\n") + 9);
    script += "wait 1\ntap " + at(70, 708) + "\nuntil ScenePilihBermain 3\n";
    auto r = sim::run({kArgs, script});
    ASSERT_EQ(r.status, 0) << r.err;
    const rapidjson::Value* home = nullptr;
    for (auto* e : audio(r, "playEffect", "sfx/touch")) home = e;
    const rapidjson::Value* leave = nullptr;
    for (auto* e : r.events("replace"))
        if (str(*e, "to") == "ScenePilihBermain") leave = e;
    ASSERT_NE(home, nullptr);
    ASSERT_NE(leave, nullptr);
    EXPECT_NEAR(t(leave) - t(home), 1.1, 0.02);
    EXPECT_NEAR(num(*leave, "fade"), 0.35, 1e-6);
    bool theme = false;
    for (auto* e : audio(r, "playMusic", "sfx/theme")) theme |= t(e) >= t(home);
    EXPECT_TRUE(theme);
}

}  // namespace
