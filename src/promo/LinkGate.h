// Links out of the app behind the parental gate, when the build says so (KW_GATE_LINKS_OUT).
// A press that would open a page, a store link or a review request is held while the gate asks:
// passing the gate does what the press would have done; closing it (or the back key, or too many
// wrong answers) rebuilds the scene the child was on, as it was.
//
// There is no scene stack, so "as it was" is carried across by name: the gate tells the scene it
// returns to what to show again, and that scene reads it once while it builds.
#pragma once

#include <functional>
#include <optional>

#include "KiwadorinSettings.h"

namespace eng {
class Node;
}

namespace linkgate {

inline constexpr bool kOn = kw::settings::gateLinksOut;

// What the scene the child comes back to shows again.
enum class Comeback { Plain, ExitDialog };

struct Press {
    const char* from = nullptr;  // the registered scene the child was on
    Comeback comeback = Comeback::Plain;
    // Passing leads either to a page (a scene, through its fade) ...
    const char* page = nullptr;
    float pageFade = 0;
    // ... or does the press's work in place (the store link, the review request), after which the
    // child comes back to `from`.
    std::function<void()> act;
};

// Holds `press` for the next gate that is built; the gate takes it at its build. drop() forgets
// a press no gate took (the gate could not be built), so no later visit inherits it.
void hold(Press press);
std::optional<Press> take();
void drop();

// The scene a layer belongs to, by its registered name; the main menu when the layer is no
// registered scene.
const char* sceneOf(const eng::Node* layer);

// Whether the gate is in this build; without it, a gated link stays closed.
bool available();

// For a caller outside the scene protocol (the house-ads buttons): holds `press` and replaces the
// running scene with the gate through `fade`. False, and nothing changes, when the gate is not in
// this build.
bool openGate(Press press, float fade);

// Set by the gate just before it builds the scene it returns to, cleared right after; the scene
// reads it during its build. Plain for any other scene or when nothing is set.
void comeBack(const char* scene, Comeback what);
void forgetComeback();
Comeback comebackFor(const char* scene);

}  // namespace linkgate
