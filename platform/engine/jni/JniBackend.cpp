// Real JNI back end. Every local reference made for a call is deleted before it returns, so
// any number of calls from one native frame never fills the local-reference table.
#include <jni.h>
#include <pthread.h>

#include <mutex>

#include "engine/Application.h"
#include "engine/Trace.h"
#include "engine/jni/JniHelper.h"

namespace eng::jni {

namespace {

JavaVM* g_vm = nullptr;
// Set by initWithJavaVM(); while it is null, findClass() falls back to FindClass.
jobject g_classLoader = nullptr;  // global reference to the application's class loader
jmethodID g_loadClass = nullptr;
pthread_key_t g_envKey;
std::once_flag g_keyOnce;

// Threads we attached are detached when they end.
void detachOnExit(void*) {
    // pthread runs this only for threads whose key holds a non-null value, and only threadEnv()
    // sets it, after attaching. Threads that Java itself started are therefore never detached
    // here.
    if (g_vm) g_vm->DetachCurrentThread();
}

// A JNIEnv belongs to one thread, so it is asked for on each call and must not be handed to
// another thread. Null means there is no VM or the thread could not be attached.
JNIEnv* threadEnv() {
    if (!g_vm) return nullptr;
    // Any thread may get here first, and the key must exist before pthread_setspecific below uses
    // it.
    std::call_once(g_keyOnce, [] { pthread_key_create(&g_envKey, detachOnExit); });
    JNIEnv* env = nullptr;
    jint r = g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (r == JNI_OK) return env;
    if (r != JNI_EDETACHED) return nullptr;
#ifdef __ANDROID__
    if (g_vm->AttachCurrentThread(&env, nullptr) != JNI_OK) return nullptr;
#else
    if (g_vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return nullptr;
#endif
    // The value only has to be non-null, so that detachOnExit() runs when the thread ends.
    pthread_setspecific(g_envKey, env);
    return env;
}

// Host strings are plain UTF-8 and Java's are UTF-16. The JVM's own UTF-8 calls expect its
// modified form (no four-byte characters, NUL as two bytes), so text goes through the UTF-16
// calls instead; anything invalid on either side arrives as U+FFFD.
jstring newJavaString(JNIEnv* env, const std::string& s) {
    std::u16string units;
    units.reserve(s.size());
    for (size_t at = 0; at < s.size();) {
        char32_t c = utf8Decode(s, at);
        // Characters above U+FFFF need a surrogate pair. U+1F600 less 0x10000 is 0xF600; its upper
        // bits give 0xD83D and its low ten bits 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

// Leaves js to the caller, who still owns the reference. A null string gives empty text.
std::string fromJavaString(JNIEnv* env, jstring js) {
    std::string out;
    if (!js) return out;
    jsize n = env->GetStringLength(js);
    // These characters need not end in a zero, so the loop relies on the length alone.
    const jchar* units = env->GetStringChars(js, nullptr);
    if (!units) return out;
    out.reserve(static_cast<size_t>(n));
    for (jsize k = 0; k < n; ++k) {
        char32_t c = units[k];
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < n && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
            // Reverses the split in newJavaString(): 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
            // 0x200 = 0x1F600. The extra step of k skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[k + 1] - 0xDC00);
            ++k;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kUtf8Replacement;  // a surrogate without its other half
        }
        utf8Append(out, c);
    }
    env->ReleaseStringChars(js, units);
    return out;
}

// Most JNI calls are not allowed while an exception is pending, so this follows calls that may
// throw. Returns whether there was one.
bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// On a thread attached from native code, FindClass sees only the system loader and misses the
// application's classes, hence the cached loader. Null means not found, with no exception left
// pending; otherwise the caller must delete the returned local reference.
jclass findClass(JNIEnv* env, const std::string& classPath) {
    if (!g_classLoader) {
        jclass c = env->FindClass(classPath.c_str());
        clearException(env);
        return c;
    }
    // loadClass expects "a.b.C", while class paths here and FindClass use "a/b/C".
    std::string dotted = classPath;
    for (char& ch : dotted)
        if (ch == '/') ch = '.';
    jstring name = newJavaString(env, dotted);
    auto cls = static_cast<jclass>(env->CallObjectMethod(g_classLoader, g_loadClass, name));
    bool failed = clearException(env);
    env->DeleteLocalRef(name);
    if (failed) {
        if (cls) env->DeleteLocalRef(cls);
        return nullptr;
    }
    return cls;
}

class JniBackend : public Backend {
public:
    Result callStatic(const std::string& classPath, const std::string& method, const std::string& sig, Type result,
                      const std::vector<Arg>& args) override {
        Result r;
        JNIEnv* env = threadEnv();
        if (!env) {
            log("host call %s.%s%s: no Java environment on this thread", classPath.c_str(), method.c_str(),
                sig.c_str());
            return r;
        }
        jclass cls = findClass(env, classPath);
        if (!cls) {
            log("host call: class %s not found (method %s, signature %s)", classPath.c_str(), method.c_str(),
                sig.c_str());
            return r;
        }
        // Looking up the id also initialises the class, so a static initialiser that throws shows
        // up here too.
        jmethodID mid = env->GetStaticMethodID(cls, method.c_str(), sig.c_str());
        if (!mid || clearException(env)) {
            clearException(env);
            env->DeleteLocalRef(cls);
            log("host call: static method %s not found in %s (signature %s)", method.c_str(), classPath.c_str(),
                sig.c_str());
            return r;
        }
        // The calls ending in A take an array of jvalue, which lets the argument count be decided
        // at run time. The VM does not check the union members, so each one set below must match
        // its code in sig.
        std::vector<jvalue> values(args.size());
        std::vector<jstring> strings;
        strings.reserve(args.size());
        for (size_t k = 0; k < args.size(); ++k) {
            const Arg& a = args[k];
            switch (a.type) {
                case Type::Boolean: values[k].z = a.b ? JNI_TRUE : JNI_FALSE; break;
                case Type::Int: values[k].i = a.i; break;
                case Type::Float: values[k].f = a.f; break;
                case Type::String: {
                    jstring s = newJavaString(env, a.s);
                    strings.push_back(s);
                    values[k].l = s;
                    break;
                }
                case Type::Void: values[k].l = nullptr; break;
            }
        }
        r.found = true;
        switch (result) {
            case Type::Void: env->CallStaticVoidMethodA(cls, mid, values.data()); break;
            case Type::Boolean: r.b = env->CallStaticBooleanMethodA(cls, mid, values.data()) == JNI_TRUE; break;
            case Type::Int: r.i = env->CallStaticIntMethodA(cls, mid, values.data()); break;
            case Type::Float: r.f = env->CallStaticFloatMethodA(cls, mid, values.data()); break;
            case Type::String: {
                auto js = static_cast<jstring>(env->CallStaticObjectMethodA(cls, mid, values.data()));
                // With an exception pending the string must not be read; the reference may still
                // be deleted.
                if (js && !env->ExceptionCheck()) r.s = fromJavaString(env, js);
                if (js) env->DeleteLocalRef(js);
                break;
            }
        }
        // Covers the call and the reading of its string result. Whatever r held is dropped, but
        // found stays true, so a method that threw can be told from one that is missing.
        if (clearException(env)) {
            log("host call %s.%s%s threw a Java exception; using the default result", classPath.c_str(),
                method.c_str(), sig.c_str());
            Result def;
            def.found = true;
            r = def;
        }
        for (jstring s : strings) env->DeleteLocalRef(s);
        env->DeleteLocalRef(cls);
        return r;
    }
};

}  // namespace

bool initWithJavaVM(void* javaVM) {
    // Stored first because threadEnv() needs it. It stays set when a later step fails, so
    // hasJavaVM() can be true after this function returned false.
    g_vm = static_cast<JavaVM*>(javaVM);
    JNIEnv* env = threadEnv();
    if (!env) return false;
    jclass threadCls = env->FindClass("java/lang/Thread");
    jclass loaderCls = env->FindClass("java/lang/ClassLoader");
    if (!threadCls || !loaderCls) {
        clearException(env);
        return false;
    }
    jmethodID current = env->GetStaticMethodID(threadCls, "currentThread", "()Ljava/lang/Thread;");
    jmethodID getLoader = env->GetMethodID(threadCls, "getContextClassLoader", "()Ljava/lang/ClassLoader;");
    jobject thread = env->CallStaticObjectMethod(threadCls, current);
    clearException(env);
    jobject loader = nullptr;
    if (thread) {
        loader = env->CallObjectMethod(thread, getLoader);
        clearException(env);
    }
    // A thread may have no context loader; the system loader is the second choice.
    if (!loader) {
        jmethodID sys = env->GetStaticMethodID(loaderCls, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
        loader = env->CallStaticObjectMethod(loaderCls, sys);
        clearException(env);
    }
    if (g_classLoader) env->DeleteGlobalRef(g_classLoader);
    // Local references die with the native frame and are valid on one thread only; the global one
    // lets findClass() work from any thread. A repeated call releases the previous one first.
    g_classLoader = loader ? env->NewGlobalRef(loader) : nullptr;
    // The id comes from the base class, yet CallObjectMethod dispatches virtually, so the actual
    // loader's own override runs.
    g_loadClass = env->GetMethodID(loaderCls, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    clearException(env);
    if (loader) env->DeleteLocalRef(loader);
    if (thread) env->DeleteLocalRef(thread);
    env->DeleteLocalRef(threadCls);
    env->DeleteLocalRef(loaderCls);
    return true;
}

bool hasJavaVM() { return g_vm != nullptr; }

std::string stringFromJava(void* jniEnv, void* javaString) {
    // Uses the environment the native method received, so this works without g_vm being set.
    auto* env = static_cast<JNIEnv*>(jniEnv);
    auto js = static_cast<jstring>(javaString);
    if (!env || !js) return {};
    return fromJavaString(env, js);
}

// Null without a VM, which is how backend() knows to take the desktop one.
std::unique_ptr<Backend> makeJniBackend() {
    if (!g_vm) return nullptr;
    return std::make_unique<JniBackend>();
}

}  // namespace eng::jni

// The VM runs this while loading the library. The order matters: the VM is kept first, since
// makeJniBackend() returns null without it, and the back end is installed before the hook, so host
// calls made there already reach Java.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    eng::jni::initWithJavaVM(vm);
    eng::jni::setBackend(eng::jni::makeJniBackend());
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) env = nullptr;
    eng::runNativeAppHook(env);
    return JNI_VERSION_1_6;
}
