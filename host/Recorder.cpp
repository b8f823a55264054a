#include "Recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "Executor.h"
#include "Options.h"
#include "Script.h"
#include "engine/Application.h"
#include "engine/EventDispatcher.h"
#include "engine/Trace.h"

namespace kw {

namespace {

constexpr size_t kRecentKept = 200;

// Enough digits that a float read back is the same float.
std::string point(eng::Vec2 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g %.9g", static_cast<double>(p.x), static_cast<double>(p.y));
    return buf;
}

OptionRow recordOption{"--record", "FILE",
                       "write every input of the run (script, window or monkey) to FILE as a script that "
                       "replays it headless, frame for frame",
                       [](Options& o, const std::string& v) -> std::string {
                           if (v.empty()) return "expected a file name, got an empty value";
                           o.extra["record"] = v;
                           return "";
                       }};

// `frames N` lines for a gap of n frames, each within the script's limit.
std::string framesLines(long n) {
    std::string s;
    for (; n > 0; n -= std::min(n, kMaxFrames)) s += "frames " + std::to_string(std::min(n, kMaxFrames)) + "\n";
    return s;
}

}  // namespace

Recorder& Recorder::get() {
    static Recorder r;
    return r;
}

std::string Recorder::replayOptions(const Options& o) {
    std::string s = "--headless --seed " + std::to_string(o.seed) + " --window " + std::to_string(o.windowW) + "x" +
                    std::to_string(o.windowH);
    if (!o.start.empty()) s += " --start " + o.start;
    if (o.tablet) s += " --tablet";
    if (o.package != Options().package) s += " --package " + o.package;
    if (o.version != Options().version) s += " --version " + o.version;
    if (o.country != Options().country) s += " --country " + o.country;
    for (const char* key : {"lang", "content-server", "promo-server", "more-apps-server", "store-server", "maker-domain"})
        if (auto it = o.extra.find(key); it != o.extra.end()) s += std::string(" --") + key + " " + it->second;
    return eng::redactSecrets(s);
}

std::string Recorder::start(const std::string& path, const Options& o) {
    base_ = lastFrame_ = Executor::stepsTaken();
    options_ = replayOptions(o);
    eng::input::setObserver([this](const eng::input::Event& e) { input(e); });
    if (path.empty()) return "";
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) return "option --record " + path + ": cannot write the file: " + std::strerror(errno);
    std::fprintf(file_,
                 "# kiwadorin recording: seed %u, window %dx%d, start %s\n"
                 "# replay: kiwadorin %s --script %s\n",
                 o.seed, o.windowW, o.windowH, o.start.empty() ? "(the normal first scene)" : o.start.c_str(),
                 options_.c_str(), path.c_str());
    std::fflush(file_);
    return "";
}

void Recorder::input(const eng::input::Event& e) {
    using eng::input::Kind;
    bool touch = e.kind == Kind::TouchBegan || e.kind == Kind::TouchMoved || e.kind == Kind::TouchEnded ||
                 e.kind == Kind::TouchCancelled;
    // Fingers the script cannot name (an engine test's own ids) are not recorded.
    if (touch && (e.touchId < 0 || e.touchId >= Executor::kFingers)) return;
    bool& down = down_[static_cast<size_t>(touch ? e.touchId : 0)];
    // Finger 0 is written without its id, as scripts of one finger are.
    const std::string id = e.touchId == Executor::kTouchId ? "" : " " + std::to_string(e.touchId);
    // A touch dismisses the desktop's message box, as tapping its button would (every touch of the
    // run, script, window or monkey, passes here).
    if (e.kind == Kind::TouchBegan) eng::DesktopHost::get().message.shown = false;
    switch (e.kind) {
        case Kind::TouchBegan:
            if (down) put("cancel" + id);  // as the dispatcher does with a second began
            down = true;
            put("down " + point(e.point) + id);
            break;
        case Kind::TouchMoved:
            if (down) put("move " + point(e.point) + id);
            break;
        case Kind::TouchEnded:
            if (down) put("up " + point(e.point) + id);
            down = false;
            break;
        case Kind::TouchCancelled:
            if (down) put("cancel" + id);
            down = false;
            break;
        // The script's `key back` presses and releases in one frame; the game acts on the press.
        case Kind::KeyPressed:
            if (e.keyCode == static_cast<int>(eng::KeyCode::KEY_BACK)) put("key back");
            break;
        case Kind::KeyReleased: break;
        case Kind::Background: put("background"); break;
        case Kind::Foreground: put("foreground"); break;
    }
}

void Recorder::command(const std::string& line) { put(line); }

void Recorder::timing(const std::string& line) {
    // During a frame: a replay gives it before that frame, as it gives the inputs.
    long now = Executor::stepsTaken() - base_ - (Executor::inStep() ? 1 : 0);
    write(std::max(now, lastFrame_), line);
}

void Recorder::note(const std::string& text) { write(Executor::stepsTaken() - base_, "# " + text); }

void Recorder::put(const std::string& raw) {
    // A followed link or a host event may carry the content server's key.
    const std::string line = eng::redactSecrets(raw);
    long now = Executor::stepsTaken() - base_;
    ++count_;
    recent_.push_back({now, line});
    if (recent_.size() > kRecentKept) recent_.pop_front();
    write(now, line);
}

void Recorder::write(long frame, const std::string& line) {
    if (!file_) return;
    // A followed link or a host event may carry the content server's key.
    std::fputs((framesLines(frame - lastFrame_) + eng::redactSecrets(line) + "\n").c_str(), file_);
    lastFrame_ = frame;
    // Line by line: a recording survives a crash of the game up to its last input.
    std::fflush(file_);
}

void Recorder::finish() {
    eng::input::setObserver(nullptr);
    if (!file_) return;
    long now = Executor::stepsTaken() - base_;
    std::fputs(framesLines(now - lastFrame_).c_str(), file_);
    lastFrame_ = now;
    std::fclose(file_);
    file_ = nullptr;
}

std::string Recorder::lastInputs(size_t n) const {
    size_t from = recent_.size() > n ? recent_.size() - n : 0;
    // A touch that began before the kept inputs cannot be moved or lifted by the script.
    std::array<bool, Executor::kFingers> down{};
    std::string s;
    long at = 0;
    for (size_t i = from; i < recent_.size(); ++i) {
        const Entry& e = recent_[i];
        std::istringstream words(e.line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        const bool touch = w[0] == "down" || w[0] == "move" || w[0] == "up" || w[0] == "cancel";
        if (touch) {
            const size_t idAt = w[0] == "cancel" ? 1 : 3;
            const int finger = w.size() > idAt ? std::stoi(w[idAt]) : Executor::kTouchId;
            bool& isDown = down[static_cast<size_t>(finger)];
            if (w[0] != "down" && !isDown) continue;
            isDown = w[0] == "down" || w[0] == "move";
        }
        s += framesLines(e.frame - at);
        at = e.frame;
        s += e.line + "\n";
    }
    long now = Executor::stepsTaken() - base_;
    return s + framesLines(now - at);
}

}  // namespace kw
