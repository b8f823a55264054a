// Runs the built runner on a script and reads back what it left: exit status, standard
// error, trace events (parsed), dumps. Every run fails its test when the trace shows an
// asset that was asked for and not found, unless the run says it expects that.
#pragma once

#include <rapidjson/document.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

struct Run {
    std::vector<std::string> args;  // options; --headless and --trace are added
    std::string script;             // written to a file and passed with --script (none when empty)
    bool allowMissingAssets = false;
};

struct TraceLine {
    std::string text;
    rapidjson::Document doc;
};

class TempDir;

class Result {
public:
    int status = -1;
    std::string out;   // standard output
    std::string err;   // standard error
    std::string traceText;
    std::vector<TraceLine> trace;
    std::string dir;   // the run's working folder: scripts write dumps here by relative name

    // Events with "ev" equal to `ev`, in order.
    std::vector<const rapidjson::Value*> events(const char* ev) const;
    // The first event of that kind whose string field `key` equals `value`, or null.
    const rapidjson::Value* find(const char* ev, const char* key, const char* value) const;
    // A file the run wrote into its folder, parsed; a failed parse fails the test.
    rapidjson::Document json(const std::string& name) const;
    std::string file(const std::string& name) const;

    std::shared_ptr<TempDir> folder;  // keeps `dir` until the result dies
};

Result run(const Run& r);

// A fresh folder, removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The first node of a dumped tree, depth first from `node`, that passes `test`; null when none does.
const rapidjson::Value* findNode(const rapidjson::Value& node, const std::function<bool(const rapidjson::Value&)>& test);

// The running scene's child of type `type` in a dump (the game layer); null when the dump has no
// scene or the scene no such child.
const rapidjson::Value* gameLayer(const rapidjson::Document& dump, const std::string& type);

// Every scene name the built runner lists, in its order.
std::vector<std::string> registeredScenes();

// Audio events of one op (and, when given, a name starting with `name`), in order.
std::vector<const rapidjson::Value*> sounds(const Result& r, const char* op, const char* name = nullptr);
// The nth scene change to the scene named `to`, or null.
const rapidjson::Value* replaceTo(const Result& r, const char* to, size_t nth = 0);
// An event's "t", -1 for none.
double timeOf(const rapidjson::Value* e);

// A number as a script writes it: fixed, with `places` decimals.
std::string fmt(double v, int places = 3);

// A point of a dumped node: its "world" position or the centre of its "box".
struct Pt {
    double x = 0, y = 0;
};
Pt worldOf(const rapidjson::Value& n);
Pt centreOf(const rapidjson::Value& n);

// String field of an object, "" when absent or not a string.
std::string str(const rapidjson::Value& v, const char* key);
double num(const rapidjson::Value& v, const char* key);

// An X display of its own under Xvfb, for tests of the runner's window; stopped when the object
// dies, however the test ends.
class VirtualDisplay {
public:
    // Whether Xvfb and xdotool are installed (scripts/setup.sh installs them).
    static bool available();
    // Starts Xvfb on a display number from `base` and the process id and waits until it answers.
    explicit VirtualDisplay(int base);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool up() const { return up_; }
    const std::string& name() const { return name_; }
    // The prefix of a shell command that talks to this display ("DISPLAY=:N ").
    std::string env() const { return "DISPLAY=" + name_ + " "; }
    // The runner in a window on this display, with `args`, silent sound and standard error
    // discarded; its process id.
    int startRunner(const std::vector<std::string>& args) const;

private:
    std::string name_;
    int pid_ = -1;
    bool up_ = false;
};

}  // namespace sim
