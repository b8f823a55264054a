/*
 * Keeps the current application object and the launch hook in function-local statics, and serves
 * host requests on the desktop by tracing them and using the shared DesktopHost record.
 */
#include "engine/Application.h"

#include "engine/Trace.h"

namespace eng {

namespace {
Application*& instanceRef() {
    static Application* app = nullptr;
    return app;
}
}  // namespace

Application::Application() { instanceRef() = this; }

Application::~Application() {
    // When a newer object has registered since, destroying the older one must leave that
    // registration alone.
    if (instanceRef() == this) instanceRef() = nullptr;
}

Application* Application::getInstance() { return instanceRef(); }

bool Application::openURL(const std::string& url) {
    TraceEvent("url").field("url", url);
    return true;
}

std::string Application::getVersion() const { return DesktopHost::get().version; }

namespace {
// A local static is ready on first use, so a hook can be installed during another source file's
// static initialisation.
NativeAppHook& nativeAppHookRef() {
    static NativeAppHook hook = nullptr;
    return hook;
}
}  // namespace

void setNativeAppHook(NativeAppHook hook) { nativeAppHookRef() = hook; }

bool runNativeAppHook(void* jniEnv) {
    NativeAppHook hook = nativeAppHookRef();
    if (!hook) return false;
    hook(jniEnv);
    return true;
}

void messageBox(const std::string& text, const std::string& title) {
    TraceEvent("message").field("title", title).field("text", text);
    DesktopHost::get().message = {true, title, text};
}

DesktopHost& DesktopHost::get() {
    static DesktopHost host;
    return host;
}

}  // namespace eng
