// A host that has none of the Java classes: every operation gives its default and costs one
// log line, and the game goes on.
#include "bridge/ParviAds.h"
#include "bridge/ParviAnalytics.h"
#include "frame/GlobalVar.h"
#include "host_table.h"
#include "jvm_support.h"
#include "support.h"

using namespace hosttable;

namespace {

class BareHostEnvironment : public ::testing::Environment {
public:
    void SetUp() override { jvmtest::createJvm(KW_BARE_CLASSPATH); }
};

class BareHostTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ParviAds::_allowBanner = true;
        captureTrace();
    }
    void TearDown() override {
        ParviAds::_allowBanner = true;
        EngineTest::TearDown();
    }
    std::vector<std::string> logs() const {
        std::vector<std::string> out;
        for (auto& l : traceLines)
            if (l.find(R"("ev":"log")") != std::string::npos) out.push_back(l);
        return out;
    }
};

}  // namespace

TEST_F(BareHostTest, EveryOperationReturnsItsDefaultAndLogsOneLineNamingTheClass) {
    for (auto& op : hostOps()) {
        SCOPED_TRACE(op.native);
        traceLines.clear();
        EXPECT_EQ(op.call(), op.dflt);
        auto l = logs();
        ASSERT_EQ(l.size(), 1u);
        EXPECT_NE(l[0].find(op.classPath), std::string::npos) << l[0];
        EXPECT_NE(l[0].find(op.method), std::string::npos) << l[0];
        EXPECT_NE(l[0].find(op.sig), std::string::npos) << l[0];
    }
}

TEST_F(BareHostTest, FacadesAndWrappersCarryOnWithDefaults) {
    ParviAds::hideBanner();
    EXPECT_FALSE(ParviAds::_allowBanner);
    EXPECT_EQ(logs().size(), 1u);
    EXPECT_FALSE(ParviAds::isInterstitialReady());  // AdMob missing, so Kidoz is asked too
    EXPECT_EQ(logs().size(), 3u);
    ParviAnalytics::logScreen("SceneMenu");
    ParviAnalytics::logAction("Button", "Twitter");
    EXPECT_EQ(logs().size(), 5u);
    // The menu then treats the device as a phone; addresses get an empty package segment.
    EXPECT_FALSE(GlobalVar::jniIsTablet());
    EXPECT_EQ(GlobalVar::jniGetPackageName(), "");
    EXPECT_EQ(logs().size(), 7u);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new BareHostEnvironment());
    return RUN_ALL_TESTS();
}
