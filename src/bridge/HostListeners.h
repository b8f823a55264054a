// What the game does on the host's events. The exported native functions move each event to
// the engine's main thread and then call one of these there; the runner's `host` command calls
// the same ones.
#pragma once

#include <string>

class CreativeWrapperListener {
public:
    // Shows the copied screenshot's path in a system message box.
    static void onCopyFileToSDSuccess(const std::string& path);
    // Stops the frame loop and pauses effects and (playing) music.
    static void onAppPaused();
    // Restarts the frame loop and resumes effects and music, whatever was playing before.
    static void onAppResumed();
};

class ParviAdsListener {
public:
    static void onInterstitialShown();
    static void onInterstitialDismissed();
    // A banner the host loads (or fails to load) after a scene hid the banner is hidden again.
    static void onBannerLoaded();
    static void onBannerFailedToLoad();
};
