/*
 * Draws scenes through drawFrame either into an off-screen surface, read back as pixels or saved
 * as PNG, or into an SDL window. Both ways share the font book that ensureLibraries makes, so that
 * call must come before any canvas is built. For the window, SDL events become touches, back-key
 * presses, view resizes and application state changes. runWindow repeats polling, stepping,
 * presenting and pacing until the window closes or the director ends, while showFrame does one
 * such round without the step.
 */
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/InputObserver.h"
#include "engine/Trace.h"
#include "engine/render/Canvas.h"
#include "engine/render/Draw.h"

namespace eng::render {

namespace {

// The mouse plays a single finger, so all its touches carry this one id.
constexpr int kMouseTouchId = 0;
// Bounds the read-back buffer: at the limit 16384 * 16384 * 4 bytes is 1 GiB, and a row's byte
// count stays well within an int.
constexpr int kMaxSide = 16384;

GLView* currentView() { return Director::getInstance()->getOpenGLView(); }

}  // namespace

// Pixels lie row by row, four bytes each: in a picture 10 wide, (3, 2) starts at byte (2 * 10 + 3)
// * 4 = 92. A point outside reads as opaque black instead of touching memory. Widening to size_t
// before multiplying keeps large pictures from overflowing an int.
Color4B Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color4B(0, 0, 0, 255);
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return Color4B(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
}

Renderer::Renderer() = default;

Renderer::~Renderer() {
    // Teardown runs from user to used: each canvas goes before its renderer, the software renderer
    // before the surface it draws into, and the fonts last, since both canvases were built on
    // them.
    closeWindow();
    offscreen_.reset();
    if (softRenderer_) SDL_DestroyRenderer(softRenderer_);
    if (surface_) SDL_FreeSurface(surface_);
    fonts_.reset();
}

void Renderer::ensureLibraries() {
    // Runs its body once. Missing picture support is logged and not treated as a failure, so the
    // fonts are made in any case.
    if (libsReady_) return;
    int want = IMG_INIT_PNG | IMG_INIT_JPG;
    if ((IMG_Init(want) & want) != want) {
        // SDL_image still reads PNG and JPEG through its built-in loaders on some builds.
        log("Renderer: SDL_image lacks PNG or JPEG support (%s); pictures may be missing", IMG_GetError());
    }
    fonts_ = std::make_unique<FontBook>();
    libsReady_ = true;
}

// --- off screen

Canvas* Renderer::offscreenCanvas(int w, int h) {
    // The surface is kept between calls and rebuilt when the size changes. The canvas goes first,
    // then the renderer, then the surface, because each depends on the next.
    if (surface_ && (surface_->w != w || surface_->h != h)) {
        offscreen_.reset();
        SDL_DestroyRenderer(softRenderer_);
        SDL_FreeSurface(surface_);
        softRenderer_ = nullptr;
        surface_ = nullptr;
    }
    if (!surface_) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!surface_) {
            log("Renderer: cannot make a %dx%d picture to draw in (%s)", w, h, SDL_GetError());
            return nullptr;
        }
        softRenderer_ = SDL_CreateSoftwareRenderer(surface_);
        if (!softRenderer_) {
            log("Renderer: cannot start the software renderer (%s)", SDL_GetError());
            // Clearing surface_ makes the next call start afresh; if it were kept, that call would
            // skip the set-up and return an empty canvas.
            SDL_FreeSurface(surface_);
            surface_ = nullptr;
            return nullptr;
        }
        offscreen_ = std::make_unique<Canvas>(softRenderer_, *fonts_);
    }
    return offscreen_.get();
}

void Renderer::drawInto(Canvas& c, Scene* scene) { drawFrame(c, scene, currentView()); }

bool Renderer::renderImage(Scene* scene, Image& out) {
    ensureLibraries();
    Size frame = Director::getInstance()->getWinSizeInPixels();
    int w = static_cast<int>(std::lround(frame.width)), h = static_cast<int>(std::lround(frame.height));
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        log("Renderer::renderImage: the window size %dx%d cannot be drawn", w, h);
        return false;
    }
    Canvas* c = offscreenCanvas(w, h);
    if (!c) return false;
    drawInto(*c, scene);
    out.width = w;
    out.height = h;
    out.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    // RGBA32 means the bytes R, G, B, A in memory on any byte order, which is the layout Image::at
    // reads. If the read fails, out already has its size and zeroed pixels, so callers must go by
    // the return value.
    if (SDL_RenderReadPixels(softRenderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), w * 4) != 0) {
        log("Renderer::renderImage: cannot read the drawn pixels (%s)", SDL_GetError());
        return false;
    }
    return true;
}

bool Renderer::saveScreenshot(Scene* scene, const std::string& pngPath) {
    Image img;
    if (!renderImage(scene, img)) {
        log("Renderer::saveScreenshot: nothing drawn for %s", pngPath.c_str());
        return false;
    }
    auto* fu = FileUtils::getInstance();
    size_t slash = pngPath.find_last_of('/');
    // A bare file name or one directly under the root has no folder to make.
    if (slash != std::string::npos && slash > 0) fu->createDirectory(pngPath.substr(0, slash));
    // The surface borrows img's pixels and does not copy them, so img must live until the surface
    // is freed.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.width, img.height, 32, img.width * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        log("Renderer::saveScreenshot: cannot wrap the pixels for %s (%s)", pngPath.c_str(), SDL_GetError());
        return false;
    }
    // Written aside and renamed, so a reader never sees half a picture.
    std::string tmp = pngPath + ".part";
    bool ok = IMG_SavePNG(s, tmp.c_str()) == 0;
    SDL_FreeSurface(s);
    if (!ok) {
        log("Renderer::saveScreenshot: cannot write %s (%s)", pngPath.c_str(), IMG_GetError());
        fu->removeFile(tmp);
        return false;
    }
    if (!fu->renameFile(tmp, pngPath)) {
        log("Renderer::saveScreenshot: cannot move the picture into %s", pngPath.c_str());
        fu->removeFile(tmp);
        return false;
    }
    return true;
}

// --- window

bool Renderer::openWindow(const std::string& title, int width, int height, std::string& error) {
    // With a window already open this succeeds at once and ignores the title and size given.
    if (window_) return true;
    ensureLibraries();
    // The flag lets closeWindow give the subsystem back exactly once, and lets a retry after a
    // failed window creation skip this step.
    if (!videoInited_) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("no display to open a window on (") + SDL_GetError() + ")";
            return false;
        }
        videoInited_ = true;
    }
    // Without a display SDL falls back to its invisible drivers; a window there is wanted only
    // when asked for by name (tests do).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (!asked || !*asked) && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        error = "no display (neither DISPLAY nor WAYLAND_DISPLAY leads to one)";
        // No window exists yet; this releases the video subsystem started above.
        closeWindow();
        return false;
    }
    // The minimum also keeps the divisions by width and height below from dividing by zero.
    width = std::max(width, 16);
    height = std::max(height, 16);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // Same shape, smaller, when the asked size does not fit the screen.
        double k = std::min({1.0, 0.92 * usable.w / width, 0.92 * usable.h / height});
        width = static_cast<int>(width * k);
        height = static_cast<int>(height * k);
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE);
    if (!window_) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return false;
    }
    windowRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // The software renderer is the second choice, for systems where an accelerated one with vsync
    // cannot be made.
    if (!windowRenderer_) windowRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!windowRenderer_) {
        error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    windowCanvas_ = std::make_unique<Canvas>(windowRenderer_, *fonts_);
    mouseDown_ = false;
    return true;
}

void Renderer::getWindowSize(int& w, int& h) const {
    // Reports the renderer's output in pixels, which can exceed the window's own size on
    // high-density screens, or 0x0 without a window.
    w = h = 0;
    if (windowRenderer_) SDL_GetRendererOutputSize(windowRenderer_, &w, &h);
}

void Renderer::closeWindow() {
    // Canvas, renderer, window and subsystem go in that order, each depending on the next. The
    // checks and cleared fields allow calls on a half-opened or already closed window, as the
    // destructor and openWindow need.
    windowCanvas_.reset();
    if (windowRenderer_) SDL_DestroyRenderer(windowRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    windowRenderer_ = nullptr;
    window_ = nullptr;
    if (videoInited_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoInited_ = false;
}

bool Renderer::pollEvents() {
    // Drains the whole event queue and returns false once the window is closed or was not open.
    if (!window_) return false;
    Director* d = Director::getInstance();
    EventDispatcher* ev = d->getEventDispatcher();
    bool closed = false;
    // Window coordinates to the frame's pixels (they differ on high-density screens).
    auto toDesign = [&](int x, int y) {
        GLView* view = currentView();
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        // Without a view only y is turned over. With one, the position is first scaled to the
        // frame: x 400 in a window 800 wide with a frame 1600 wide becomes 800.
        if (!view) return Vec2(static_cast<float>(x), static_cast<float>(wh - y));
        Size f = view->getFrameSize();
        return view->screenToDesign(Vec2(static_cast<float>(x) * f.width / static_cast<float>(std::max(ww, 1)),
                                         static_cast<float>(y) * f.height / static_cast<float>(std::max(wh, 1))));
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            // Only noted here, so the events still queued are handled before the director is ended
            // after the loop.
            case SDL_QUIT: closed = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    int w = 0, h = 0;
                    getWindowSize(w, h);
                    if (GLView* view = currentView(); view && w > 0 && h > 0) resizeView(*view, w, h);
                }
                // The button's release may go unseen once focus is lost, so the touch is cancelled
                // now. Clearing the flag keeps a late release from ending the same touch again.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mouseDown_) {
                    mouseDown_ = false;
                    ev->touchCancelled(kMouseTouchId);
                }
                if (auto* app = Application::getInstance()) {
                    if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                        // Observers hear of the change before the application does, here and on
                        // restoring.
                        input::notify({input::Kind::Background});
                        app->applicationDidEnterBackground();
                    }
                    if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
                        input::notify({input::Kind::Foreground});
                        app->applicationWillEnterForeground();
                    }
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // A press in the black bars beside the view is on no screen the game has.
                if (e.button.button == SDL_BUTTON_LEFT && !mouseDown_ &&
                    Rect(d->getVisibleOrigin(), d->getVisibleSize()).containsPoint(toDesign(e.button.x, e.button.y))) {
                    // This flag pairs each touch begun with one end or cancel. While it is set,
                    // moves and the release are passed on even from outside the view.
                    mouseDown_ = true;
                    ev->touchBegan(kMouseTouchId, toDesign(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (mouseDown_) ev->touchMoved(kMouseTouchId, toDesign(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    mouseDown_ = false;
                    ev->touchEnded(kMouseTouchId, toDesign(e.button.x, e.button.y));
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                SDL_Keycode k = e.key.keysym.sym;
                // Escape, backspace and the system's back key all act as the back key. Auto-repeat
                // is dropped, so holding the key gives one press.
                if (e.key.repeat || (k != SDLK_ESCAPE && k != SDLK_BACKSPACE && k != SDLK_AC_BACK)) break;
                if (e.type == SDL_KEYDOWN)
                    ev->keyPressed(KeyCode::KEY_BACK);
                else
                    ev->keyReleased(KeyCode::KEY_BACK);
                break;
            }
            default: break;
        }
    }
    if (closed) d->end();
    return !closed;
}

void Renderer::resizeView(GLView& view, int w, int h) {
    // The game picked its policy and laid its scenes out (relativeSize) for the size it was
    // launched at; a phone's screen never changes after that. So a resized window shows that
    // same design area whole, letter-boxed, instead of re-running the policy: that would cut
    // or uncover the content of scenes placed for the old width.
    ResolutionPolicy p = view.getResolutionPolicy();
    // Read before the frame size changes, so the design area put back below is the one in force
    // until now.
    Size laidOut = view.getDesignResolutionSize();
    view.setFrameSize(Size(static_cast<float>(w), static_cast<float>(h)));
    // NO_BORDER and EXACT_FIT keep their policy and get just the new frame size. For the others
    // the first resize switches to SHOW_ALL, and later ones set it again with the same design
    // size.
    if (p != ResolutionPolicy::NO_BORDER && p != ResolutionPolicy::EXACT_FIT)
        view.setDesignResolutionSize(laidOut.width, laidOut.height, ResolutionPolicy::SHOW_ALL);
}

void Renderer::present(Scene* scene) {
    if (!windowCanvas_) return;
    drawInto(*windowCanvas_, scene);
    SDL_RenderPresent(windowRenderer_);
}

void Renderer::pace() {
    // Sleeps for what is left of the frame interval, counted from the end of the previous call.
    // With 16.7 ms a frame and 10 ms used, it waits 6 ms after truncation. The first call has no
    // start time and does not wait.
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 now = SDL_GetPerformanceCounter();
    if (frameStart_ != 0) {
        double wait = Director::getInstance()->getAnimationInterval() - static_cast<double>(now - frameStart_) / freq;
        if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000));
    }
    // Read again after the delay, so the sleep is not charged to the next frame.
    frameStart_ = SDL_GetPerformanceCounter();
}

// One round for a caller that steps the director itself; false means the window is gone and the
// caller should stop.
bool Renderer::showFrame(Scene* scene) {
    if (!pollEvents()) return false;
    present(scene);
    pace();
    return true;
}

void Renderer::runWindow(const std::function<void(float dt)>& step) {
    Director* d = Director::getInstance();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    while (window_ && !d->hasEnded()) {
        if (!pollEvents()) break;
        Uint64 now = SDL_GetPerformanceCounter();
        // A stall (a dragged window, a debugger) is not let through as one huge step.
        float dt = static_cast<float>(std::min(0.25, static_cast<double>(now - last) / freq));
        // Time beyond the 0.25 second limit is dropped, not caught up later: after a stall of 3
        // seconds the game advances by 0.25.
        last = now;
        // A step function replaces the director's own step, so it has to advance the director
        // itself if that is wanted.
        if (step)
            step(dt);
        else
            d->step(dt);
        // The step may have ended the director, in which case no further frame is drawn.
        if (d->hasEnded()) break;
        present(d->getRunningScene());
        pace();
    }
}

}  // namespace eng::render
