/*
 * Maps names to functions that build scenes and picks the scene a run starts with. Registrations
 * fill one sorted map, create() looks a name up there and calls its factory, and createFirst()
 * goes through create() when a start name is set. The map, the start name and the hooks are
 * function-local statics, built on first use.
 */
#include "engine/SceneRegistry.h"

#include <map>

#include "engine/Director.h"
#include "engine/Trace.h"

namespace eng {

namespace {
// Function-local so registrations from other files' static initialisers find it built.
std::map<std::string, SceneRegistry::Factory>& factories() {
    static std::map<std::string, SceneRegistry::Factory> m;
    return m;
}
std::string& startRef() {
    static std::string s;
    return s;
}
}  // namespace

void SceneRegistry::add(const std::string& name, Factory factory) { factories()[name] = std::move(factory); }

bool SceneRegistry::has(const std::string& name) { return factories().count(name) != 0; }

SceneRegistry::Factory SceneRegistry::find(const std::string& name) {
    auto it = factories().find(name);
    return it == factories().end() ? Factory() : it->second;
}

void SceneRegistry::remove(const std::string& name) { factories().erase(name); }

Scene* SceneRegistry::create(const std::string& name) {
    auto it = factories().find(name);
    // An entry can hold an empty factory, and calling an empty std::function throws, so both cases
    // end in the log line and null.
    if (it == factories().end() || !it->second) {
        log("SceneRegistry::create: no scene named \"%s\"", name.c_str());
        return nullptr;
    }
    Scene* s = it->second();
    if (!s) log("SceneRegistry::create: the factory of \"%s\" gave no scene", name.c_str());
    return s;
}

std::vector<std::string> SceneRegistry::names() {
    std::vector<std::string> out;
    for (auto& [name, f] : factories()) out.push_back(name);
    return out;
}

void SceneRegistry::setStartName(const std::string& name) { startRef() = name; }
const std::string& SceneRegistry::startName() { return startRef(); }

Scene* SceneRegistry::createFirst(const Factory& normal) {
    // An unknown start name gives null here; `normal` is not tried in its place.
    if (!startRef().empty()) return create(startRef());
    return normal ? normal() : nullptr;
}

std::string SceneRegistry::gameLayerName(const Scene* scene) {
    if (!scene) return "";
    if (Node* layer = scene->getChildByTag(RunnerHooks::get().gameLayerTag)) return layer->getTypeName();
    return scene->getTypeName();
}

RunnerHooks& RunnerHooks::get() {
    static RunnerHooks h;
    return h;
}

}  // namespace eng
