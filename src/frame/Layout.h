// Where a node goes when its place depends on the margin of the 1024 x 768 content area in the
// window (GlobalVar::relativeSize.x). The layout shift at a scene's build adds the margin to
// every child of the layer but those tagged SceneBase::kNoShiftTag (7): a position given
// before the shift, or inside the shifted scene menu, gets it once more. Below them, a node's
// place and box worked out from its anchor and content size.
#pragma once

#include "engine/Node.h"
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

// A new anchor for the node, which stays where it is on screen (moved by its content size, not
// its scaled size).
inline void setAnchorInPlace(eng::Node& node, eng::Vec2 anchor) {
    eng::Vec2 old = node.getAnchorPoint();
    const eng::Size& size = node.getContentSize();
    eng::Vec2 p = node.getPosition();
    node.setAnchorPoint(anchor);
    node.setPosition(p.x + size.width * (anchor.x - old.x), p.y + size.height * (anchor.y - old.y));
}

// A rectangle of the node's content size scaled by (sx, sy), centred on its position moved by
// (dx, dy): a hit box that ignores the node's scale and anchor.
inline eng::Rect scaledBox(const eng::Node& node, float sx, float sy, float dx, float dy) {
    const eng::Size& s = node.getContentSize();
    float w = s.width * sx, h = s.height * sy;
    eng::Vec2 c = node.getPosition() + eng::Vec2(dx, dy);
    return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

}  // namespace layout
