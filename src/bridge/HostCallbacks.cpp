// The host's events, as native methods of its Java classes. The host calls them on its own
// threads (UI or ad-network callbacks), while everything they touch belongs to the engine's
// main thread: each one only queues its receiver for the next frame and returns.
//
// JNIEnv* and jclass arrive as opaque pointers: the one string argument is read through the
// engine's JNI module, so no game file needs jni.h.
#include <functional>
#include <string>

#include "bridge/HostCallbacks.h"
#include "bridge/HostListeners.h"
#include "engine/Director.h"
#include "engine/Scheduler.h"
#include "engine/jni/JniHelper.h"

#define KW_JNI_EXPORT extern "C" __attribute__((visibility("default")))
// An event without arguments: its receiver is queued for the next frame.
#define KW_HOST_EVENT(symbol, receiver) \
    KW_JNI_EXPORT void symbol(void*, void*) { toMainThread(receiver); }

namespace {

void toMainThread(std::function<void()> fn) {
    eng::Director::getInstance()->getScheduler()->performFunctionInMainThread(std::move(fn));
}

}  // namespace

// --- com/parvistudio/wrapper/CreativeWrapper

// The Java string is only valid during this call, so it is copied before the post.
KW_JNI_EXPORT void Java_com_parvistudio_wrapper_CreativeWrapper_onCopyFileToSDSuccess(void* env, void*,
                                                                                       void* path) {
    std::string text = eng::jni::stringFromJava(env, path);
    toMainThread([text] { CreativeWrapperListener::onCopyFileToSDSuccess(text); });
}

KW_HOST_EVENT(Java_com_parvistudio_wrapper_CreativeWrapper_onAppPaused, CreativeWrapperListener::onAppPaused)
KW_HOST_EVENT(Java_com_parvistudio_wrapper_CreativeWrapper_onAppResumed, CreativeWrapperListener::onAppResumed)

// --- ad-network wrappers, com/parvistudio/library

KW_HOST_EVENT(Java_com_parvistudio_library_AdMobInterstitialAdsWrapper_onInterstitialShown,
              ParviAdsListener::onInterstitialShown)
KW_HOST_EVENT(Java_com_parvistudio_library_VmaxInterstitialWrapper_onInterstitialShown,
              ParviAdsListener::onInterstitialShown)
KW_HOST_EVENT(Java_com_parvistudio_library_ChartboostWrapper_onInterstitialShown,
              ParviAdsListener::onInterstitialShown)
KW_HOST_EVENT(Java_com_parvistudio_library_InmobiInterstitialAdsWrapper_onInterstitialShown,
              ParviAdsListener::onInterstitialShown)
KW_HOST_EVENT(Java_com_parvistudio_library_KidozInterstitialAdsWrapper_onInterstitialShown,
              ParviAdsListener::onInterstitialShown)
KW_HOST_EVENT(Java_com_parvistudio_library_AmazonInterstitialAdsWrapper_onAmazonInterstitialShown,
              ParviAdsListener::onInterstitialShown)

KW_HOST_EVENT(Java_com_parvistudio_library_AdMobInterstitialAdsWrapper_onInterstitialDismissed,
              ParviAdsListener::onInterstitialDismissed)
KW_HOST_EVENT(Java_com_parvistudio_library_VmaxInterstitialWrapper_onInterstitialDismissed,
              ParviAdsListener::onInterstitialDismissed)
KW_HOST_EVENT(Java_com_parvistudio_library_ChartboostWrapper_onInterstitialDismissed,
              ParviAdsListener::onInterstitialDismissed)
KW_HOST_EVENT(Java_com_parvistudio_library_InmobiInterstitialAdsWrapper_onInterstitialDismissed,
              ParviAdsListener::onInterstitialDismissed)
KW_HOST_EVENT(Java_com_parvistudio_library_KidozInterstitialAdsWrapper_onInterstitialDismissed,
              ParviAdsListener::onInterstitialDismissed)
KW_HOST_EVENT(Java_com_parvistudio_library_AmazonInterstitialAdsWrapper_onAmazonInterstitialDismissed,
              ParviAdsListener::onInterstitialDismissed)

KW_HOST_EVENT(Java_com_parvistudio_library_AdMobBannerWrapper_onBannerLoaded, ParviAdsListener::onBannerLoaded)
KW_HOST_EVENT(Java_com_parvistudio_library_InmobiBannerAdsWrapper_onBannerLoaded,
              ParviAdsListener::onBannerLoaded)
KW_HOST_EVENT(Java_com_parvistudio_library_KidozBannerWrapper_onBannerLoaded, ParviAdsListener::onBannerLoaded)

KW_HOST_EVENT(Java_com_parvistudio_library_AdMobBannerWrapper_onBannerNotLoaded,
              ParviAdsListener::onBannerFailedToLoad)
KW_HOST_EVENT(Java_com_parvistudio_library_InmobiBannerAdsWrapper_onBannerNotLoaded,
              ParviAdsListener::onBannerFailedToLoad)
KW_HOST_EVENT(Java_com_parvistudio_library_KidozBannerWrapper_onBannerNotLoaded,
              ParviAdsListener::onBannerFailedToLoad)

// --- the same events by Java method name

const std::vector<HostEvent>& hostEvents() {
    static const std::vector<HostEvent> events = {
        {"onCopyFileToSDSuccess", true, [](const std::string& t) { CreativeWrapperListener::onCopyFileToSDSuccess(t); }},
        {"onAppPaused", false, [](const std::string&) { CreativeWrapperListener::onAppPaused(); }},
        {"onAppResumed", false, [](const std::string&) { CreativeWrapperListener::onAppResumed(); }},
        {"onInterstitialShown", false, [](const std::string&) { ParviAdsListener::onInterstitialShown(); }},
        {"onAmazonInterstitialShown", false, [](const std::string&) { ParviAdsListener::onInterstitialShown(); }},
        {"onInterstitialDismissed", false, [](const std::string&) { ParviAdsListener::onInterstitialDismissed(); }},
        {"onAmazonInterstitialDismissed", false,
         [](const std::string&) { ParviAdsListener::onInterstitialDismissed(); }},
        {"onBannerLoaded", false, [](const std::string&) { ParviAdsListener::onBannerLoaded(); }},
        {"onBannerNotLoaded", false, [](const std::string&) { ParviAdsListener::onBannerFailedToLoad(); }},
    };
    return events;
}

const HostEvent* findHostEvent(const std::string& method) {
    for (const HostEvent& e : hostEvents())
        if (method == e.method) return &e;
    return nullptr;
}

void postHostEvent(const HostEvent& event, const std::string& text) {
    auto* receiver = event.receiver;
    toMainThread([receiver, text] { receiver(text); });
}
