// A node that draws lines, thick segments, dots and rectangles. The primitives are kept in a
// list that a renderer reads; clearing and redrawing every frame reuses the list's storage.
#pragma once

#include <vector>

#include "engine/Node.h"

namespace eng {

struct DrawPrimitive {
    enum class Kind { LINE, SEGMENT, DOT, RECT, SOLID_RECT };
    Kind kind = Kind::LINE;
    Vec2 from, to;     // a dot uses `from`; rectangles are spanned by the two corners
    float radius = 0;  // segment half-thickness, dot radius
    float width = 1;   // line width in force when the line or rectangle was drawn
    Color4F color;
};

class DrawNode : public Node {
public:
    static DrawNode* create(float defaultLineWidth = 1);
    bool init() override { return true; }

    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& dest, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& dest, const Color4F& color);
    void clear() { primitives_.clear(); }

    void setLineWidth(float w) { lineWidth_ = w < 0 ? 0 : w; }
    float getLineWidth() const { return lineWidth_; }

    const std::vector<DrawPrimitive>& getPrimitives() const { return primitives_; }
    // Lines and segments drawn since the last clear.
    size_t getLineCount() const;

    const char* getTypeName() const override { return "DrawNode"; }
    void describe(JsonWriter& w) const override;

private:
    std::vector<DrawPrimitive> primitives_;
    float lineWidth_ = 1;
};

}  // namespace eng
