// kiwadorin: the game without a phone. Boots the engine, plays a script of input commands
// frame by frame, writes the trace and dumps; in a window (unless --headless) the script plays
// at its real pace and the game is then played with the mouse. Exit status: 0 done, 1 a
// command failed (an `until` that timed out), 2 a bad option or script line, or no window.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

#include "Boot.h"
#include "Drive.h"
#include "Dump.h"
#include "Executor.h"
#include "KiwadorinSettings.h"
#include "Options.h"
#include "Output.h"
#include "NetReplay.h"
#include "Recorder.h"
#include "Script.h"
#include "TraceWriter.h"
#include "Window.h"
#include "WindowGone.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/SceneRegistry.h"
#include "engine/Trace.h"
#include "engine/net/Net.h"

namespace {

// A bad script line is echoed: through the filter that every log line passes.
int usageError(const std::string& msg) {
    std::fprintf(stderr, "kiwadorin: %s\n", eng::redactSecrets(msg).c_str());
    return 2;
}

bool readScript(const std::string& name, std::string& out) {
    if (name == "-") {
        out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (auto& x : v) s += (s.empty() ? "" : ", ") + x;
    return s.empty() ? "none" : s;
}

}  // namespace

kw::OptionRow listScenes{"--list-scenes", "", "print the names of the scenes --start knows, one a line, and exit",
                         [](kw::Options& o, const std::string&) {
                             o.extra["list-scenes"] = "1";
                             return std::string();
                         }};

int main(int argc, char** argv) {
    kw::Options opts;
    if (std::string err = kw::parseOptions(argc, argv, opts); !err.empty()) return usageError(err);
    if (opts.extra.count("list-scenes")) {
        for (const std::string& name : eng::SceneRegistry::names()) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (opts.help) {
        kw::printHelp(stdout);
        std::printf("\n");
        kw::printCommandHelp(stdout);
        std::printf("\nexit status: 0 at the end of the script or when the game ends its run loop; 1 when a\n"
                    "command fails (an until that times out, a dump or screenshot that cannot be written); 2\n"
                    "for a bad option or script line, or a window that cannot be opened.\n");
        std::printf("\nbuilt with KW_GATE_LINKS_OUT=%s (links out of the app open the parental gate first: %s)\n",
                    kw::settings::gateLinksOut ? "ON" : "OFF", kw::settings::gateLinksOut ? "yes" : "no");
        return 0;
    }

    std::vector<kw::Command> script;
    if (!opts.script.empty()) {
        std::string text;
        if (!readScript(opts.script, text)) return usageError("option --script " + opts.script + ": cannot read the file");
        std::string name = opts.script == "-" ? "<stdin>" : opts.script;
        if (std::string err = kw::parseScript(text, name, script); !err.empty()) return usageError(err);
    }
    if (!opts.start.empty() && !eng::SceneRegistry::has(opts.start))
        return usageError("option --start " + opts.start + ": unknown scene (known: " +
                          joined(eng::SceneRegistry::names()) + ")");
    // Before the launch: the window's real size is the screen size the game lays itself out for.
    if (!opts.headless) {
        if (std::string err = kw::openWindow(opts); !err.empty())
            return usageError("cannot open the window: " + err + " (use --headless to run without one)");
    }

    // The trace opens first, so that what the set-up writes and logs (--lang) is in it.
    kw::TraceWriter trace;
    const bool drive = kw::driving(opts);
    // The driver's answers own standard output.
    if (drive && opts.trace == "-") return usageError("option --drive answers on standard output: give --trace a file");
    if (drive && !opts.script.empty()) return usageError("option --drive reads its commands from standard input: drop --script");
    if (std::string err = trace.open(drive && opts.trace.empty() ? "/dev/null" : opts.trace); !err.empty())
        return usageError("option --trace: " + err);
    kw::setOutputFolderFrom(opts.trace);
    kw::DataDir data;
    if (std::string err = data.prepare(opts.data); !err.empty()) return usageError(err);
    if (data.isTemporary()) {
        trace.rewrite(data.path(), "<data>");
        kw::dumpRewrite(data.path(), "<data>");
    }
    if (std::string err = kw::configureEngine(opts, data.path()); !err.empty()) return usageError(err);
    // A folder removed at exit: its writes need not wait for the disk.
    if (data.isTemporary()) eng::FileUtils::getInstance()->setDurableWrites(false);
    kw::TraceWriter::traceSceneChanges();
    kw::TraceWriter::traceTouches();

    // Before the launch: whatever the game does from its first frame on is recorded.
    auto record = opts.extra.find("record");
    const bool recording = record != opts.extra.end();
    if (std::string err = kw::Recorder::get().start(recording ? record->second : "", opts); !err.empty())
        return usageError(err);
    kw::prepareNetReplay(script, recording);

    if (!opts.headless) {
        kw::startWindowMode();
        kw::watchWindowGone([&data] {
            kw::Recorder::get().finish();
            if (data.isTemporary()) {
                std::error_code ec;
                std::filesystem::remove_all(data.path(), ec);
            }
        });
    }

    std::unique_ptr<eng::Application> app;
    int status = 0;
    if (std::string err = kw::bootFirstScene(opts, app); !err.empty()) {
        std::fprintf(stderr, "kiwadorin: %s\n", eng::redactSecrets(err).c_str());
        status = 1;
    } else {
        kw::Executor ex;
        status = drive ? kw::drive(ex, std::cin, stdout) : ex.run(script);
        if (!opts.headless && status == 0) kw::runWindowUntilClosed(recording);
    }
    kw::Recorder::get().finish();

    // Whatever the scenes do while they are torn down is not part of the run.
    trace.close();
    eng::Director::reset();
    // Before the temporary data folder goes: a download still running would write into it.
    eng::net::shutdown();
    app.reset();
    if (!opts.headless) kw::endWindowMode();
    if (kw::windowWentAway()) {
        // The video driver's own shutdown at exit would end the process on the lost window.
        if (data.isTemporary()) {
            std::error_code ec;
            std::filesystem::remove_all(data.path(), ec);
        }
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
