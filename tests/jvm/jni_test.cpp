// Host calls through a real Java VM, with -Xcheck:jni watching every JNI use.
#include <gtest/gtest.h>
#include <jni.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "engine/jni/JniHelper.h"
#include "jvm_support.h"
#include "support.h"

using namespace eng;
using jni::Type;

namespace {

// Loads the probe classes through a loader of their own, made the main thread's context loader
// before the helper starts: as on a device, the system loader cannot see them, so a lookup from
// any other thread only works through the loader cached at start-up.
jobject makeAppLoader(JNIEnv* env, const char* dir) {
    // Every step is checked before the next JNI call, as -Xcheck:jni demands.
    auto failed = [env] {
        // ExceptionCheck may be called while an exception is pending; ExceptionDescribe prints the
        // stack trace and clears the exception on the way, so a true result leaves the VM fit for
        // further JNI calls.
        if (!env->ExceptionCheck()) return false;
        env->ExceptionDescribe();
        return true;
    };
    jclass fileCls = env->FindClass("java/io/File");
    jclass uriCls = env->FindClass("java/net/URI");
    jclass urlCls = env->FindClass("java/net/URL");
    jclass loaderCls = env->FindClass("java/net/URLClassLoader");
    if (failed() || !fileCls || !uriCls || !urlCls || !loaderCls) return nullptr;
    jstring path = env->NewStringUTF(dir);
    jobject file = env->NewObject(fileCls, env->GetMethodID(fileCls, "<init>", "(Ljava/lang/String;)V"), path);
    if (failed()) return nullptr;
    // File.toURI ends the URI with a slash when the path is an existing directory. URLClassLoader
    // needs that slash: it searches such a URL as a folder and takes any other for a JAR.
    jobject uri = env->CallObjectMethod(file, env->GetMethodID(fileCls, "toURI", "()Ljava/net/URI;"));
    if (failed()) return nullptr;
    jobject url = env->CallObjectMethod(uri, env->GetMethodID(uriCls, "toURL", "()Ljava/net/URL;"));
    if (failed()) return nullptr;
    jobjectArray urls = env->NewObjectArray(1, urlCls, url);
    if (failed()) return nullptr;
    jobject loader =
        env->NewObject(loaderCls, env->GetMethodID(loaderCls, "<init>", "([Ljava/net/URL;)V"), urls);
    return failed() ? nullptr : loader;
}

// The VM is created when the first test runs, not when tests are listed.
class JvmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // A fatal assertion inside startJvm only returns from startJvm; this wrapper ends SetUp
        // too, before env() could go through a null VM pointer.
        ASSERT_NO_FATAL_FAILURE(jvmtest::startJvm(""));
        JNIEnv* env = jvmtest::env();
        jobject loader = makeAppLoader(env, KW_JVM_CLASSPATH);
        ASSERT_NE(loader, nullptr);
        jclass threadCls = env->FindClass("java/lang/Thread");
        jobject thread = env->CallStaticObjectMethod(
            threadCls, env->GetStaticMethodID(threadCls, "currentThread", "()Ljava/lang/Thread;"));
        ASSERT_FALSE(env->ExceptionCheck());
        jmethodID setLoader = env->GetMethodID(threadCls, "setContextClassLoader", "(Ljava/lang/ClassLoader;)V");
        env->CallVoidMethod(thread, setLoader, loader);
        ASSERT_FALSE(env->ExceptionCheck());
        ASSERT_NO_FATAL_FAILURE(jvmtest::useJvmForHostCalls());
        // Later lookups from this thread must not lean on its context loader either.
        env->CallVoidMethod(thread, setLoader, nullptr);
        ASSERT_FALSE(env->ExceptionCheck());
    }
};

const std::string kProbe = "kwtest/JniProbe";

// The tests count on a read also emptying the record: SetUp discards what it returns, so that
// later text holds only the calls made since.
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
    // Each call is its name and arguments joined by colons, so order and values are checked
    // together; the 3 passed to greet shows up only here.
    EXPECT_EQ(takeCalls(), "ping;yes;no;twice:21;half;greet:Ana:3;nothing;flags:true:x y:-7");
}

// The lookup signature comes from the argument types and the result type. In the third case a text
// argument with an Int result gives (Ljava/lang/String;)I, which matches no method called twice,
// and the log must show that signature.
TEST_F(JniTest, MissingClassOrMethodGivesDefaultAndOneLogLine) {
    struct Case {
        const char* cls;
        const char* method;
        Type result;
        std::vector<jni::Arg> args;
        const char* sig;
    };
    const Case cases[] = {
        {"kwtest/NoSuchClass", "yes", Type::Boolean, {}, "()Z"},
        {"kwtest/JniProbe", "noSuchMethod", Type::String, {}, "()Ljava/lang/String;"},
        {"kwtest/JniProbe", "twice", Type::Int, {"wrong type"}, "(Ljava/lang/String;)I"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.method);
        traceLines.clear();
        auto& lines = captureTrace();
        jni::Result r = jni::call(c.cls, c.method, c.result, c.args);
        EXPECT_FALSE(r.found);
        EXPECT_FALSE(r.b);
        EXPECT_EQ(r.i, 0);
        EXPECT_EQ(r.s, "");
        std::vector<std::string> logs;
        for (auto& l : lines)
            if (l.find("\"ev\":\"log\"") != std::string::npos) logs.push_back(l);
        ASSERT_EQ(logs.size(), 1u);
        for (const char* part : {c.cls, c.method, c.sig}) EXPECT_NE(logs[0].find(part), std::string::npos) << logs[0];
        // no exception left pending: the next call works
        EXPECT_TRUE(jni::callBool(kProbe, "yes"));
    }
}

TEST_F(JniTest, JavaExceptionIsClearedAndLogged) {
    auto& lines = captureTrace();
    jni::callVoid(kProbe, "boom");
    bool logged = false;
    for (auto& l : lines) logged = logged || l.find("threw") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(jni::callBool(kProbe, "yes"));
}

// The count in during comes from the thread's third call, so before + 1 shows it was counted once,
// not once per call: with 4 live threads before, 5 are expected during and 4 after the join.
TEST_F(JniTest, CallsFromASecondNativeThreadAttachAndDetach) {
    int before = jni::callInt(kProbe, "liveThreads");
    std::string got;
    int twice = 0, during = 0;
    std::thread t([&] {
        got = jni::callString(kProbe, "thread");
        twice = jni::callInt(kProbe, "twice", {5});
        during = jni::callInt(kProbe, "liveThreads");
    });
    t.join();
    EXPECT_EQ(got, "ok");
    EXPECT_EQ(twice, 10);
    EXPECT_EQ(during, before + 1);
    // the thread left the VM when it ended
    EXPECT_EQ(jni::callInt(kProbe, "liveThreads"), before);
}

// The main thread never returns into Java code, so the VM frees none of its local references by
// itself; each call has to release the strings it makes. callCount must not count itself, or the
// difference would not be exactly 1000.
TEST_F(JniTest, AThousandCallsInOneFrameKeepLocalReferencesBounded) {
    int before = jni::callInt(kProbe, "callCount");
    for (int k = 0; k < 1000; ++k) jni::callString(kProbe, "greet", {"n", k});
    EXPECT_EQ(jni::callInt(kProbe, "callCount"), before + 1000);
}

// The signature mirrors the arguments: false gives Z, text gives Ljava/lang/String;, 1 gives I,
// and the void result gives V. A substring search leaves room for other fields around these.
TEST_F(JniTest, EveryCallIsTracedAsAHostEvent) {
    auto& lines = captureTrace();
    jni::callVoid(kProbe, "flags", {false, "a", 1});
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(R"("ev":"host","class":"kwtest/JniProbe","method":"flags","sig":"(ZLjava/lang/String;I)V","args":[false,"a",1])"),
              std::string::npos)
        << lines[0];
}

TEST_F(JniTest, TextCrossesToJavaAndBackAsTheSameCharacters) {
    // U+1F600 does not fit 16 bits, so Java holds it as two units: 0x1F600 - 0x10000 = 0xF600,
    // whose top ten bits give d83d and low ten bits de00. U+FFFD is the replacement character for
    // input that cannot be decoded.
    const std::string emoji = "\xF0\x9F\x98\x80", fffd = "\xEF\xBF\xBD";
    struct ToJava {
        const char* what;
        std::string in;
        const char* units;
    };
    // Each invalid byte yields its own fffd: FF can start nothing, C3 lacks its second byte and
    // leaves the y intact, and ED A0 80 would encode a surrogate, so it gives three.
    const ToJava toJava[] = {
        {"emoji", "a" + emoji + "b", "61,d83d,de00,62"},
        {"NUL", std::string("a\0b", 3), "61,0,62"},
        {"accents", "caf\xC3\xA9", "63,61,66,e9"},
        {"invalid bytes", "x\xFF\xC3y\xED\xA0\x80", "78,fffd,fffd,79,fffd,fffd,fffd"},
    };
    for (const auto& c : toJava) EXPECT_EQ(jni::callString(kProbe, "units", {c.in}), c.units) << c.what;

    struct FromJava {
        const char* what;
        const char* units;
        std::string out;
    };
    // A surrogate without its partner becomes one replacement character, so the reversed pair
    // becomes two.
    const FromJava fromJava[] = {
        {"emoji", "61,d83d,de00,62", "a" + emoji + "b"},
        {"NUL", "61,0,62", std::string("a\0b", 3)},
        {"lone high surrogate", "61,d83d,62", "a" + fffd + "b"},
        {"lone low surrogate at the end", "61,de00", "a" + fffd},
        {"pair the wrong way round", "de00,d83d", fffd + fffd},
    };
    for (const auto& c : fromJava) {
        SCOPED_TRACE(c.what);
        // as a host call's result
        EXPECT_EQ(jni::callString(kProbe, "fromUnits", {c.units}), c.out);
        // as the argument of a native method
        std::vector<jchar> units;
        std::string hex = c.units;
        // For "61,0,62" the start position takes 0, 3 and 5; the last find returns npos, which min
        // cuts to the size 7, so the position becomes 8 and ends the loop. An empty piece would
        // make stoul throw.
        for (size_t at = 0; at <= hex.size();) {
            size_t comma = std::min(hex.find(',', at), hex.size());
            units.push_back(static_cast<jchar>(std::stoul(hex.substr(at, comma - at), nullptr, 16)));
            at = comma + 1;
        }
        JNIEnv* env = jvmtest::env();
        // NewString takes UTF-16 units and a length, so a NUL or a lone surrogate enters the Java
        // string unchanged.
        jstring js = env->NewString(units.data(), static_cast<jsize>(units.size()));
        ASSERT_NE(js, nullptr);
        EXPECT_EQ(jni::stringFromJava(env, js), c.out);
        env->DeleteLocalRef(js);
    }
    // a round trip keeps every valid character, NUL included
    const std::string mixed = std::string("k\0") + emoji + "\xE2\x82\xAC";
    EXPECT_EQ(jni::callString(kProbe, "fromUnits", {jni::callString(kProbe, "units", {mixed})}), mixed);
}

// GoogleTest takes ownership of the environment, hence no delete; it has to be registered before
// RUN_ALL_TESTS, which runs its SetUp.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JvmEnvironment());
    return RUN_ALL_TESTS();
}
