// Scene factories by the class name of their game layer, so the desktop runner can start at
// any scene (`--start NAME`), and the few things a game tells the runner about itself.
//
// A scene registers itself with one line in its source file:
//     KW_REGISTER_SCENE(SceneMenu, [] { return SceneMenu::scene(); });
// Registration runs during static initialisation; a static library drops object files nobody
// references, so a game library linked as one must be linked whole for all its scenes to show.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Types.h"

namespace eng {

class Application;
class Scene;

class SceneRegistry {
public:
    using Factory = std::function<Scene*()>;

    // A later registration under the same name replaces the earlier one.
    static void add(const std::string& name, Factory factory);
    static bool has(const std::string& name);
    // The factory registered under the name (empty when none), and taking one out: tests put a
    // stand-in in a real scene's place and the real one back afterwards.
    static Factory find(const std::string& name);
    static void remove(const std::string& name);
    // A new scene from the factory, or null (one log line) when the name is unknown.
    static Scene* create(const std::string& name);
    // Registered names, sorted.
    static std::vector<std::string> names();

    // The scene the run must start with instead of the normal first one ("" for none).
    static void setStartName(const std::string& name);
    static const std::string& startName();
    // What an application's launch runs first: the start scene when one is asked for, else `normal`.
    static Scene* createFirst(const Factory& normal);

    // The class name of a scene's game layer (its child with the hooks' `gameLayerTag`); the
    // scene's own type name when it has none, "" for null.
    static std::string gameLayerName(const Scene* scene);
};

struct SceneRegistrar {
    SceneRegistrar(const char* name, SceneRegistry::Factory factory) { SceneRegistry::add(name, std::move(factory)); }
};

#define KW_REGISTER_SCENE_CAT2(a, b) a##b
#define KW_REGISTER_SCENE_CAT(a, b) KW_REGISTER_SCENE_CAT2(a, b)
#define KW_REGISTER_SCENE(Name, ...) \
    static ::eng::SceneRegistrar KW_REGISTER_SCENE_CAT(kwSceneRegistrar_, __LINE__)(#Name, __VA_ARGS__)

// What a game library tells the engine and the desktop runner about itself; the engine knows no
// game. Every member is optional and has a neutral default. Set during static initialisation or
// start-up, before any other thread runs; read from any thread afterwards.
struct RunnerHooks {
    // Boots the game through its application object instead of the runner's demo scene.
    std::function<Application*()> createApplication;
    // The dump's "relativeSize" (the game's layout margin); [0,0] when unset.
    std::function<Vec2()> relativeSize;
    // Name of the GL view the runner creates before launching.
    std::string viewName = "view";
    // The tag of the child that is a scene's game layer: its class names the scene in traces and
    // dumps. The runner's own demo scenes use the default.
    int gameLayerTag = 1;
    // The product's name: the prefix of log lines on standard error and the start of the
    // engine's temporary folder names.
    std::string productName = "engine";
    // Sent as User-Agent with every download and HTTP request.
    std::string userAgent = "engine/1.0";

    static RunnerHooks& get();
};

}  // namespace eng
