// Runs a parsed script against the engine: input goes to the event dispatcher, time advances
// only in frames of 1/60 s through Director::step.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Script.h"
#include "engine/Types.h"

namespace eng {
class Director;
}

namespace kw {

class Executor {
public:
    static constexpr float kFrame = 1.0f / 60;
    static constexpr int kTouchId = 0;

    // Runs the commands in order; returns the exit status (0 done, 1 a command failed).
    int run(const std::vector<Command>& script);

    // --- for command handlers
    eng::Director* director() const;
    // Steps one frame; false once the run loop has ended (the script then stops).
    bool frame();
    bool frames(long n);
    // Frames a span of game seconds takes: never less than the span.
    static long framesFor(double seconds);
    bool ended() const;
    // The class name of the running scene's game layer, as `until` and the dump see it.
    std::string runningSceneName() const;

    // Fingers 0 .. kFingers - 1; the script's commands without an id, the window's mouse and the
    // monkey's first finger are finger 0.
    static constexpr int kFingers = 5;
    void touchDown(eng::Vec2 p, int finger = kTouchId);
    void touchMove(eng::Vec2 p, int finger = kTouchId);
    void touchUp(eng::Vec2 p, int finger = kTouchId);
    void touchCancel(int finger = kTouchId);
    bool isTouchDown(int finger = kTouchId) const { return down_[static_cast<size_t>(finger)]; }
    void backKey();
    void background();
    void foreground();

    // Frames stepped in this run so far, by the script or the window (a frame in the background
    // counts too, though the director's own count stands still then): a recording counts in these.
    static long stepsTaken();
    // Steps one frame outside a script (the window's loop).
    static void stepCounted(float dt);
    // True while a frame is being stepped (what happens then belongs to the frame counted last).
    static bool inStep();
    // Scenes that have become the running one in this run so far, and whether a change of scene
    // has been asked since the last of them (`until` then waits for the new one).
    static long scenesShown();
    static void noteSceneShown();
    static void noteReplaceAsked();
    static bool sceneChangePending();

    // Reports a failed command on standard error and in the trace.
    void fail(const Command& cmd, const std::string& why);
    // The same for a failure the script goes on after (every expect-shot of a run is compared);
    // the run then exits 1 at its end.
    void failAtEnd(const Command& cmd, const std::string& why);
    // What the last failed command said (the live driver answers with it), "" after take.
    std::string takeFailure();

private:
    bool checkEnded();
    std::array<bool, kFingers> down_{};
    bool exitTraced_ = false;
    std::string failure_;
    bool failedOnTheWay_ = false;
};

}  // namespace kw
