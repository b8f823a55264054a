// Match three played through the runner from the game selection with a fixed seed: groups
// are read from dumps and tapped away, a whole round runs to the result panel, and its two
// buttons lead on.
//
// A run always starts afresh, so a script that depends on what a dump showed is built step by
// step: the same seed replays the same round, and each run extends the script of the last.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/harness.h"

namespace {

using sim::num;
using sim::str;

const std::vector<std::string> kArgs = {"--start", "ScenePilihBermain", "--seed", "5"};
constexpr const char* kCellFrame = "SceneBermain06MatchThree/PanelMatchThree.png";

using sim::fmt;

// What a dump shows of the board.
struct Board {
    float rx = 0;
    std::array<int, 60> state{};
    std::array<int, 60> monsterOpacity{};
    std::array<std::string, 60> monsterFrame;
    std::string score, timer;

    std::string tapAt(int cell) const {
        return fmt(rx + 130 + 85 * (cell / 6)) + " " + fmt(143 + 80 * (cell % 6));
    }
    // The group a cell belongs to, found as the scene does: left, up, right, down.
    std::vector<int> groupOf(int cell) const {
        std::vector<int> out;
        std::array<bool, 60> seen{};
        std::vector<int> stack = {cell};
        seen[static_cast<size_t>(cell)] = true;
        while (!stack.empty()) {
            int c = stack.back();
            stack.pop_back();
            out.push_back(c);
            const int nb[4] = {c > 5 ? c - 6 : -1, c % 6 != 5 ? c + 1 : -1, c < 54 ? c + 6 : -1,
                               c % 6 != 0 ? c - 1 : -1};
            for (int n : nb)
                if (n >= 0 && !seen[static_cast<size_t>(n)] && state[static_cast<size_t>(n)] == state[static_cast<size_t>(cell)]) {
                    seen[static_cast<size_t>(n)] = true;
                    stack.push_back(n);
                }
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The first group of three or more, in cell order; empty when there is none.
    std::vector<int> firstGroup() const {
        for (int c = 0; c < 60; ++c) {
            auto g = groupOf(c);
            if (g.size() >= 3) return g;
        }
        return {};
    }
};

constexpr const char* kGame = "SceneBermain06MatchThree";

int cellAt(float rx, const rapidjson::Value& node) {
    const auto& w = node["world"];
    double col = (w[0].GetDouble() - rx - 130) / 85, row = (w[1].GetDouble() - 143) / 80;
    if (std::fabs(col - std::round(col)) > 0.01 || std::fabs(row - std::round(row)) > 0.01) return -1;
    int c = static_cast<int>(std::lround(col)), r = static_cast<int>(std::lround(row));
    return c >= 0 && c < 10 && r >= 0 && r < 6 ? c * 6 + r : -1;
}

// Reads the board from a dump; fails the test when the game is not the running scene.
Board readBoard(const rapidjson::Document& d) {
    Board b;
    b.rx = static_cast<float>(d["relativeSize"][0].GetDouble());
    b.state.fill(-1);
    b.monsterOpacity.fill(-1);
    const rapidjson::Value* layer = sim::gameLayer(d, kGame);
    EXPECT_NE(layer, nullptr) << "the dump's scene is " << str(d, "scene");
    if (!layer) return b;
    for (auto& n : (*layer)["children"].GetArray()) {
        std::string frame = str(n, "frame");
        if (!n["visible"].GetBool()) continue;
        if (frame == kCellFrame) {
            int c = cellAt(b.rx, n);
            if (c >= 0) b.state[static_cast<size_t>(c)] = n["tag"].GetInt();
        } else if (frame.rfind("SceneBermain06MatchThree/Mon", 0) == 0) {
            int c = cellAt(b.rx, n);
            if (c >= 0) {
                b.monsterOpacity[static_cast<size_t>(c)] = n["opacity"].GetInt();
                b.monsterFrame[static_cast<size_t>(c)] = frame;
            }
        } else if (str(n, "type") == "Label") {
            double x = n["world"][0].GetDouble() - b.rx;
            if (std::fabs(x - 867) < 1) b.score = str(n, "text");
            if (std::fabs(x - 667) < 1) b.timer = str(n, "text");
        }
    }
    return b;
}

// Whether node or any node under it passes the test.
template <class Test>
bool anyUnder(const rapidjson::Value& node, const Test& test) {
    if (test(node)) return true;
    for (auto& c : node["children"].GetArray())
        if (anyUnder(c, test)) return true;
    return false;
}
// A label anywhere under node whose text is `text`.
bool hasLabel(const rapidjson::Value& node, const std::string& text) {
    return anyUnder(node,
                    [&](const rapidjson::Value& n) { return str(n, "type") == "Label" && str(n, "text") == text; });
}
bool hasFrame(const rapidjson::Value& node, const std::string& frame) {
    return anyUnder(node, [&](const rapidjson::Value& n) { return str(n, "frame") == frame; });
}

// Audio events of one op (and, when given, a name starting with `name`), in order.
std::vector<const rapidjson::Value*> audio(const sim::Result& r, const char* op, const char* name = nullptr) {
    return sim::sounds(r, op, name);
}
using sim::timeOf;
// The first of the events later than t, or null.
const rapidjson::Value* firstAfter(const std::vector<const rapidjson::Value*>& events, double t) {
    for (auto* e : events)
        if (timeOf(e) > t) return e;
    return nullptr;
}

using sim::replaceTo;

// From the selection into the game, the first deal landed.
std::string intoTheGame(float rx) {
    return "wait 1\ntap " + fmt(rx + 782) + " 262\nuntil SceneBermain06MatchThree 2\nwait 1.5\n";
}

float relativeX() {
    auto r = sim::run({kArgs, "dump d.json\n"});
    EXPECT_EQ(r.status, 0) << r.err;
    return static_cast<float>(r.json("d.json")["relativeSize"][0].GetDouble());
}

// Pops `rounds` groups, each found in the dump the last run left; returns the script and the
// groups popped.
std::string popGroups(float rx, int rounds, std::vector<std::vector<int>>& groups) {
    std::string script = intoTheGame(rx);
    for (int k = 0; k < rounds; ++k) {
        auto r = sim::run({kArgs, script + "dump board.json\n"});
        EXPECT_EQ(r.status, 0) << r.err;
        Board b = readBoard(r.json("board.json"));
        auto g = b.firstGroup();
        EXPECT_FALSE(g.empty()) << "the board at rest holds a group";
        if (g.empty()) break;
        groups.push_back(g);
        const std::string at = b.tapAt(g.front());
        script += "tap " + at + "\nwait 0.1\ndump sel" + std::to_string(k) + ".json\n";
        script += "tap " + at + "\nwait 0.05\ndump mid" + std::to_string(k) + ".json\n";
        // Long enough for the longest chain: a refill that ends stuck and is dealt again.
        script += "wait 4.5\n";
    }
    return script;
}

TEST(MatchThreeSim, GroupsFoundInTheDumpArePoppedAndScored) {
    const float rx = relativeX();
    std::vector<std::vector<int>> groups;
    std::string script = popGroups(rx, 3, groups);
    ASSERT_EQ(groups.size(), 3u);
    auto r = sim::run({kArgs, script + "dump end.json\n"});
    ASSERT_EQ(r.status, 0) << r.err;

    int total = 0;
    for (size_t k = 0; k < groups.size(); ++k) {
        SCOPED_TRACE(k);
        // The first tap selected exactly the group, and its monsters are dimmed.
        Board sel = readBoard(r.json("sel" + std::to_string(k) + ".json"));
        for (int c = 0; c < 60; ++c) {
            bool in = std::find(groups[k].begin(), groups[k].end(), c) != groups[k].end();
            EXPECT_EQ(sel.state[static_cast<size_t>(c)] == 100, in) << c;
            if (in) {
                EXPECT_EQ(sel.monsterOpacity[static_cast<size_t>(c)], 150) << c;
            }
        }
        EXPECT_EQ(sel.score, std::to_string(total));
        // Popped: the cells are empty at once, and the score counts up a point every 0.02 s.
        Board mid = readBoard(r.json("mid" + std::to_string(k) + ".json"));
        for (int c : groups[k]) {
            EXPECT_EQ(mid.state[static_cast<size_t>(c)], 0) << c;
            EXPECT_EQ(mid.monsterOpacity[static_cast<size_t>(c)], -1) << "no monster on cell " << c;
        }
        int counted = std::stoi(mid.score) - total;
        EXPECT_GE(counted, 1);
        EXPECT_LE(counted, std::min<int>(4, static_cast<int>(groups[k].size())));
        total += static_cast<int>(groups[k].size());
    }

    // At rest: every cell filled with a monster of its kind, the score the sum of the groups.
    Board end = readBoard(r.json("end.json"));
    EXPECT_EQ(end.score, std::to_string(total));
    for (int c = 0; c < 60; ++c) {
        int s = end.state[static_cast<size_t>(c)];
        EXPECT_GE(s, 1) << c;
        EXPECT_LE(s, 3) << c;
        EXPECT_EQ(end.monsterFrame[static_cast<size_t>(c)], "SceneBermain06MatchThree/Mon" + std::to_string(s) + ".png") << c;
        EXPECT_EQ(end.monsterOpacity[static_cast<size_t>(c)], 255) << c;
    }
    // The clock counts down from 03:00.
    const double entered = timeOf(replaceTo(r, "SceneBermain06MatchThree"));
    ASSERT_GE(entered, 0);
    Board firstSel = readBoard(r.json("sel0.json"));
    EXPECT_EQ(end.timer.substr(0, 3), "02:");
    EXPECT_EQ(firstSel.timer.substr(0, 3), "02:");
    EXPECT_LT(end.timer, firstSel.timer);

    // The trace: a select sound and a pop sound per group, in that order.
    auto pops = audio(r, "playEffect", "sfx/pop.ogg");
    auto crings = audio(r, "playEffect", "sfx/cringVeryShort.ogg");
    ASSERT_EQ(pops.size(), groups.size());
    ASSERT_EQ(crings.size(), groups.size());
    for (size_t k = 0; k < groups.size(); ++k) EXPECT_LT(timeOf(pops[k]), timeOf(crings[k]));
    // The selection started a game theme (1 or 2) and announced the game.
    auto themes = audio(r, "playMusic", "sfx/gameplay");
    ASSERT_FALSE(themes.empty());
    std::string first = str(*themes.front(), "name");
    EXPECT_TRUE(first == "sfx/gameplay1.ogg" || first == "sfx/gameplay2.ogg") << first;
    EXPECT_LE(timeOf(themes.front()), entered);
    EXPECT_EQ(audio(r, "playEffect", "sfx/title_bermain_match_three.ogg").size(), 1u);
}

TEST(MatchThreeSim, AWholeRoundEndsInTheResultPanelWhoseButtonsLeadOn) {
    const float rx = relativeX();
    std::vector<std::vector<int>> groups;
    std::string round = popGroups(rx, 1, groups);
    ASSERT_EQ(groups.size(), 1u);
    const std::string digits = "000" + std::to_string(groups[0].size());
    // To the panel (time-up 180 s after the game came in, the panel half a second later, its
    // buttons in place 2.5 s after that), then play again, then home from the new round.
    const std::string menuButton = fmt(rx + 379) + " 247", againButton = fmt(rx + 647) + " 247";
    std::string script = round + "wait 176\ndump panel.json\nwait 3\n";
    auto menu = sim::run({kArgs, script + "tap " + menuButton + "\nuntil ScenePilihBermain 2\ndump back.json\n"});
    ASSERT_EQ(menu.status, 0) << menu.err;

    // The round's end, on the game's clock.
    const double entered = timeOf(replaceTo(menu, "SceneBermain06MatchThree"));
    auto ends = audio(menu, "playEffect", "sfx/cringEnd.ogg");
    ASSERT_EQ(ends.size(), 1u);
    const double timeUp = timeOf(ends[0]);
    EXPECT_NEAR(timeUp - entered, 180, 0.05);
    // The panel with the score in four digits.
    auto panel = menu.json("panel.json");
    const rapidjson::Value* layer = sim::gameLayer(panel, kGame);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(hasFrame(*layer, "Result/PanelResultScore.png"));
    EXPECT_TRUE(hasLabel(*layer, digits)) << digits;
    Board atEnd = readBoard(panel);
    EXPECT_EQ(atEnd.timer, "00:00");
    // The panel stops the music half a second after time-up and starts the main theme 4 s
    // later; no game theme comes back in between.
    const rapidjson::Value* stop = firstAfter(audio(menu, "stopMusic"), timeUp);
    ASSERT_NE(stop, nullptr);
    EXPECT_NEAR(timeOf(stop) - timeUp, 0.5, 0.02);
    const rapidjson::Value* mainTheme = firstAfter(audio(menu, "playMusic"), timeUp);
    ASSERT_NE(mainTheme, nullptr);
    EXPECT_EQ(str(*mainTheme, "name"), "sfx/theme.ogg");
    EXPECT_NEAR(timeOf(mainTheme) - timeOf(stop), 4, 0.02);

    // Menu: a 0.5 s fade to the selection.
    const rapidjson::Value* toSelection = replaceTo(menu, "ScenePilihBermain", 1);
    ASSERT_NE(toSelection, nullptr);
    EXPECT_DOUBLE_EQ(num(*toSelection, "fade"), 0.5);
    EXPECT_EQ(str(menu.json("back.json"), "scene"), "ScenePilihBermain");

    // Play again: a new round through a 0.5 s fade; its home button leads back with the main theme.
    auto again = sim::run({kArgs, script + "tap " + againButton + "\nwait 0.7\ndump new.json\nwait 1.8\nkey back\n" +
                                      "until ScenePilihBermain 2\n"});
    ASSERT_EQ(again.status, 0) << again.err;
    const rapidjson::Value* second = replaceTo(again, "SceneBermain06MatchThree", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_DOUBLE_EQ(num(*second, "fade"), 0.5);
    Board fresh = readBoard(again.json("new.json"));
    EXPECT_EQ(fresh.score, "0");
    EXPECT_EQ(fresh.timer, "03:00");
    const rapidjson::Value* home = replaceTo(again, "ScenePilihBermain", 1);
    ASSERT_NE(home, nullptr);
    EXPECT_DOUBLE_EQ(num(*home, "fade"), 0.35);
    // Leaving the game: its music stops and the main theme starts again.
    auto music = audio(again, "playMusic");
    ASSERT_FALSE(music.empty());
    EXPECT_EQ(str(*music.back(), "name"), "sfx/theme.ogg");
    EXPECT_NEAR(timeOf(music.back()), timeOf(home), 0.001);
}

}  // namespace
