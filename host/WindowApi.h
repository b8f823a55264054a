// What the runner asks of its window module (kiwadorin-window.so, built beside the runner): the
// window, the SDL renderer that also draws screenshots, PNG files and the sound back end. The
// runner loads the module the first time it needs one of them, so a headless run that takes no
// screenshot loads no SDL library. The module calls the engine of the runner that loaded it.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace eng {
class AudioBackend;
class Scene;
namespace render {
struct Image;
}
}  // namespace eng

namespace kw {

struct WindowApi {
    // Changes whenever the table does, so that a runner never calls a module of another build.
    static constexpr int kVersion = 2;
    int version = kVersion;

    // Opens the window at about w x h (smaller when the screen is) and sets w and h to its
    // drawable size; "" or why it cannot.
    std::string (*openWindow)(const std::string& title, int& w, int& h);
    // Sound through the sound card; null (logged) when none opens.
    std::unique_ptr<eng::AudioBackend> (*makeSound)();
    // A frame someone else steps, shown at its real pace; false once the window was closed.
    bool (*showFrame)(eng::Scene* scene);
    // Frames in real time until the window closes or the run loop ends.
    void (*runWindow)(const std::function<void(float dt)>& step);
    // Closes the window and lets go of the display.
    void (*closeWindow)();
    // The frame drawn off screen at the view's size; false (logged) when nothing could be drawn.
    bool (*renderImage)(eng::Scene* scene, eng::render::Image& out);
    bool (*saveScreenshot)(eng::Scene* scene, const std::string& pngPath);
    bool (*loadPng)(const std::string& path, eng::render::Image& out, std::string& why);
    bool (*savePng)(const eng::render::Image& image, const std::string& path);
    // A window the window manager takes away (see window/WindowGone.cpp): watched from the
    // window's opening, re-armed once a frame; whether it went away under the runner.
    void (*watchWindowGone)(std::function<void()> finish);
    void (*keepWatchingWindow)();
    bool (*windowWentAway)();
};

}  // namespace kw

// The module's one entry, looked up by this name.
extern "C" const kw::WindowApi* kwWindowApi();
