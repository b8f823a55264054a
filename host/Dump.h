// The dump: the running scene as one JSON document, every node with its common fields and
// what its type adds (describe()), children as the type lists them (getDumpChildren()).
#pragma once

#include <string>

namespace eng {
class Node;
class Scene;
struct Rect;
}

namespace kw {

// The scene the game considers running: during a fade, the outgoing one until the fade ends.
eng::Scene* sceneConsideredRunning();

// {"scene":…,"window":[w,h],"relativeSize":[x,y],"frozen":b,"root":NODE}; a node whose touch listener
// is offered touches now has "touches":true.
std::string dumpRunningScene();
// Writes `text` as `as` wherever it appears in a dump, as the trace does (the temporary data folder).
void dumpRewrite(std::string text, std::string as);
// The node's own bounding box (a skeleton's comes from its posed attachments, not its content
// size) carried into world space through its parent: the "box" of the dump, which the monkey,
// taps by name and the touch trace also go by.
eng::Rect worldBox(const eng::Node* node);
// Returns "" or why the file could not be written.
std::string writeDump(const std::string& path);

}  // namespace kw
