// Where a node goes when its place depends on the margin of the 1024 x 768 content area in the
// window (GlobalVar::relativeSize.x). The layout shift at a scene's build adds the margin to
// every child of the layer but those tagged SceneBase::kNoShiftTag (7): a position given
// before the shift, or inside the shifted scene menu, gets it once more.
#pragma once

#include "engine/Types.h"
#include "frame/GlobalVar.h"

namespace layout {

inline float margin() { return GlobalVar::relativeSize.x; }

// Content x, for a node placed after the shift or exempt from it.
inline float content(float x) { return margin() + x; }
inline eng::Vec2 content(eng::Vec2 p) { return {content(p.x), p.y}; }

// For a node the shift moves (built with the layer, or in the scene menu): it ends x points
// from the window's left edge, whatever the margin.
inline float fromLeftEdge(float x) { return x - margin(); }
inline eng::Vec2 fromLeftEdge(eng::Vec2 p) { return {fromLeftEdge(p.x), p.y}; }

// Content x kept at its distance from the window's right edge, for a node placed after the
// shift (the margin on both sides).
inline float fromRightEdge(float x) { return 2 * margin() + x; }

}  // namespace layout
