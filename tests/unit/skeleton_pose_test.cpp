// Hand-made skeletons whose poses are worked out on paper: world matrices of bones at chosen
// times, constraints, and the triangles the attachments become.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <string>
#include <vector>

#include "spine/SkeletonAnimation.h"
#include "support.h"

using namespace eng;

namespace {

constexpr float kR = 0.70710678f;  // √2 / 2

struct M {
    float a, b, c, d, x, y;
};

void expectBone(const SkeletonAnimation* s, const char* bone, M want, const std::string& when) {
    const auto* b = s->findBone(bone);
    ASSERT_NE(b, nullptr) << bone;
    const float got[6] = {b->a, b->b, b->c, b->d, b->worldX, b->worldY};
    const float exp[6] = {want.a, want.b, want.c, want.d, want.x, want.y};
    const char* names[6] = {"a", "b", "c", "d", "x", "y"};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], exp[i], 2e-3) << bone << "." << names[i] << " " << when;
}

SkeletonAnimation* make(const std::string& json, const char* atlas = "p.png\nsize: 64, 64\nr\nbounds: 0, 0, 8, 8\n") {
    std::string error;
    SkeletonData* d = SkeletonData::parse(json, atlas, error);
    EXPECT_NE(d, nullptr) << error;
    return d ? SkeletonAnimation::createWithData(d) : nullptr;
}

// An upper arm at (10, 0) turned 90°, 50 long, and a forearm at its end. The upper arm's key
// goes from 0 to 90 in one second by the curve under test; the forearm's steps to -90 at 0.5 s.
// A key of the root at 2 s, which moves nothing, makes the animation last 2 s.
std::string arm(const std::string& version, const std::string& upperKeys) {
    return R"({"skeleton": {"spine": ")" + version + R"("},
      "bones": [{"name": "root"}, {"name": "upper", "parent": "root", "x": 10, "rotation": 90, "length": 50},
                {"name": "lower", "parent": "upper", "x": 50, "length": 40}],
      "animations": {"wave": {"bones": {
        "root": {"translate": [{"time": 2}]},
        "upper": {"rotate": )" + upperKeys + R"(},
        "lower": {"rotate": [{"time": 0, "angle": 0, "value": 0, "curve": "stepped"}, {"time": 0.5, "angle": -90, "value": -90}]}}}}})";
}

}  // namespace

class SkeletonPoseTest : public EngineTest {};

TEST_F(SkeletonPoseTest, TwoBoneArmFollowsItsRotateKeysInEveryCurveNotation) {
    struct Case {
        const char* what;
        std::string version, keys;
        bool linear;
    };
    const Case cases[] = {
        {"3.x linear", "3.8.99", R"([{"time": 0, "angle": 0}, {"time": 1, "angle": 90}])", true},
        {"3.8 curve number with c2..c4", "3.8.99",
         R"([{"time": 0, "angle": 0, "curve": 0.25, "c3": 0.75}, {"time": 1, "angle": 90}])", false},
        {"3.x curve array", "3.6.53", R"([{"time": 0, "angle": 0, "curve": [0.25, 0, 0.75, 1]}, {"time": 1, "angle": 90}])",
         false},
        {"4.x linear, time and value left out", "4.1.17", R"([{}, {"time": 1, "value": 90}])", true},
        {"4.x bezier in time and value", "4.1.17",
         R"([{"value": 0, "curve": [0.25, 0, 0.75, 90]}, {"time": 1, "value": 90}])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* s = make(arm(c.version, c.keys));
        ASSERT_NE(s, nullptr);
        // Setup: the upper arm points up from (10, 0); the forearm goes on up from (10, 50).
        expectBone(s, "upper", {0, -1, 1, 0, 10, 0}, "setup");
        expectBone(s, "lower", {0, -1, 1, 0, 10, 50}, "setup");
        ASSERT_TRUE(s->setAnimation(0, "wave", false));
        s->update(0.25f);
        const auto* upper = s->findBone("upper");
        float turned = std::atan2(upper->c, upper->a) * 180 / 3.14159265f - 90;
        if (c.linear)
            EXPECT_NEAR(turned, 22.5f, 1e-3);
        else
            EXPECT_LT(turned, 20.0f) << "the ease starts slower than the line";
        expectBone(s, "lower", {upper->a, upper->b, upper->c, upper->d, 10 + 50 * upper->a, 50 * upper->c},
                   "the stepped forearm still holds its first key");
        // Half way, by symmetry the same for each curve: the upper arm at 135°, the forearm
        // stepped to -90, so 45° in the world, from the upper arm's end.
        s->update(0.25f);
        expectBone(s, "upper", {-kR, -kR, kR, -kR, 10, 0}, "0.5 s");
        expectBone(s, "lower", {kR, -kR, kR, kR, 10 - 50 * kR, 50 * kR}, "0.5 s");
        s->update(0.5f);
        expectBone(s, "upper", {-1, 0, 0, -1, 10, 0}, "1 s");
        expectBone(s, "lower", {0, -1, 1, 0, -40, 0}, "1 s");
        s->update(1.0f);
        EXPECT_EQ(s->getCurrent(0), nullptr);
        expectBone(s, "upper", {0, -1, 1, 0, 10, 0}, "the one-shot over: the setup pose");
    }
}

TEST_F(SkeletonPoseTest, ThreeXRotationKeysTurnTheShortWay) {
    // From 170 to -170 is 20 degrees through 180 in 3.x; 4.x keys are taken as written.
    auto* old = make(arm("3.8.99", R"([{"time": 0, "angle": 170}, {"time": 1, "angle": -170}])"));
    auto* now = make(arm("4.1.17", R"([{"value": 170}, {"time": 1, "value": -170}])"));
    for (auto* s : {old, now}) s->setAnimation(0, "wave", false), s->update(0.5f);
    expectBone(old, "upper", {0, 1, -1, 0, 10, 0}, "3.x: 90 + 180");
    expectBone(now, "upper", {0, -1, 1, 0, 10, 0}, "4.x: 90 + 0");
}

TEST_F(SkeletonPoseTest, ScaledShearedParentPassesOnWhatEachInheritModeTakes) {
    // Parent: turned 90°, scale (2, 0.5), y axis sheared 45°: a = cos 90 · 2, b = cos 225 · 0.5,
    // c = sin 90 · 2, d = sin 225 · 0.5. Its child sits 10 along its x axis, unturned.
    struct Case {
        const char* inherit;
        M child;
    };
    const float h = 0.5f * kR;
    const Case cases[] = {
        {"normal", {0, -h, 2, -h, 0, 20}},
        {"onlyTranslation", {1, 0, 0, 1, 0, 20}},
        {"noScale", {0, -1, 1, 0, 0, 20}},
        {"noScaleOrReflection", {0, -1, 1, 0, 0, 20}},
        // the parent as if it were not turned: scale and shear alone
        {"noRotationOrReflection", {2, -h, 0, h, 0, 20}},
    };
    for (const Case& c : cases) {
        for (const char* key : {"transform", "inherit"}) {
            SCOPED_TRACE(std::string(c.inherit) + " as " + key);
            auto* s = make(std::string(R"({"bones": [{"name": "root"},
              {"name": "p", "parent": "root", "rotation": 90, "scaleX": 2, "scaleY": 0.5, "shearY": 45},
              {"name": "c", "parent": "p", "x": 10, ")") + key + R"(": ")" + c.inherit + R"("}]})");
            ASSERT_NE(s, nullptr);
            expectBone(s, "p", {0, -h, 2, -h, 0, 0}, "parent");
            expectBone(s, "c", c.child, "child");
        }
    }
    // A mirrored parent: noScale keeps the mirror, noScaleOrReflection drops it.
    for (auto [inherit, want] : {std::pair<const char*, M>{"noScale", {0, -1, -1, 0, 0, 0}},
                                 std::pair<const char*, M>{"noScaleOrReflection", {0, -1, 1, 0, 0, 0}}}) {
        auto* s = make(std::string(R"({"bones": [{"name": "root"}, {"name": "p", "parent": "root", "scaleY": -3},
          {"name": "c", "parent": "p", "rotation": 90, "transform": ")") + inherit + R"("}]})");
        expectBone(s, "c", want, inherit);
    }
}

TEST_F(SkeletonPoseTest, ScaleShearAndTranslateKeysActOnTheSetupValues) {
    // Scale keys multiply the setup scale, shear and translate keys add to the setup values.
    auto* s = make(R"({"skeleton": {"spine": "4.2.22"}, "bones": [{"name": "root"},
      {"name": "b", "parent": "root", "x": 1, "y": 2, "scaleX": 3, "rotation": 90}],
      "animations": {"go": {"bones": {"b": {
        "scalex": [{"value": 2}], "sheary": [{"value": -90}], "translate": [{"x": 4, "y": 5}]}}}}})");
    s->setAnimation(0, "go", true);
    s->update(0.1f);
    // x axis: 6 long at 90°; y axis at 90 + 90 - 90 = 90°, 1 long.
    expectBone(s, "b", {0, 0, 6, 1, 5, 7}, "keyed");
    s->clearTracks();
    expectBone(s, "b", {0, -1, 3, 0, 1, 2}, "setup again once nothing plays");
}

TEST_F(SkeletonPoseTest, IkChainsBendReachMixAndStretchAsWorkedOut) {
    // Two bones of 10 from the origin along x; the target at (10, 10): the triangle of sides 10,
    // 10 and 14.14 has 45° at the shoulder.
    auto chain = [](const char* extra, const char* target = R"("x": 10, "y": 10)") {
        return make(std::string(R"({"skeleton": {"spine": "4.1.17"}, "bones": [{"name": "root"},
          {"name": "upper", "parent": "root", "length": 10}, {"name": "lower", "parent": "upper", "x": 10, "length": 10},
          {"name": "target", "parent": "root", )") + target + R"(}],
          "ik": [{"name": "arm", "bones": ["upper", "lower"], "target": "target")" + extra + R"(}],
          "animations": {"flip": {"ik": {"arm": [{"mix": 1}, {"time": 0.5, "mix": 1, "bendPositive": false},
                                                        {"time": 1, "bendPositive": false}]}},
                         "half": {"ik": {"arm": [{"mix": 0.5, "bendPositive": false}]}}}})");
    };
    auto* s = chain("");
    ASSERT_NE(s, nullptr);
    // Bend positive: the shoulder stays flat, the elbow turns up 90°.
    expectBone(s, "upper", {1, 0, 0, 1, 0, 0}, "bend +");
    expectBone(s, "lower", {0, -1, 1, 0, 10, 0}, "bend +");
    s->setAnimation(0, "flip", true);
    s->update(0.6f);
    // Bend negative: the shoulder up 90°, the forearm back level toward the target.
    expectBone(s, "upper", {0, -1, 1, 0, 0, 0}, "bend - from the key");
    expectBone(s, "lower", {1, 0, 0, 1, 0, 10}, "bend - from the key");
    s->setAnimation(0, "half", true);
    s->update(0.1f);
    // Mix 0.5: half the shoulder's turn (45°); the forearm then points at the target along 45°.
    expectBone(s, "upper", {kR, -kR, kR, kR, 0, 0}, "mix 0.5");
    expectBone(s, "lower", {kR, -kR, kR, kR, 10 * kR, 10 * kR}, "mix 0.5");

    // Softness 5 with the target 30 away: the reach of 20 is approached as 15 + 5 (1 - e^-3).
    auto* soft = chain(R"(, "softness": 5)", R"("x": 30)");
    float reach = 15 + 5 * (1 - std::exp(-3.0f));
    float half = std::acos(reach / 20);  // the shoulder's angle in an isosceles triangle
    expectBone(soft, "upper", {std::cos(half), std::sin(half), -std::sin(half), std::cos(half), 0, 0}, "softness");
    const auto* lower = soft->findBone("lower");
    float tipX = lower->worldX + 10 * lower->a, tipY = lower->worldY + 10 * lower->c;
    EXPECT_NEAR(tipX, reach, 1e-3);
    EXPECT_NEAR(tipY, 0, 1e-3);

    // One bone that stretches to a target twice its length straight up.
    auto* one = make(R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root", "length": 10},
      {"name": "t", "parent": "root", "y": 20}],
      "ik": [{"name": "k", "bones": ["b"], "target": "t", "stretch": true}]})");
    expectBone(one, "b", {0, -1, 2, 0, 0, 0}, "stretched");
}

TEST_F(SkeletonPoseTest, TransformConstraintCarriesRotationAndHalfThePosition) {
    auto* s = make(R"({"skeleton": {"spine": "4.0.64"}, "bones": [{"name": "root"},
      {"name": "leader", "parent": "root", "x": 10, "rotation": 30}, {"name": "follower", "parent": "root"},
      {"name": "hand", "parent": "follower", "x": 2}],
      "transform": [{"name": "t", "bones": ["follower"], "target": "leader", "rotation": 60, "mixX": 0.5,
                     "mixScaleX": 0, "mixShearY": 0}],
      "animations": {"off": {"transform": {"t": [{"mixRotate": 0, "mixX": 0}]}}}})");
    // Rotation 30 + 60 offset; x half way to the leader, y follows x's mix.
    expectBone(s, "follower", {0, -1, 1, 0, 5, 0}, "constrained");
    expectBone(s, "hand", {0, -1, 1, 0, 5, 2}, "its child moves with it");
    s->setAnimation(0, "off", true);
    s->update(0.1f);
    expectBone(s, "follower", {1, 0, 0, 1, 0, 0}, "keyed to no mix");
}

TEST_F(SkeletonPoseTest, WeightedMeshVerticesFollowTheirBones) {
    // Bone b turns from 0 to 90 in a second. v0 hangs on a, v2 on b, v1 half on each.
    auto* s = make(R"({"skeleton": {"spine": "3.8.99"}, "bones": [{"name": "root"},
        {"name": "a", "parent": "root"}, {"name": "b", "parent": "root"}],
      "slots": [{"name": "skin", "bone": "root", "attachment": "m"}, {"name": "plain", "bone": "b", "attachment": "u"}],
      "skins": [{"name": "default", "attachments": {
        "skin": {"m": {"type": "mesh", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2],
                       "vertices": [1, 1, 10, 0, 1, 2, 1, 0, 10, 0.5, 2, 0, 10, 0.5, 1, 2, 10, 0, 1]}},
        "plain": {"u": {"type": "mesh", "path": "m", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
                        "vertices": [0, 0, 4, 0, 4, 4]}}}}],
      "animations": {"turn": {"bones": {"b": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}, {"time": 2, "angle": 90}]}}}}})",
                   "p.png\nsize: 64, 64\nm\nbounds: 0, 0, 32, 32\n");
    ASSERT_NE(s, nullptr);
    s->setAnimation(0, "turn", false);
    SkeletonAnimation::DrawList list;
    struct At {
        float t;
        Vec2 v0, v1, v2;
    };
    for (At at : {At{0, {10, 0}, {0, 10}, {10, 0}}, At{0.5f, {10, 0}, {-5 * kR, 5 + 5 * kR}, {10 * kR, 10 * kR}},
                  At{1, {10, 0}, {-5, 5}, {0, 10}}}) {
        SCOPED_TRACE(at.t);
        list = {};
        s->buildDrawList(list);
        ASSERT_EQ(list.pieces.size(), 2u);
        ASSERT_EQ(list.indices.size(), 6u);
        const Vec2 want[3] = {at.v0, at.v1, at.v2};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(list.positions[static_cast<size_t>(i)].x, want[i].x, 1e-3) << i;
            EXPECT_NEAR(list.positions[static_cast<size_t>(i)].y, want[i].y, 1e-3) << i;
        }
        // The unweighted mesh rides on b: its (4, 0) turns with it.
        EXPECT_NEAR(list.positions[4].x, 4 * std::cos(at.t * 1.5707963f), 1e-3);
        EXPECT_NEAR(list.positions[4].y, 4 * std::sin(at.t * 1.5707963f), 1e-3);
        s->update(0.5f);
    }
    // UVs: pixels of the 32 × 32 region at the page's corner, v down.
    EXPECT_EQ(list.uvs[0], Vec2(0, 0));
    EXPECT_EQ(list.uvs[1], Vec2(32, 0));
    EXPECT_EQ(list.uvs[2], Vec2(0, 32));
    EXPECT_EQ(list.uvs[5], Vec2(32, 32));
}

TEST_F(SkeletonPoseTest, RegionPlacementStrippingTurnedPackingAndColours) {
    // A 40 × 20 picture packed as 30 × 10, 4 in from the left and 6 up, turned on its page at
    // (10, 20); placed at (100, 0), turned 90°, twice as wide.
    auto* s = make(R"({"skeleton": {"spine": "4.1.17"}, "bones": [{"name": "root"}],
      "slots": [{"name": "s", "bone": "root", "attachment": "r", "color": "ff000080"},
                {"name": "t", "bone": "root", "attachment": "r"}],
      "skins": [{"name": "default", "attachments": {"s": {"r": {"x": 100, "rotation": 90, "scaleX": 2, "width": 40, "height": 20,
                                                               "color": "ffffffff"}},
                                                    "t": {"r": {"x": -100, "width": 40, "height": 20}}}}],
      "animations": {"tint": {"slots": {"s": {"rgba": [{"color": "ff000080"}, {"time": 1, "color": "00ff00ff"}]}},
                              "drawOrder": [{"time": 0.5, "offsets": [{"slot": "s", "offset": 1}]}]}}})",
                   "p.png\nsize: 64, 64\nr\nbounds: 10, 20, 30, 10\noffsets: 4, 6, 40, 20\nrotate: 90\n");
    ASSERT_NE(s, nullptr);
    SkeletonAnimation::DrawList list;
    s->buildDrawList(list);
    ASSERT_EQ(list.positions.size(), 8u);
    const Vec2 corners[4] = {{104, -32}, {104, 28}, {94, 28}, {94, -32}};
    const Vec2 page[4] = {{10, 20}, {10, 50}, {20, 50}, {20, 20}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(list.positions[static_cast<size_t>(i)].x, corners[i].x, 1e-3) << i;
        EXPECT_NEAR(list.positions[static_cast<size_t>(i)].y, corners[i].y, 1e-3) << i;
        EXPECT_NEAR(list.uvs[static_cast<size_t>(i)].x, page[i].x, 1e-3) << i;
        EXPECT_NEAR(list.uvs[static_cast<size_t>(i)].y, page[i].y, 1e-3) << i;
    }
    EXPECT_NEAR(list.pieces[0].color.a, 128.0f / 255, 1e-4);
    // The box spans both: t's picture, unturned, reaches from x -100 - 20 + 4 to y 28 of s.
    Rect box = s->getBoundingBox();
    EXPECT_NEAR(box.getMinX(), -116, 1e-3);
    EXPECT_NEAR(box.getMaxX(), 104, 1e-3);
    EXPECT_NEAR(box.getMaxY(), 28, 1e-3);

    s->setAnimation(0, "tint", false);
    s->update(0.5f);
    s->buildDrawList(list);
    // The draw order key at 0.5 s puts slot s after t; s is half way from its red to green.
    ASSERT_EQ(list.pieces.size(), 2u);
    EXPECT_EQ(list.pieces[0].color.r, 1.0f) << "t, untinted, first";
    EXPECT_EQ(list.pieces[0].color.b, 1.0f) << "t, untinted, first";
    const Rgba& c = list.pieces[1].color;
    EXPECT_NEAR(c.r, 0.5f, 1e-3);
    EXPECT_NEAR(c.g, 0.5f, 1e-3);
    EXPECT_NEAR(c.b, 0, 1e-3);
    EXPECT_NEAR(c.a, (128.0f / 255 + 1) / 2, 1e-3);
}

TEST_F(SkeletonPoseTest, EventsReachTheListenerOncePerPassAndMixesBlendPoses) {
    auto* s = make(R"({"skeleton": {"spine": "3.8.99"}, "bones": [{"name": "root"}, {"name": "b", "parent": "root"}],
      "events": {"step": {"int": 7, "string": "left"}},
      "animations": {
        "walk": {"bones": {"b": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}},
                 "events": [{"time": 0.25, "name": "step"}, {"time": 0.75, "name": "step", "int": 8}]},
        "up": {"bones": {"b": {"rotate": [{"time": 0, "angle": 90}]}}}}})");
    ASSERT_NE(s, nullptr);
    std::vector<std::pair<int, int>> heard;  // (frame, int)
    int frame = 0;
    s->setEventListener([&](int track, const EventKey& e) {
        EXPECT_EQ(track, 2);
        EXPECT_EQ(e.name, "step");
        EXPECT_EQ(e.stringValue, "left");
        heard.emplace_back(frame, e.intValue);
    });
    s->setAnimation(2, "walk", true);
    for (frame = 1; frame <= 30; ++frame) s->update(0.1f);  // three cycles
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{3, 7}, {8, 8}, {13, 7}, {18, 8}, {23, 7}, {28, 8}}));

    // Default mix 0: a new entry poses at once; with a mix, half way through it is half way.
    s->setAnimation(2, "up", true);
    s->update(0.01f);
    expectBone(s, "b", {0, -1, 1, 0, 0, 0}, "no mix");
    s->setAnimation(2, "walk", true);
    s->setMix("walk", "up", 0.5f);
    s->update(0.25f);
    s->setAnimation(2, "up", true);
    s->update(0.25f);
    expectBone(s, "b", {kR, -kR, kR, kR, 0, 0}, "mixed half way");
    s->update(0.3f);
    expectBone(s, "b", {0, -1, 1, 0, 0, 0}, "mix over");
}

TEST_F(SkeletonPoseTest, DumpListsTracksAndBonesInSkeletonSpace) {
    auto* s = make(arm("3.8.99", R"([{"time": 0, "angle": 0}, {"time": 1, "angle": 90}])"));
    s->setPosition(300, 300);  // the node's own place is not in the bones
    s->setAnimation(0, "wave", true);
    s->update(0.5f);
    rapidjson::Document doc;
    doc.Parse(describeJson(s).c_str());
    ASSERT_FALSE(doc.HasParseError());
    const auto& sk = doc["skeleton"];
    const auto& track = sk["tracks"][0];
    EXPECT_EQ(track["track"].GetInt(), 0);
    EXPECT_STREQ(track["animation"].GetString(), "wave");
    EXPECT_TRUE(track["loop"].GetBool());
    EXPECT_NEAR(track["time"].GetDouble(), 0.5, 1e-6);
    const auto& bones = sk["bones"];
    ASSERT_EQ(bones.Size(), 3u);
    EXPECT_STREQ(bones[1]["name"].GetString(), "upper");
    EXPECT_NEAR(bones[1]["x"].GetDouble(), 10, 1e-4);
    EXPECT_NEAR(bones[2]["x"].GetDouble(), 10 - 50 * kR, 1e-3);
    EXPECT_NEAR(bones[2]["y"].GetDouble(), 50 * kR, 1e-3);
    for (const char* k : {"a", "b", "c", "d"}) EXPECT_TRUE(bones[2][k].IsNumber()) << k;
    EXPECT_NEAR(bones[1]["a"].GetDouble(), -kR, 1e-3);
}

// The hand-made character of tests/unit/skeletons (make_pirun.py): a 4.2 export with weighted
// and plain meshes, IK and every kind of key the generator writes.
TEST_F(SkeletonPoseTest, HandMadeCharacterLoadsWholePosesAndDraws) {
    std::string dir = std::string(__FILE__).substr(0, std::string(__FILE__).find_last_of('/')) + "/skeletons/spine/";
    auto read = [](const std::string& path) {
        std::string text;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
            std::fclose(f);
        }
        return text;
    };
    std::string error;
    SkeletonData* d = SkeletonData::parse(read(dir + "Pirun.json"), read(dir + "Pirun.atlas"), error);
    ASSERT_NE(d, nullptr) << error;
    EXPECT_EQ(d->getGeneration(), 4);
    EXPECT_TRUE(d->getUnsupported().empty()) << d->getUnsupported().front();
    EXPECT_EQ(d->getBones().size(), 11u);
    const AttachmentData* body = d->findAttachment(d->findSlot("body"), "body");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->weighted && body->drawable);
    auto* s = SkeletonAnimation::createWithData(d);
    SkeletonAnimation::DrawList list;
    for (const char* anim : {"PirunIdle", "PirunKlik1", "PirunKlik2"}) {
        SCOPED_TRACE(anim);
        ASSERT_TRUE(s->setAnimation(0, anim, true));
        for (int f = 0; f < 90; ++f) {
            s->update(1.0f / 60);
            s->buildDrawList(list);
            ASSERT_EQ(list.pieces.size(), 11u);
            for (const Vec2& p : list.positions) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
    }
    // At setup the right arm cannot reach its target: IK holds it straight toward it.
    s->clearTracks();
    const auto* arm = s->findBone("armR");
    const auto* fore = s->findBone("forearmR");
    const auto* target = s->findBone("handTarget");
    float tipX = fore->worldX + 80 * fore->a, tipY = fore->worldY + 80 * fore->c;
    float dx = target->worldX - arm->worldX, dy = target->worldY - arm->worldY;
    EXPECT_NEAR(std::hypot(tipX - arm->worldX, tipY - arm->worldY), 170, 1e-2);
    EXPECT_NEAR((tipX - arm->worldX) * dy - (tipY - arm->worldY) * dx, 0, 1e-1) << "on the line to the target";
}
