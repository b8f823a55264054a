// Taps, drags and waits by what is shown: `tap-on NAME [N]`, `drag-on NAME X Y S` and
// `until-shown NAME S`. A script that names what it touches plays the same at every screen shape,
// where design points of the content move with the shape.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Dump.h"
#include "Executor.h"
#include "Script.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "spine/SkeletonAnimation.h"

namespace kw {

namespace {

// The names a node answers to, as the dump shows them: its node name, a sprite's frame or file,
// a skeleton's JSON file, and for the last two also the file name without its folders.
std::vector<std::string> namesOf(const eng::Node* n) {
    // A resource `ui/btn.png` gives both `ui/btn.png` and `btn.png`; one without a slash is listed
    // once. Empty names are left out, so they never match and never show up in a message. A name
    // may occur twice here, which does no harm: find() only asks whether it is present and
    // collects into a set.
    std::vector<std::string> out;
    if (!n->getName().empty()) out.push_back(n->getName());
    std::string resource;
    if (auto* s = dynamic_cast<const eng::Sprite*>(n)) resource = s->getResourceName();
    if (auto* k = dynamic_cast<const eng::SkeletonAnimation*>(n)) resource = k->getJsonFile();
    if (!resource.empty()) {
        out.push_back(resource);
        if (size_t slash = resource.rfind('/'); slash != std::string::npos) out.push_back(resource.substr(slash + 1));
    }
    return out;
}

// Opacity is asked of the node alone, visibility of the node and each ancestor up to the root.
// Position plays no part: a node outside the screen still counts as shown.
bool shownAllTheWay(const eng::Node* n) {
    if (n->getDisplayedOpacity() == 0) return false;
    for (; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// The result of one walk over the scene. The node pointers are borrowed, so use them before the
// next frame runs, since the game may remove nodes in it.
struct Found {
    std::vector<const eng::Node*> shown;  // matches that are shown, in draw order
    size_t hidden = 0;                    // matches that are not
    std::set<std::string> shownNames;     // every name of every shown node, for the message
};

// Without a scene the result is empty, which callers report as nothing having that name. The names
// of shown nodes are collected before the match is tested, so a failed search can still list what
// was there.
Found find(const std::string& name) {
    Found f;
    eng::Scene* scene = sceneConsideredRunning();
    if (!scene) return f;
    eng::visitInDrawOrder(scene, [&](eng::Node* n) {
        auto names = namesOf(n);
        bool shown = shownAllTheWay(n);
        if (shown)
            for (auto& s : names) f.shownNames.insert(s);
        if (std::find(names.begin(), names.end(), name) == names.end()) return;
        if (shown)
            f.shown.push_back(n);
        else
            ++f.hidden;
    });
    return f;
}

// The set gives the names sorted and without repeats, so the text does not depend on draw order.
// The list is cut after 60: with 63 names it ends in `, ... (3 more)`.
std::string whatIsThere(const Found& f) {
    constexpr size_t kListed = 60;
    std::string s;
    size_t i = 0;
    for (auto& n : f.shownNames) {
        if (i++ == kListed) {
            s += ", ... (" + std::to_string(f.shownNames.size() - kListed) + " more)";
            break;
        }
        s += (s.empty() ? "" : ", ") + n;
    }
    return s.empty() ? "nothing named is shown" : "shown: " + s;
}

// The centre of the n-th shown match (1 the first), or a message naming what is there.
bool target(const std::string& name, size_t nth, eng::Vec2& at, std::string& why) {
    // `nth` must be at least 1, because it is used as nth - 1 below; noTouchDown refuses 0 for the
    // script's N. On false `at` is left alone and `why` tells three cases apart: only hidden
    // matches, no match, or too few, as in `is shown 2 time(s), not 3`.
    Found f = find(name);
    if (f.shown.size() < nth) {
        why = f.shown.empty() ? (f.hidden ? quoted(name) + " is there but hidden" : "nothing is named " + quoted(name))
                              : quoted(name) + " is shown " + std::to_string(f.shown.size()) + " time(s), not " +
                                    std::to_string(nth);
        why += " (" + whatIsThere(f) + ")";
        return false;
    }
    eng::Rect b = worldBox(f.shown[nth - 1]);
    at = {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
    return true;
}

// Shared by tap-on and drag-on. The state is only read: both commands lift finger 0 themselves, so
// later lines may count on it being up. Fingers 1 to 4 are not looked at.
std::string noTouchDown(Command& c, ParseState& st) {
    if (st.touchDown) return c.words[0] + " while a touch is down (end it first with up or cancel)";
    if (c.words[0] == "tap-on" && c.strs.size() > 1) {
        const std::string& n = c.strs[1];
        // The tests run left to right, so std::stoul sees only one to six digits and can neither
        // throw nor overflow. `007` is taken as 7; `0`, `-1` and `1234567` are refused.
        if (n.empty() || n.size() > 6 || n.find_first_not_of("0123456789") != std::string::npos || std::stoul(n) == 0)
            return "N must be a whole number from 1 (the first match in draw order), got " + quoted(n);
    }
    return "";
}

CommandRow tapOn{{"tap-on", "NAME [N]",
                  "tap the centre of the N-th (default the first) shown node, in draw order, named NAME as the dump "
                  "shows it (node name, picture or skeleton file, or that file's name without folders)",
                  noTouchDown, [](Executor& ex, const Command& c) {
                      size_t nth = c.strs.size() > 1 ? std::stoul(c.strs[1]) : 1;
                      eng::Vec2 at;
                      std::string why;
                      if (!target(c.strs[0], nth, at, why)) {
                          ex.fail(c, why);
                          return Outcome::Fail;
                      }
                      // The frame between down and up lets the game run once with the finger down.
                      // When frame() returns false no up is sent, and the command still answers
                      // Next.
                      ex.touchDown(at);
                      if (ex.frame()) ex.touchUp(at);
                      return Outcome::Next;
                  }}};

CommandRow dragOn{{"drag-on", "NAME X Y S",
                   "drag from the centre of the first shown node named NAME by X Y design points, moving every frame "
                   "for S seconds, up at the end",
                   noTouchDown, [](Executor& ex, const Command& c) {
                       eng::Vec2 from;
                       std::string why;
                       if (!target(c.strs[0], 1, from, why)) {
                           ex.fail(c, why);
                           return Outcome::Fail;
                       }
                       // X Y is an offset and not a destination. Both ends are fixed before the
                       // first touch, so the drag does not follow a node that moves meanwhile.
                       eng::Vec2 to = from + eng::Vec2(static_cast<float>(c.nums[0]), static_cast<float>(c.nums[1]));
                       // At least one step, so S of 0 still makes a move and the division by n
                       // below is never by zero.
                       long n = std::max(1L, Executor::framesFor(c.nums[2]));
                       ex.touchDown(from);
                       for (long i = 1; i <= n; ++i) {
                           if (!ex.frame()) return Outcome::Next;
                           // Each position is worked out from the start and not from the last one,
                           // so rounding does not add up. With X 120 and n 4 the moves are at 30,
                           // 60, 90 and 120.
                           ex.touchMove(from + (to - from) * (static_cast<float>(i) / static_cast<float>(n)));
                       }
                       ex.touchUp(to);
                       return Outcome::Next;
                   }}};

// No check is needed: waiting sends no touch, so it is allowed while a finger is down.
CommandRow untilShown{{"until-shown", "NAME S",
                       "run frames until a node named NAME is shown, at most S seconds (else exit 1 naming what is "
                       "shown)",
                       nullptr, [](Executor& ex, const Command& c) {
                           long left = Executor::framesFor(c.nums[0]);
                           for (;;) {
                               // Searched anew on each pass, since a frame can add, show, hide or
                               // remove nodes. The look comes before the time test: with 3 frames
                               // left there are up to 4 looks, and S of 0 looks once without
                               // running a frame.
                               Found f = find(c.strs[0]);
                               if (!f.shown.empty()) return Outcome::Next;
                               if (left-- <= 0) {
                                   ex.fail(c, "timed out: " +
                                                  (f.hidden ? quoted(c.strs[0]) + " is there but hidden"
                                                            : "nothing is named " + quoted(c.strs[0])) +
                                                  " (" + whatIsThere(f) + ")");
                                   return Outcome::Fail;
                               }
                               if (!ex.frame()) return Outcome::Next;
                           }
                       }}};

}  // namespace

}  // namespace kw
