/*
 * Registers scene factories by name and checks which one the registry runs, by name or as the
 * first scene. The factories go through sceneWith, which gives the scene one Named child, and
 * gameLayerName reads that child's type name back, so the string tells which factory made the
 * scene. The start name is set through a static call, so the fixture clears it after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Director.h"
#include "engine/SceneRegistry.h"
#include "support.h"

namespace {

class Named : public eng::Node {
public:
    explicit Named(const char* n = "SceneNamed") : name(n) {}
    const char* getTypeName() const override { return name; }
    // Holds the caller's pointer without copying the text, so the string must outlive the node;
    // the literals used here do.
    const char* name;
};

eng::Scene* sceneWith(const char* layerName, int tag = 1) {
    auto* s = eng::Scene::create();
    auto* l = new Named(layerName);
    l->autorelease();
    s->addChild(l, 0, tag);
    return s;
}

class SceneRegistryTest : public EngineTest {
protected:
    void TearDown() override {
        eng::SceneRegistry::setStartName("");
        EngineTest::TearDown();
    }
};

TEST_F(SceneRegistryTest, CreatesByNameAndListsNamesSorted) {
    eng::SceneRegistry::add("SceneRegB", [] { return sceneWith("SceneRegB"); });
    eng::SceneRegistry::add("SceneRegA", [] { return sceneWith("old"); });
    eng::SceneRegistry::add("SceneRegA", [] { return sceneWith("SceneRegA"); });  // the later one wins
    EXPECT_EQ(eng::SceneRegistry::gameLayerName(eng::SceneRegistry::create("SceneRegA")), "SceneRegA");
    auto names = eng::SceneRegistry::names();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::count(names.begin(), names.end(), "SceneRegA"), 1);
    EXPECT_TRUE(eng::SceneRegistry::has("SceneRegB"));

    auto& lines = captureTrace();
    EXPECT_EQ(eng::SceneRegistry::create("SceneRegNope"), nullptr);
    // Must stop here on a wrong count, since the next line reads lines[0].
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("SceneRegNope"), std::string::npos);
}

TEST_F(SceneRegistryTest, FirstSceneIsTheStartOneWhenAsked) {
    eng::SceneRegistry::add("SceneRegStart", [] { return sceneWith("SceneRegStart"); });
    auto normal = [] { return sceneWith("SceneRegNormal"); };
    EXPECT_EQ(eng::SceneRegistry::gameLayerName(eng::SceneRegistry::createFirst(normal)), "SceneRegNormal");
    eng::SceneRegistry::setStartName("SceneRegStart");
    EXPECT_EQ(eng::SceneRegistry::gameLayerName(eng::SceneRegistry::createFirst(normal)), "SceneRegStart");
}

TEST_F(SceneRegistryTest, GameLayerNameIsTheTagOneChild) {
    EXPECT_EQ(eng::SceneRegistry::gameLayerName(sceneWith("SceneRegLayer")), "SceneRegLayer");
    // With tag 2 there is no child tagged 1 to name, so the answer is "Scene" instead of the
    // layer's name.
    EXPECT_EQ(eng::SceneRegistry::gameLayerName(sceneWith("NotTheLayer", 2)), "Scene");
    EXPECT_EQ(eng::SceneRegistry::gameLayerName(nullptr), "");
}

}  // namespace
