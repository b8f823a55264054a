/*
 * Starts the game runner as a child process in a folder of its own and turns what it leaves behind
 * into a Result that tests can query. A run writes the script, forks, waits, then reads the output
 * files and parses the trace line by line, reporting broken lines as test failures on the way. The
 * query functions then filter the parsed trace, or walk a dumped node tree, and return pointers
 * into those documents, so the Result or dump must outlive them. VirtualDisplay serves runs that
 * need a window: it keeps an X server alive for its own lifetime and starts runners against it.
 */
#include "sim/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/FileUtils.h"

namespace sim {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp overwrites the six X's in place, hence a writable string. If it fails, path_ stays
    // empty, which run() checks for.
    std::string tmpl = (fs::temp_directory_path() / "kw-sim-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

namespace {

std::string slurp(const std::string& path) { return eng::FileUtils::getInstance()->getStringFromFile(path); }

// {"t":<seconds with exactly 3 decimals>,"ev":"<name>" and then a field or the end.
bool hasTraceHead(const std::string& line) {
    const std::string open = "{\"t\":";
    if (line.rfind(open, 0) != 0) return false;
    size_t i = open.size(), start = i;
    auto digit = [&line](size_t k) { return k < line.size() && line[k] >= '0' && line[k] <= '9'; };
    while (digit(i)) ++i;
    // At least one digit, and no padding zero: 0.500 and 12.345 pass, 07.500 does not.
    if (i == start || (line[start] == '0' && i - start > 1)) return false;
    if (i >= line.size() || line[i++] != '.') return false;
    for (int k = 0; k < 3; ++k, ++i)
        if (!digit(i)) return false;
    const std::string ev = ",\"ev\":\"";
    if (line.compare(i, ev.size(), ev) != 0) return false;
    i += ev.size();
    size_t nameStart = i;
    while (i < line.size() && std::isalpha(static_cast<unsigned char>(line[i]))) ++i;
    // The name needs at least one letter and nothing but letters, then its closing quote and a
    // comma or brace.
    return i > nameStart && i + 1 < line.size() && line[i] == '"' && (line[i + 1] == ',' || line[i + 1] == '}');
}

bool hasArg(const std::vector<std::string>& args, const std::string& name) {
    // Accepts both "--trace" and "--trace=x", but not a longer option that merely begins the same
    // way.
    for (auto& a : args)
        if (a == name || a.rfind(name + "=", 0) == 0) return true;
    return false;
}

}  // namespace

Result run(const Run& r) {
    Result res;
    res.folder = std::make_shared<TempDir>();
    res.dir = res.folder->path();
    if (res.dir.empty()) {
        ADD_FAILURE() << "cannot create a folder for the run";
        return res;
    }
    std::vector<std::string> args = {KW_RUNNER};
    if (!hasArg(r.args, "--headless")) args.push_back("--headless");
    // A caller who passes --trace takes over where it goes, and the trace is then read from
    // standard output.
    bool traceToFile = !hasArg(r.args, "--trace");
    if (traceToFile) args.insert(args.end(), {"--trace", "trace.jsonl"});
    if (!r.script.empty()) {
        // The unnamed stream closes at the end of this statement, so the script is fully on disk
        // before the child starts.
        std::ofstream(res.dir + "/script.txt") << r.script;
        args.insert(args.end(), {"--script", "script.txt"});
    }
    args.insert(args.end(), r.args.begin(), r.args.end());

    // A temporary folder of the run's own, so that whatever the run leaves in it shows.
    const std::string tmp = res.dir + "/tmp";
    std::error_code ec;
    fs::create_directory(tmp, ec);

    std::vector<char*> argv;
    // These pointers reach into the strings of args, which must not change from here until the
    // exec.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Made before the fork: the child only calls what is safe there.
    std::vector<std::string> envStrings = {"TMPDIR=" + tmp};
    // The inherited TMPDIR is dropped so that the one set above is the only one the child sees.
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("TMPDIR=", 0) != 0) envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        // From here relative names such as script.txt and trace.jsonl land in the run's folder. A
        // relative runner path would be looked up there too.
        if (::chdir(res.dir.c_str()) != 0) ::_exit(126);
        int in = ::open("/dev/null", O_RDONLY);
        int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "cannot start the runner";
        return res;
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    // A signal maps to 128 plus its number, as in a shell: an abort, signal 6, gives 134. 126 and
    // 127 can also come from the child's own failed setup or exec.
    res.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    res.out = slurp(res.dir + "/stdout.txt");
    res.err = slurp(res.dir + "/stderr.txt");
    res.traceText = traceToFile ? slurp(res.dir + "/trace.jsonl") : res.out;

    for (auto it = fs::directory_iterator(tmp, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        ADD_FAILURE() << "the run left " << it->path().filename().string() << " in its temporary folder";

    // Every line begins with the game time to the millisecond, then the event's name.
    std::istringstream lines(res.traceText);
    for (std::string line; std::getline(lines, line);) {
        TraceLine tl;
        tl.text = line;
        // A bad head alone is reported but the line is still kept; only a line that fails the
        // check below is left out of the trace.
        if (!hasTraceHead(line)) ADD_FAILURE() << "trace line without its t and ev first: " << line;
        tl.doc.Parse(line.c_str());
        if (tl.doc.HasParseError() || !tl.doc.IsObject() || !tl.doc.HasMember("t") || !tl.doc["t"].IsNumber() ||
            !tl.doc.HasMember("ev") || !tl.doc["ev"].IsString()) {
            ADD_FAILURE() << "not a trace line: " << line;
            continue;
        }
        res.trace.push_back(std::move(tl));
    }
    if (!r.allowMissingAssets) {
        for (const auto* a : res.events("asset")) {
            if (a->HasMember("found") && (*a)["found"].IsBool() && !(*a)["found"].GetBool())
                ADD_FAILURE() << "the run asked for an asset the kit lacks: " << str(*a, "kind") << " "
                              << str(*a, "name");
        }
    }
    return res;
}

std::vector<const rapidjson::Value*> Result::events(const char* ev) const {
    std::vector<const rapidjson::Value*> out;
    // Trace order is kept. The pointers hold only while this Result's trace is alive and
    // unchanged.
    for (auto& tl : trace)
        if (str(tl.doc, "ev") == ev) out.push_back(&tl.doc);
    return out;
}

const rapidjson::Value* Result::find(const char* ev, const char* key, const char* value) const {
    // str() gives "" for an absent key, so searching for "" also matches events without it.
    for (auto* e : events(ev))
        if (str(*e, key) == value) return e;
    return nullptr;
}

std::string Result::file(const std::string& name) const { return slurp(dir + "/" + name); }

rapidjson::Document Result::json(const std::string& name) const {
    rapidjson::Document d;
    std::string text = file(name);
    d.Parse(text.c_str());
    // Empty text is a parse error too, so a dump that was never written fails here.
    if (d.HasParseError()) ADD_FAILURE() << name << " is not JSON: " << text.substr(0, 200);
    return d;
}

const rapidjson::Value* findNode(const rapidjson::Value& node, const std::function<bool(const rapidjson::Value&)>& test) {
    // Parent first, then children in order, so the first match in that order wins. A test that
    // always returns false visits the whole tree, which lets callers collect nodes.
    if (test(node)) return &node;
    for (auto& c : node["children"].GetArray())
        if (auto* f = findNode(c, test)) return f;
    return nullptr;
}

std::string str(const rapidjson::Value& v, const char* key) {
    if (!v.IsObject() || !v.HasMember(key) || !v[key].IsString()) return "";
    return v[key].GetString();
}

double num(const rapidjson::Value& v, const char* key) {
    // A missing or non-numeric field reads as 0, the same as a real zero.
    if (!v.IsObject() || !v.HasMember(key) || !v[key].IsNumber()) return 0;
    return v[key].GetDouble();
}

const rapidjson::Value* gameLayer(const rapidjson::Document& dump, const std::string& type) {
    if (!dump.HasMember("root") || dump["root"].IsNull()) return nullptr;
    // Looks only at the root's direct children, unlike findNode.
    for (auto& c : dump["root"]["children"].GetArray())
        if (str(c, "type") == type) return &c;
    return nullptr;
}

std::vector<std::string> registeredScenes() {
    std::vector<std::string> names;
    if (std::FILE* p = ::popen(KW_RUNNER " --list-scenes", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p)) {
            std::string s(line);
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            if (!s.empty()) names.push_back(s);
        }
        ::pclose(p);
    }
    return names;
}

std::vector<const rapidjson::Value*> sounds(const Result& r, const char* op, const char* name) {
    std::vector<const rapidjson::Value*> out;
    // The name is a prefix, so "sfx/touch" also finds longer names; null accepts every name.
    for (auto* e : r.events("audio"))
        if (str(*e, "op") == op && (!name || str(*e, "name").rfind(name, 0) == 0)) out.push_back(e);
    return out;
}

const rapidjson::Value* replaceTo(const Result& r, const char* to, size_t nth) {
    // nth counts from 0 and drops only on a matching target: with 1, the first match lowers it to
    // 0 and the second is returned.
    for (auto* e : r.events("replace"))
        if (str(*e, "to") == to && nth-- == 0) return e;
    return nullptr;
}

// -1 marks a missing event, as trace times carry no sign.
double timeOf(const rapidjson::Value* e) { return e ? num(*e, "t") : -1; }

std::string fmt(double v, int places) {
    char b[32];
    std::snprintf(b, sizeof b, "%.*f", places, v);
    return b;
}

Pt worldOf(const rapidjson::Value& n) { return {n["world"][0].GetDouble(), n["world"][1].GetDouble()}; }
Pt centreOf(const rapidjson::Value& n) {
    // The box is left, bottom, width, height: 20, 700, 100, 48 gives the centre 70, 724.
    const auto& b = n["box"];
    return {b[0].GetDouble() + b[2].GetDouble() / 2, b[1].GetDouble() + b[3].GetDouble() / 2};
}

bool VirtualDisplay::available() {
    return std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") == 0;
}

// The process id spreads parallel test processes over 400 display numbers: base 100 and pid 1234
// give :134.
VirtualDisplay::VirtualDisplay(int base) : name_(":" + std::to_string(base + ::getpid() % 400)) {
    pid_ = ::fork();
    if (pid_ == 0) {
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 2);
        execlp("Xvfb", "Xvfb", name_.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The server needs time to accept connections, so it is polled up to 100 times, 50 ms apart.
    // up_ stays false if it never answers.
    for (int i = 0; i < 100 && !up_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        up_ = std::system((env() + "xdotool getmouselocation >/dev/null 2>&1").c_str()) == 0;
    }
}

VirtualDisplay::~VirtualDisplay() {
    // Without a child there is nothing to stop, and kill() with -1 would signal every process it
    // may reach.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

int VirtualDisplay::startRunner(const std::vector<std::string>& args) const {
    pid_t runner = ::fork();
    if (runner == 0) {
        ::setenv("DISPLAY", name_.c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 2);
        // execv wants writable strings, so the const arguments are copied first.
        std::vector<std::string> all = args;
        std::vector<char*> argv = {const_cast<char*>(KW_RUNNER)};
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(KW_RUNNER, argv.data());
        ::_exit(127);
    }
    // Returns at once with the child's pid, or -1 if the fork failed; waiting for the runner is
    // left to the caller.
    return runner;
}

}  // namespace sim
