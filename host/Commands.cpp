// The script's built-in commands.
#include <algorithm>

#include "Dump.h"
#include "Executor.h"
#include "Recorder.h"
#include "Script.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/SceneRegistry.h"

namespace kw {

namespace {

// Takes two neighbouring numbers from index i, so `drag` reads its start at 0 and its end at 2.
// The caller must make sure that i + 1 is still inside nums.
eng::Vec2 point(const Command& c, size_t i) {
    return {static_cast<float>(c.nums[i]), static_cast<float>(c.nums[i + 1])};
}

// Looks at st.touchDown alone, so fingers noted in st.otherFingers do not stop a tap or a drag. It
// leaves the state as it is, because both commands lift what they put down.
std::string needsNoTouch(const Command& c, const ParseState& st) {
    if (st.touchDown) return c.words[0] + " while a touch is down (end it first with up or cancel)";
    return "";
}

// The finger of `down`, `move`, `up` and `cancel`: the optional last word, 0 without it.
int fingerOf(const Command& c) { return c.strs.empty() ? Executor::kTouchId : c.strs[0][0] - '0'; }

// kTouchId has a flag of its own, the other fingers one bit each: finger 3 is down when bit 3
// (value 8) is set.
bool fingerDown(const ParseState& st, int finger) {
    return finger == Executor::kTouchId ? st.touchDown : (st.otherFingers >> finger & 1u) != 0;
}

void setFinger(ParseState& st, int finger, bool down) {
    if (finger == Executor::kTouchId)
        st.touchDown = down;
    else if (down)
        st.otherFingers |= 1u << finger;
    else
        st.otherFingers &= ~(1u << finger);
}

// Has to pass before fingerOf is used, as that reads only the first character: "12" would count as
// finger 1. A missing ID is fine and means the default finger.
std::string badFinger(const Command& c) {
    if (c.strs.empty()) return "";
    const std::string& id = c.strs[0];
    if (id.size() != 1 || id[0] < '0' || id[0] >= '0' + Executor::kFingers)
        return "ID must be a finger from 0 to " + std::to_string(Executor::kFingers - 1) + ", got " + quoted(id);
    return "";
}

std::string fingerName(const Command& c) {
    return c.strs.empty() ? std::string("a touch") : "finger " + c.strs[0];
}

// A bad ID returns before the state is touched. In the other error the finger is down already, so
// marking it down again changes nothing.
std::string startsTouch(Command& c, ParseState& st) {
    if (std::string err = badFinger(c); !err.empty()) return err;
    const int f = fingerOf(c);
    std::string err = fingerDown(st, f) ? c.words[0] + " while " + fingerName(c) +
                                              " is down (end it first with up or cancel)"
                                        : "";
    setFinger(st, f, true);
    return err;
}

// Checks without changing the state: `move` needs nothing more, and endsTouch builds on it.
std::string needsTouch(Command& c, ParseState& st) {
    if (std::string err = badFinger(c); !err.empty()) return err;
    if (!fingerDown(st, fingerOf(c)))
        return c.words[0] + " without " + fingerName(c) + " down (start one with down)";
    return "";
}

std::string endsTouch(Command& c, ParseState& st) {
    std::string err = needsTouch(c, st);
    // With a bad ID the state must stay untouched: "x" would give finger 120 - 48 = 72, a shift
    // beyond the bits of the mask.
    if (badFinger(c).empty()) setFinger(st, fingerOf(c), false);
    return err;
}

// Hands the command's point and finger to one of the executor's touch calls.
std::function<Outcome(Executor&, const Command&)> atPoint(void (Executor::*touch)(eng::Vec2, int)) {
    // Has no checks of its own: startsTouch, needsTouch and endsTouch have vetted the finger by
    // the time the script runs.
    return [touch](Executor& ex, const Command& c) {
        (ex.*touch)(point(c, 0), fingerOf(c));
        return Outcome::Next;
    };
}

std::string knownHostEvents() {
    std::string s;
    for (auto& e : hostEventTable()) s += (s.empty() ? "" : ", ") + e.name;
    return s;
}

// Gives null for an unknown name, which both the check and the run of `host` test for.
const HostEventDef* findHostEvent(const std::string& name) {
    for (auto& e : hostEventTable())
        if (e.name == name) return &e;
    return nullptr;
}

// The condition is tested before each frame, so a scene that is running already, with no change
// pending, costs no frame.
Outcome runUntil(Executor& ex, const Command& c) {
    const std::string& want = c.strs[0];
    // While a change of scene is on its way when the command begins, the scene of that class that
    // is running then does not count: after play again the class stays and only the round is new.
    const bool wasRunning = ex.runningSceneName() == want && Executor::sceneChangePending();
    // When the wanted class was running at the start, its name cannot tell old from new. This
    // count has to rise before the wait ends.
    const long shownBefore = Executor::scenesShown();
    long left = Executor::framesFor(c.nums[0]);
    while (ex.runningSceneName() != want || (wasRunning && Executor::scenesShown() == shownBefore)) {
        // For 2 seconds left starts at 120: 120 frames run, the condition is tested once more
        // after the last, and only then does the command fail.
        if (left-- <= 0) {
            std::string now = ex.runningSceneName();
            ex.fail(c, "timed out: the running scene is " + (now.empty() ? std::string("none") : now) +
                           (now == want ? " as when the command began, not the new one" : ", not " + want));
            return Outcome::Fail;
        }
        // The end of the game's run loop is no failure here; Executor::run sees it after the
        // command and stops with status 0.
        if (!ex.frame()) return Outcome::Next;
    }
    return Outcome::Next;
}

// Refuses a misspelt scene when the script is checked, where the run would otherwise wait for it
// until the timeout.
std::string knownScene(Command& c, ParseState&) {
    if (eng::SceneRegistry::has(c.strs[0])) return "";
    std::string known;
    for (const std::string& n : eng::SceneRegistry::names()) known += (known.empty() ? "" : ", ") + n;
    return "unknown scene " + quoted(c.strs[0]) + " (known: " + known + ")";
}

// Each frame is followed by a move to the fraction i/n of the line. With S = 0.05 there are 3
// frames and moves to 1/3, 2/3 and the end itself, where the finger is lifted.
Outcome runDrag(Executor& ex, const Command& c) {
    eng::Vec2 from = point(c, 0), to = point(c, 2);
    // At least 1, so that S = 0 still gives a frame between down and up and the division by n
    // below has no zero.
    long n = std::max(1L, Executor::framesFor(c.nums[4]));
    ex.touchDown(from);
    for (long i = 1; i <= n; ++i) {
        if (!ex.frame()) return Outcome::Next;
        float f = static_cast<float>(i) / static_cast<float>(n);
        ex.touchMove(from + (to - from) * f);
    }
    ex.touchUp(to);
    return Outcome::Next;
}

}  // namespace

// Each row holds the word, its arguments, the help text, a check and the action. The check works
// on ParseState before the command runs and returns "" or an error; the action works on the
// Executor. A null check means that no further rule applies.
std::vector<CommandDef> builtinCommands() {
    return {
        {"wait", "S", "run frames for S seconds", nullptr,
         [](Executor& ex, const Command& c) {
             // The result is not needed: if the run ends on the way, Executor::run notices it
             // after the command.
             ex.frames(Executor::framesFor(c.nums[0]));
             return Outcome::Next;
         }},
        {"frames", "N", "run N frames", nullptr,
         [](Executor& ex, const Command& c) {
             ex.frames(static_cast<long>(c.nums[0]));
             return Outcome::Next;
         }},
        {"tap", "X Y", "touch down at a point, one frame, touch up there", needsNoTouch,
         [](Executor& ex, const Command& c) {
             ex.touchDown(point(c, 0));
             // The frame between lets the game run a step with the finger down. If that step ends
             // the run, no touch up is sent.
             if (ex.frame()) ex.touchUp(point(c, 0));
             return Outcome::Next;
         }},
        {"down", "X Y [ID]", "touch down at a point with finger ID (0 to 4, default 0)", startsTouch,
         atPoint(&Executor::touchDown)},
        {"move", "X Y [ID]", "move finger ID (default 0), which is down", needsTouch, atPoint(&Executor::touchMove)},
        {"up", "X Y [ID]", "lift finger ID (default 0) at a point", endsTouch, atPoint(&Executor::touchUp)},
        {"cancel", "[ID]", "cancel the touch of finger ID (default 0; as when a call takes the screen)", endsTouch,
         [](Executor& ex, const Command& c) {
             ex.touchCancel(fingerOf(c));
             return Outcome::Next;
         }},
        {"drag", "X1 Y1 X2 Y2 S", "touch down, move along the line every frame for S seconds (at least one frame), up at the end",
         needsNoTouch, runDrag},
        {"key", "back", "press and release the back key", nullptr,
         [](Executor& ex, const Command&) {
             ex.backKey();
             return Outcome::Next;
         }},
        {"background", "", "the application goes to the background", nullptr,
         [](Executor& ex, const Command&) {
             ex.background();
             return Outcome::Next;
         }},
        {"foreground", "", "the application comes back to the foreground", nullptr,
         [](Executor& ex, const Command&) {
             ex.foreground();
             return Outcome::Next;
         }},
        {"host", "EVENT [ARG...]", "deliver a host callback by its Java method name",
         [](Command& c, ParseState&) -> std::string {
             // Told apart from an unknown name, as the list of known events would be empty here.
             if (hostEventTable().empty())
                 return "host events arrive with the host bridge, which this runner is built without";
             const HostEventDef* e = findHostEvent(c.strs[0]);
             if (!e) return "unknown host event " + quoted(c.strs[0]) + " (known: " + knownHostEvents() + ")";
             // strs[0] is the event's name, so an argument, if given, is strs[1].
             bool hasArg = c.strs.size() > 1;
             if (e->arg == HostEventDef::Arg::None && hasArg) return e->name + " takes no argument";
             if (e->arg == HostEventDef::Arg::Required && !hasArg) return e->name + " needs an argument";
             // Comes after the rules on presence, so the event's own check sees "" only where a
             // missing argument is allowed.
             if (e->check) return e->check(hasArg ? c.strs[1] : std::string());
             return "";
         },
         [](Executor& ex, const Command& c) {
             // Recorded before the delivery, so that the command stands ahead of whatever the
             // event sets off.
             Recorder::get().command(c.text);
             // Looked up again by name, since the check leaves nothing in the command. An event
             // without a deliver function does nothing and still counts as done.
             if (const HostEventDef* e = findHostEvent(c.strs[0]); e && e->deliver)
                 e->deliver(ex, c.strs.size() > 1 ? c.strs[1] : std::string());
             return Outcome::Next;
         }},
        {"dump", "FILE", "write the running scene's node tree as JSON", nullptr,
         [](Executor& ex, const Command& c) {
             if (std::string err = writeDump(c.strs[0]); !err.empty()) {
                 // fail() keeps the message for takeFailure(), and the outcome Fail makes
                 // Executor::run stop with status 1.
                 ex.fail(c, err);
                 return Outcome::Fail;
             }
             return Outcome::Next;
         }},
        {"until", "SCENE S",
         "run frames until SCENE is the running scene, at most S seconds (else exit 1); while a change of scene "
         "is on its way (after play again), the new one",
         knownScene, runUntil},
    };
}

}  // namespace kw
