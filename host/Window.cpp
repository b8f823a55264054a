#include "Window.h"

#include <SDL.h>

#include "Executor.h"
#include "Options.h"
#include "Output.h"
#include "Script.h"
#include "WindowGone.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlAudio.h"

namespace kw {

eng::render::Renderer& renderer() {
    static eng::render::Renderer r;
    return r;
}

std::string openWindow(Options& o) {
    std::string err;
    if (!renderer().openWindow("Kiwadorin", o.windowW, o.windowH, err)) return err;
    int w = 0, h = 0;
    renderer().getWindowSize(w, h);
    if (w > 0 && h > 0) {
        o.windowW = w;
        o.windowH = h;
    }
    return "";
}

namespace {
// A script that ends with `quit` closes the window too; one that just runs out hands the game
// over to the person at the window.
bool quitAsked = false;
// Closed while a script played: the run ends there, as when the game ends its run loop.
bool closedDuringScript = false;
}  // namespace

void startWindowMode() {
    // Null when no sound card opens: the recording back end then stays, and the game is silent.
    if (auto sound = eng::render::makeSdlAudioBackend()) eng::AudioEngine::getInstance()->setBackend(std::move(sound));
    eng::Director::getInstance()->onDraw = [](eng::Scene* s) {
        keepWatchingWindow();
        if (!renderer().showFrame(s) && !closedDuringScript) {
            closedDuringScript = true;
            eng::Director::getInstance()->end();
        }
    };
}

void runWindowUntilClosed(bool fixedFrames) {
    if (quitAsked || closedDuringScript) return;
    auto* d = eng::Director::getInstance();
    // From here the window loop draws; the script's per-frame drawing would draw twice.
    d->onDraw = nullptr;
    // A recorded session replays headless in frames of 1/60 s; real frame lengths would drift.
    if (fixedFrames)
        renderer().runWindow([](float) {
            keepWatchingWindow();
            Executor::stepCounted(Executor::kFrame);
        });
    else
        renderer().runWindow([](float dt) {
            keepWatchingWindow();
            Executor::stepCounted(dt);
        });
}

void endWindowMode() {
    eng::AudioEngine::getInstance()->setBackend(nullptr);
    if (windowWentAway()) return;
    renderer().closeWindow();
    SDL_Quit();
}

namespace {

CommandRow shot{{"shot", "FILE", "write a PNG screenshot of the window as it is now (drawn off screen; no display needed)",
                 nullptr, [](Executor& ex, const Command& c) {
                     const std::string& file = c.strs[0];
                     if (std::string err = checkOutputFolder(file); !err.empty()) {
                         ex.fail(c, err);
                         return Outcome::Fail;
                     }
                     if (!renderer().saveScreenshot(ex.director()->getRunningScene(), file)) {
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
