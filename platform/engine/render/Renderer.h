// Draws the scene graph with SDL2: off screen into PNG screenshots (software rendering, no
// display needed), or into a desktop window that also turns mouse and keys into touches and the
// back key. The engine core never depends on this: only programs that show something link it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Types.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace eng {
class GLView;
class Scene;
}

namespace eng::render {

class Canvas;
class FontBook;

// Pixels of a rendered frame, top row first, four bytes a pixel (r, g, b, a).
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // (x, y) from the top-left corner; black outside.
    Color4B at(int x, int y) const;
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // --- off screen, at the frame size of the director's GL view
    // Draws `scene` as the director shows it (a fade: the scene it shows, under its colour).
    // False, with one log line, when nothing could be drawn.
    bool renderImage(Scene* scene, Image& out);
    // The same written as a PNG file (missing folders are made). False, with one log line.
    bool saveScreenshot(Scene* scene, const std::string& pngPath);

    // --- the window
    // Opens a resizable window of about this size (smaller, same shape, when the screen is
    // smaller). False with the reason when there is no display or SDL cannot open one.
    bool openWindow(const std::string& title, int width, int height, std::string& error);
    bool isWindowOpen() const { return window_ != nullptr; }
    SDL_Window* sdlWindow() const { return window_; }
    // The window's drawable size in pixels.
    void getWindowSize(int& w, int& h) const;
    void closeWindow();
    // Handles what the window reported since the last call: mouse presses, drags and releases
    // become touches, Escape and Backspace the back key; a resize shows the design area the game
    // was laid out in whole, letter-boxed. False once the window was closed (the director's run
    // loop is then asked to end).
    bool pollEvents();
    // Draws `scene` into the window and shows it.
    void present(Scene* scene);
    // For frames someone else steps (a script played in the window): handles the events, draws,
    // and waits out the rest of the director's animation interval, so that frames of fixed
    // length play at their real pace. False once the window was closed.
    bool showFrame(Scene* scene);
    // Frames in real time until the window closes or the run loop ends: events, then `step`
    // (by default the director's step) with the real seconds since the last frame, then the
    // running scene drawn. The pace is the director's animation interval.
    void runWindow(const std::function<void(float dt)>& step = {});

private:
    void ensureLibraries();
    void resizeView(GLView& view, int w, int h);
    Canvas* offscreenCanvas(int w, int h);
    void drawInto(Canvas& c, Scene* scene);
    // Sleeps until the animation interval since the last frame's start has passed.
    void pace();

    bool libsReady_ = false;
    std::unique_ptr<FontBook> fonts_;
    // off screen
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* softRenderer_ = nullptr;
    std::unique_ptr<Canvas> offscreen_;
    // window
    SDL_Window* window_ = nullptr;
    SDL_Renderer* windowRenderer_ = nullptr;
    std::unique_ptr<Canvas> windowCanvas_;
    bool mouseDown_ = false;
    uint64_t frameStart_ = 0;  // performance counter
    bool videoInited_ = false;
};

}  // namespace eng::render
