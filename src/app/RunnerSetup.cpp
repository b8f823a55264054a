// What the game tells the engine and the desktop runner: boot through GameApp, its view name, the
// layout margin the dump shows, the tag of its scenes' layer, and its name in logs, temporary
// folders and the User-Agent. Linked whole into the runner and the host's library, like every
// scene's registration.
#include "app/GameApp.h"
#include "engine/SceneRegistry.h"
#include "frame/GlobalVar.h"
#include "frame/SceneBase.h"

namespace {

struct RunnerSetup {
    RunnerSetup() {
        auto& hooks = eng::RunnerHooks::get();
        hooks.createApplication = [] { return new GameApp(); };
        hooks.relativeSize = [] { return GlobalVar::relativeSize; };
        hooks.viewName = "ParviComponent";
        hooks.gameLayerTag = SceneBase::kLayerTag;
        hooks.productName = "kiwadorin";
        hooks.userAgent = "Kiwadorin/1.0";
    }
} g_runnerSetup;

}  // namespace
