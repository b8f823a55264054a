/*
 * Takes the program from parsed options to a running first scene: a data folder is made ready, the
 * engine's global state is set from the options, then either the game's own application or a
 * built-in demo launch puts a scene on the director. Each step returns an empty string on success
 * and a message for the user on failure. The steps share the engine's singletons, so the settings
 * must be in place before the first scene is built.
 */
#include "Boot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "Options.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/LaunchLayout.h"
#include "engine/Random.h"
#include "engine/SceneRegistry.h"
#include "engine/UserDefault.h"

namespace kw {

namespace {
// The demo lays itself out as the game does: 768 points high, at most 1366 wide.
constexpr eng::LaunchLayout kDemoLayout{{1366, 768}, {1366, 768}};
}  // namespace

// Only a folder made by prepare is deleted; one the user named is left with its contents.
DataDir::~DataDir() {
    if (temporary_ && !path_.empty()) eng::FileUtils::getInstance()->removeDirectory(path_);
}

std::string DataDir::prepare(const std::string& given) {
    auto* fu = eng::FileUtils::getInstance();
    if (!given.empty()) {
        if (!fu->createDirectory(given)) return "option --data " + given + ": cannot create the folder";
        // Found out now rather than at the first settings write, which only logs.
        std::string probe = (std::filesystem::path(given) / ".kiwadorin-probe-XXXXXX").string();
        // mkstemp writes the real name over the X's in place, which is why the unlink below
        // removes the right file.
        int fd = ::mkstemp(probe.data());
        if (fd < 0) return "option --data " + given + ": the folder cannot be written (" + std::strerror(errno) + ")";
        ::close(fd);
        ::unlink(probe.c_str());
        // Set only once the probe has succeeded, so a refused folder leaves the object as it was.
        path_ = given;
        temporary_ = false;
        return "";
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "kiwadorin-data-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return std::string("cannot create a temporary data folder: ") + std::strerror(errno);
    path_ = tmpl;
    temporary_ = true;
    return "";
}

std::string configureEngine(const Options& o, const std::string& dataDir) {
    eng::RandomEngine::seed(o.seed);
    std::srand(o.seed);

    auto* fu = eng::FileUtils::getInstance();
    std::string assets = o.assets.empty() ? std::string(KW_ASSETS_DIR) : o.assets;
    if (!fu->isDirectoryExist(assets)) return "option --assets " + assets + ": no such folder";
    fu->setSearchPaths({assets});
    fu->setWritablePath(dataDir);
    // Comes after the writable path is set and before the installer settings are applied, so those
    // land on settings reset for this data folder.
    eng::UserDefault::reset();
    applyInstallerSettings(o);

    auto& host = eng::DesktopHost::get();
    host.packageName = o.package;
    host.tablet = o.tablet;
    host.version = o.version;
    host.country = o.country;
    return "";
}

std::string bootFirstScene(const Options& o, std::unique_ptr<eng::Application>& app) {
    auto* director = eng::Director::getInstance();
    auto& hooks = eng::RunnerHooks::get();
    eng::SceneRegistry::setStartName(o.start);
    const eng::Size frame(static_cast<float>(o.windowW), static_cast<float>(o.windowH));

    if (hooks.createApplication) {
        // The caller's pointer owns the application, so it lives on after this function returns;
        // in the demo branch the pointer is not touched.
        app.reset(hooks.createApplication());
        if (!app) return "the game's application object could not be created";
        app->initGLContextAttrs();
        director->setOpenGLView(eng::GLView::createWithFrameSize(hooks.viewName, frame));
        if (!app->applicationDidFinishLaunching()) return "the game's launch failed";
    } else {
        auto* view = eng::GLView::createWithFrameSize(hooks.viewName, frame);
        director->setOpenGLView(view);
        director->setDisplayStats(false);
        director->setAnimationInterval(1.0 / 60);
        eng::applyLaunchLayout(view, kDemoLayout);
        director->runWithScene(eng::SceneRegistry::createFirst([] { return eng::SceneRegistry::create(kDemoFirstScene); }));
    }
    // An application that does not honour the start name still gets the scene asked for.
    if (!o.start.empty() && eng::SceneRegistry::gameLayerName(director->getCurrentScene()) != o.start) {
        eng::Scene* s = eng::SceneRegistry::create(o.start);
        if (!s) return "the scene " + o.start + " could not be built";
        // replaceScene is used only when a scene is already running; otherwise this one has to
        // start the director.
        if (director->getRunningScene())
            director->replaceScene(s);
        else
            director->runWithScene(s);
    }
    if (!director->getRunningScene()) return "no scene is running after the launch";
    return "";
}

}  // namespace kw
