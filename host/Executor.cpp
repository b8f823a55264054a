/*
 * Carries out a parsed script: it runs the commands in order, steps the engine by a fixed time and
 * passes touches, the back key and changes of application state on to it. Frames go through
 * stepCounted(), with a check for the end of the run on either side. A command reports trouble
 * through fail() or failAtEnd(), and its outcome decides whether the script goes on. The step and
 * scene counters belong to the process, not to one Executor.
 */
#include "Executor.h"

#include <cmath>
#include <utility>

#include "Dump.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/InputObserver.h"
#include "engine/SceneRegistry.h"
#include "engine/Trace.h"

namespace kw {

eng::Director* Executor::director() const { return eng::Director::getInstance(); }

bool Executor::ended() const { return director()->hasEnded(); }

// May be called any number of times; the flag lets only the first call after the end write the
// exit event.
bool Executor::checkEnded() {
    if (!ended()) return false;
    if (!exitTraced_) {
        exitTraced_ = true;
        eng::TraceEvent("exit");
    }
    return true;
}

namespace {
long g_steps = 0;
bool g_inStep = false;
long g_scenesShown = 0;
// Order of the last ask for a change of scene and of the last scene shown.
long g_sceneEvents = 0, g_lastAsked = 0, g_lastShown = 0;
}  // namespace

long Executor::scenesShown() { return g_scenesShown; }
void Executor::noteSceneShown() {
    ++g_scenesShown;
    g_lastShown = ++g_sceneEvents;
}
void Executor::noteReplaceAsked() { g_lastAsked = ++g_sceneEvents; }
// Asks and showings draw numbers from one counter. Asked 1, shown 2 leaves nothing pending; a new
// ask gets 3, and 3 > 2 means a change is on its way until the next scene is shown.
bool Executor::sceneChangePending() {
    return g_lastAsked > g_lastShown || eng::Director::getInstance()->isInTransition();
}

long Executor::stepsTaken() { return g_steps; }

void Executor::stepCounted(float dt) {
    ++g_steps;
    // Set around the step, so that code called from within it can tell through inStep(); the count
    // already includes this step.
    g_inStep = true;
    eng::Director::getInstance()->step(dt);
    g_inStep = false;
}

bool Executor::inStep() { return g_inStep; }

// False means that the run is over: either it had ended and no step was made, or this step ended
// it.
bool Executor::frame() {
    if (checkEnded()) return false;
    stepCounted(kFrame);
    return !checkEnded();
}

bool Executor::frames(long n) {
    for (long i = 0; i < n; ++i)
        if (!frame()) return false;
    return !checkEnded();
}

// Rounds up, so a short wait still runs: 0.01 s is 0.6 of a frame and gives 1, while 0 gives none.
long Executor::framesFor(double seconds) {
    // The tolerance keeps 0.5 s at 30 frames despite binary fractions.
    return static_cast<long>(std::ceil(seconds * 60 - 1e-6));
}

std::string Executor::runningSceneName() const { return eng::SceneRegistry::gameLayerName(sceneConsideredRunning()); }

// The finger is an index into down_ and is not checked here, so it must be in range.
void Executor::touchDown(eng::Vec2 p, int finger) {
    down_[static_cast<size_t>(finger)] = true;
    director()->getEventDispatcher()->touchBegan(finger, p);
}

void Executor::touchMove(eng::Vec2 p, int finger) {
    if (isTouchDown(finger)) director()->getEventDispatcher()->touchMoved(finger, p);
}

void Executor::touchUp(eng::Vec2 p, int finger) {
    if (!isTouchDown(finger)) return;
    // Cleared before the event goes out, so the finger already counts as lifted while the game
    // handles it.
    down_[static_cast<size_t>(finger)] = false;
    director()->getEventDispatcher()->touchEnded(finger, p);
}

void Executor::touchCancel(int finger) {
    if (!isTouchDown(finger)) return;
    down_[static_cast<size_t>(finger)] = false;
    director()->getEventDispatcher()->touchCancelled(finger);
}

// Both events go out without a frame between them.
void Executor::backKey() {
    auto* d = director()->getEventDispatcher();
    d->keyPressed(eng::KeyCode::KEY_BACK);
    d->keyReleased(eng::KeyCode::KEY_BACK);
}

void Executor::background() {
    // Observers are told before the application reacts. Without an application object the director
    // is stopped directly.
    eng::input::notify({eng::input::Kind::Background});
    if (auto* app = eng::Application::getInstance())
        app->applicationDidEnterBackground();
    else
        director()->stopAnimation();
}

void Executor::foreground() {
    eng::input::notify({eng::input::Kind::Foreground});
    if (auto* app = eng::Application::getInstance())
        app->applicationWillEnterForeground();
    else
        director()->startAnimation();
}

void Executor::fail(const Command& cmd, const std::string& why) {
    eng::log("%s: %s", cmd.where().c_str(), why.c_str());
    // Only the latest failure is kept; a second one before takeFailure() replaces it.
    failure_ = cmd.where() + ": " + why;
}

// For a failure the script goes on after: the flag is not cleared by takeFailure(), so run() still
// returns 1 at the end.
void Executor::failAtEnd(const Command& cmd, const std::string& why) {
    fail(cmd, why);
    failedOnTheWay_ = true;
}

// Empties the stored text as it returns it, so the same failure is not reported for the next
// command as well.
std::string Executor::takeFailure() { return std::exchange(failure_, std::string()); }

int Executor::run(const std::vector<Command>& script) {
    // The game may end its run loop while it boots.
    if (checkEnded()) return 0;
    // The lambda brings the early returns to one place, where failedOnTheWay_ can still turn a 0
    // into a 1.
    const int done = [&] {
        for (const Command& cmd : script) {
            Outcome o = cmd.def->run(*this, cmd);
            if (o == Outcome::Fail) return 1;
            if (o == Outcome::Quit) return 0;
            // Needed after each command, because commands return Next even when the run ended
            // while they were working.
            if (checkEnded()) return 0;
        }
        return 0;
    }();
    return failedOnTheWay_ ? 1 : done;
}

}  // namespace kw
