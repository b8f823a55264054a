// How a design space meets the screen at launch: its whole height always shows, and a screen
// wider than the design letter-boxes instead of showing more. The margin centres a narrower
// content frame inside what shows. Computed here once for the game, the runner and benchmarks.
#pragma once

#include "engine/Types.h"

namespace eng {

class GLView;

struct LaunchLayout {
    Size design;   // the design space (at most this wide, exactly this high)
    Size content;  // the frame content is written in, centred in the visible area
};

// Sets the view's design resolution and returns the content frame's margin (left, bottom) in
// the visible area; negative where the screen is narrower than the content (5:4 cuts it).
Vec2 applyLaunchLayout(GLView* view, const LaunchLayout& layout);

}  // namespace eng
