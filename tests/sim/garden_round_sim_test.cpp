// The brewing garden played through the runner with a fixed seed on a 16:9 window: a script
// built from the dumps picks a creature, misses and delivers ingredients, drops the potion
// beside the creature and on it, answers six requests and plays again; a second run on the
// same data shows no hint.
//
// A run always starts afresh, so each step's script extends the last one: the same seed and
// the same touches replay the same play up to where the last dump was taken.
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

constexpr const char* kGarden = "SceneBermain01MagicGarden";
const std::vector<std::string> kArgs = {"--start", kGarden, "--seed", "4"};
constexpr int kChosen = 4;  // not the first creature
const std::array<std::array<int, 3>, 15> kTints = {{{255, 255, 255}, {102, 51, 51},  {204, 102, 153}, {51, 102, 204},
                                                    {175, 110, 49},  {1, 129, 0},     {255, 0, 0},     {255, 177, 0},
                                                    {125, 255, 75},  {153, 51, 102},  {0, 191, 255},   {255, 138, 184},
                                                    {255, 102, 51},  {255, 175, 17},  {140, 81, 231}}};

std::string fmt(double v) { return sim::fmt(v, 2); }
std::string tap(double x, double y) { return "tap " + fmt(x) + " " + fmt(y) + "\n"; }
std::string wait(double s) { return "wait " + fmt(s) + "\n"; }

using sim::centreOf;
using sim::Pt;
using sim::worldOf;
bool boxesMeet(const rapidjson::Value& a, const rapidjson::Value& b) {
    const auto &p = a["box"], &q = b["box"];
    return p[0].GetDouble() < q[0].GetDouble() + q[2].GetDouble() && q[0].GetDouble() < p[0].GetDouble() + p[2].GetDouble() &&
           p[1].GetDouble() < q[1].GetDouble() + q[3].GetDouble() && q[1].GetDouble() < p[1].GetDouble() + p[3].GetDouble();
}

// What a dump shows of the garden.
struct View {
    double rx = 0;
    const rapidjson::Value* layer = nullptr;
    std::vector<const rapidjson::Value*> creatures, recipe;
    const rapidjson::Value *cloud = nullptr, *sun = nullptr, *gentong = nullptr, *list = nullptr, *potion = nullptr,
                           *need = nullptr, *hint = nullptr, *home = nullptr, *up = nullptr, *playAgain = nullptr;

    explicit View(const rapidjson::Document& d) {
        rx = d["relativeSize"][0].GetDouble();
        for (auto& c : d["root"]["children"].GetArray())
            if (str(c, "type") == kGarden) layer = &c;
        EXPECT_NE(layer, nullptr) << "the running scene is " << str(d, "scene");
        if (!layer) return;
        for (auto& n : (*layer)["children"].GetArray()) {
            std::string json = n.HasMember("skeleton") ? str(n["skeleton"], "json") : "";
            std::string frame = str(n, "frame");
            if (json.rfind("spine/Monster/", 0) == 0) creatures.push_back(&n);
            if (json == "spine/Awan.json") cloud = &n;
            if (json == "spine/Matahari.json") sun = &n;
            if (json == "spine/Gentong.json") gentong = &n;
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
    // The creature in the dump's child order (the chosen one is raised, so look it up by file).
    const rapidjson::Value* creatureNumbered(int n) const {
        for (auto* c : creatures) {
            std::string json = str((*c)["skeleton"], "json");
            for (const char* form : {"Bayi", "Anak", "Monster"})
                if (json == "spine/Monster/" + std::string(form) + std::to_string(n) + ".json") return c;
        }
        return nullptr;
    }
    std::string attachment(const rapidjson::Value* sk, const char* slot) const {
        const auto& a = (*sk)["skeleton"]["attachments"];
        return a.HasMember(slot) && a[slot].IsString() ? a[slot].GetString() : "";
    }
};

// The list's cells move with its offset: the picture of a cell at any offset, from one seen.
struct ListGeometry {
    double x = 0, refY = 0, refOffset = 0;
    int refIdx = 0;
    double bottom = 0;  // the list's lower edge
    double pictureY(int idx, double offset) const { return refY + (offset - refOffset) - 100.0 * (idx - refIdx); }
    bool shows(int idx, double offset) const {
        double y = pictureY(idx, offset);
        return y > bottom + 45 && y < bottom + 450 - 45;
    }
};

ListGeometry geometryOf(const View& v) {
    ListGeometry g;
    const auto& cell = (*v.list)["children"][0];
    const auto& picture = cell["children"][0];
    g.x = worldOf(picture).x;
    g.refY = worldOf(picture).y;
    g.refIdx = cell["idx"].GetInt();
    g.refOffset = (*v.list)["offset"][1].GetDouble();
    g.bottom = (*v.list)["box"][1].GetDouble();
    return g;
}

// The sound effects whose name starts with `name`.
std::vector<const rapidjson::Value*> audio(const sim::Result& r, const char* name) {
    return sim::sounds(r, "playEffect", name);
}
double t(const rapidjson::Value* e) { return e ? num(*e, "t") : -1; }

sim::Result play(const std::string& script, std::vector<std::string> args = kArgs) {
    auto r = sim::run({std::move(args), script});
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
}

// The whole round's script, built dump by dump, and what it learnt on the way.
struct Round {
    std::string script;
    std::vector<int> ingredients;
    double lastDelivery = 0;  // script time of the touch that delivered the third
    double earlyTap = 0, wrongTap = 0, againTap = 0;
    int wrongIngredient = 0;
    std::vector<int> kinds;  // 1 rain, 2 sun, in request order
    Pt playAgain;
    double time = 0;         // script time so far
    void add(const std::string& line, double dt = 0) {
        script += line;
        time += dt;
    }
};

Round buildRound() {
    Round R;
    R.add(wait(1.3), 1.3);
    auto r = play(R.script + "dump open.json\n");
    auto openDoc = r.json("open.json");
    View open(openDoc);
    if (!open.layer) return R;
    for (auto* item : open.recipe) R.ingredients.push_back((*item)["tag"].GetInt());
    EXPECT_EQ(R.ingredients.size(), 3u);
    const rapidjson::Value* pick = open.creatureNumbered(kChosen + 1);
    Pt c = centreOf(*pick);
    R.add(tap(c.x, c.y), 1.0 / 60);
    R.add(wait(1.6), 1.6);  // the list is in, the recipe not yet open

    r = play(R.script + "dump list.json\n");
    auto listViewDoc = r.json("list.json");
    View listView(listViewDoc);
    ListGeometry g = geometryOf(listView);
    double offset = g.refOffset;
    // Too early: any visible cell only clicks.
    R.earlyTap = R.time;
    R.add(tap(g.x, g.pictureY(15, offset)), 1.0 / 60);
    R.add(wait(0.8), 0.8);  // every recipe item has popped in
    for (int n = 16; n >= 13; --n)
        if (std::find(R.ingredients.begin(), R.ingredients.end(), n) == R.ingredients.end()) {
            R.wrongIngredient = n;
            break;
        }
    R.wrongTap = R.time;
    R.add(tap(g.x, g.pictureY(R.wrongIngredient - 1, offset)), 1.0 / 60);
    R.add(wait(0.3), 0.3);

    Pt upButton = centreOf(*listView.up);
    for (size_t k = 0; k < R.ingredients.size(); ++k) {
        int idx = R.ingredients[k] - 1;
        for (int presses = 0; !g.shows(idx, offset) && presses < 20; ++presses) {
            // Up lowers the offset, which brings the cells above into view.
            double next = g.pictureY(idx, offset) > g.bottom + 225 ? std::max(offset - 90, -1280.0) : std::min(offset + 90, 50.0);
            if (next < offset)
                R.add(tap(upButton.x, upButton.y), 1.0 / 60);
            else
                R.add(tap(upButton.x, upButton.y - 512), 1.0 / 60);  // the down button sits 512 below
            offset = next;
            R.add(wait(0.25), 0.25);
        }
        R.add(tap(g.x, g.pictureY(idx, offset)), 1.0 / 60);
        if (k == 0) {
            R.add(wait(0.3), 0.3);
            R.againTap = R.time;
            R.add(tap(g.x, g.pictureY(idx, offset)), 1.0 / 60);  // a delivered one again
        }
        if (k == 2) R.lastDelivery = R.time - 1.0 / 60;
        R.add(wait(0.4), 0.4);
    }
    R.add(wait(4.3), 4.3);
    R.add("dump cooking.json\n");
    R.add(wait(3.5), 3.5);  // past 7.5 s: the potion takes the finger

    r = play(R.script + "dump potion.json\n");
    auto pvDoc = r.json("potion.json");
    View pv(pvDoc);
    if (!pv.potion) return R;
    const rapidjson::Value* creature = pv.creatureNumbered(kChosen + 1);
    Pt p = centreOf(*pv.potion), cc = centreOf(*creature);
    Pt beside{cc.x - 260, cc.y + 60};
    R.add("drag " + fmt(p.x) + " " + fmt(p.y) + " " + fmt(beside.x) + " " + fmt(beside.y) + " 0.5\n", 0.5 + 1.0 / 60);
    R.add(wait(0.3), 0.3);
    R.add("dump beside.json\n");
    R.add("drag " + fmt(beside.x) + " " + fmt(beside.y) + " " + fmt(cc.x) + " " + fmt(cc.y) + " 0.5\n", 0.5 + 1.0 / 60);
    R.add(wait(6.6), 6.6);  // pouring 1.5 s, growth 3 s, then the first bubble fades in

    for (int k = 0; k < 6; ++k) {
        std::string name = "request" + std::to_string(k) + ".json";
        r = play(R.script + "dump " + name + "\n");
        auto rvDoc = r.json(name);
        View rv(rvDoc);
        if (!rv.need) {
            ADD_FAILURE() << "no need bubble in request " << k;
            return R;
        }
        bool rain = str(*rv.need, "frame") == "ButuhHujan.png";
        R.kinds.push_back(rain ? 1 : 2);
        R.add("dump " + name + "\n");
        Pt other = centreOf(*(rain ? rv.sun : rv.cloud));
        Pt right = centreOf(*(rain ? rv.cloud : rv.sun));
        if (k == 0) {
            R.add(tap(other.x, other.y), 1.0 / 60);  // the other responder does nothing
            R.add(wait(0.2), 0.2);
        }
        R.add(tap(right.x, right.y), 1.0 / 60);
        R.add(wait(6.2), 6.2);
    }
    R.add(wait(5.5), 5.5);  // the swap 3 s after the sixth one-shot, the end 3 s later, its slide 1.5 s
    R.add("dump end.json\n");
    r = play(R.script);
    auto evDoc = r.json("end.json");
    View ev(evDoc);
    if (ev.playAgain) R.playAgain = centreOf(*ev.playAgain);
    return R;
}

class GardenRound : public ::testing::Test {
protected:
    static void SetUpTestSuite() { round_ = new Round(buildRound()); }
    static void TearDownTestSuite() {
        delete round_;
        round_ = nullptr;
    }
    static Round* round_;
};
Round* GardenRound::round_ = nullptr;

TEST_F(GardenRound, AWholePlayFromTheChoiceToPlayAgainAndHome) {
    const Round& R = *round_;
    ASSERT_EQ(R.kinds.size(), 6u);
    EXPECT_EQ(std::count(R.kinds.begin(), R.kinds.end(), 1), 3);

    sim::TempDir data;
    std::vector<std::string> args = kArgs;
    args.insert(args.end(), {"--data", data.path()});
    // Play again, then home from the new garden once its home button is in.
    auto r = play(R.script + tap(R.playAgain.x, R.playAgain.y) + "wait 0.1\n" + wait(0.7) + "dump again.json\n" + wait(1.2) +
                      "tap 70 708\nuntil ScenePilihBermain 3\n",
                  args);
    ASSERT_EQ(r.status, 0);

    // Every animation, slot and picture the play asks for is there: nothing of it is logged.
    for (auto* e : r.events("log")) {
        std::string text = str(*e, "text");
        EXPECT_EQ(text.find("skeleton"), std::string::npos) << text;
        EXPECT_EQ(text.find(kGarden), std::string::npos) << text;
    }

    // Positions on the 16:9 window.
    auto pvDoc = r.json("cooking.json");
    View pv(pvDoc);
    ASSERT_NE(pv.layer, nullptr);
    EXPECT_NEAR(pv.rx, 171, 0.5);
    const rapidjson::Value* chosen = pv.creatureNumbered(kChosen + 1);
    ASSERT_NE(chosen, nullptr);
    EXPECT_NEAR(worldOf(*chosen).x, pv.rx + 738, 0.5);
    EXPECT_NEAR(worldOf(*chosen).y, 312, 0.5);
    EXPECT_EQ(str((*chosen)["skeleton"], "json"), "spine/Monster/Bayi5.json");
    EXPECT_NEAR(worldOf(*pv.cloud).x, 628, 0.5) << "the cloud keeps its distance from the left edge";
    EXPECT_NEAR(worldOf(*pv.gentong).x, 409.79, 0.5);
    EXPECT_NEAR(worldOf(*pv.sun).x, pv.rx + 928, 0.5);
    EXPECT_NEAR((*pv.list)["box"][0].GetDouble(), 2 - 300, 0.5) << "the panel has slid out for the cooking";
    EXPECT_NEAR(worldOf(*pv.home).x, 70, 0.5);
    for (auto* c : pv.creatures)
        if (c != chosen) {
            EXPECT_DOUBLE_EQ((*c)["scale"][0].GetDouble(), 0);
        }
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
    auto plungs = audio(r, "sfx/air_plung");
    EXPECT_EQ(plungs.size(), 3u);
    for (auto* e : plungs) EXPECT_GT(t(e), R.wrongTap);
    for (double at : {R.earlyTap, R.wrongTap, R.againTap})
        EXPECT_TRUE(std::any_of(touches.begin(), touches.end(), [&](auto* e) { return std::fabs(t(e) - at) < 0.05; }))
            << at;
    auto masak = audio(r, "sfx/air_masak");
    ASSERT_EQ(masak.size(), 1u);
    EXPECT_NEAR(t(masak[0]), R.lastDelivery, 0.05);
    auto show = audio(r, "sfx/potionShow");
    ASSERT_EQ(show.size(), 1u);
    EXPECT_NEAR(t(show[0]) - t(masak[0]), 6.0, 0.03);

    // The potion let go beside the creature stays there; on it, it pours.
    auto besideDoc = r.json("beside.json");
    View beside(besideDoc);
    ASSERT_NE(beside.potion, nullptr);
    EXPECT_TRUE((*beside.potion)["visible"].GetBool());
    EXPECT_FALSE(boxesMeet(*beside.potion, *beside.creatureNumbered(kChosen + 1)));
    auto pour = audio(r, "sfx/air_tuang");
    ASSERT_EQ(pour.size(), 1u);
    EXPECT_EQ(audio(r, "sfx/monster_garden3_hasil").size(), 1u);

    // The first request 4 s after the pouring, the child form by then; six requests in all.
    auto firstDoc = r.json("request0.json");
    View first(firstDoc);
    ASSERT_NE(first.need, nullptr);
    EXPECT_EQ(str((*first.creatureNumbered(kChosen + 1))["skeleton"], "json"), "spine/Monster/Anak5.json");
    EXPECT_NE(first.hint, nullptr) << "the first play points at the responder";
    auto secondDoc = r.json("request1.json");
    View second(secondDoc);
    EXPECT_EQ(second.hint, nullptr) << "no hint once a request has been answered";
    auto writes = r.events("settings");
    size_t flagWrites = 0;
    for (auto* w : writes)
        if (str(*w, "key") == "FirstPlay1") {
            ++flagWrites;
            EXPECT_FALSE((*w)["value"].GetBool());
        }
    EXPECT_EQ(flagWrites, 1u);

    // The monster and the end: the swap's voice, then the end 3 s later.
    auto endDoc = r.json("end.json");
    View end(endDoc);
    ASSERT_NE(end.layer, nullptr);
    EXPECT_EQ(str((*end.creatureNumbered(kChosen + 1))["skeleton"], "json"), "spine/Monster/Monster5.json");
    ASSERT_NE(end.playAgain, nullptr);
    auto voices = audio(r, "sfx/monster_garden");
    auto cringEnd = audio(r, "sfx/cringEnd");
    ASSERT_EQ(cringEnd.size(), 1u);
    double lastVoice = -1;
    for (auto* v : voices)
        if (str(*v, "name").find("wow") != std::string::npos || str(*v, "name").find("keren") != std::string::npos)
            lastVoice = t(v);
    EXPECT_NEAR(t(cringEnd[0]) - lastVoice, 3.0, 0.03);
    EXPECT_EQ(audio(r, "sfx/cringVeryShort").size(), 10u);
    EXPECT_EQ(audio(r, "sfx/hujan").size(), 3u);
    EXPECT_EQ(audio(r, "sfx/cringLong").size(), 3u);

    // Play again: a new garden through a half-second fade, then home to the selection.
    auto replaces = r.events("replace");
    replaces.erase(replaces.begin());  // the runner's start
    ASSERT_EQ(replaces.size(), 2u);
    EXPECT_EQ(str(*replaces[0], "to"), kGarden);
    EXPECT_NEAR(num(*replaces[0], "fade"), 0.5, 1e-6);
    EXPECT_EQ(str(*replaces[1], "to"), "ScenePilihBermain");
    EXPECT_NEAR(num(*replaces[1], "fade"), 0.35, 1e-6);
    auto againDoc = r.json("again.json");
    View again(againDoc);
    ASSERT_NE(again.layer, nullptr);
    EXPECT_EQ(again.playAgain, nullptr);
    EXPECT_EQ(again.hint, nullptr) << "the hints ended in the last play";

    // A second run on the same data shows no hint either.
    auto next = play("wait 1.5\ndump next.json\n", args);
    auto nvDoc = next.json("next.json");
    View nv(nvDoc);
    ASSERT_NE(nv.layer, nullptr);
    EXPECT_EQ(nv.hint, nullptr);
    auto fresh = play("wait 1.5\ndump fresh.json\n");
    auto freshDoc = fresh.json("fresh.json");
    EXPECT_NE(View(freshDoc).hint, nullptr) << "a fresh player gets the hint";
}

}  // namespace
