// The application object: the engine calls it at launch and when the host goes to the
// background or comes back. Open-URL, version text and the system message box go to the
// host; on the desktop to the host stand-in, which traces them.
#pragma once

#include <string>

namespace eng {

class Application {
public:
    Application();
    virtual ~Application();
    // The one application object (the most recently constructed), or null.
    static Application* getInstance();

    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}

    bool openURL(const std::string& url);
    std::string getVersion() const;
};

// The native application hook: what runs once when the host has loaded the library, with the
// Java environment (a JNIEnv*; null off a device), to create the game's application object.
// The game library installs it during static initialisation; JNI_OnLoad runs it.
using NativeAppHook = void (*)(void* jniEnv);
void setNativeAppHook(NativeAppHook hook);
// Runs the installed hook; false when none is installed.
bool runNativeAppHook(void* jniEnv);

// Shows a system message box (traced as {"ev":"message"} on the desktop).
void messageBox(const std::string& text, const std::string& title);

// What the desktop stand-in for the Java host answers; the runner fills it from its options.
struct DesktopHost {
    std::string packageName = "com.example.desktop";
    bool tablet = false;
    std::string version = "1.0";
    std::string country = "US";
    // The system message box that is up, as the desktop draws it over the game; the next touch
    // dismisses it (it takes no input of its own).
    struct Message {
        bool shown = false;
        std::string title, text;
    } message;
    static DesktopHost& get();
};

}  // namespace eng
