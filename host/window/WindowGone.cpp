// A window the window manager takes away: destroyed under the runner (a protocol error on the next
// call) or its connection to the display killed (a fatal I/O error). Xlib's own handlers end the
// process on either, without the trace's last line or the recording's last frames; these end the
// run the way closing the window does, or, when the display is gone, finish the run's files first.
// Xlib is the one SDL has loaded; the window module neither links nor includes it.
#include "WindowGone.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

namespace kw::module {

namespace {

using ErrorHandler = int (*)(void* display, void* event);
using IoErrorHandler = int (*)(void* display);

std::function<void()> g_finish;
bool g_errorSeen = false;
bool g_gone = false;

int onProtocolError(void*, void*) {
    // A request about a window that is no more: the window is closed, as if by its close button.
    if (!g_errorSeen) {
        g_errorSeen = true;
        // Standard error only: the trace stays the one a headless replay gives.
        std::fprintf(stderr, "kiwadorin: the window went away under the runner; the run ends as when it is closed\n");
        g_gone = true;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    return 0;
}

int onDisplayLost(void*) {
    // Xlib ends the process when this returns: what the run has to finish is finished here.
    std::fprintf(stderr, "kiwadorin: the connection to the display was lost; the run ends\n");
    if (g_finish) std::exchange(g_finish, nullptr)();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

namespace {
ErrorHandler (*g_setError)(ErrorHandler) = nullptr;
IoErrorHandler (*g_setIoError)(IoErrorHandler) = nullptr;
}  // namespace

void watchWindowGone(std::function<void()> finish) {
    g_finish = std::move(finish);
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;  // another video driver (Wayland, offscreen): it has no such ending
    g_setError = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
    g_setIoError = reinterpret_cast<IoErrorHandler (*)(IoErrorHandler)>(dlsym(x11, "XSetIOErrorHandler"));
    // SDL keeps libX11 loaded for as long as the window lives; this handle only found it.
    dlclose(x11);
    keepWatchingWindow();
}

bool windowWentAway() { return g_gone; }

void keepWatchingWindow() {
    // The video driver sets handlers of its own around some calls and may leave its first one
    // behind, so these go back in every frame.
    if (g_setError) g_setError(onProtocolError);
    if (g_setIoError) g_setIoError(onDisplayLost);
}

}  // namespace kw::module
