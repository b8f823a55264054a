#include "Window.h"

#include <dlfcn.h>

#include <filesystem>

#include "Executor.h"
#include "Options.h"
#include "Output.h"
#include "Script.h"
#include "WindowApi.h"
#include "WindowGone.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"

namespace kw {

namespace {

#ifdef KW_WINDOW_MODULE
// Beside the runner, so that a build's runner finds its own module wherever it was started from.
std::string modulePath() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ((ec ? std::filesystem::path() : self.parent_path()) / KW_WINDOW_MODULE).string();
}
#endif

const WindowApi* loadModule(std::string& why) {
#ifndef KW_WINDOW_MODULE
    why = "this runner is built without the renderer and its window module (KW_WINDOW=OFF)";
    return nullptr;
#else
    const std::string path = modulePath();
    // Now rather than lazily: a module that does not fit this runner fails here, not mid-run.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* e = dlerror();
        why = "cannot load the window module: " + std::string(e ? e : path);
        return nullptr;
    }
    auto entry = reinterpret_cast<const WindowApi* (*)()>(dlsym(lib, "kwWindowApi"));
    const WindowApi* api = entry ? entry() : nullptr;
    if (!api || api->version != WindowApi::kVersion) {
        why = "the window module " + path + " is of another build (rebuild it with the runner)";
        return nullptr;
    }
    // Never unloaded: SDL keeps threads and handlers of its own until the process ends.
    return api;
#endif
}

}  // namespace

namespace {
const WindowApi* g_loadedModule = nullptr;
}  // namespace

const WindowApi* windowModule(std::string& why) {
    static std::string loadError;
    static const WindowApi* api = g_loadedModule = loadModule(loadError);
    if (!api) why = loadError;
    return api;
}

// The window module's watch, once it is loaded (a run without a window has nothing to watch).
void watchWindowGone(std::function<void()> finish) {
    std::string why;
    if (const WindowApi* w = windowModule(why)) w->watchWindowGone(std::move(finish));
}

// Neither loads the module: a run that never opened a window has none to ask.
bool windowWentAway() { return g_loadedModule && g_loadedModule->windowWentAway(); }

void keepWatchingWindow() {
    if (g_loadedModule) g_loadedModule->keepWatchingWindow();
}

std::string openWindow(Options& o) {
    std::string why;
    const WindowApi* w = windowModule(why);
    if (!w) return why;
    return w->openWindow("Kiwadorin", o.windowW, o.windowH);
}

namespace {
// A script that ends with `quit` closes the window too; one that just runs out hands the game
// over to the person at the window.
bool quitAsked = false;
// Closed while a script played: the run ends there, as when the game ends its run loop.
bool closedDuringScript = false;
}  // namespace

void startWindowMode() {
    std::string why;
    const WindowApi* w = windowModule(why);
    if (!w) return;
    // Null when no sound card opens: the recording back end then stays, and the game is silent.
    if (auto sound = w->makeSound()) eng::AudioEngine::getInstance()->setBackend(std::move(sound));
    eng::Director::getInstance()->onDraw = [w](eng::Scene* s) {
        w->keepWatchingWindow();
        if (!w->showFrame(s) && !closedDuringScript) {
            closedDuringScript = true;
            eng::Director::getInstance()->end();
        }
    };
}

void runWindowUntilClosed(bool fixedFrames) {
    std::string why;
    const WindowApi* w = windowModule(why);
    if (quitAsked || closedDuringScript || !w) return;
    auto* d = eng::Director::getInstance();
    // From here the window loop draws; the script's per-frame drawing would draw twice.
    d->onDraw = nullptr;
    // A recorded session replays headless in frames of 1/60 s; real frame lengths would drift.
    if (fixedFrames)
        w->runWindow([w](float) {
            w->keepWatchingWindow();
            Executor::stepCounted(Executor::kFrame);
        });
    else
        w->runWindow([w](float dt) {
            w->keepWatchingWindow();
            Executor::stepCounted(dt);
        });
}

void endWindowMode() {
    eng::AudioEngine::getInstance()->setBackend(nullptr);
    std::string why;
    if (const WindowApi* w = windowModule(why)) w->closeWindow();
}

namespace {

CommandRow shot{{"shot", "FILE", "write a PNG screenshot of the window as it is now (drawn off screen; no display needed)",
                 nullptr, [](Executor& ex, const Command& c) {
                     const std::string& file = c.strs[0];
                     if (std::string err = checkOutputFolder(file); !err.empty()) {
                         ex.fail(c, err);
                         return Outcome::Fail;
                     }
                     std::string why;
                     const WindowApi* w = windowModule(why);
                     if (!w) {
                         ex.fail(c, why);
                         return Outcome::Fail;
                     }
                     if (!w->saveScreenshot(ex.director()->getRunningScene(), file)) {
                         ex.fail(c, "cannot write the screenshot " + file);
                         return Outcome::Fail;
                     }
                     return Outcome::Next;
                 }}};

CommandRow quit{{"quit", "", "stop here (exit 0); in a window, the window closes too", nullptr,
                 [](Executor&, const Command&) {
                     quitAsked = true;
                     return Outcome::Quit;
                 }}};

}  // namespace

}  // namespace kw
