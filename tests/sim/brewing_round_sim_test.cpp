// The two brewing games with a creature outside, the garden and the water park, each played
// through the runner with a fixed seed on a 16:9 window by one driver: a script built from the
// dumps picks a creature, delivers the recipe's ingredients from the list, drags the potion onto
// the creature, answers all six requests and plays again; a second run on the same data shows no
// hint. What differs is each game's own steps and numbers, in its traits below:
//  - the garden misses (too early, a wrong ingredient, a delivered one again) and scrolls the list
//    with its buttons, drops the potion beside the creature first, answers rain and sun by touch,
//    and goes home from the new garden;
//  - the water park drags the list to each ingredient and answers the first lightning request by
//    pushing one cloud into the other with down/move/up; it is also played from the game
//    selection's second button.
//
// A run always starts afresh, so each step's script extends the last one: the same seed and
// the same touches replay the same play up to where the last dump was taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sim/harness.h"

namespace {

using sim::centreOf;
using sim::num;
using sim::Pt;
using sim::str;
using sim::worldOf;

constexpr double kFrame = 1.0 / 60;

std::string fmt(double v) { return sim::fmt(v, 2); }
std::string at(const char* cmd, double x, double y) { return std::string(cmd) + " " + fmt(x) + " " + fmt(y) + "\n"; }
std::string tap(Pt p) { return at("tap", p.x, p.y); }
std::string wait(double s) { return "wait " + fmt(s) + "\n"; }
std::string drag(Pt from, Pt to) {
    return "drag " + fmt(from.x) + " " + fmt(from.y) + " " + fmt(to.x) + " " + fmt(to.y) + " 0.5\n";
}

double left(const rapidjson::Value& n) { return n["box"][0].GetDouble(); }
double right(const rapidjson::Value& n) { return n["box"][0].GetDouble() + n["box"][2].GetDouble(); }
bool boxesMeet(const rapidjson::Value& a, const rapidjson::Value& b) {
    const auto &p = a["box"], &q = b["box"];
    return p[0].GetDouble() < q[0].GetDouble() + q[2].GetDouble() && q[0].GetDouble() < p[0].GetDouble() + p[2].GetDouble() &&
           p[1].GetDouble() < q[1].GetDouble() + q[3].GetDouble() && q[1].GetDouble() < p[1].GetDouble() + p[3].GetDouble();
}
std::string json(const rapidjson::Value* n) { return n && n->HasMember("skeleton") ? str((*n)["skeleton"], "json") : ""; }

// What a dump shows of a brewing game's layer; it keeps the dump its pointers point into.
struct View {
    rapidjson::Document doc;
    double rx = 0;
    const rapidjson::Value* layer = nullptr;
    std::vector<const rapidjson::Value*> creatures, recipe, clouds;
    const rapidjson::Value *cloud = nullptr, *thunder = nullptr, *sun = nullptr, *gentong = nullptr, *list = nullptr,
                           *potion = nullptr, *need = nullptr, *hint = nullptr, *home = nullptr, *up = nullptr,
                           *playAgain = nullptr;

    View(rapidjson::Document dump, const std::string& scene) : doc(std::move(dump)) {
        const rapidjson::Document& d = doc;
        rx = d["relativeSize"][0].GetDouble();
        for (auto& c : d["root"]["children"].GetArray())
            if (str(c, "type") == scene) layer = &c;
        EXPECT_NE(layer, nullptr) << "the running scene is " << str(d, "scene");
        if (!layer) return;
        for (auto& n : (*layer)["children"].GetArray()) {
            std::string j = json(&n), frame = str(n, "frame");
            if (j.rfind("spine/Monster/", 0) == 0) creatures.push_back(&n);
            if (j == "spine/Awan.json" || j == "spine/AwanPetir.json") clouds.push_back(&n);
            if (j == "spine/Awan.json") cloud = &n;
            if (j == "spine/AwanPetir.json") thunder = &n;
            if (j == "spine/Matahari.json") sun = &n;
            if (j == "spine/Gentong.json") gentong = &n;
            if (str(n, "type") == "TableView") list = &n;
            if (frame.rfind("SceneBermain01MagicGarden/Air1Tuang", 0) == 0) potion = &n;
            if (frame.rfind("Bahan", 0) == 0 && n["tag"].GetInt() >= 1) recipe.push_back(&n);
            if (n["tag"].GetInt() == 89) need = &n;
            if (n["tag"].GetInt() == 999) hint = &n;
            if (str(n, "type") == "Menu")
                for (auto& item : n["children"].GetArray()) {
                    std::string image = item["children"].Size() ? str(item["children"][0], "frame") : "";
                    if (image == "ButtonHome1.png") home = &item;
                    if (image == "ButtonUp1.png") up = &item;
                    if (image == "ButtonPlayAgain1.png") playAgain = &item;
                }
        }
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The creature in any form by its number (the chosen one is raised, so look it up by file).
    const rapidjson::Value* creatureNumbered(int n) const {
        for (auto* c : creatures)
            for (const char* form : {"Bayi", "Anak", "Monster"})
                if (json(c) == "spine/Monster/" + std::string(form) + std::to_string(n) + ".json") return c;
        return nullptr;
    }
    std::string attachment(const rapidjson::Value* sk, const char* slot) const {
        const auto& a = (*sk)["skeleton"]["attachments"];
        return a.HasMember(slot) && a[slot].IsString() ? a[slot].GetString() : "";
    }
    // The list's cells move with its offset: where a cell's picture stands at any offset, from one seen.
    struct Cells {
        double x = 0, refY = 0, offset = 0, bottom = 0;  // bottom: the list's lower edge
        int refIdx = 0;
        double pictureY(int idx, double at) const { return refY + (at - offset) - 100.0 * (idx - refIdx); }
        bool shows(int idx, double at) const {
            double y = pictureY(idx, at);
            return y > bottom + 45 && y < bottom + 450 - 45;
        }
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

// The whole round's script, built dump by dump, and what it learnt on the way (the common part
// here, each game's own in its Notes).
template <class Notes>
struct Round : Notes {
    std::string scene;
    std::vector<std::string> args;
    std::string script;
    double time = 0;  // script time so far
    std::vector<int> ingredients;
    std::vector<int> kinds;  // 1 the game's first kind of request (rain, lightning), 2 sun
    Pt playAgain;
    void add(const std::string& line, double dt = 0) {
        script += line;
        time += dt;
    }
    sim::Result dump(const std::string& name) { return play(args, script + "dump " + name + "\n"); }
    View view(const sim::Result& r, const std::string& name) const { return View(r.json(name), scene); }
};

// --- the magic garden

struct Garden {
    static constexpr const char* kScene = "SceneBermain01MagicGarden";
    static std::vector<std::string> args() { return {"--start", kScene, "--seed", "4"}; }
    static constexpr int kCreature = 5;  // not the first
    static constexpr const char* kFirstKindNeed = "ButuhHujan.png";
    static constexpr double kOpenWait = 1.3;
    static constexpr double kPickedWait = 1.6;  // the list is in, the recipe not yet open
    static constexpr double kEndWait = 5.5;     // the swap 3 s after the sixth one-shot, the end 3 s later, its slide 1.5 s
    static constexpr double kNextWait = 1.5;
    static constexpr const char* kFlag = "FirstPlay1";
    static constexpr const char* kOtherFlag = "FirstPlay2";
    // Where the layout is checked: the cooking, the creature still a baby.
    static constexpr const char* kPlacesDump = "cooking.json";
    static constexpr const char* kPlacesForm = "Bayi";
    static constexpr double kCreatureX = 738, kCreatureY = 312;
    static constexpr size_t kReplaces = 2;  // play again, then home

    struct Notes {
        double lastDelivery = 0;  // script time of the touch that delivered the third
        double earlyTap = 0, wrongTap = 0, againTap = 0;
        int wrongIngredient = 0;
    };
    using Play = Round<Notes>;

    // Misses first (too early, a wrong one), scrolls with the list's buttons, touches a delivered
    // one again; dumps the cooking and waits for the potion.
    static void deliver(Play& R) {
        auto r = R.dump("list.json");
        View listView = R.view(r, "list.json");
        View::Cells g = listView.cells();
        double offset = g.offset;
        // Too early: any visible cell only clicks.
        R.earlyTap = R.time;
        R.add(tap({g.x, g.pictureY(15, offset)}), kFrame);
        R.add(wait(0.8), 0.8);  // every recipe item has popped in
        for (int n = 16; n >= 13; --n)
            if (std::find(R.ingredients.begin(), R.ingredients.end(), n) == R.ingredients.end()) {
                R.wrongIngredient = n;
                break;
            }
        R.wrongTap = R.time;
        R.add(tap({g.x, g.pictureY(R.wrongIngredient - 1, offset)}), kFrame);
        R.add(wait(0.3), 0.3);

        Pt upButton = centreOf(*listView.up);
        for (size_t k = 0; k < R.ingredients.size(); ++k) {
            int idx = R.ingredients[k] - 1;
            for (int presses = 0; !g.shows(idx, offset) && presses < 20; ++presses) {
                // Up lowers the offset, which brings the cells above into view.
                double next = g.pictureY(idx, offset) > g.bottom + 225 ? std::max(offset - 90, -1280.0) : std::min(offset + 90, 50.0);
                if (next < offset)
                    R.add(tap(upButton), kFrame);
                else
                    R.add(tap({upButton.x, upButton.y - 512}), kFrame);  // the down button sits 512 below
                offset = next;
                R.add(wait(0.25), 0.25);
            }
            R.add(tap({g.x, g.pictureY(idx, offset)}), kFrame);
            if (k == 0) {
                R.add(wait(0.3), 0.3);
                R.againTap = R.time;
                R.add(tap({g.x, g.pictureY(idx, offset)}), kFrame);  // a delivered one again
            }
            if (k == 2) R.lastDelivery = R.time - kFrame;
            R.add(wait(0.4), 0.4);
        }
        R.add(wait(4.3), 4.3);
        R.add("dump cooking.json\n");
        R.add(wait(3.5), 3.5);  // past 7.5 s: the potion takes the finger
    }

    // Lets the potion go beside the creature first, then on it.
    static void pour(Play& R, Pt potion, Pt creature) {
        Pt beside{creature.x - 260, creature.y + 60};
        R.add(drag(potion, beside), 0.5 + kFrame);
        R.add(wait(0.3), 0.3);
        R.add("dump beside.json\n");
        R.add(drag(beside, creature), 0.5 + kFrame);
    }

    static bool answerable(const View& v) { return v.need && v.cloud && v.sun; }

    // Rain from the cloud, sun from the sun; the first time, the other responder is touched first.
    static void answer(Play& R, const View& v, int k, bool rain) {
        Pt other = centreOf(*(rain ? v.sun : v.cloud));
        Pt responder = centreOf(*(rain ? v.cloud : v.sun));
        if (k == 0) {
            R.add(tap(other), kFrame);  // the other responder does nothing
            R.add(wait(0.2), 0.2);
        }
        R.add(tap(responder), kFrame);
        R.add(wait(6.2), 6.2);
    }

    // Play again, then home from the new garden once its home button is in.
    static std::string afterPlayAgain() {
        return "wait 0.1\n" + wait(0.7) + "dump again.json\n" + wait(1.2) + "tap 70 708\nuntil ScenePilihBermain 3\n";
    }

    static void checkRound(const Play&) {}

    static void checkPlay(const Play& R, const sim::Result& r) {
        static const std::array<std::array<int, 3>, 15> kTints = {
            {{255, 255, 255}, {102, 51, 51}, {204, 102, 153}, {51, 102, 204}, {175, 110, 49},
             {1, 129, 0}, {255, 0, 0}, {255, 177, 0}, {125, 255, 75}, {153, 51, 102},
             {0, 191, 255}, {255, 138, 184}, {255, 102, 51}, {255, 175, 17}, {140, 81, 231}}};
        View pv = R.view(r, kPlacesDump);
        ASSERT_NE(pv.layer, nullptr);
        EXPECT_NEAR(worldOf(*pv.cloud).x, 628, 0.5) << "the cloud keeps its distance from the left edge";
        EXPECT_NEAR(worldOf(*pv.gentong).x, 409.79, 0.5);
        EXPECT_NEAR(worldOf(*pv.sun).x, pv.rx + 928, 0.5);
        EXPECT_NEAR((*pv.list)["box"][0].GetDouble(), 2 - 300, 0.5) << "the panel has slid out for the cooking";
        // The liquid's colour is the potion's tint.
        std::string liquid = pv.attachment(pv.gentong, "TungkuAir0");
        ASSERT_EQ(liquid.rfind("TungkuAir", 0), 0u) << liquid;
        int potionId = std::stoi(liquid.substr(9));
        ASSERT_GE(potionId, 1);
        ASSERT_LE(potionId, 15);
        const auto& tint = kTints[static_cast<size_t>(potionId - 1)];
        const auto& color = (*pv.potion)["color"];
        for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(color[i].GetInt(), tint[i]);

        // Ingredients: the early, the wrong and the repeated touch only click; the cooking starts
        // once, with the potion sound at 6 s.
        auto touches = audio(r, "sfx/touch");
        for (auto* e : audio(r, "sfx/air_plung")) EXPECT_GT(t(e), R.wrongTap);
        for (double when : {R.earlyTap, R.wrongTap, R.againTap})
            EXPECT_TRUE(std::any_of(touches.begin(), touches.end(), [&](auto* e) { return std::fabs(t(e) - when) < 0.05; }))
                << when;
        auto masak = audio(r, "sfx/air_masak");
        ASSERT_EQ(masak.size(), 1u);
        EXPECT_NEAR(t(masak[0]), R.lastDelivery, 0.05);
        auto show = audio(r, "sfx/potionShow");
        ASSERT_EQ(show.size(), 1u);
        EXPECT_NEAR(t(show[0]) - t(masak[0]), 6.0, 0.03);

        // The potion let go beside the creature stays there; on it, it pours.
        View beside = R.view(r, "beside.json");
        ASSERT_NE(beside.potion, nullptr);
        EXPECT_TRUE((*beside.potion)["visible"].GetBool());
        EXPECT_FALSE(boxesMeet(*beside.potion, *beside.creatureNumbered(kCreature)));
        EXPECT_EQ(audio(r, "sfx/monster_garden3_hasil").size(), 1u);

        View second = R.view(r, "request1.json");
        EXPECT_EQ(second.hint, nullptr) << "no hint once a request has been answered";

        // The swap's voice, then the end 3 s later; rain three times.
        auto cringEnd = audio(r, "sfx/cringEnd");
        ASSERT_EQ(cringEnd.size(), 1u);
        double lastVoice = -1;
        for (auto* v : audio(r, "sfx/monster_garden"))
            if (str(*v, "name").find("wow") != std::string::npos || str(*v, "name").find("keren") != std::string::npos)
                lastVoice = t(v);
        EXPECT_NEAR(t(cringEnd[0]) - lastVoice, 3.0, 0.03);
        EXPECT_EQ(audio(r, "sfx/hujan").size(), 3u);

        // Home from the new garden: to the selection through the menus' fade.
        auto replaces = laterReplaces(r);
        ASSERT_EQ(replaces.size(), 2u);
        EXPECT_EQ(str(*replaces[1], "to"), "ScenePilihBermain");
        EXPECT_NEAR(num(*replaces[1], "fade"), 0.35, 1e-6);
    }
};

// --- the water park

struct WaterPark {
    static constexpr const char* kScene = "SceneBermain02WaterPark";
    static std::vector<std::string> args() { return {"--start", kScene, "--seed", "6"}; }
    static constexpr int kCreature = 14;
    static constexpr const char* kFirstKindNeed = "ButuhPetir.png";
    static constexpr double kOpenWait = 1.0;
    static constexpr double kPickedWait = 2.6;  // the panel is in and the recipe has popped in
    static constexpr double kEndWait = 5.0;     // the monster swap is 3 s after the sixth one-shot, the end 3 s later
    static constexpr double kNextWait = 1.0;
    static constexpr const char* kFlag = "FirstPlay2";
    static constexpr const char* kOtherFlag = "FirstPlay1";
    // Where the layout is checked: the first request, the creature a child by then.
    static constexpr const char* kPlacesDump = "request0.json";
    static constexpr const char* kPlacesForm = "Anak";
    static constexpr double kCreatureX = 745, kCreatureY = 317;
    static constexpr size_t kReplaces = 1;  // play again
    static constexpr double kPushStep = 6;

    struct Notes {
        double pushDown = 0, pushUp = 0;       // the finger that pushed the clouds together
        std::vector<double> laterTouches;      // later lightning touches
        Pt firstCloud;                         // where the first cloud stood before it was pushed
        double halfWidth = 0, secondLeft = 0;  // the first cloud's half width, the second's left edge
    };
    using Play = Round<Notes>;

    // Drags the list until each ingredient is in view, then touches it; waits for the potion.
    static void deliver(Play& R) {
        for (size_t k = 0; k < R.ingredients.size(); ++k) {
            std::string name = "list" + std::to_string(k) + ".json";
            auto r = R.dump(name);
            View lv = R.view(r, name);
            if (!lv.list) return;
            View::Cells g = lv.cells();
            int idx = R.ingredients[k] - 1;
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
                View sv = R.view(r, seen);
                g = sv.cells();
                EXPECT_NEAR(g.offset, target, 1.0) << "the list followed the finger";
            }
            R.add(tap({g.x, g.pictureY(idx, g.offset)}), kFrame);
            R.add(wait(0.4), 0.4);
        }
        R.add(wait(7.5), 7.5);  // the potion takes the finger 7.5 s after the last one
    }

    static void pour(Play& R, Pt potion, Pt creature) { R.add(drag(potion, creature), 0.5 + kFrame); }

    static bool answerable(const View& v) { return v.need && v.sun && v.clouds.size() == 2; }

    // Sun by touch; the first lightning by pushing the first cloud into the other, a few points a
    // frame; later lightning by a touch held a few frames on the thunder cloud.
    static void answer(Play& R, const View& v, int, bool lightning) {
        if (!lightning) {
            R.add(tap(centreOf(*v.sun)), kFrame);
            R.add(wait(6.2), 6.2);
        } else if (!v.thunder) {
            const rapidjson::Value* first = v.clouds[0];
            const rapidjson::Value* second = v.clouds[1];
            if (left(*first) > left(*second)) std::swap(first, second);
            R.firstCloud = worldOf(*first);
            R.halfWidth = (right(*first) - left(*first)) / 2;
            R.secondLeft = left(*second);
            Pt from = centreOf(*first);
            R.pushDown = R.time;
            R.add(at("down", from.x, from.y));
            for (double x = from.x + kPushStep; x < centreOf(*second).x; x += kPushStep) {
                R.add(at("move", x, from.y));
                R.add("frames 1\n", kFrame);
            }
            R.add("frames 3\n", 3 * kFrame);
            R.pushUp = R.time;
            R.add(at("up", centreOf(*second).x, from.y));
            R.add(wait(9.0), 9.0);
        } else {
            Pt th = centreOf(*v.thunder);
            R.laterTouches.push_back(R.time);
            R.add(at("down", th.x, th.y));
            R.add("frames 3\n", 3 * kFrame);
            R.add(at("up", th.x, th.y));
            R.add(wait(5.0), 5.0);
        }
    }

    static std::string afterPlayAgain() { return wait(1.2) + "dump again.json\n"; }

    static void checkRound(const Play& R) { ASSERT_GT(R.pushUp, 0) << "a lightning request was answered by pushing the clouds"; }

    static void checkPlay(const Play& R, const sim::Result& r) {
        View first = R.view(r, kPlacesDump);
        ASSERT_NE(first.layer, nullptr);
        ASSERT_EQ(first.clouds.size(), 2u);
        EXPECT_NEAR(worldOf(*first.clouds[0]).x, first.rx + 301, 0.5) << "the clouds move with the content";
        EXPECT_NEAR(worldOf(*first.clouds[1]).x, first.rx + 560, 0.5);
        EXPECT_LT(right(*first.clouds[0]), left(*first.clouds[1])) << "apart at rest";
        EXPECT_NEAR(worldOf(*first.sun).x, first.rx + 931, 0.5);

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

        // After the merge: one thunder cloud back where the first cloud stood on the merge frame, the
        // first frame the pushed cloud's box met the other's; the second cloud hidden.
        size_t later = 0;
        for (size_t k = 0; k < 6; ++k) {
            View v = R.view(r, "request" + std::to_string(k) + ".json");
            if (!v.thunder) continue;
            ++later;
            double home = worldOf(*v.thunder).x;
            double steps = (home - R.firstCloud.x) / kPushStep;
            EXPECT_NEAR(steps, std::round(steps), 0.01) << "where the finger had pushed it";
            EXPECT_GE(home + R.halfWidth, R.secondLeft) << "the boxes met";
            EXPECT_LT(home - kPushStep + R.halfWidth, R.secondLeft) << "not a frame before";
            EXPECT_NEAR(worldOf(*v.thunder).y, R.firstCloud.y, 0.5);
            EXPECT_EQ((*v.thunder)["z"].GetInt(), 10);
            for (auto* c : v.clouds) {
                if (c == v.thunder) continue;
                EXPECT_FALSE((*c)["visible"].GetBool());
            }
            EXPECT_EQ(v.hint, nullptr) << "no hint once a request has been answered";
        }
        EXPECT_GE(later, 2u);
    }
};

// --- the driver

// `prefix` brings the runner to the game; `opened` is the script time it opens at.
template <class Game>
typename Game::Play buildRound(std::vector<std::string> args, const std::string& prefix, double opened) {
    typename Game::Play R;
    R.scene = Game::kScene;
    R.args = std::move(args);
    R.add(prefix, opened);
    R.add(wait(Game::kOpenWait), Game::kOpenWait);
    auto r = R.dump("open.json");
    View open = R.view(r, "open.json");
    if (!open.layer) return R;
    for (auto* item : open.recipe) R.ingredients.push_back((*item)["tag"].GetInt());
    EXPECT_EQ(R.ingredients.size(), 3u);
    const rapidjson::Value* pick = open.creatureNumbered(Game::kCreature);
    if (!pick) return R;
    R.add(tap(centreOf(*pick)), kFrame);
    R.add(wait(Game::kPickedWait), Game::kPickedWait);

    Game::deliver(R);

    r = R.dump("potion.json");
    View pv = R.view(r, "potion.json");
    if (!pv.potion) return R;
    const rapidjson::Value* creature = pv.creatureNumbered(Game::kCreature);
    if (!creature) return R;
    Game::pour(R, centreOf(*pv.potion), centreOf(*creature));
    R.add(wait(6.6), 6.6);  // the pouring, the growth, then the first bubble fades in

    for (int k = 0; k < 6; ++k) {
        std::string name = "request" + std::to_string(k) + ".json";
        r = R.dump(name);
        View rv = R.view(r, name);
        if (!Game::answerable(rv)) {
            ADD_FAILURE() << "no need bubble or no responders in request " << k;
            return R;
        }
        bool firstKind = str(*rv.need, "frame") == Game::kFirstKindNeed;
        R.kinds.push_back(firstKind ? 1 : 2);
        R.add("dump " + name + "\n");
        Game::answer(R, rv, k, firstKind);
    }
    R.add(wait(Game::kEndWait), Game::kEndWait);
    R.add("dump end.json\n");
    r = play(R.args, R.script);
    View ev = R.view(r, "end.json");
    if (ev.playAgain) R.playAgain = centreOf(*ev.playAgain);
    return R;
}

template <class Game>
class BrewingRound : public ::testing::Test {};
using Games = ::testing::Types<Garden, WaterPark>;
class GameNames {
public:
    template <class Game>
    static std::string GetName(int) {
        return std::is_same_v<Game, Garden> ? "Garden" : "WaterPark";
    }
};
TYPED_TEST_SUITE(BrewingRound, Games, GameNames);

TYPED_TEST(BrewingRound, AWholePlayFromTheChoiceToPlayAgain) {
    using Game = TypeParam;
    const auto R = buildRound<Game>(Game::args(), "", 0);
    ASSERT_EQ(R.kinds.size(), 6u);
    EXPECT_EQ(std::count(R.kinds.begin(), R.kinds.end(), 1), 3);
    Game::checkRound(R);
    if (this->HasFatalFailure()) return;

    sim::TempDir data;
    std::vector<std::string> args = Game::args();
    args.insert(args.end(), {"--data", data.path()});
    auto r = play(args, R.script + tap(R.playAgain) + Game::afterPlayAgain());
    ASSERT_EQ(r.status, 0);

    // Every animation, slot and picture the play asks for is there: nothing of it is logged.
    for (auto* e : r.events("log")) {
        std::string text = str(*e, "text");
        EXPECT_EQ(text.find("skeleton"), std::string::npos) << text;
        EXPECT_EQ(text.find(Game::kScene), std::string::npos) << text;
    }

    // Positions on the 16:9 window.
    View places = R.view(r, Game::kPlacesDump);
    ASSERT_NE(places.layer, nullptr);
    EXPECT_NEAR(places.rx, 171, 0.5);
    const rapidjson::Value* chosen = places.creatureNumbered(Game::kCreature);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(json(chosen), "spine/Monster/" + std::string(Game::kPlacesForm) + std::to_string(Game::kCreature) + ".json");
    EXPECT_NEAR(worldOf(*chosen).x, places.rx + Game::kCreatureX, 0.5);
    EXPECT_NEAR(worldOf(*chosen).y, Game::kCreatureY, 0.5);
    EXPECT_NEAR(worldOf(*places.home).x, 70, 0.5);
    for (auto* c : places.creatures) {
        if (c == chosen) continue;
        EXPECT_DOUBLE_EQ((*c)["scale"][0].GetDouble(), 0);
    }

    // Three landings, one cooking, one pouring.
    EXPECT_EQ(audio(r, "sfx/air_plung").size(), 3u);
    EXPECT_EQ(audio(r, "sfx/air_masak").size(), 1u);
    EXPECT_EQ(audio(r, "sfx/air_tuang").size(), 1u);

    // The first request 4 s after the pouring, the child form by then, pointed at on a first play.
    View first = R.view(r, "request0.json");
    ASSERT_NE(first.need, nullptr);
    EXPECT_EQ(json(first.creatureNumbered(Game::kCreature)), "spine/Monster/Anak" + std::to_string(Game::kCreature) + ".json");
    EXPECT_NE(first.hint, nullptr) << "the first play points at the responder";
    EXPECT_EQ(audio(r, "sfx/cringLong").size(), 3u) << "three sun answers";

    // The flag is this game's own, written once.
    size_t writes = 0;
    for (auto* w : r.events("settings")) {
        EXPECT_NE(str(*w, "key"), Game::kOtherFlag);
        if (str(*w, "key") == Game::kFlag) {
            ++writes;
            EXPECT_FALSE((*w)["value"].GetBool());
        }
    }
    EXPECT_EQ(writes, 1u);

    // The monster and the end.
    View end = R.view(r, "end.json");
    ASSERT_NE(end.layer, nullptr);
    EXPECT_EQ(json(end.creatureNumbered(Game::kCreature)), "spine/Monster/Monster" + std::to_string(Game::kCreature) + ".json");
    ASSERT_NE(end.playAgain, nullptr);
    double x = worldOf(*end.playAgain).x;
    EXPECT_GT(x, 100);
    EXPECT_LT(x, 1366 - 100) << "inside the window";
    EXPECT_EQ(audio(r, "sfx/cringEnd").size(), 1u);
    EXPECT_EQ(audio(r, "sfx/cringVeryShort").size(), 10u);

    // Play again: the same game anew through a half-second fade, with no hint.
    auto replaces = laterReplaces(r);
    ASSERT_EQ(replaces.size(), Game::kReplaces);
    EXPECT_EQ(str(*replaces[0], "to"), Game::kScene);
    EXPECT_NEAR(num(*replaces[0], "fade"), 0.5, 1e-6);
    View again = R.view(r, "again.json");
    ASSERT_NE(again.layer, nullptr);
    EXPECT_EQ(again.playAgain, nullptr);
    EXPECT_EQ(again.hint, nullptr) << "the hints ended in the last play";

    Game::checkPlay(R, r);

    // A second run on the same data shows no hint; a fresh player gets one.
    auto next = play(args, wait(Game::kNextWait) + "dump next.json\n");
    View nv = R.view(next, "next.json");
    ASSERT_NE(nv.layer, nullptr);
    EXPECT_EQ(nv.hint, nullptr);
    auto fresh = play(Game::args(), wait(Game::kNextWait) + "dump fresh.json\n");
    EXPECT_NE(R.view(fresh, "fresh.json").hint, nullptr) << "a fresh player gets the hint";
}

TEST(WaterParkRound, TheSelectionsSecondButtonOpensAParkThatPlaysToPlayAgain) {
    std::vector<std::string> args = {"--start", "ScenePilihBermain", "--seed", "6"};
    auto r = play(args, "wait 1.5\ndump selection.json\n");
    auto d = r.json("selection.json");
    const rapidjson::Value* button = sim::findNode(d["root"], [](const rapidjson::Value& n) {
        return n.HasMember("children") && n["children"].Size() &&
               str(n["children"][0], "frame") == "ButtonBermain02MagicWaterPark1.png";
    });
    ASSERT_NE(button, nullptr);
    std::string prefix = "wait 1.5\n" + tap(centreOf(*button)) + "until " + WaterPark::kScene + " 3\n";
    // The fade and the new scene's first frame come before the park counts its time.
    auto R = buildRound<WaterPark>(args, prefix + wait(0.4), 1.5 + kFrame + 0.4);
    ASSERT_EQ(R.kinds.size(), 6u);
    ASSERT_GT(R.playAgain.x, 0) << "the round reached its end";
    r = play(args, R.script + tap(R.playAgain) + wait(1.2) + "dump again.json\n");
    auto replaces = laterReplaces(r);
    ASSERT_EQ(replaces.size(), 2u);
    EXPECT_EQ(str(*replaces[0], "to"), WaterPark::kScene);
    EXPECT_EQ(str(*replaces[1], "to"), WaterPark::kScene);
    EXPECT_NEAR(num(*replaces[1], "fade"), 0.5, 1e-6);
    EXPECT_EQ(audio(r, "sfx/listrik").size(), 3u);
    EXPECT_NE(R.view(r, "again.json").layer, nullptr);
}

}  // namespace
