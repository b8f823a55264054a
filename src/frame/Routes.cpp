/*
 * Checks a scene name against the registry; null counts as absent.
 */
#include "frame/Routes.h"

#include "engine/SceneRegistry.h"

namespace routes {

bool available(const char* scene) { return scene && eng::SceneRegistry::has(scene); }

}  // namespace routes
