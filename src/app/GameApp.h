// The application object: the engine hands control to the game through it at launch, and when
// the host goes to the background or comes back.
//
// Native entry: gameNativeInit() creates the single GameApp. It is installed as the engine's
// native application hook during static initialisation, so JNI_OnLoad runs it when the host
// loads the library; it is not exported (the shared library's symbol table is the bridge's).
#pragma once

#include <string>

#include "engine/Application.h"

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

    // Red, green, blue, alpha, depth, stencil bits the surface is asked for.
    static constexpr int kContextAttrs[6] = {8, 8, 8, 8, 24, 8};
};

// Creates the single GameApp (a previous one is destroyed). jniEnv is the host's JNIEnv*, null
// off a device.
void gameNativeInit(void* jniEnv);
// The GameApp gameNativeInit created, or null.
GameApp* gameNativeApp();
// Destroys it (the end of the process; tests).
void gameNativeRelease();
