// The water park played through the runner with a fixed seed on a 16:9 window: a script built
// from the dumps chooses a creature, drags the list to each ingredient, drags the potion onto
// the creature and answers all six requests, the first lightning one by pushing one cloud into
// the other with down/move/up; then play again, and a second run on the same data shows no hint.
// The same round is also played from the game selection's second button.
//
// A run always starts afresh, so each step's script extends the last one: the same seed and
// the same touches replay the same play up to where the last dump was taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "sim/harness.h"

namespace {

using sim::num;
using sim::str;

constexpr const char* kPark = "SceneBermain02WaterPark";
constexpr int kChosen = 3;  // creature 14
constexpr double kFrame = 1.0 / 60;

std::string fmt(double v) { return sim::fmt(v, 2); }
std::string at(const char* cmd, double x, double y) { return std::string(cmd) + " " + fmt(x) + " " + fmt(y) + "\n"; }
std::string wait(double s) { return "wait " + fmt(s) + "\n"; }

using sim::centreOf;
using sim::Pt;
using sim::worldOf;
double left(const rapidjson::Value& n) { return n["box"][0].GetDouble(); }
double right(const rapidjson::Value& n) { return n["box"][0].GetDouble() + n["box"][2].GetDouble(); }
std::string json(const rapidjson::Value* n) { return n && n->HasMember("skeleton") ? str((*n)["skeleton"], "json") : ""; }

// What a dump shows of the water park; it keeps the dump its pointers point into.
struct View {
    rapidjson::Document doc;
    double rx = 0;
    const rapidjson::Value* layer = nullptr;
    std::vector<const rapidjson::Value*> creatures, recipe, clouds;
    const rapidjson::Value *sun = nullptr, *list = nullptr, *potion = nullptr, *need = nullptr, *hint = nullptr,
                           *home = nullptr, *playAgain = nullptr, *thunder = nullptr;

    explicit View(rapidjson::Document dump) : doc(std::move(dump)) {
        const rapidjson::Document& d = doc;
        rx = d["relativeSize"][0].GetDouble();
        for (auto& c : d["root"]["children"].GetArray())
            if (str(c, "type") == kPark) layer = &c;
        EXPECT_NE(layer, nullptr) << "the running scene is " << str(d, "scene");
        if (!layer) return;
        for (auto& n : (*layer)["children"].GetArray()) {
            std::string j = json(&n), frame = str(n, "frame");
            if (j.rfind("spine/Monster/", 0) == 0) creatures.push_back(&n);
            if (j == "spine/Awan.json" || j == "spine/AwanPetir.json") clouds.push_back(&n);
            if (j == "spine/AwanPetir.json") thunder = &n;
            if (j == "spine/Matahari.json") sun = &n;
            if (str(n, "type") == "TableView") list = &n;
            if (frame.rfind("SceneBermain01MagicGarden/Air1Tuang", 0) == 0) potion = &n;
            if (frame.rfind("Bahan", 0) == 0 && n["tag"].GetInt() >= 1) recipe.push_back(&n);
            if (n["tag"].GetInt() == 89) need = &n;
            if (n["tag"].GetInt() == 999) hint = &n;
            if (str(n, "type") == "Menu")
                for (auto& item : n["children"].GetArray()) {
                    std::string image = item["children"].Size() ? str(item["children"][0], "frame") : "";
                    if (image == "ButtonHome1.png") home = &item;
                    if (image == "ButtonPlayAgain1.png") playAgain = &item;
                }
        }
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const rapidjson::Value* creatureNumbered(int n) const {
        for (auto* c : creatures)
            for (const char* form : {"Bayi", "Anak", "Monster"})
                if (json(c) == "spine/Monster/" + std::string(form) + std::to_string(n) + ".json") return c;
        return nullptr;
    }
    // The list's offset and where one cell's picture stands at it.
    struct Cells {
        double x = 0, refY = 0, offset = 0, bottom = 0;
        int refIdx = 0;
        double pictureY(int idx, double at) const { return refY + (at - offset) - 100.0 * (idx - refIdx); }
    };
    Cells cells() const {
        Cells g;
        const auto& cell = (*list)["children"][0];
        const auto& picture = cell["children"][0];
        g.x = worldOf(picture).x;
        g.refY = worldOf(picture).y;
        g.refIdx = cell["idx"].GetInt();
        g.offset = (*list)["offset"][1].GetDouble();
        g.bottom = (*list)["box"][1].GetDouble();
        return g;
    }
};

// The sound effects whose name starts with `name`.
std::vector<const rapidjson::Value*> audio(const sim::Result& r, const char* name) {
    return sim::sounds(r, "playEffect", name);
}
double t(const rapidjson::Value* e) { return e ? num(*e, "t") : -1; }

// Scene changes after the runner's own start.
std::vector<const rapidjson::Value*> laterReplaces(const sim::Result& r) {
    std::vector<const rapidjson::Value*> out;
    for (auto* e : r.events("replace"))
        if (t(e) > 0) out.push_back(e);
    return out;
}

sim::Result play(const std::vector<std::string>& args, const std::string& script) {
    auto r = sim::run({args, script});
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
}

// The whole round's script, built dump by dump, and what it learnt on the way.
struct Round {
    std::vector<std::string> args;
    std::string script;
    double time = 0;  // script time so far
    std::vector<int> kinds;  // 1 lightning, 2 sun, in request order
    double pushDown = 0, pushUp = 0;  // the finger that pushed the clouds together
    std::vector<double> laterTouches;  // later lightning touches
    Pt firstCloud;                     // where the first cloud stood before it was pushed
    double halfWidth = 0, secondLeft = 0;  // the first cloud's half width, the second's left edge
    static constexpr double kPushStep = 6;
    Pt playAgain;
    void add(const std::string& line, double dt = 0) {
        script += line;
        time += dt;
    }
    sim::Result dump(const std::string& name) { return play(args, script + "dump " + name + "\n"); }
};

// `prefix` brings the runner to the water park; `opened` is the script time it opens at.
Round buildRound(std::vector<std::string> args, const std::string& prefix, double opened) {
    Round R;
    R.args = std::move(args);
    R.add(prefix, opened);
    R.add(wait(1.0), 1.0);
    auto r = R.dump("open.json");
    View open(r.json("open.json"));
    if (!open.layer) return R;
    std::vector<int> ingredients;
    for (auto* item : open.recipe) ingredients.push_back((*item)["tag"].GetInt());
    EXPECT_EQ(ingredients.size(), 3u);
    const rapidjson::Value* pick = open.creatureNumbered(11 + kChosen);
    if (!pick) return R;
    Pt c = centreOf(*pick);
    R.add(at("tap", c.x, c.y), kFrame);
    R.add(wait(2.6), 2.6);  // the panel is in and the recipe has popped in

    // Drags the list until each ingredient is in view, then touches it.
    for (size_t k = 0; k < ingredients.size(); ++k) {
        std::string name = "list" + std::to_string(k) + ".json";
        r = R.dump(name);
        View lv(r.json(name));
        if (!lv.list) return R;
        View::Cells g = lv.cells();
        int idx = ingredients[k] - 1;
        double middle = g.bottom + 225;
        double target = std::clamp(g.offset + middle - g.pictureY(idx, g.offset), -1150.0, 0.0);
        double dy = target - g.offset;
        if (std::fabs(dy) > 1) {
            double y0 = dy > 0 ? g.bottom + 60 : g.bottom + 390;
            R.add(at("down", g.x, y0));
            int steps = static_cast<int>(std::ceil(std::fabs(dy) / 20));
            for (int s = 1; s <= steps; ++s) {
                R.add(at("move", g.x, y0 + dy * s / steps));
                R.add("frames 1\n", kFrame);
            }
            R.add("frames 2\n", 2 * kFrame);  // rests: no glide
            R.add(at("up", g.x, y0 + dy));
            R.add(wait(0.5), 0.5);
            std::string seen = "scrolled" + std::to_string(k) + ".json";
            r = R.dump(seen);
            View sv(r.json(seen));
            g = sv.cells();
            EXPECT_NEAR(g.offset, target, 1.0) << "the list followed the finger";
        }
        R.add(at("tap", g.x, g.pictureY(idx, g.offset)), kFrame);
        R.add(wait(0.4), 0.4);
    }
    R.add(wait(7.5), 7.5);  // the potion takes the finger 7.5 s after the last one

    r = R.dump("potion.json");
    View pv(r.json("potion.json"));
    if (!pv.potion) return R;
    const rapidjson::Value* creature = pv.creatureNumbered(11 + kChosen);
    Pt p = centreOf(*pv.potion), cc = centreOf(*creature);
    R.add("drag " + fmt(p.x) + " " + fmt(p.y) + " " + fmt(cc.x) + " " + fmt(cc.y) + " 0.5\n", 0.5 + kFrame);
    R.add(wait(6.6), 6.6);  // the pouring, the growth, then the first bubble fades in

    for (int k = 0; k < 6; ++k) {
        std::string name = "request" + std::to_string(k) + ".json";
        r = R.dump(name);
        View rv(r.json(name));
        if (!rv.need || rv.clouds.size() != 2) {
            ADD_FAILURE() << "no need bubble or no clouds in request " << k;
            return R;
        }
        R.add("dump " + name + "\n");
        bool lightning = str(*rv.need, "frame") == "ButuhPetir.png";
        R.kinds.push_back(lightning ? 1 : 2);
        if (!lightning) {
            Pt s = centreOf(*rv.sun);
            R.add(at("tap", s.x, s.y), kFrame);
            R.add(wait(6.2), 6.2);
        } else if (!rv.thunder) {
            // Takes the first cloud and pushes it right, a few points a frame, past the other.
            const rapidjson::Value* first = rv.clouds[0];
            const rapidjson::Value* second = rv.clouds[1];
            if (left(*first) > left(*second)) std::swap(first, second);
            R.firstCloud = worldOf(*first);
            R.halfWidth = (right(*first) - left(*first)) / 2;
            R.secondLeft = left(*second);
            Pt from = centreOf(*first);
            R.pushDown = R.time;
            R.add(at("down", from.x, from.y));
            for (double x = from.x + Round::kPushStep; x < centreOf(*second).x; x += Round::kPushStep) {
                R.add(at("move", x, from.y));
                R.add("frames 1\n", kFrame);
            }
            R.add("frames 3\n", 3 * kFrame);
            R.pushUp = R.time;
            R.add(at("up", centreOf(*second).x, from.y));
            R.add(wait(9.0), 9.0);
        } else {
            Pt th = centreOf(*rv.thunder);
            R.laterTouches.push_back(R.time);
            R.add(at("down", th.x, th.y));
            R.add("frames 3\n", 3 * kFrame);
            R.add(at("up", th.x, th.y));
            R.add(wait(5.0), 5.0);
        }
    }
    R.add(wait(5.0), 5.0);  // the monster swap is 3 s after the sixth one-shot, the end 3 s later
    R.add("dump end.json\n");
    r = play(R.args, R.script);
    View ev(r.json("end.json"));
    if (ev.playAgain) R.playAgain = centreOf(*ev.playAgain);
    return R;
}

class WaterParkRound : public ::testing::Test {
protected:
    static std::vector<std::string> direct() { return {"--start", kPark, "--seed", "6"}; }
};

TEST_F(WaterParkRound, AWholePlayFromTheChoiceToPlayAgainWithTheCloudsPushedTogether) {
    Round R = buildRound(direct(), "", 0);
    ASSERT_EQ(R.kinds.size(), 6u);
    EXPECT_EQ(std::count(R.kinds.begin(), R.kinds.end(), 1), 3);
    ASSERT_GT(R.pushUp, 0) << "a lightning request was answered by pushing the clouds";

    sim::TempDir data;
    std::vector<std::string> args = direct();
    args.insert(args.end(), {"--data", data.path()});
    auto r = play(args, R.script + at("tap", R.playAgain.x, R.playAgain.y) + wait(1.2) + "dump again.json\n");
    ASSERT_EQ(r.status, 0);

    // Positions on the 16:9 window.
    View first(r.json("request0.json"));
    ASSERT_NE(first.layer, nullptr);
    EXPECT_NEAR(first.rx, 171, 0.5);
    const rapidjson::Value* chosen = first.creatureNumbered(11 + kChosen);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(json(chosen), "spine/Monster/Anak14.json");
    EXPECT_NEAR(worldOf(*chosen).x, first.rx + 745, 0.5);
    EXPECT_NEAR(worldOf(*chosen).y, 317, 0.5);
    ASSERT_EQ(first.clouds.size(), 2u);
    EXPECT_NEAR(worldOf(*first.clouds[0]).x, first.rx + 301, 0.5) << "the clouds move with the content";
    EXPECT_NEAR(worldOf(*first.clouds[1]).x, first.rx + 560, 0.5);
    EXPECT_LT(right(*first.clouds[0]), left(*first.clouds[1])) << "apart at rest";
    EXPECT_NEAR(worldOf(*first.sun).x, first.rx + 931, 0.5);
    EXPECT_NEAR(worldOf(*first.home).x, 70, 0.5);
    EXPECT_NE(first.hint, nullptr) << "the first play points at the responder";
    for (auto* c : first.creatures) {
        if (c == chosen) continue;
        EXPECT_DOUBLE_EQ((*c)["scale"][0].GetDouble(), 0);
    }

    // Every ingredient was reached by dragging the list: three landings, one cooking.
    EXPECT_EQ(audio(r, "sfx/air_plung").size(), 3u);
    EXPECT_EQ(audio(r, "sfx/air_masak").size(), 1u);
    EXPECT_EQ(audio(r, "sfx/air_tuang").size(), 1u);

    // The push: the merge starts while the finger is down, then its sounds at their times.
    auto crings = audio(r, "sfx/cringShort");
    ASSERT_EQ(crings.size(), 3u);
    double merge = t(crings[0]);
    EXPECT_GT(merge, R.pushDown);
    EXPECT_LT(merge, R.pushUp) << "the finger is still down";
    EXPECT_NEAR(t(crings[1]) - merge, 0.75, 0.02);
    EXPECT_NEAR(t(crings[2]) - merge, 1.5, 0.02);
    auto transform = audio(r, "sfx/transform"), swap = audio(r, "sfx/awanBerubah"), strikes = audio(r, "sfx/listrik");
    ASSERT_EQ(transform.size(), 1u);
    ASSERT_EQ(swap.size(), 1u);
    ASSERT_EQ(strikes.size(), 3u);
    EXPECT_NEAR(t(transform[0]) - merge, 2.25, 0.02);
    EXPECT_NEAR(t(swap[0]) - merge, 3.0, 0.02);
    EXPECT_NEAR(t(strikes[0]) - merge, 5.5, 0.02);
    // Later lightning: a touch held a few frames, the strike 1.5 s later.
    ASSERT_EQ(R.laterTouches.size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(t(strikes[i + 1]) - R.laterTouches[i], kFrame + 1.5, 0.03) << i;
    EXPECT_EQ(audio(r, "sfx/cringLong").size(), 3u) << "three sun answers";

    // After the merge: one thunder cloud back where the first cloud stood on the merge frame, the
    // first frame the pushed cloud's box met the other's; the second cloud hidden.
    size_t later = 0;
    for (size_t k = 0; k < 6; ++k) {
        View v(r.json("request" + std::to_string(k) + ".json"));
        if (!v.thunder) continue;
        ++later;
        double home = worldOf(*v.thunder).x;
        double steps = (home - R.firstCloud.x) / Round::kPushStep;
        EXPECT_NEAR(steps, std::round(steps), 0.01) << "where the finger had pushed it";
        EXPECT_GE(home + R.halfWidth, R.secondLeft) << "the boxes met";
        EXPECT_LT(home - Round::kPushStep + R.halfWidth, R.secondLeft) << "not a frame before";
        EXPECT_NEAR(worldOf(*v.thunder).y, R.firstCloud.y, 0.5);
        EXPECT_EQ((*v.thunder)["z"].GetInt(), 10);
        for (auto* c : v.clouds) {
            if (c == v.thunder) continue;
            EXPECT_FALSE((*c)["visible"].GetBool());
        }
        EXPECT_EQ(v.hint, nullptr) << "no hint once a request has been answered";
    }
    EXPECT_GE(later, 2u);

    // The flag is this game's own, written once.
    size_t writes = 0;
    for (auto* w : r.events("settings")) {
        EXPECT_NE(str(*w, "key"), "FirstPlay1");
        if (str(*w, "key") == "FirstPlay2") {
            ++writes;
            EXPECT_FALSE((*w)["value"].GetBool());
        }
    }
    EXPECT_EQ(writes, 1u);

    // The monster and the end.
    View end(r.json("end.json"));
    ASSERT_NE(end.layer, nullptr);
    EXPECT_EQ(json(end.creatureNumbered(11 + kChosen)), "spine/Monster/Monster14.json");
    ASSERT_NE(end.playAgain, nullptr);
    double x = worldOf(*end.playAgain).x;
    EXPECT_GT(x, 100);
    EXPECT_LT(x, 1366 - 100) << "inside the window";
    EXPECT_EQ(audio(r, "sfx/cringEnd").size(), 1u);
    EXPECT_EQ(audio(r, "sfx/cringVeryShort").size(), 10u);

    // Play again: a new water park through a half-second fade.
    auto replaces = laterReplaces(r);
    ASSERT_EQ(replaces.size(), 1u);
    EXPECT_EQ(str(*replaces[0], "to"), kPark);
    EXPECT_NEAR(num(*replaces[0], "fade"), 0.5, 1e-6);
    View again(r.json("again.json"));
    ASSERT_NE(again.layer, nullptr);
    EXPECT_EQ(again.playAgain, nullptr);
    EXPECT_EQ(again.hint, nullptr) << "the hints ended in the last play";

    // A second run on the same data shows no hint; a fresh player gets one.
    auto next = play(args, "wait 1.0\ndump next.json\n");
    View nv(next.json("next.json"));
    ASSERT_NE(nv.layer, nullptr);
    EXPECT_EQ(nv.hint, nullptr);
    auto fresh = play(direct(), "wait 1.0\ndump fresh.json\n");
    EXPECT_NE(View(fresh.json("fresh.json")).hint, nullptr);
}

TEST_F(WaterParkRound, TheSelectionsSecondButtonOpensAParkThatPlaysToPlayAgain) {
    std::vector<std::string> args = {"--start", "ScenePilihBermain", "--seed", "6"};
    auto r = play(args, "wait 1.5\ndump selection.json\n");
    auto d = r.json("selection.json");
    const rapidjson::Value* button = sim::findNode(d["root"], [](const rapidjson::Value& n) {
        return n.HasMember("children") && n["children"].Size() &&
               str(n["children"][0], "frame") == "ButtonBermain02MagicWaterPark1.png";
    });
    ASSERT_NE(button, nullptr);
    Pt b = centreOf(*button);
    std::string prefix = "wait 1.5\n" + at("tap", b.x, b.y) + "until " + kPark + " 3\n";
    // The fade and the new scene's first frame come before the park counts its time.
    Round R = buildRound(args, prefix + wait(0.4), 1.5 + kFrame + 0.4);
    ASSERT_EQ(R.kinds.size(), 6u);
    ASSERT_GT(R.playAgain.x, 0) << "the round reached its end";
    r = play(args, R.script + at("tap", R.playAgain.x, R.playAgain.y) + wait(1.2) + "dump again.json\n");
    auto replaces = laterReplaces(r);
    ASSERT_EQ(replaces.size(), 2u);
    EXPECT_EQ(str(*replaces[0], "to"), kPark);
    EXPECT_EQ(str(*replaces[1], "to"), kPark);
    EXPECT_NEAR(num(*replaces[1], "fade"), 0.5, 1e-6);
    EXPECT_EQ(audio(r, "sfx/listrik").size(), 3u);
    EXPECT_NE(View(r.json("again.json")).layer, nullptr);
}

}  // namespace
