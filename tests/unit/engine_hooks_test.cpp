// The engine knows no game: what names the game (its scenes' layer tag, its product name, its
// User-Agent) comes in through the runner's hooks, with neutral defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/FileUtils.h"
#include "engine/SceneRegistry.h"
#include "support.h"

namespace {

// Reports whatever type name it was built with, so one class can play several game layers. The
// pointer is kept and the text is not copied, so the string must outlive the node; the tests pass
// literals.
class Named : public eng::Node {
public:
    explicit Named(const char* n) : name(n) {}
    const char* getTypeName() const override { return name; }
    const char* name;
};

// The hooks are process-wide state that the tests write through the reference get() returns. The
// copy taken in SetUp is assigned back in TearDown, so a changed tag or product name does not
// reach the next test.
class EngineHooksTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        saved = eng::RunnerHooks::get();
    }
    void TearDown() override {
        eng::RunnerHooks::get() = saved;
        eng::FileUtils::getInstance()->setWritablePath(savedWritable);
        EngineTest::TearDown();
    }
    eng::RunnerHooks saved;
    // Read while the fixture object is constructed, which is before SetUp runs.
    std::string savedWritable = eng::FileUtils::getInstance()->getWritablePath();
};

TEST_F(EngineHooksTest, TheGameLayerIsTheChildWithTheHooksTag) {
    auto* s = eng::Scene::create();
    auto* one = new Named("LayerTaggedOne");
    one->autorelease();
    auto* other = new Named("LayerTaggedFive");
    other->autorelease();
    s->addChild(one, 0, 1);
    s->addChild(other, 0, 5);
    EXPECT_EQ(eng::SceneRegistry::gameLayerName(s), "LayerTaggedOne");
    eng::RunnerHooks::get().gameLayerTag = 5;
    EXPECT_EQ(eng::SceneRegistry::gameLayerName(s), "LayerTaggedFive");
    // No child carries tag 9, so the name falls back to that of the scene itself.
    eng::RunnerHooks::get().gameLayerTag = 9;
    EXPECT_EQ(eng::SceneRegistry::gameLayerName(s), "Scene");
}

TEST_F(EngineHooksTest, LogLinesAndTheTemporaryFolderCarryTheProductName) {
    const eng::RunnerHooks defaults;
    EXPECT_EQ(defaults.productName, "engine");
    EXPECT_EQ(defaults.userAgent, "engine/1.0");

    eng::RunnerHooks::get().productName = "probe-product";
    eng::setLogToStderr(true);
    ::testing::internal::CaptureStderr();
    eng::log("asset %s not found", "a.png");
    // Ends the capture and returns all of it, so the comparison also fails on an extra line.
    std::string err = ::testing::internal::GetCapturedStderr();
    eng::setLogToStderr(false);
    EXPECT_EQ(err, "[probe-product] asset a.png not found\n");

    auto* fu = eng::FileUtils::getInstance();
    fu->setWritablePath("");
    EXPECT_EQ(fu->getWritablePath(),
              (std::filesystem::temp_directory_path() / "probe-product-writable").string() + "/");
}

}  // namespace
