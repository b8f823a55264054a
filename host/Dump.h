// The dump: the running scene as one JSON document, every node with its common fields and
// what its type adds (describe()), children as the type lists them (getDumpChildren()).
#pragma once

#include <string>

namespace eng {
class Scene;
}

namespace kw {

// The scene the game considers running: during a fade, the outgoing one until the fade ends.
eng::Scene* sceneConsideredRunning();

// {"scene":…,"window":[w,h],"relativeSize":[x,y],"root":NODE}
std::string dumpRunningScene();
// Returns "" or why the file could not be written.
std::string writeDump(const std::string& path);

}  // namespace kw
