// The application object: the engine hands control to the game through it at launch, and when
// the host goes to the background or comes back.
//
// Native entry: gameNativeInit() creates the single GameApp. It is installed as the engine's
// native application hook during static initialisation, so JNI_OnLoad runs it when the host
// loads the library; it is not exported (the shared library's symbol table is the bridge's).
#pragma once

#include <array>
#include <string>

#include "engine/Application.h"
#include "engine/LaunchLayout.h"

class GameApp : public eng::Application {
public:
    ~GameApp() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initGLContextAttrs() override;

    // Set when music was playing as the application went to the background; cleared only at launch.
    bool musicWasPlaying = false;

    // The house-ads service's start, run at launch before the first scene. Installed by that
    // service's source during static initialisation; launch goes on without it when none is.
    using ServiceInit = void (*)();
    static void setHouseAdsInit(ServiceInit init);
    static ServiceInit houseAdsInit();

    // The scene launch starts with: the runner's start scene, else the splash, else the game
    // selection; "" when none of them is in this build.
    static std::string firstSceneName();
    // What the splash prepares for every later scene (the language, the first-play flags, the
    // game's texture packs), without its reports or animations. Launch runs it when the first
    // scene is not the splash.
    static void prepareWithoutSplash();

    // The part of it the splash runs itself: the player's stored choices, read before any scene
    // uses them.
    static void loadPlayerChoices();
    // The stored "lang" as the game reads it: only 0 (Indonesian) and 1 (English) mean anything,
    // so any other value is taken as 0.
    static int languageFromStore(int stored);
    // The packs every scene after the splash draws its pictures from, in loading order. They
    // stay loaded for the whole run.
    static constexpr std::array<const char*, 6> kGamePacks = {"Kiwadorin-0", "Kiwadorin-1", "Kiwadorin-2",
                                                              "Kiwadorin-3", "Kiwadorin-4", "Kiwadorin-5"};

    // Red, green, blue, alpha, depth, stencil bits the surface is asked for.
    static constexpr int kContextAttrs[6] = {8, 8, 8, 8, 24, 8};
    // The 1366 x 768 design space with the content in a centred 1024 x 768 frame.
    static constexpr eng::LaunchLayout kLaunchLayout{{1366, 768}, {1024, 768}};
};

// Creates the single GameApp (a previous one is destroyed). jniEnv is the host's JNIEnv*, null
// off a device.
void gameNativeInit(void* jniEnv);
// The GameApp gameNativeInit created, or null.
GameApp* gameNativeApp();
// Destroys it (the end of the process; tests).
void gameNativeRelease();
