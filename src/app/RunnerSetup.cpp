// What the game tells the desktop runner: boot through GameApp, its view name, and the layout
// margin the dump shows. Linked whole into the runner, like every scene's registration.
#include "app/GameApp.h"
#include "engine/SceneRegistry.h"
#include "frame/GlobalVar.h"

namespace {

struct RunnerSetup {
    RunnerSetup() {
        auto& hooks = eng::RunnerHooks::get();
        hooks.createApplication = [] { return new GameApp(); };
        hooks.relativeSize = [] { return GlobalVar::relativeSize; };
        hooks.viewName = "ParviComponent";
    }
} g_runnerSetup;

}  // namespace
