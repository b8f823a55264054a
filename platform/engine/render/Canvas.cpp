/*
 * Draws shapes, pictures and lines of text through one SDL renderer and keeps what it loads for
 * later frames. A frame runs between begin(), which counts frames up, and end(), which uses that
 * count to drop text nobody asked for lately. Filled rectangles and lines end in fillPolygon;
 * captions go through text() to texturedPolygon, which tries a plain copy first and otherwise
 * sends triangles cut small. File textures stay until the canvas goes, fonts until the shared
 * FontBook does. Failed loads are stored as nulls too, so a broken file is not opened again each
 * frame.
 */
#include "engine/render/Canvas.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/Trace.h"

namespace eng::render {

// The test is written as "not within" because a NaN compares false with everything: asking whether
// a value exceeds the limit would let NaN through.
bool drawablePoints(const Vec2* pts, int n, float limit) {
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(pts[i].x) <= limit && std::fabs(pts[i].y) <= limit)) return false;
    return true;
}

// --- fonts

FontBook::FontBook() { ready_ = TTF_Init() == 0; }

// Fonts must be closed while SDL_ttf is still running, so TTF_Quit comes last. Sizes that failed
// to open are null entries and are skipped.
FontBook::~FontBook() {
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (ready_) TTF_Quit();
}

TTF_Font* FontBook::get(const std::string& fullPath, int pixelSize) {
    if (!ready_ || fullPath.empty() || pixelSize <= 0) return nullptr;
    auto key = std::make_pair(fullPath, pixelSize);
    auto it = fonts_.find(key);
    // May return a stored null: a size that failed once is not tried again.
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fullPath.c_str(), pixelSize);
    // insert().second is true only for the first failure of a path, so the same file failing at a
    // second size stays quiet.
    if (!f && bad_.insert(fullPath).second)
        log("Renderer: cannot open the font %s (%s); its text is not drawn", fullPath.c_str(), TTF_GetError());
    if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    fonts_.emplace(key, f);
    return f;
}

const std::string& FontBook::fallbackPath() {
    // The flag is kept apart from the path because an empty path is also a valid outcome; without
    // it, a system with no font would be searched on every call.
    if (!fallbackLooked_) {
        fallbackLooked_ = true;
        for (const char* p : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                              "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                              "/usr/share/fonts/truetype/freefont/FreeSans.ttf"}) {
            if (SDL_RWops* rw = SDL_RWFromFile(p, "rb")) {
                SDL_RWclose(rw);
                fallback_ = p;
                break;
            }
        }
        if (fallback_.empty()) log("Renderer: no system font found; placeholder boxes have no captions");
    }
    return fallback_;
}

// --- helpers

float pixelScale(const AffineTransform& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

SDL_Color sdlColor(Color3B c, uint8_t a) { return SDL_Color{c.r, c.g, c.b, a}; }

// The tint scales red, green and blue, and opacity scales alpha alone. Channels are clamped to
// 0..1 first, so the product fits a byte: 0.5 with a tint of 255 gives 127.5, rounded to 128.
SDL_Color sdlColor(const Color4F& c, uint8_t opacity, Color3B tint) {
    auto ch = [](float v, uint8_t t) {
        float x = std::clamp(v, 0.0f, 1.0f) * static_cast<float>(t);
        return static_cast<Uint8>(std::lround(x));
    };
    return SDL_Color{ch(c.r, tint.r), ch(c.g, tint.g), ch(c.b, tint.b), ch(c.a, opacity)};
}

// --- canvas

Canvas::Canvas(SDL_Renderer* r, FontBook& fonts) : r_(r), fonts_(fonts) {
    SDL_GetRendererOutputSize(r_, &w_, &h_);
}

// SDL textures belong to their renderer and are freed along with it, so the canvas must be
// destroyed before the renderer is.
Canvas::~Canvas() {
    for (auto& [path, t] : textures_)
        if (t) SDL_DestroyTexture(t);
    for (auto& [key, t] : texts_)
        if (t.img.tex) SDL_DestroyTexture(t.img.tex);
}

void Canvas::begin(const SDL_Rect* clip) {
    // Read again each frame, so width() and height() follow a resized output.
    SDL_GetRendererOutputSize(r_, &w_, &h_);
    ++frame_;
    // Removes the clip left by the previous frame; with a null `clip` the whole output can then be
    // drawn on.
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    if (clip) SDL_RenderSetClipRect(r_, clip);
}

void Canvas::end() {
    // Text that changes every frame (a score, a timer) would pile up otherwise.
    constexpr unsigned kKeepFrames = 120;
    for (auto it = texts_.begin(); it != texts_.end();) {
        // The unsigned difference stays right when the frame counter wraps. Text last used in
        // frame 10 survives end() of frame 130 and is dropped in frame 131.
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            if (it->second.img.tex) SDL_DestroyTexture(it->second.img.tex);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

// Straight colours from premultiplied ones, in place on an RGBA32 surface.
void unpremultiply(SDL_Surface* s) {
    if (SDL_LockSurface(s) != 0) return;
    for (int y = 0; y < s->h; ++y) {
        auto* row = static_cast<Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            Uint8* p = row + 4 * x;
            Uint8 a = p[3];  // RGBA32 keeps bytes in R, G, B, A order
            // Alpha 0 would divide by zero, and alpha 255 leaves the colours as they are.
            if (a == 0 || a == 255) continue;
            // Adding a / 2 rounds to nearest: 64 at alpha 128 becomes (16320 + 64) / 128 = 128.
            // The cap catches colours larger than their alpha, which would overflow the byte.
            for (int k = 0; k < 3; ++k) p[k] = static_cast<Uint8>(std::min(255, (p[k] * 255 + a / 2) / a));
        }
    }
    SDL_UnlockSurface(s);
}

}  // namespace

SDL_Texture* Canvas::texture(const std::string& fullPath, int* w, int* h, bool premultiplied) {
    // The same file may be wanted both ways, and the pixels differ, so each way has its own entry.
    std::string key = premultiplied ? fullPath + "\n(premultiplied)" : fullPath;
    auto it = textures_.find(key);
    if (it == textures_.end()) {
        SDL_Texture* t = nullptr;
        if (SDL_Surface* s = IMG_Load(fullPath.c_str())) {
            if (premultiplied) {
                // unpremultiply() steps four bytes a pixel and expects alpha last, whatever format
                // the file was decoded to. A failed conversion leaves `s` null, which the lines
                // below allow for.
                SDL_Surface* straight = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
                SDL_FreeSurface(s);
                s = straight;
                if (s) unpremultiply(s);
            }
            t = s ? SDL_CreateTextureFromSurface(r_, s) : nullptr;
            if (s) SDL_FreeSurface(s);
            if (!t) log("Renderer: cannot make a texture of %s (%s)", fullPath.c_str(), SDL_GetError());
        } else {
            log("Renderer: cannot read the picture %s (%s); it is not drawn", fullPath.c_str(), IMG_GetError());
        }
        if (t) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        }
        it = textures_.emplace(key, t).first;
    }
    // For an unreadable picture `w` and `h` are left untouched, so callers have to check the
    // returned pointer first.
    if (it->second && (w || h)) SDL_QueryTexture(it->second, nullptr, nullptr, w, h);
    return it->second;
}

void Canvas::fillPolygon(const Vec2* pts, int n, SDL_Color c) {
    if (n < 3 || c.a == 0 || !drawablePoints(pts, n)) return;
    std::vector<SDL_Vertex> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = SDL_Vertex{{pts[i].x, pts[i].y}, c, {0, 0}};
    std::vector<int> idx;
    idx.reserve(static_cast<size_t>(3 * (n - 2)));
    // A fan from the first point, which is why the polygon has to be convex: four points give
    // 0,1,2 and 0,2,3, the 3 * (n - 2) = 6 indices reserved above.
    for (int i = 1; i + 1 < n; ++i) idx.insert(idx.end(), {0, i, i + 1});
    SDL_RenderGeometry(r_, nullptr, v.data(), n, idx.data(), static_cast<int>(idx.size()));
}

namespace {

// The software rasteriser's fixed-point texture mapping drifts on big triangles: a triangle
// with an edge longer than this is cut into four (to a depth of 8), and `emit(p, uv)` gets each
// piece, in order.
constexpr float kMaxEdge = 96;

// Cuts at the edge midpoints into three corner triangles and the middle one, halving positions and
// texture coordinates alike so the mapping is unchanged. An equilateral triangle with edges of 200
// goes to 100, then 50, and is emitted as 16 pieces. The depth cap bounds the recursion at 4^8 =
// 65536 pieces; callers start at depth 0.
template <class Emit>
void splitTriangle(const Vec2* p, const Vec2* uv, int depth, Emit&& emit) {
    float longest = std::max({(p[1] - p[0]).length(), (p[2] - p[1]).length(), (p[0] - p[2]).length()});
    if (longest > kMaxEdge && depth < 8) {
        Vec2 m[3] = {(p[0] + p[1]) * 0.5f, (p[1] + p[2]) * 0.5f, (p[2] + p[0]) * 0.5f};
        Vec2 mu[3] = {(uv[0] + uv[1]) * 0.5f, (uv[1] + uv[2]) * 0.5f, (uv[2] + uv[0]) * 0.5f};
        Vec2 a[3] = {p[0], m[0], m[2]}, au[3] = {uv[0], mu[0], mu[2]};
        Vec2 b[3] = {m[0], p[1], m[1]}, bu[3] = {mu[0], uv[1], mu[1]};
        Vec2 d[3] = {m[2], m[1], p[2]}, du[3] = {mu[2], mu[1], uv[2]};
        splitTriangle(a, au, depth + 1, emit);
        splitTriangle(b, bu, depth + 1, emit);
        splitTriangle(d, du, depth + 1, emit);
        splitTriangle(m, mu, depth + 1, emit);
        return;
    }
    emit(p, uv);
}

}  // namespace

void Canvas::texturedPolygon(SDL_Texture* tex, const Vec2* pts, const Vec2* uvs, int n, SDL_Color c,
                             SDL_BlendMode mode) {
    if (!tex || n < 3 || c.a == 0 || !drawablePoints(pts, n) || !drawablePoints(uvs, n, kMaxTextureCoordinate)) return;
    SDL_SetTextureBlendMode(tex, mode);
    // True from copyRect means handled, which includes cases where there was nothing to draw; only
    // false leads on to the triangles.
    if (n == 4 && copyRect(tex, pts, uvs, c, mode)) return;
    for (int i = 1; i + 1 < n; ++i) {
        Vec2 p[3] = {pts[0], pts[i], pts[i + 1]}, uv[3] = {uvs[0], uvs[i], uvs[i + 1]};
        splitTriangle(p, uv, 0, [&](const Vec2* q, const Vec2* quv) {
            SDL_Vertex v[3];
            for (int k = 0; k < 3; ++k) v[k] = SDL_Vertex{{q[k].x, q[k].y}, c, {quv[k].x, quv[k].y}};
            SDL_RenderGeometry(r_, tex, v, 3, nullptr, 0);
        });
    }
}

// p and uv: the corners in order round the rectangle (the first three span it).
bool Canvas::copyRect(SDL_Texture* tex, const Vec2* p, const Vec2* uv, SDL_Color c, SDL_BlendMode mode) {
    Vec2 ex = p[1] - p[0], ey = p[3] - p[0];
    float w = ex.length(), h = ey.length();
    if (w < 1e-3f || h < 1e-3f) return true;  // nothing to see
    Vec2 far = p[0] + ex + ey;
    // The dot product over w * h is the cosine of the corner angle, so the sides may be off square
    // by about a thousandth. The third corner must also lie within a quarter pixel of where the
    // other three put it.
    bool rectangle = std::fabs(ex.x * ey.x + ex.y * ey.y) <= 1e-3f * w * h && (p[2] - far).length() < 0.25f;
    Vec2 du = uv[1] - uv[0], dv = uv[3] - uv[0];
    // u may change only along the first side and v only along the second. A picture stored turned
    // by a quarter fails this and is drawn as triangles.
    bool upright = std::fabs(du.y) < 1e-6f && std::fabs(dv.x) < 1e-6f && du.x != 0 && dv.y != 0 &&
                   (uv[2] - (uv[0] + du + dv)).length() < 1e-5f;
    if (!rectangle || !upright) return false;
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    // Texture fractions become whole texels, with min and max ordering them for flipped pictures:
    // u from 0.5 to 0.25 on a 256 wide texture gives columns 64 to 128.
    int x0 = static_cast<int>(std::lround(std::min(uv[0].x, uv[1].x) * static_cast<float>(tw)));
    int x1 = static_cast<int>(std::lround(std::max(uv[0].x, uv[1].x) * static_cast<float>(tw)));
    int y0 = static_cast<int>(std::lround(std::min(uv[0].y, uv[3].y) * static_cast<float>(th)));
    int y1 = static_cast<int>(std::lround(std::max(uv[0].y, uv[3].y) * static_cast<float>(th)));
    if (x1 <= x0 || y1 <= y0) return true;
    SDL_Rect src{x0, y0, x1 - x0, y1 - y0};
    // Where the texture's +u and +v run on the screen; SDL draws +u right and +v down, then
    // flips and turns clockwise about the centre.
    Vec2 U = du.x > 0 ? ex : -ex, V = dv.y > 0 ? ey : -ey;
    // With y pointing down on the screen, a positive atan2 angle is already clockwise, as SDL
    // expects.
    double angle = std::atan2(U.y, U.x) * 180 / std::numbers::pi;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    // A negative cross product means V lies on the wrong side of U for a pure turn. With U =
    // (-100, 0) and V = (0, 50) it is -5000 and the angle is half a turn, so this ends as a
    // horizontal flip with angle 0.
    if (U.x * V.y - U.y * V.x < 0) {
        // A mirror: flipping one way and turning equals flipping the other way and turning
        // half round more; the choice nearer no turn keeps the fast unturned copy.
        flip = SDL_FLIP_VERTICAL;
        if (std::fabs(angle) > 90) {
            flip = SDL_FLIP_HORIZONTAL;
            angle = angle > 0 ? angle - 180 : angle + 180;
        }
    }
    if (std::fabs(angle) < 1e-3) angle = 0;
    Vec2 mid = p[0] + (ex + ey) * 0.5f;
    // The rectangle as it lies before turning, centred on the quad's middle. The null centre
    // passed below makes SDL turn it about that same point, which brings it onto the given
    // corners.
    SDL_FRect dst{mid.x - w / 2, mid.y - h / 2, w, h};
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_SetTextureBlendMode(tex, mode);
    SDL_RenderCopyExF(r_, tex, &src, &dst, angle, nullptr, flip);
    // Triangles take their tint from the vertices; the texture's own must not add to it.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    return true;
}

void Canvas::texturedTriangles(SDL_Texture* tex, const Vec2* pts, const Vec2* uvs, int n, SDL_Color c,
                               SDL_BlendMode mode) {
    if (!tex || n < 3 || c.a == 0 || !drawablePoints(pts, n) || !drawablePoints(uvs, n, kMaxTextureCoordinate)) return;
    SDL_SetTextureBlendMode(tex, mode);
    // Clearing keeps the vector's capacity, so later calls seldom need to allocate.
    batch_.clear();
    // One or two points left over after the last full triple are ignored.
    for (int i = 0; i + 2 < n; i += 3)
        splitTriangle(pts + i, uvs + i, 0, [&](const Vec2* q, const Vec2* quv) {
            for (int k = 0; k < 3; ++k) batch_.push_back(SDL_Vertex{{q[k].x, q[k].y}, c, {quv[k].x, quv[k].y}});
        });
    if (!batch_.empty()) SDL_RenderGeometry(r_, tex, batch_.data(), static_cast<int>(batch_.size()), nullptr, 0);
}

void Canvas::fillRect(const AffineTransform& m, const Rect& r, SDL_Color c) {
    // The corners go round the rectangle in order, as the fan in fillPolygon needs, and this holds
    // for turned or skewed transforms too.
    Vec2 p[4] = {m.apply({r.getMinX(), r.getMinY()}), m.apply({r.getMaxX(), r.getMinY()}),
                 m.apply({r.getMaxX(), r.getMaxY()}), m.apply({r.getMinX(), r.getMaxY()})};
    fillPolygon(p, 4, c);
}

void Canvas::line(Vec2 a, Vec2 b, float widthPx, SDL_Color c) {
    Vec2 d = b - a;
    float len = d.length();
    // Equal end points give no direction, and the division below would be by zero.
    if (len <= 0) return;
    float half = std::max(widthPx, 1.0f) / 2;
    // The normal, scaled to half the width, is added on both sides. From (0, 0) to (10, 0) at
    // width 4 it is (0, 2), and the quad spans y from -2 to 2.
    Vec2 n(-d.y / len * half, d.x / len * half);
    Vec2 p[4] = {a + n, b + n, b - n, a - n};
    fillPolygon(p, 4, c);
}

void Canvas::frameRect(const AffineTransform& m, const Rect& r, float widthPx, SDL_Color c) {
    Vec2 p[4] = {m.apply({r.getMinX(), r.getMinY()}), m.apply({r.getMaxX(), r.getMinY()}),
                 m.apply({r.getMaxX(), r.getMaxY()}), m.apply({r.getMinX(), r.getMaxY()})};
    // Each side is centred on its edge, so half the width falls outside the rectangle.
    for (int i = 0; i < 4; ++i) line(p[i], p[(i + 1) % 4], widthPx, c);
}

// The canvas owns the returned texture. Asking marks it as used in this frame, so this frame's
// end() keeps it, but callers should ask again each frame and not store it.
Canvas::TextImage Canvas::text(const std::string& fontPath, int pixelSize, int outlinePx, const std::string& line) {
    if (line.empty()) return {};
    auto key = std::make_tuple(fontPath, pixelSize, outlinePx, line);
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextImage img;
        if (TTF_Font* f = fonts_.get(fontPath, pixelSize)) {
            TTF_SetFontOutline(f, std::max(0, outlinePx));
            SDL_Surface* s = TTF_RenderUTF8_Blended(f, line.c_str(), SDL_Color{255, 255, 255, 255});
            // The font object is shared through the FontBook, so a leftover outline would show up
            // in the next plain text of that size.
            TTF_SetFontOutline(f, 0);
            if (s) {
                img.tex = SDL_CreateTextureFromSurface(r_, s);
                img.w = s->w;
                img.h = s->h;
                SDL_FreeSurface(s);
                if (img.tex) {
                    SDL_SetTextureBlendMode(img.tex, SDL_BLENDMODE_BLEND);
                    SDL_SetTextureScaleMode(img.tex, SDL_ScaleModeLinear);
                }
            }
        }
        // Stored even when rendering failed, so the same line is not tried again while it keeps
        // being asked for.
        it = texts_.emplace(key, CachedText{img, frame_}).first;
    }
    it->second.lastUsed = frame_;
    return it->second.img;
}

void Canvas::caption(const std::string& line, Vec2 topLeft, float heightPx, SDL_Color c) {
    const std::string& font = fonts_.fallbackPath();
    int px = static_cast<int>(std::lround(heightPx));
    // Heights that round below 4 pixels are skipped: 3.4 becomes 3 and draws nothing, 3.5 becomes
    // 4 and is drawn.
    if (font.empty() || px < 4) return;
    TextImage img = text(font, px, 0, line);
    if (!img.tex) return;
    float w = static_cast<float>(img.w), h = static_cast<float>(img.h);
    // Starts at the bottom left and pairs it with v = 1. The image is drawn at its rendered size,
    // so copyRect finds an upright rectangle with no flip or turn and copies it pixel for pixel.
    Vec2 p[4] = {{topLeft.x, topLeft.y + h}, {topLeft.x + w, topLeft.y + h}, {topLeft.x + w, topLeft.y}, topLeft};
    Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    texturedPolygon(img.tex, p, uv, 4, c);
}

}  // namespace eng::render
