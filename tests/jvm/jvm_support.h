// A Java VM in this process, made once, with -Xcheck:jni watching every JNI use.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "engine/jni/JniHelper.h"

namespace jvmtest {

inline JavaVM*& vm() {
    static JavaVM* v = nullptr;
    return v;
}

inline JNIEnv* env() {
    JNIEnv* e = nullptr;
    vm()->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    return e;
}

// Creates the VM; with an empty `classPath` the system loader sees none of the test classes.
inline void startJvm(const std::string& classPath) {
    std::string cp = "-Djava.class.path=" + classPath;
    JavaVMOption options[3];
    int n = 0;
    if (!classPath.empty()) options[n++].optionString = const_cast<char*>(cp.c_str());
    options[n++].optionString = const_cast<char*>("-Xcheck:jni");
    options[n++].optionString = const_cast<char*>("-Xrs");
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = n;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* e = nullptr;
    ASSERT_EQ(JNI_CreateJavaVM(&vm(), reinterpret_cast<void**>(&e), &args), JNI_OK);
}

// Points the host calls at the VM; they cache the calling thread's class loader here.
inline void useJvmForHostCalls() {
    ASSERT_TRUE(eng::jni::initWithJavaVM(vm()));
    eng::jni::setBackend(eng::jni::makeJniBackend());
}

// Creates the VM on `classPath` and points the host calls at it.
inline void createJvm(const std::string& classPath) {
    ASSERT_NO_FATAL_FAILURE(startJvm(classPath));
    useJvmForHostCalls();
}

}  // namespace jvmtest
