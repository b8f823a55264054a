// The exported native methods of the host's Java classes, and the same events by their Java
// method names for deliveries that do not come through Java (the runner's `host` command).
#pragma once

#include <string>
#include <vector>

// Each is `native` on the Java class its name spells; all return at once, having queued the
// event's receiver for the engine's next frame. The pointers are JNIEnv*, jclass and jstring.
extern "C" {
void Java_com_parvistudio_wrapper_CreativeWrapper_onCopyFileToSDSuccess(void* env, void* cls, void* path);
void Java_com_parvistudio_wrapper_CreativeWrapper_onAppPaused(void* env, void* cls);
void Java_com_parvistudio_wrapper_CreativeWrapper_onAppResumed(void* env, void* cls);
void Java_com_parvistudio_library_AdMobInterstitialAdsWrapper_onInterstitialShown(void* env, void* cls);
void Java_com_parvistudio_library_VmaxInterstitialWrapper_onInterstitialShown(void* env, void* cls);
void Java_com_parvistudio_library_ChartboostWrapper_onInterstitialShown(void* env, void* cls);
void Java_com_parvistudio_library_InmobiInterstitialAdsWrapper_onInterstitialShown(void* env, void* cls);
void Java_com_parvistudio_library_KidozInterstitialAdsWrapper_onInterstitialShown(void* env, void* cls);
void Java_com_parvistudio_library_AmazonInterstitialAdsWrapper_onAmazonInterstitialShown(void* env, void* cls);
void Java_com_parvistudio_library_AdMobInterstitialAdsWrapper_onInterstitialDismissed(void* env, void* cls);
void Java_com_parvistudio_library_VmaxInterstitialWrapper_onInterstitialDismissed(void* env, void* cls);
void Java_com_parvistudio_library_ChartboostWrapper_onInterstitialDismissed(void* env, void* cls);
void Java_com_parvistudio_library_InmobiInterstitialAdsWrapper_onInterstitialDismissed(void* env, void* cls);
void Java_com_parvistudio_library_KidozInterstitialAdsWrapper_onInterstitialDismissed(void* env, void* cls);
void Java_com_parvistudio_library_AmazonInterstitialAdsWrapper_onAmazonInterstitialDismissed(void* env, void* cls);
void Java_com_parvistudio_library_AdMobBannerWrapper_onBannerLoaded(void* env, void* cls);
void Java_com_parvistudio_library_InmobiBannerAdsWrapper_onBannerLoaded(void* env, void* cls);
void Java_com_parvistudio_library_KidozBannerWrapper_onBannerLoaded(void* env, void* cls);
void Java_com_parvistudio_library_AdMobBannerWrapper_onBannerNotLoaded(void* env, void* cls);
void Java_com_parvistudio_library_InmobiBannerAdsWrapper_onBannerNotLoaded(void* env, void* cls);
void Java_com_parvistudio_library_KidozBannerWrapper_onBannerNotLoaded(void* env, void* cls);
}

// A host event by its Java method name ("onBannerNotLoaded"); several classes share a name,
// and always the receiver.
struct HostEvent {
    const char* method;
    bool takesText;  // only onCopyFileToSDSuccess, which takes the copied file's path
    void (*receiver)(const std::string& text);
};

const std::vector<HostEvent>& hostEvents();
const HostEvent* findHostEvent(const std::string& method);
// Queues the receiver for the next frame, exactly as the exported functions do.
void postHostEvent(const HostEvent& event, const std::string& text);
