// The runner's window module: everything that needs SDL, behind the table of WindowApi.h.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "../WindowApi.h"
#include "WindowGone.h"
#include "engine/AudioEngine.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlAudio.h"

namespace {

// Built on the first call, not when the module is loaded, and then shared by every table entry
// that draws.
eng::render::Renderer& renderer() {
    static eng::render::Renderer r;
    return r;
}

std::string openWindow(const std::string& title, int& w, int& h) {
    std::string err;
    if (!renderer().openWindow(title, w, h, err)) return err;
    // When the size comes back as zero, w and h keep the values openWindow() above left in them,
    // so the caller is not handed an empty screen.
    int dw = 0, dh = 0;
    renderer().getWindowSize(dw, dh);
    if (dw > 0 && dh > 0) {
        w = dw;
        h = dh;
    }
    return "";
}

void closeWindow() {
    // A window destroyed under the runner: the video driver would ask the display about it
    // and end the process on the answer.
    if (kw::module::windowWentAway()) return;
    // The window goes before SDL_Quit(), which shuts down the SDL subsystems it depends on.
    renderer().closeWindow();
    SDL_Quit();
}

// On failure `why` is set and `out` is left untouched; the image is filled in only after both SDL
// steps have succeeded.
bool loadPng(const std::string& path, eng::render::Image& out, std::string& why) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) {
        why = std::string("cannot read the reference ") + path + " (" + IMG_GetError() + ")";
        return false;
    }
    // RGBA32 means the bytes lie in memory as R, G, B, A on either byte order, which is the layout
    // savePng() hands back to SDL. The conversion makes a new surface, so the loaded one can be
    // freed at once, whether it worked or not.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!rgba) {
        why = "cannot convert the reference " + path;
        return false;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < out.height; ++y) {
        // Surface rows start `pitch` bytes apart, which may be more than the pixels fill, while
        // Image rows are packed. In an image 10 pixels wide, row 2 is read from 2 * pitch and
        // written at byte 80.
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
        std::copy(row, row + out.width * 4, out.rgba.begin() + static_cast<ptrdiff_t>(y) * out.width * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

bool savePng(const eng::render::Image& img, const std::string& path) {
    // The surface borrows the image's pixels without copying them, so img.rgba must hold width *
    // height * 4 bytes and outlive it; SDL_FreeSurface() leaves borrowed pixels alone. The
    // const_cast is there because SDL takes a non-const pointer.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(img.rgba.data()), img.width, img.height,
                                                        32, img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// Filled in while the module loads. The lambdas capture nothing, which is what lets them become
// plain function pointers, and `version` keeps the kVersion this module was compiled with.
const kw::WindowApi api = [] {
    kw::WindowApi a;
    a.openWindow = openWindow;
    a.makeSound = [] { return eng::render::makeSdlAudioBackend(); };
    a.showFrame = [](eng::Scene* s) { return renderer().showFrame(s); };
    a.runWindow = [](const std::function<void(float)>& step) { renderer().runWindow(step); };
    a.closeWindow = closeWindow;
    a.renderImage = [](eng::Scene* s, eng::render::Image& out) { return renderer().renderImage(s, out); };
    a.saveScreenshot = [](eng::Scene* s, const std::string& png) { return renderer().saveScreenshot(s, png); };
    a.loadPng = loadPng;
    a.savePng = savePng;
    a.watchWindowGone = kw::module::watchWindowGone;
    a.keepWatchingWindow = kw::module::keepWatchingWindow;
    a.windowWentAway = kw::module::windowWentAway;
    return a;
}();

}  // namespace

// Default visibility keeps the symbol findable even if the module is compiled with hidden symbols.
// The table is static: the caller must not free it or use it after unloading the module.
extern "C" __attribute__((visibility("default"))) const kw::WindowApi* kwWindowApi() { return &api; }
