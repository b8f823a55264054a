// One place that sees every input the engine is given, whoever gives it (the runner's script, the
// window's mouse and keys, a test): the runner records a session from it. Main thread only.
#pragma once

#include <functional>

#include "engine/Types.h"

namespace eng::input {

enum class Kind { TouchBegan, TouchMoved, TouchEnded, TouchCancelled, KeyPressed, KeyReleased, Background, Foreground };

struct Event {
    Kind kind;
    int touchId = 0;
    Vec2 point;      // touches, in design points
    int keyCode = 0;  // keys
};

using Observer = std::function<void(const Event&)>;

// Replaces the observer (null for none); returns the previous one.
Observer setObserver(Observer observer);
// Called by the event dispatcher for touches and keys as they arrive, before any check, and by
// whoever sends the application to the background or brings it back.
void notify(const Event& event);

}  // namespace eng::input
