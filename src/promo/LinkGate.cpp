/*
 * Keeps two pieces of process-wide state that outlive a scene replacement: the one press waiting
 * for the gate, and the scene name with what that scene should show again. openGate stores the
 * press, builds the gate, which can pick it up with take(), and then swaps scenes.
 */
#include "promo/LinkGate.h"

#include <cstring>

#include "engine/Director.h"
#include "engine/SceneRegistry.h"
#include "engine/Trace.h"
#include "frame/Routes.h"

namespace linkgate {

namespace {
std::optional<Press> g_held;
const char* g_comebackScene = nullptr;
Comeback g_comeback = Comeback::Plain;
}  // namespace

void hold(Press press) { g_held = std::move(press); }

std::optional<Press> take() {
    // Moving out of an optional leaves it engaged, so the reset is what makes a second take()
    // return nothing.
    std::optional<Press> p = std::move(g_held);
    g_held.reset();
    return p;
}

void drop() { g_held.reset(); }

const char* sceneOf(const eng::Node* layer) {
    const char* name = layer ? layer->getTypeName() : nullptr;
    return name && eng::SceneRegistry::has(name) ? name : routes::kMenu;
}

bool available() { return eng::SceneRegistry::has(routes::kParentalGate); }

bool openGate(Press press, float fade) {
    if (!available()) {
        eng::log("linkgate: %s is not in this build; the link stays closed", routes::kParentalGate);
        return false;
    }
    hold(std::move(press));
    eng::Scene* gate = eng::SceneRegistry::create(routes::kParentalGate);
    drop();
    if (!gate) {
        eng::log("linkgate: %s could not be built; the link stays closed", routes::kParentalGate);
        return false;
    }
    auto* director = eng::Director::getInstance();
    if (fade > 0)
        director->replaceScene(eng::TransitionFade::create(fade, gate));
    else
        director->replaceScene(gate);
    return true;
}

void comeBack(const char* scene, Comeback what) {
    // Only the pointer is kept, so the name must stay valid until forgetComeback() or the next
    // comeBack().
    g_comebackScene = scene;
    g_comeback = what;
}

void forgetComeback() {
    g_comebackScene = nullptr;
    g_comeback = Comeback::Plain;
}

Comeback comebackFor(const char* scene) {
    if (!scene || !g_comebackScene || std::strcmp(scene, g_comebackScene) != 0) return Comeback::Plain;
    return g_comeback;
}

}  // namespace linkgate
