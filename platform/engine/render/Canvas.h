// One SDL renderer to draw on (the window's or a software one on a surface) with what it keeps
// loaded: textures by file and rendered lines of text. Only the render library uses it.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Types.h"

namespace eng::render {

// Open TrueType fonts by file and pixel size, shared by every canvas (fonts are not tied to a
// renderer).
class FontBook {
public:
    FontBook();
    ~FontBook();
    FontBook(const FontBook&) = delete;
    FontBook& operator=(const FontBook&) = delete;
    // Null when the file cannot be opened (logged once a file).
    TTF_Font* get(const std::string& fullPath, int pixelSize);
    // A font of the system for text the game does not style (names on placeholder boxes);
    // "" when none is installed.
    const std::string& fallbackPath();

private:
    bool ready_ = false;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::unordered_set<std::string> bad_;
    std::string fallback_;
    bool fallbackLooked_ = false;
};

// Whether points can go to SDL: finite and within `limit`. SDL turns coordinates into ints
// and fixed point, so infinities or huge values from a hostile file would overflow there.
// Texture coordinates (fractions of the texture) get a far smaller limit.
inline constexpr float kMaxCoordinate = 1 << 24;
inline constexpr float kMaxTextureCoordinate = 64;
bool drawablePoints(const Vec2* pts, int n, float limit = kMaxCoordinate);

class Canvas {
public:
    Canvas(SDL_Renderer* r, FontBook& fonts);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    SDL_Renderer* sdl() const { return r_; }
    int width() const { return w_; }
    int height() const { return h_; }
    FontBook& fonts() { return fonts_; }

    // Starts a frame: clears to black, limits drawing to `clip` (pixels, top-left origin).
    void begin(const SDL_Rect* clip);
    // Forgets text that was not drawn for a while.
    void end();

    // The texture of a picture file, loaded once; null when it cannot be read (logged once).
    // With `premultiplied`, the file's colours are divided by their alpha once when loaded.
    SDL_Texture* texture(const std::string& fullPath, int* w = nullptr, int* h = nullptr, bool premultiplied = false);

    // A filled polygon, convex, in screen pixels.
    void fillPolygon(const Vec2* pts, int n, SDL_Color c);
    // A convex polygon of a texture: screen points and their texture coordinates (0..1). A
    // rectangle showing an upright part of the texture is copied (exact, and fast); anything
    // else goes as triangles small enough for the software rasteriser to map precisely.
    void texturedPolygon(SDL_Texture* tex, const Vec2* pts, const Vec2* uvs, int n, SDL_Color c,
                         SDL_BlendMode mode = SDL_BLENDMODE_BLEND);
    // Triangles of a texture, three points (screen) and texture coordinates each, in one
    // geometry call; big ones are split as for texturedPolygon.
    void texturedTriangles(SDL_Texture* tex, const Vec2* pts, const Vec2* uvs, int n, SDL_Color c,
                           SDL_BlendMode mode = SDL_BLENDMODE_BLEND);
    // A filled quad given by the four corners of a node-space rectangle under `m`.
    void fillRect(const AffineTransform& m, const Rect& r, SDL_Color c);
    // A line `widthPx` pixels wide between two screen points.
    void line(Vec2 a, Vec2 b, float widthPx, SDL_Color c);
    // The outline of a node-space rectangle under `m`.
    void frameRect(const AffineTransform& m, const Rect& r, float widthPx, SDL_Color c);

    struct TextImage {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
    };
    // One line rendered in white (tinted when drawn); with outlinePx > 0 the outline alone.
    TextImage text(const std::string& fontPath, int pixelSize, int outlinePx, const std::string& line);
    // A line in the fallback font, `heightPx` high, its top-left corner at `topLeft` (pixels).
    void caption(const std::string& line, Vec2 topLeft, float heightPx, SDL_Color c);

private:
    bool copyRect(SDL_Texture* tex, const Vec2* p, const Vec2* uv, SDL_Color c, SDL_BlendMode mode);
    std::vector<SDL_Vertex> batch_;

    SDL_Renderer* r_;
    FontBook& fonts_;
    int w_ = 0, h_ = 0;
    unsigned frame_ = 0;
    std::unordered_map<std::string, SDL_Texture*> textures_;  // null: unreadable
    struct CachedText {
        TextImage img;
        unsigned lastUsed = 0;
    };
    std::map<std::tuple<std::string, int, int, std::string>, CachedText> texts_;
};

// Pixels per node unit along the node's axes, on average (1 for an unscaled node at 1:1).
float pixelScale(const AffineTransform& m);
SDL_Color sdlColor(Color3B c, uint8_t a);
SDL_Color sdlColor(const Color4F& c, uint8_t opacity, Color3B tint);

}  // namespace eng::render
