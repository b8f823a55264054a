/*
 * Each report is one JNI call on the same host class; logAction reaches the host method named
 * logEvent, category first.
 */
#include "bridge/ParviAnalytics.h"

#include "engine/jni/JniHelper.h"

namespace {
const char* const kFirebase = "com/parvistudio/library/FirebaseWrapper";
}

void ParviAnalytics::logScreen(const char* screenName) { eng::jni::callVoid(kFirebase, "logScreen", {screenName}); }

void ParviAnalytics::logAction(const char* category, const char* action) {
    eng::jni::callVoid(kFirebase, "logEvent", {category, action});
}
