/*
 * Walks a scene graph and turns each visible node into canvas calls, multiplying transforms on the
 * way down so that node space (y up) ends in pixels (y down). drawFrame works out the base
 * transform and the clip, opens the canvas and gives the scene to a Drawer. Its node() recurses
 * and sets the drawing order, self() picks a painter by the node's dynamic type, and a clip stack
 * mirrors the clip set on the SDL renderer. Textured painters share one mapping from node points
 * to texture coordinates, so a cut-out shape shows the matching piece of its picture. A message
 * box, if one is shown, is drawn in a second canvas pass.
 */
#include "engine/render/Draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/FileUtils.h"
#include "engine/Grid.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Particles.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "engine/TableView.h"
#include "engine/Texture.h"
#include "engine/web/WebView.h"
#include "engine/render/Canvas.h"
#include "spine/SkeletonAnimation.h"

namespace eng::render {

namespace {

SDL_BlendMode sdlBlend(const BlendFunc& b) {
    // The software renderer knows only SDL's fixed modes; other functions draw as alpha blending.
    if (b == BlendFunc::DISABLE) return SDL_BLENDMODE_NONE;
    // This test precedes the modulating one, so a destination factor of ONE gives additive drawing
    // whatever the source factor, even DST_COLOR.
    if (b.dst == blend::ONE) return SDL_BLENDMODE_ADD;
    if (b.src == blend::DST_COLOR || b.dst == blend::SRC_COLOR) return SDL_BLENDMODE_MOD;
    return SDL_BLENDMODE_BLEND;
}

SDL_Rect screenBox(const AffineTransform& m, const Rect& r) {
    Rect b = m.applyRect(r);
    // Clamped before the cast: a box from a hostile size must not overflow the int.
    auto px = [](float v, bool up) {
        // std::clamp hands a NaN back unchanged, and casting it to int is undefined, so it is
        // caught before that.
        if (std::isnan(v)) return 0;
        return static_cast<int>(std::clamp(up ? std::ceil(v) : std::floor(v), -kMaxCoordinate, kMaxCoordinate));
    };
    int x0 = px(b.getMinX(), false), y0 = px(b.getMinY(), false);
    int x1 = px(b.getMaxX(), true), y1 = px(b.getMaxY(), true);
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

class Drawer {
public:
    // The first entry stays for the drawer's whole life, so clips_.back() is valid whenever it is
    // read. It is not sent to SDL here: drawFrame passes the same rectangle to canvas.begin
    // beforehand.
    Drawer(Canvas& c, SDL_Rect clip) : c_(c) { clips_.push_back(clip); }

    // Draws a subtree depth first: children with a negative z order, then the node itself, then
    // the other children over it. The concatenation applies the node's own transform first and its
    // parent's after. An invisible node returns at once, which hides its descendants too.
    void node(Node* n, const AffineTransform& parentToScreen) {
        if (!n->isVisible()) return;
        AffineTransform m = parentToScreen.concat(n->getNodeToParentTransform());
        // A node scaled to nothing hides its whole subtree.
        if (m.a * m.d - m.b * m.c == 0) return;
        bool clipped = false;
        if (auto* sv = dynamic_cast<ScrollView*>(n); sv && sv->isClippingToBounds()) {
            // An empty clip skips the view with all its children. Nothing has been pushed at that
            // point, so no pop is owed. For a rotated view the clip is the upright box around it.
            if (!pushClip(screenBox(m, Rect(Vec2(), sv->getViewSize())))) return;
            clipped = true;
        }
        const auto& ch = n->getChildren();
        size_t i = 0;
        // The index carries on into the second loop, so the children must already be sorted by z
        // order: with -2, -1, 0, 3 two are drawn before the node and two after. The list is held
        // by reference during the recursion, so drawing must not add or remove children.
        for (; i < ch.size() && ch[i]->getLocalZOrder() < 0; ++i) node(ch[i], m);
        self(n, m);
        for (; i < ch.size(); ++i) node(ch[i], m);
        if (clipped) popClip();
    }

private:
    // The first matching class wins, so a type derived from one tested earlier is painted as that
    // one, and a new test must stand before those of its bases. A node that matches nothing paints
    // nothing itself, but node() still visits its children.
    void self(Node* n, const AffineTransform& m) {
        if (auto* s = dynamic_cast<Sprite*>(n)) return sprite(s, m);
        if (auto* lc = dynamic_cast<LayerColor*>(n)) return layerColor(lc, m);
        if (auto* pt = dynamic_cast<ProgressTimer*>(n)) return progress(pt, m);
        if (auto* l = dynamic_cast<Label*>(n)) return label(l, m);
        if (auto* d = dynamic_cast<DrawNode*>(n)) return drawNode(d, m);
        if (auto* p = dynamic_cast<ParticleSystem*>(n)) return particles(p, m);
        if (auto* k = dynamic_cast<SkeletonAnimation*>(n)) return skeleton(k, m);
        if (auto* w = dynamic_cast<WebView*>(n)) return webView(w, m);
        if (auto* g = dynamic_cast<NodeGrid*>(n)) {
            // Grid effects are drawn plainly: a target of no parent as if it were a child (one
            // with a parent is drawn there).
            Node* t = g->getTarget();
            // The grid's own matrix serves as the target's parent transform. Without the t != n
            // test a parentless grid that targets itself would recurse without end.
            if (t && t != n && !t->getParent()) node(t, m);
        }
    }

    // --- clipping

    bool pushClip(SDL_Rect r) {
        // The new clip is cut to the current one, so a nested view can narrow the area but not
        // widen it: {80,50,60,60} inside {0,0,100,100} leaves {80,50,20,50}. On false nothing was
        // pushed, so popClip may be called only after a true result.
        SDL_Rect out;
        if (!SDL_IntersectRect(&clips_.back(), &r, &out)) return false;
        clips_.push_back(out);
        SDL_RenderSetClipRect(c_.sdl(), &out);
        return true;
    }
    void popClip() {
        // Puts the enclosing clip back on the renderer. One call for each successful pushClip
        // keeps the base entry on the stack, which the next line reads.
        clips_.pop_back();
        SDL_RenderSetClipRect(c_.sdl(), &clips_.back());
    }

    // --- pictures

    // A picture laid over a node-space rectangle: which texture coordinates each point gets.
    struct Mapped {
        SDL_Texture* tex = nullptr;  // null: a texture with no file, drawn as a plain colour
        // Must be set before mapTexture runs, which divides by its size.
        Rect dst;
        Vec2 uv0, ux, uy;  // at dst's lower-left corner, and per node unit along x and y
        // Linear in p, so any part of dst finds its own piece of the picture. With dst starting at
        // x 10, uv0.x 0.25 and ux.x 0.005, a point at x 60 gets 0.25 + 0.005 * 50 = 0.5.
        Vec2 uvAt(Vec2 p) const { return uv0 + ux * (p.x - dst.origin.x) + uy * (p.y - dst.origin.y); }
    };

    // `texRect` of the texture in pixels from its top-left corner (upright size; a rotated one
    // is stored turned 90° clockwise) over `dst` in node space. False when there is nothing to draw.
    bool mapPicture(Texture2D* tex, const Rect& texRect, bool rotated, const Rect& dst, bool flipX, bool flipY,
                    Mapped& out) {
        // Turning away empty rectangles here also protects the divisions by dst's size in
        // mapTexture.
        if (!tex || dst.size.width <= 0 || dst.size.height <= 0) return false;
        out.dst = dst;
        // A texture without a path succeeds with out.tex left as the caller had it, null in a
        // fresh Mapped, and mappedPolygon then fills with the plain colour. A path whose texture
        // cannot be had is another case: mapTexture returns false and nothing is drawn.
        if (tex->getPath().empty()) return true;
        int tw = 0, th = 0;
        SDL_Texture* t = c_.texture(tex->getPath(), &tw, &th);
        return mapTexture(t, tw, th, texRect, rotated, flipX, flipY, out);
    }

    // Fills in out's texture and coordinates; out.dst must already hold a rectangle of non-zero
    // size. For a 200x100 texture and an unrotated texRect (50,20,40,30) the bottom-left corner is
    // (0.25, 0.5), right is (0.2, 0) and up is (0, -0.3).
    bool mapTexture(SDL_Texture* t, int tw, int th, const Rect& texRect, bool rotated, bool flipX, bool flipY,
                    Mapped& out) {
        out.tex = t;
        if (!out.tex || tw <= 0 || th <= 0) return false;
        const Rect& dst = out.dst;
        float fw = static_cast<float>(tw), fh = static_cast<float>(th);
        float x = texRect.origin.x / fw, y = texRect.origin.y / fh;
        float w = texRect.size.width, h = texRect.size.height;
        // Corners of the upright picture in texture space: bottom-left, along +x, along +y.
        Vec2 bl, right, up;
        if (!rotated) {
            // Texture v grows downwards while node y grows upwards, so the bottom edge has the
            // larger v and the up vector is negative.
            bl = {x, y + h / fh};
            right = {w / fw, 0};
            up = {0, -h / fh};
        } else {
            // After a clockwise quarter turn the upright bottom-left corner sits at the stored
            // top-left, the picture's +x runs down the texture and its +y runs to the right. An
            // upright 40x30 picture thus takes 30 texels across and 40 down, which is why w is
            // divided by fh and h by fw.
            bl = {x, y};
            right = {0, w / fh};
            up = {h / fw, 0};
        }
        // A flip starts from the opposite edge and walks back over the same texels: a start of
        // 0.25 with a step of 0.2 becomes 0.45 with -0.2. Working on the upright axes makes it
        // right for rotated pictures too.
        if (flipX) {
            bl += right;
            right = -right;
        }
        if (flipY) {
            bl += up;
            up = -up;
        }
        // Scaled from the whole picture to one node unit, the form uvAt needs: a span of 0.2 over
        // a dst 80 wide gives 0.0025 a unit.
        out.uv0 = bl;
        out.ux = right * (1 / dst.size.width);
        out.uy = up * (1 / dst.size.height);
        return true;
    }

    // A convex polygon (node space) of a mapped picture.
    void mappedPolygon(const Mapped& mp, const AffineTransform& m, const Vec2* pts, int n, SDL_Color col,
                       SDL_BlendMode mode) {
        // Positions go through the transform, while texture coordinates come from the
        // untransformed points, because mp is defined in node space.
        std::vector<Vec2> sp(static_cast<size_t>(n)), uv(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            sp[static_cast<size_t>(i)] = m.apply(pts[i]);
            uv[static_cast<size_t>(i)] = mp.uvAt(pts[i]);
        }
        if (mp.tex)
            c_.texturedPolygon(mp.tex, sp.data(), uv.data(), n, col, mode);
        else
            c_.fillPolygon(sp.data(), n, col);
    }

    // Draws the part of the mapped picture that lies under r, which may be smaller than mp.dst;
    // progress() uses this for bars. The corners run round the edge in order, as a convex polygon
    // needs.
    void mappedRect(const Mapped& mp, const AffineTransform& m, const Rect& r, SDL_Color col, SDL_BlendMode mode) {
        if (r.size.width <= 0 || r.size.height <= 0) return;
        Vec2 p[4] = {{r.getMinX(), r.getMinY()}, {r.getMaxX(), r.getMinY()}, {r.getMaxX(), r.getMaxY()},
                     {r.getMinX(), r.getMaxY()}};
        mappedPolygon(mp, m, p, 4, col, mode);
    }

    // Maps and draws a whole picture in one go. progress() calls mapPicture itself instead,
    // because it cuts several pieces out of a single mapping.
    void picture(Texture2D* tex, const Rect& texRect, bool rotated, const AffineTransform& m, const Rect& dst,
                 bool flipX, bool flipY, SDL_Color col, SDL_BlendMode mode) {
        Mapped mp;
        if (mapPicture(tex, texRect, rotated, dst, flipX, flipY, mp)) mappedRect(mp, m, dst, col, mode);
    }

    static SDL_Color spriteColor(const Sprite* s) { return sdlColor(s->getDisplayedColor(), s->getDisplayedOpacity()); }

    void sprite(Sprite* s, const AffineTransform& m) {
        picture(s->getTexture(), s->getTextureRect(), s->isTextureRectRotated(), m, s->getDrawRect(), s->isFlippedX(),
                s->isFlippedY(), spriteColor(s), sdlBlend(s->getBlendFunc()));
    }

    void layerColor(LayerColor* l, const AffineTransform& m) {
        Size cs = l->getContentSize();
        if (cs.width <= 0 || cs.height <= 0) return;
        SDL_Color col = sdlColor(l->getDisplayedColor(), l->getDisplayedOpacity());
        SDL_BlendMode mode = sdlBlend(l->getBlendFunc());
        Vec2 p[4] = {m.apply({0, 0}), m.apply({cs.width, 0}), m.apply({cs.width, cs.height}), m.apply({0, cs.height})};
        // fillPolygon takes no blend mode, so it is set on the renderer, where it would persist.
        // The reset below keeps it from leaking into later fills.
        SDL_SetRenderDrawBlendMode(c_.sdl(), mode);
        c_.fillPolygon(p, 4, col);
        SDL_SetRenderDrawBlendMode(c_.sdl(), SDL_BLENDMODE_BLEND);
    }

    // The timer's sprite is drawn in the timer's own space, over its content size.
    void progress(ProgressTimer* t, const AffineTransform& m) {
        Sprite* s = t->getSprite();
        if (!s) return;
        Mapped mp;
        Rect dst = s->getDrawRect();
        if (!mapPicture(s->getTexture(), s->getTextureRect(), s->isTextureRectRotated(), dst, s->isFlippedX(),
                        s->isFlippedY(), mp))
            return;
        SDL_Color col = spriteColor(s);
        SDL_BlendMode mode = sdlBlend(s->getBlendFunc());
        float pct = t->getPercentage();
        if (pct <= 0) return;
        if (t->getType() == ProgressTimer::Type::BAR) {
            // The bar is intersected with the picture's rectangle and drawn with the full mapping,
            // so the picture is cut off and not squeezed: a bar from 0 to 50 over a picture 200
            // wide shows its left quarter.
            Rect bar = t->getBarRect();
            float x0 = std::max(bar.getMinX(), dst.getMinX()), x1 = std::min(bar.getMaxX(), dst.getMaxX());
            float y0 = std::max(bar.getMinY(), dst.getMinY()), y1 = std::min(bar.getMaxY(), dst.getMaxY());
            if (x1 > x0 && y1 > y0) mappedRect(mp, m, Rect(x0, y0, x1 - x0, y1 - y0), col, mode);
            return;
        }
        // At a full turn the sweep's start and end points fall together, so the whole rectangle is
        // drawn without building a fan.
        if (pct >= 100) {
            mappedRect(mp, m, dst, col, mode);
            return;
        }
        // The sweep from twelve o'clock: the centre, the edge points where the sweep starts and
        // ends, and the corners it passes on the way.
        Size cs = t->getContentSize();
        // The midpoint is a fraction of the content size, so (0.5, 0.5) of a 100x60 timer is (50,
        // 30).
        Vec2 c(t->getMidpoint().x * cs.width, t->getMidpoint().y * cs.height);
        Rect box(Vec2(), cs);
        double sweep = t->getRadialSweep() * std::numbers::pi / 180;
        // The sign mirrors x in both helpers below, so a reversed sweep also counts its angles
        // upwards from 0 and the rest of the code needs no second case.
        double dir = t->isReverseDirection() ? -1 : 1;
        auto edgeAt = [&](double a) {  // a: clockwise from up
            // Casts a ray from the centre and stops at the nearer of the vertical and horizontal
            // side it heads for. A ray almost parallel to a pair of sides gets 1e30 for them, so
            // the other pair decides and nothing is divided by zero. In a 100x100 box centred on
            // (50, 50), 90 degrees gives tx 50 and ty 1e30, hence (100, 50).
            double dx = std::sin(a * dir), dy = std::cos(a * dir);
            double tx = dx > 1e-9 ? (box.getMaxX() - c.x) / dx : dx < -1e-9 ? (box.getMinX() - c.x) / dx : 1e30;
            double ty = dy > 1e-9 ? (box.getMaxY() - c.y) / dy : dy < -1e-9 ? (box.getMinY() - c.y) / dy : 1e30;
            double k = std::min(tx, ty);
            return Vec2(c.x + static_cast<float>(dx * k), c.y + static_cast<float>(dy * k));
        };
        auto angleOf = [&](Vec2 p) {
            // The inverse of edgeAt's direction: atan2 gets x before y so that 0 is straight up,
            // and negative results wrap into a full turn. The top-left corner of a centred square
            // comes out as -45 degrees, hence 315.
            double a = std::atan2((p.x - c.x) * dir, p.y - c.y);
            return a < 0 ? a + 2 * std::numbers::pi : a;
        };
        std::vector<std::pair<double, Vec2>> ring;
        for (Vec2 corner : {Vec2(box.getMinX(), box.getMinY()), Vec2(box.getMaxX(), box.getMinY()),
                            Vec2(box.getMaxX(), box.getMaxY()), Vec2(box.getMinX(), box.getMaxY())}) {
            // A midpoint lying on a corner has no direction towards it, so that corner is left
            // out.
            if (corner == c) continue;
            double a = angleOf(corner);
            // Both comparisons are strict because the two ends of the sweep are added separately
            // through edgeAt.
            if (a > 0 && a < sweep) ring.emplace_back(a, corner);
        }
        // The corners were gathered in box order, while the fan needs them in the order the sweep
        // meets them, which also depends on the direction.
        std::sort(ring.begin(), ring.end(), [](auto& l, auto& r) { return l.first < r.first; });
        // Half a turn clockwise in a centred 100x100 box gives the centre, then (50,100),
        // (100,100), (100,0) and (50,0): three triangles that cover the right half.
        std::vector<Vec2> fan{c, edgeAt(0)};
        for (auto& [a, p] : ring) fan.push_back(p);
        fan.push_back(edgeAt(sweep));
        // Triangles from the centre, one a pair of neighbours: the region is not convex past half.
        for (size_t i = 1; i + 1 < fan.size(); ++i) {
            Vec2 tri[3] = {fan[0], fan[i], fan[i + 1]};
            mappedPolygon(mp, m, tri, 3, col, mode);
        }
    }

    // --- text

    void label(Label* l, const AffineTransform& m) {
        // Text is rendered at its size on screen and then laid back into node space by dividing by
        // the scale, so it is not stretched from a fixed-size image. At scale 1.5 a font size of
        // 24 is rendered at 36 pixels, and an image 72 pixels wide covers 48 node units.
        const auto& lines = l->getLines();
        if (lines.empty()) return;
        const TTFConfig& cfg = l->getTTFConfig();
        std::string font = l->isFontLoaded() ? FileUtils::getInstance()->fullPathForFilename(cfg.fontFilePath) : "";
        // Reached both when the label's font is not loaded and when its path does not resolve.
        // With no fallback font either, the label is not drawn.
        if (font.empty()) font = c_.fonts().fallbackPath();
        if (font.empty()) return;
        float s = pixelScale(m);
        int px = static_cast<int>(std::lround(cfg.fontSize * s));
        if (px < 1) return;
        float outline = static_cast<float>(std::max(0, cfg.outlineSize));
        // A wanted outline keeps at least one pixel: a width of 1 at scale 0.3 would otherwise
        // round to none.
        int outlinePx = outline > 0 ? std::max(1, static_cast<int>(std::lround(outline * s))) : 0;

        Size cs = l->getContentSize();
        float lh = l->getLineHeight();
        float block = lh * static_cast<float>(lines.size());
        // The upper edge of the first line, with y upwards; each line's middle is counted down
        // from it. Centring two lines of height 30 in a height of 100 gives top 80 and middles at
        // 65 and 35.
        float top = cs.height - outline;
        if (l->getVerticalAlignment() == TextVAlignment::CENTER) top = (cs.height + block) / 2;
        if (l->getVerticalAlignment() == TextVAlignment::BOTTOM) top = outline + block;

        Color3B tint = l->getDisplayedColor();
        uint8_t opacity = l->getDisplayedOpacity();
        // Multiplies a text or outline colour by the node's displayed tint and opacity, where 255
        // leaves a channel as it is: 200 under a tint of 128 becomes 100. The products are
        // computed as int, so they do not overflow a byte before the division.
        auto colorOf = [&](const Color4B& c) {
            return SDL_Color{static_cast<Uint8>(c.r * tint.r / 255), static_cast<Uint8>(c.g * tint.g / 255),
                             static_cast<Uint8>(c.b * tint.b / 255), static_cast<Uint8>(c.a * opacity / 255)};
        };
        SDL_Color fill = colorOf(l->getTextColor());
        SDL_Color edge = colorOf(l->getOutlineColor());
        const auto& widths = l->getLineWidths();
        for (size_t i = 0; i < lines.size(); ++i) {
            // A line without a measured width counts as zero wide, which avoids reading past the
            // end of widths.
            float lw = i < widths.size() ? widths[i] : 0;
            float x = outline;
            if (l->getHorizontalAlignment() == TextHAlignment::CENTER) x = (cs.width - lw) / 2;
            if (l->getHorizontalAlignment() == TextHAlignment::RIGHT) x = cs.width - outline - lw;
            float midY = top - lh * (static_cast<float>(i) + 0.5f);
            // The outline goes first so that the fill covers its inside. Its image starts further
            // left by the outline's width, turned back from pixels into node units, so that the
            // letters of both images line up.
            if (outlinePx > 0)
                textLine(m, font, px, outlinePx, lines[i], x - static_cast<float>(outlinePx) / s, midY, s, edge);
            textLine(m, font, px, 0, lines[i], x, midY, s, fill);
        }
    }

    // One rendered line with its left edge at x, centred on midY (node space).
    void textLine(const AffineTransform& m, const std::string& font, int px, int outlinePx, const std::string& text,
                  float x, float midY, float s, SDL_Color col) {
        Canvas::TextImage img = c_.text(font, px, outlinePx, text);
        if (!img.tex) return;
        // Back from rendered pixels to node units. Centring on midY keeps the taller outline image
        // and the fill image on the same line.
        float w = static_cast<float>(img.w) / s, h = static_cast<float>(img.h) / s;
        Rect r(x, midY - h / 2, w, h);
        Vec2 p[4] = {m.apply({r.getMinX(), r.getMinY()}), m.apply({r.getMaxX(), r.getMinY()}),
                     m.apply({r.getMaxX(), r.getMaxY()}), m.apply({r.getMinX(), r.getMaxY()})};
        // Image rows run from the top, so the two lower corners, which come first, take v = 1.
        Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        c_.texturedPolygon(img.tex, p, uv, 4, col);
    }

    // --- shapes

    void circle(const AffineTransform& m, Vec2 centre, float radius, SDL_Color col) {
        // The number of corners follows the radius in pixels, held between 8 and 48: a radius of 3
        // gives 8, one of 20 gives 20 and one of 500 gives 48. A scale that is not finite is
        // refused first, since its cast to int would be undefined.
        float rpx = radius * pixelScale(m);
        if (!std::isfinite(rpx)) return;
        int n = static_cast<int>(std::clamp(rpx, 8.0f, 48.0f));
        std::vector<Vec2> pts(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            double a = 2 * std::numbers::pi * i / n;
            pts[static_cast<size_t>(i)] = m.apply(centre + Vec2(static_cast<float>(std::cos(a)) * radius,
                                                                static_cast<float>(std::sin(a)) * radius));
        }
        c_.fillPolygon(pts.data(), n, col);
    }

    void drawNode(DrawNode* d, const AffineTransform& m) {
        uint8_t opacity = d->getDisplayedOpacity();
        float s = pixelScale(m);
        for (const DrawPrimitive& p : d->getPrimitives()) {
            SDL_Color col = sdlColor(p.color, opacity, Color3B::WHITE);
            switch (p.kind) {
                // Line widths are multiplied by the scale because the canvas takes them in pixels;
                // radii stay in node units, since their points go through m.
                case DrawPrimitive::Kind::LINE: c_.line(m.apply(p.from), m.apply(p.to), p.width * s, col); break;
                case DrawPrimitive::Kind::SEGMENT: {
                    Vec2 dir = p.to - p.from;
                    float len = dir.length();
                    if (len > 0) {
                        // Perpendicular to the segment and one radius long: from (0,0) to (10,0)
                        // with radius 2 it is (0,2). It gives the body's long sides, and the
                        // circles below round off the ends. A segment of zero length skips the
                        // body, which avoids dividing by zero, and leaves just the circles.
                        Vec2 nrm(-dir.y / len * p.radius, dir.x / len * p.radius);
                        Vec2 q[4] = {m.apply(p.from + nrm), m.apply(p.to + nrm), m.apply(p.to - nrm),
                                     m.apply(p.from - nrm)};
                        c_.fillPolygon(q, 4, col);
                    }
                    circle(m, p.from, p.radius, col);
                    circle(m, p.to, p.radius, col);
                    break;
                }
                case DrawPrimitive::Kind::DOT: circle(m, p.from, p.radius, col); break;
                // The two points may be any opposite corners: (30,10) and (10,40) become origin
                // (10,10) with size 20x30. The solid rectangle below does the same.
                case DrawPrimitive::Kind::RECT:
                    c_.frameRect(m, Rect(std::min(p.from.x, p.to.x), std::min(p.from.y, p.to.y),
                                         std::fabs(p.to.x - p.from.x), std::fabs(p.to.y - p.from.y)),
                                 p.width * s, col);
                    break;
                case DrawPrimitive::Kind::SOLID_RECT:
                    c_.fillRect(m, Rect(std::min(p.from.x, p.to.x), std::min(p.from.y, p.to.y),
                                        std::fabs(p.to.x - p.from.x), std::fabs(p.to.y - p.from.y)),
                                col);
                    break;
            }
        }
    }

    void particles(ParticleSystem* ps, const AffineTransform& m) {
        int n = ps->getParticleCount();
        if (n <= 0) return;
        auto* tex = dynamic_cast<Texture2D*>(ps->getTexture());
        Rect texRect = ps->getTextureRect();
        // A texture rectangle without an area stands for the whole texture.
        if (tex && (texRect.size.width <= 0 || texRect.size.height <= 0))
            texRect = Rect(0, 0, static_cast<float>(tex->getPixelsWide()), static_cast<float>(tex->getPixelsHigh()));
        SDL_BlendMode mode = ps->isBlendAdditive() ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
        // Fetched once for the whole system and handed to getParticlePosition for each particle,
        // rather than asked for again in the loop.
        AffineTransform worldToNode = ps->getWorldToNodeTransform();
        const Particle* all = ps->getParticles();
        Color3B tint = ps->getDisplayedColor();
        uint8_t opacity = ps->getDisplayedOpacity();
        for (int i = 0; i < n; ++i) {
            const Particle& p = all[i];
            if (p.size <= 0) continue;
            Vec2 at = ps->getParticlePosition(i, worldToNode);
            SDL_Color col = sdlColor(p.color, opacity, tint);
            // The particle's own turn (clockwise degrees) about its centre.
            double rad = -static_cast<double>(p.rotation) * std::numbers::pi / 180;
            float co = static_cast<float>(std::cos(rad)), si = static_cast<float>(std::sin(rad));
            // A counter-clockwise rotation in y-up space, hence the minus sign on the clockwise
            // angle above, followed by a move to the particle's position. A rotation of 90 gives
            // co 0 and si -1, which turns the particle's up direction to the right.
            AffineTransform local{co, si, -si, co, at.x, at.y};
            AffineTransform pm = m.concat(local);
            // The square runs from -h to h so that the particle turns about its centre. Without a
            // texture a disc of the same width is drawn.
            float h = p.size / 2;
            if (tex)
                picture(tex, texRect, false, pm, Rect(-h, -h, p.size, p.size), false, false, col, mode);
            else
                circle(pm, Vec2(), h, col);
        }
    }

    // --- placeholders for what has no pictures of its own here

    void skeleton(SkeletonAnimation* k, const AffineTransform& m) {
        Rect bounds = k->getSkeletonBounds();
        if (bounds.size.width <= 0 || bounds.size.height <= 0) return;
        SDL_Color col = sdlColor(k->getDisplayedColor(), k->getDisplayedOpacity());
        // If no atlas picture can be drawn, a translucent box with a frame marks the bounds, so
        // the skeleton's place can still be seen.
        bool drawn = false;
        if (SkeletonData* data = k->getSkeletonData()) drawn = skeletonPicture(k, *data, m, bounds, col);
        if (!drawn) {
            c_.fillRect(m, bounds, SDL_Color{col.r, col.g, col.b, static_cast<Uint8>(col.a / 3)});
            c_.frameRect(m, bounds, 2, col);
        }
        // The animation of each track, in a line of its own at the top of the bounds.
        Rect box = m.applyRect(bounds);
        // Captions are placed in pixels, where the smallest y is the top. Each track moves 16
        // pixels down, so two tracks stand 2 and 18 pixels below the top edge.
        float y = box.getMinY() + 2;
        SDL_Color ink{255, 255, 255, k->getDisplayedOpacity()};
        for (int track : k->getTrackIndices()) {
            const auto* e = k->getCurrent(track);
            std::string text = std::to_string(track) + ": " + (e ? e->animation : std::string("(waiting)"));
            caption(text, Vec2(box.getMinX() + 2, y), 14, ink);
            y += 16;
        }
        if (k->getTrackIndices().empty()) caption(k->getJsonFile(), Vec2(box.getMinX() + 2, y), 12, ink);
    }

    // The first slot's attachment (a placeholder skeleton's body) from the atlas page, over
    // the bounds; attachment offsets are not known to the node, so only that one is drawn.
    bool skeletonPicture(SkeletonAnimation* k, const SkeletonData& data, const AffineTransform& m, const Rect& bounds,
                         SDL_Color col) {
        const Atlas& atlas = data.getAtlas();
        const AtlasRegion* region = nullptr;
        const auto& slots = data.getSlots();
        // Stops at the first slot that yields a region; slots with no attachment, or whose region
        // the atlas lacks, are passed over. An attachment's own path takes precedence over its
        // name in the lookup.
        for (size_t i = 0; i < slots.size() && !region; ++i) {
            std::string att = k->getAttachment(slots[i].name);
            if (att.empty()) continue;
            const AttachmentData* a = data.findAttachment(static_cast<int>(i), att);
            region = atlas.findRegion(a && !a->path.empty() ? a->path : att);
        }
        // The page number comes from atlas data, so both its ends are checked before it is used as
        // an index.
        if (!region || region->page < 0 || static_cast<size_t>(region->page) >= atlas.pages.size()) return false;
        std::string atlasPath = FileUtils::getInstance()->fullPathForFilename(k->getAtlasFile());
        if (atlasPath.empty()) return false;
        // Page names are looked up in the atlas file's folder. A path without a slash gives npos,
        // and adding 1 wraps that to 0, so the folder is empty and the name is used alone.
        std::string dir = atlasPath.substr(0, atlasPath.find_last_of('/') + 1);
        std::string page = dir + atlas.pages[static_cast<size_t>(region->page)].name;
        int tw = 0, th = 0;
        SDL_Texture* t = c_.texture(page, &tw, &th);
        Mapped mp;
        mp.dst = bounds;
        float w = static_cast<float>(region->width), h = static_cast<float>(region->height);
        bool turned = region->degrees == 90;
        if (turned) std::swap(w, h);  // the packed bounds are those of the turned picture
        if (!mapTexture(t, tw, th, Rect(static_cast<float>(region->x), static_cast<float>(region->y), w, h), turned,
                        false, false, mp))
            return false;
        mappedRect(mp, m, bounds, col, SDL_BLENDMODE_BLEND);
        return true;
    }

    void webView(WebView* w, const AffineTransform& m) {
        Size cs = w->getContentSize();
        if (cs.width <= 0 || cs.height <= 0) return;
        uint8_t a = w->getDisplayedOpacity();
        Rect all(Vec2(), cs);
        c_.fillRect(m, all, SDL_Color{246, 246, 246, a});
        c_.frameRect(m, all, 3, SDL_Color{60, 60, 60, a});
        // The captions start from the transformed box's upper-left corner in pixels, so their size
        // does not follow the node's scale.
        Rect box = m.applyRect(all);
        std::string url = w->getURL();
        caption(url.empty() ? std::string("(web page)") : url, Vec2(box.getMinX() + 8, box.getMinY() + 8), 16,
                SDL_Color{30, 30, 30, a});
        // The page itself is not drawn: its title, or why it did not load, stands for it.
        float y = box.getMinY() + 28;
        // One status line at most: loading hides an earlier failure, and a failure hides the
        // title.
        if (w->isLoading()) {
            caption("loading...", Vec2(box.getMinX() + 8, y), 14, SDL_Color{90, 90, 90, a});
        } else if (!w->getFailure().empty()) {
            caption("could not load: " + w->getFailure(), Vec2(box.getMinX() + 8, y), 14, SDL_Color{170, 30, 30, a});
        } else if (!w->getTitle().empty()) {
            caption(w->getTitle(), Vec2(box.getMinX() + 8, y), 20, SDL_Color{30, 30, 90, a});
        }
    }

    // Position and size are in canvas pixels, not node units, so callers must transform a
    // node-space point first.
    void caption(const std::string& text, Vec2 topLeft, float px, SDL_Color col) {
        c_.caption(text, topLeft, px, col);
    }

    // Borrowed, so the canvas must outlive the drawer.
    Canvas& c_;
    // The innermost clip is last, and that is the one set on the renderer.
    std::vector<SDL_Rect> clips_;
};

}  // namespace

void drawFrame(Canvas& canvas, Scene* scene, const GLView* view) {
    float W = static_cast<float>(canvas.width()), H = static_cast<float>(canvas.height());
    Size frame = view ? view->getFrameSize() : Size(W, H);
    Rect vp = view ? view->getViewPortRect() : Rect(0, 0, W, H);
    // Without a view, design points map one to one to pixels and only y is turned over. With a
    // viewport origin of (0, 50) in an 800x600 frame and a canvas of the same size, the design
    // origin lands on pixel (0, 550).
    float sx = view ? view->getScaleX() : 1, sy = view ? view->getScaleY() : 1;
    // A window resized before the view heard of it still shows the whole frame.
    float kx = frame.width > 0 ? W / frame.width : 1, ky = frame.height > 0 ? H / frame.height : 1;
    // Design points (y up) to pixels (y down).
    AffineTransform base{sx * kx, 0, 0, -sy * ky, vp.origin.x * kx, H - vp.origin.y * ky};

    SDL_Rect whole{0, 0, canvas.width(), canvas.height()};
    // The viewport is measured from the bottom of the frame, so it needs the same turn of y: with
    // H 600, a viewport at y 50 of height 500 covers pixel rows 50 to 550.
    SDL_Rect port = screenBox(AffineTransform{kx, 0, 0, -ky, 0, H}, vp);
    SDL_Rect clip;
    // With no overlap the clip is empty and the scene is left out, but canvas.begin and canvas.end
    // still run as a pair.
    if (!SDL_IntersectRect(&whole, &port, &clip)) clip = SDL_Rect{0, 0, 0, 0};
    canvas.begin(&clip);
    if (clip.w > 0 && clip.h > 0 && scene) {
        // A fade is not walked itself: the scene it shows at this moment is drawn in its place.
        // That scene may be null, and the fade's colour is still laid over the frame.
        auto* fade = dynamic_cast<TransitionFade*>(scene);
        Scene* shown = fade ? fade->getShownScene() : scene;
        if (shown) Drawer(canvas, clip).node(shown, base);
        if (fade) {
            Color3B c = fade->getFadeColor();
            Vec2 p[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
            canvas.fillPolygon(p, 4, SDL_Color{c.r, c.g, c.b, fade->getFadeOpacity()});
        }
    }
    canvas.end();
    // The system's message box, over everything, in the middle of the window: its title and text
    // line by line.
    if (const auto& msg = DesktopHost::get().message; msg.shown) {
        std::vector<std::pair<std::string, bool>> lines;  // text, whether of the title
        for (const std::string* part : {&msg.title, &msg.text})
            for (size_t at = 0; at <= part->size();) {
                // At the last line find returns npos, which min turns into the length, and at then
                // passes the end and stops the loop. "a\nb" gives two lines, and an empty string
                // still gives one empty line.
                size_t nl = std::min(part->find('\n', at), part->size());
                lines.emplace_back(part->substr(at, nl - at), part == &msg.title);
                at = nl + 1;
            }
        SDL_Rect all{0, 0, canvas.width(), canvas.height()};
        // A separate pass with the whole canvas as its clip, so the box is not cut to the view's
        // area.
        canvas.begin(&all);
        // Each line takes 22 pixels and 48 more hold the margins and the OK label, so three lines
        // make 114. The width leaves 20 pixels of the window free and stops at 560.
        const float bw = std::min(W - 20, 560.0f), bh = 22 * static_cast<float>(lines.size()) + 48;
        Rect r((W - bw) / 2, (H - bh) / 2, bw, bh);
        // The box is already in pixels, so the transform is the identity and getMinY is its upper
        // edge.
        AffineTransform id{1, 0, 0, 1, 0, 0};
        canvas.fillRect(id, r, SDL_Color{250, 250, 250, 255});
        canvas.frameRect(id, r, 2, SDL_Color{40, 40, 40, 255});
        float y = r.getMinY() + 12;
        for (auto& [line, title] : lines) {
            canvas.caption(line, Vec2(r.getMinX() + 12, y), title ? 16 : 14,
                           title ? SDL_Color{20, 20, 20, 255} : SDL_Color{60, 60, 60, 255});
            y += 22;
        }
        canvas.caption("OK", Vec2(r.getMaxX() - 40, r.getMaxY() - 28), 16, SDL_Color{20, 80, 160, 255});
        canvas.end();
    }
}

}  // namespace eng::render
