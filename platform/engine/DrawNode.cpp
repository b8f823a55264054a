/*
 * Turns drawing calls into a list of primitives for a renderer to read. Each entry keeps the line
 * width in force at the call, so a later setLineWidth changes only what is drawn afterwards.
 */
#include "engine/DrawNode.h"

#include <algorithm>

#include "engine/Json.h"

namespace eng {

DrawNode* DrawNode::create(float defaultLineWidth) {
    auto* n = new DrawNode();
    // Goes through the setter, so a negative default becomes 0.
    n->setLineWidth(defaultLineWidth);
    n->autorelease();
    return n;
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    primitives_.push_back({DrawPrimitive::Kind::LINE, from, to, 0, lineWidth_, color});
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    primitives_.push_back({DrawPrimitive::Kind::SEGMENT, from, to, radius, lineWidth_, color});
}

// A dot has no second end, so its position fills both points.
void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color) {
    primitives_.push_back({DrawPrimitive::Kind::DOT, pos, pos, radius, lineWidth_, color});
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& dest, const Color4F& color) {
    primitives_.push_back({DrawPrimitive::Kind::RECT, origin, dest, 0, lineWidth_, color});
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& dest, const Color4F& color) {
    primitives_.push_back({DrawPrimitive::Kind::SOLID_RECT, origin, dest, 0, lineWidth_, color});
}

// Dots and rectangles are left out: two lines, a segment and a rectangle count as 3.
size_t DrawNode::getLineCount() const {
    return static_cast<size_t>(std::count_if(primitives_.begin(), primitives_.end(), [](const DrawPrimitive& p) {
        return p.kind == DrawPrimitive::Kind::LINE || p.kind == DrawPrimitive::Kind::SEGMENT;
    }));
}

void DrawNode::describe(JsonWriter& w) const {
    Node::describe(w);
    w.field("lines", static_cast<unsigned long>(getLineCount()));
}

}  // namespace eng
