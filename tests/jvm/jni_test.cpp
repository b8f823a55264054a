// Host calls through a real Java VM created here, with -Xcheck:jni watching every JNI use.
#include <gtest/gtest.h>
#include <jni.h>

#include <thread>

#include "engine/jni/JniHelper.h"
#include "support.h"

using namespace eng;

namespace {

JavaVM* g_vm = nullptr;

// The VM is created when the first test runs, not when tests are listed.
class JvmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string cp = std::string("-Djava.class.path=") + KW_JVM_CLASSPATH;
        JavaVMOption options[3];
        options[0].optionString = const_cast<char*>(cp.c_str());
        options[1].optionString = const_cast<char*>("-Xcheck:jni");
        options[2].optionString = const_cast<char*>("-Xrs");
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 3;
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        JNIEnv* env = nullptr;
        ASSERT_EQ(JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&env), &args), JNI_OK);
        ASSERT_TRUE(jni::initWithJavaVM(g_vm));
        jni::setBackend(jni::makeJniBackend());
    }
};

const std::string kProbe = "kwtest/JniProbe";

std::string takeCalls() { return jni::callString(kProbe, "takeCalls"); }

class JniTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        takeCalls();
    }
};

}  // namespace

TEST_F(JniTest, StaticCallsPassEachArgumentAndResultType) {
    jni::callVoid(kProbe, "ping");
    EXPECT_TRUE(jni::callBool(kProbe, "yes"));
    EXPECT_FALSE(jni::callBool(kProbe, "no"));
    EXPECT_EQ(jni::callInt(kProbe, "twice", {21}), 42);
    EXPECT_FLOAT_EQ(jni::callFloat(kProbe, "half"), 0.5f);
    EXPECT_EQ(jni::callString(kProbe, "greet", {"Ana", 3}), "hi Ana");
    EXPECT_EQ(jni::callString(kProbe, "nothing"), "");  // a Java null is empty text
    jni::callVoid(kProbe, "flags", {true, "x y", -7});
    EXPECT_EQ(takeCalls(), "ping;yes;no;twice:21;half;greet:Ana:3;nothing;flags:true:x y:-7");
}

TEST_F(JniTest, MissingClassOrMethodGivesDefaultAndOneLogLine) {
    auto& lines = captureTrace();
    EXPECT_FALSE(jni::callBool("kwtest/NoSuchClass", "yes"));
    EXPECT_EQ(jni::callString(kProbe, "noSuchMethod"), "");
    EXPECT_EQ(jni::callInt(kProbe, "twice", {"wrong type"}), 0);
    int logs = 0;
    for (auto& l : lines)
        if (l.find("\"ev\":\"log\"") != std::string::npos) ++logs;
    EXPECT_EQ(logs, 3);
    // no exception left pending: the next call works
    EXPECT_TRUE(jni::callBool(kProbe, "yes"));
}

TEST_F(JniTest, JavaExceptionIsClearedAndLogged) {
    auto& lines = captureTrace();
    jni::callVoid(kProbe, "boom");
    bool logged = false;
    for (auto& l : lines) logged = logged || l.find("threw") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(jni::callBool(kProbe, "yes"));
}

TEST_F(JniTest, CallsFromASecondNativeThreadAttachAndDetach) {
    std::string got;
    int twice = 0;
    std::thread t([&] {
        got = jni::callString(kProbe, "thread");
        twice = jni::callInt(kProbe, "twice", {5});
    });
    t.join();
    EXPECT_EQ(got, "ok");
    EXPECT_EQ(twice, 10);
}

TEST_F(JniTest, AThousandCallsInOneFrameKeepLocalReferencesBounded) {
    int before = jni::callInt(kProbe, "callCount");
    for (int k = 0; k < 1000; ++k) jni::callString(kProbe, "greet", {"n", k});
    EXPECT_EQ(jni::callInt(kProbe, "callCount"), before + 1000);
}

TEST_F(JniTest, EveryCallIsTracedAsAHostEvent) {
    auto& lines = captureTrace();
    jni::callVoid(kProbe, "flags", {false, "a", 1});
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(R"("ev":"host","class":"kwtest/JniProbe","method":"flags","sig":"(ZLjava/lang/String;I)V","args":[false,"a",1])"),
              std::string::npos)
        << lines[0];
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JvmEnvironment());
    return RUN_ALL_TESTS();
}
