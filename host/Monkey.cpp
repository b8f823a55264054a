// `monkey S [N]`: S seconds of random play from a random stream of its own, seeded by N (default
// the run's seed), so the game's shared random engine draws exactly what it would without it. The
// monkey aims mostly at what a child would touch: visible, enabled menu items and the nodes of
// the running scene that take touches, and whatever the scene shows when its layer takes them.
// After every frame it checks the run's health; a broken check ends the run with status 1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Dump.h"
#include "Executor.h"
#include "Options.h"
#include "Output.h"
#include "Recorder.h"
#include "Script.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Menu.h"
#include "engine/Random.h"
#include "engine/SceneRegistry.h"
#include "engine/Trace.h"
#include "frame/SceneBase.h"

namespace kw {

namespace {

// --- what the monkey does, per action (weights out of 1000)
constexpr int kTapTarget = 530, kDragTarget = 220, kTapAnywhere = 150, kBackKey = 40, kCancelled = 15,
              kTwoFingers = 30;
// the rest: a background and foreground pair
constexpr int kIdleMin = 4, kIdleMax = 40;     // frames between actions
constexpr int kHoldMin = 1, kHoldMax = 8;      // frames a tap is held
constexpr int kDragMin = 8, kDragMax = 60;     // frames a drag lasts
constexpr int kAwayMin = 5, kAwayMax = 90;     // frames in the background
constexpr float kNear = 0.15f;
constexpr int kSecondFinger = 1;                 // a target's box is widened by this much each side
// Weights of the kinds of target.
constexpr int kMenuItemWeight = 4, kListenerWeight = 3, kShownWeight = 1;

// --- what it checks
constexpr double kMaxFrozenSeconds = 30;
constexpr size_t kDefaultMaxLiveNodes = 5000, kDefaultMaxPlayingLoops = 8;
size_t g_maxLiveNodes = kDefaultMaxLiveNodes;
size_t g_maxPlayingLoops = kDefaultMaxPlayingLoops;
constexpr size_t kInputsReported = 50;

// Draws from its own engine only; the mapping to ranges is written out so that a seed plays the
// same on every standard library.
class Stream {
public:
    explicit Stream(uint32_t seed) : gen_(seed) {}
    int range(int lo, int hi) { return lo + static_cast<int>(gen_() % static_cast<uint32_t>(hi - lo + 1)); }
    float unit() { return static_cast<float>(gen_() >> 8) / 16777216.0f; }
    float between(float lo, float hi) { return lo + (hi - lo) * unit(); }

private:
    std::mt19937 gen_;
};

struct Target {
    eng::Rect box;  // world, design points
    int weight;
};

bool shownAllTheWay(const eng::Node* n) {
    for (; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool overlaps(const eng::Rect& a, const eng::Rect& b) {
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

class Monkey {
public:
    Monkey(Executor& ex, const Command& cmd, uint32_t seed, bool stay = false)
        : ex_(ex), cmd_(cmd), rnd_(seed), seed_(seed), stay_(stay) {
        auto* d = ex.director();
        home_ = eng::SceneRegistry::gameLayerName(d->getCurrentScene());
        window_ = eng::Rect(d->getVisibleOrigin().x, d->getVisibleOrigin().y, d->getVisibleSize().width,
                            d->getVisibleSize().height);
    }

    Outcome play(double seconds) {
        left_ = Executor::framesFor(seconds);
        Outcome o = Outcome::Next;
        while (left_ > 0 && o == Outcome::Next) o = act();
        // A touch still down at the end is lifted where it is, so the script goes on cleanly.
        if (o == Outcome::Next && ex_.isTouchDown()) ex_.touchUp(lastPoint_);
        if (o != Outcome::Fail && !ex_.ended() && ex_.isTouchDown(kSecondFinger)) ex_.touchUp(restPoint_, kSecondFinger);
        if (o != Outcome::Fail && background_) ex_.foreground();
        report();
        return o == Outcome::Fail ? Outcome::Fail : Outcome::Next;
    }

    // `monkey-check`: one check after every frame for S seconds (none: once, now), as in play.
    Outcome checkOnly(const std::string& name, double seconds) {
        only_ = name;
        if (!check()) return Outcome::Fail;
        for (long n = Executor::framesFor(seconds); n > 0; --n) {
            if (!ex_.frame()) return Outcome::Next;
            if (!check()) return Outcome::Fail;
        }
        return Outcome::Next;
    }

    static const std::vector<std::string>& checkNames() {
        static const std::vector<std::string> names = {"one-running-scene", "frozen-scene", "live-nodes", "looping-sounds"};
        return names;
    }

private:
    // One frame and the checks after it; Quit once the run loop ended or the time is up.
    Outcome frame() {
        if (left_ <= 0) return Outcome::Quit;
        --left_;
        ++played_;
        if (!ex_.frame()) return Outcome::Quit;
        if (stay_) keepHome();
        if (eng::SceneRegistry::gameLayerName(sceneConsideredRunning()) == home_) ++atHome_;
        return check() ? Outcome::Next : Outcome::Fail;
    }

    // With `stay`, a way out of the scene under test leads back into a new one of it: the scene
    // it asked for is replaced at once, with a cut.
    void keepHome() {
        auto* d = ex_.director();
        if (home_.empty() || d->hasEnded() || eng::SceneRegistry::gameLayerName(d->getCurrentScene()) == home_) return;
        if (eng::Scene* again = eng::SceneRegistry::create(home_)) {
            d->replaceScene(again);
            ++rebuilds_;
        }
    }

    Outcome idle(int n) {
        for (int i = 0; i < n; ++i)
            if (Outcome o = frame(); o != Outcome::Next) return o;
        return Outcome::Next;
    }

    Outcome act() {
        if (Outcome o = idle(rnd_.range(kIdleMin, kIdleMax)); o != Outcome::Next) return o;
        int roll = rnd_.range(0, 999);
        if ((roll -= kTapTarget) < 0) return tap(aim());
        if ((roll -= kDragTarget) < 0) {
            // One draw a statement: arguments are evaluated in an order each compiler picks.
            const eng::Vec2 from = aim();
            return drag(from, rnd_.range(0, 2) == 0 ? anywhere() : aim());
        }
        if ((roll -= kTapAnywhere) < 0) return tap(anywhere());
        if ((roll -= kBackKey) < 0) {
            ex_.backKey();
            return Outcome::Next;
        }
        if ((roll -= kCancelled) < 0) return cancelled(aim());
        if ((roll -= kTwoFingers) < 0) return twoFingers();
        return awayAndBack();
    }

    // A second finger rests on the screen while the first taps or drags, as a child's hand does.
    Outcome twoFingers() {
        restPoint_ = aim();
        ex_.touchDown(restPoint_, kSecondFinger);
        const bool tapping = rnd_.range(0, 1) == 0;
        const eng::Vec2 from = aim();
        Outcome o = tapping ? tap(from) : drag(from, aim());
        if (o == Outcome::Next) ex_.touchUp(restPoint_, kSecondFinger);
        return o;
    }

    Outcome tap(eng::Vec2 p) {
        ex_.touchDown(lastPoint_ = p);
        if (Outcome o = idle(rnd_.range(kHoldMin, kHoldMax)); o != Outcome::Next) return o;
        ex_.touchUp(p);
        return Outcome::Next;
    }

    Outcome drag(eng::Vec2 from, eng::Vec2 to) {
        int n = rnd_.range(kDragMin, kDragMax);
        ex_.touchDown(lastPoint_ = from);
        for (int i = 1; i <= n; ++i) {
            if (Outcome o = frame(); o != Outcome::Next) return o;
            lastPoint_ = from + (to - from) * (static_cast<float>(i) / static_cast<float>(n));
            ex_.touchMove(lastPoint_);
        }
        ex_.touchUp(to);
        return Outcome::Next;
    }

    Outcome cancelled(eng::Vec2 p) {
        ex_.touchDown(lastPoint_ = p);
        if (Outcome o = idle(rnd_.range(kHoldMin, kDragMax)); o != Outcome::Next) return o;
        ex_.touchCancel();
        return Outcome::Next;
    }

    Outcome awayAndBack() {
        ex_.background();
        background_ = true;
        if (Outcome o = idle(rnd_.range(kAwayMin, kAwayMax)); o != Outcome::Next) return o;
        ex_.foreground();
        background_ = false;
        return Outcome::Next;
    }

    eng::Vec2 anywhere() {
        return {rnd_.between(window_.origin.x, window_.origin.x + window_.size.width),
                rnd_.between(window_.origin.y, window_.origin.y + window_.size.height)};
    }

    // A point on or near one of the scene's targets; anywhere when it shows none.
    eng::Vec2 aim() {
        std::vector<Target> targets;
        collectTargets(targets);
        int total = 0;
        for (auto& t : targets) total += t.weight;
        if (total == 0) return anywhere();
        int pick = rnd_.range(0, total - 1);
        const Target* chosen = &targets.back();
        for (auto& t : targets)
            if ((pick -= t.weight) < 0) {
                chosen = &t;
                break;
            }
        const eng::Rect& b = chosen->box;
        float x = rnd_.between(b.origin.x - b.size.width * kNear, b.origin.x + b.size.width * (1 + kNear));
        float y = rnd_.between(b.origin.y - b.size.height * kNear, b.origin.y + b.size.height * (1 + kNear));
        return {std::clamp(x, window_.origin.x, window_.origin.x + window_.size.width),
                std::clamp(y, window_.origin.y, window_.origin.y + window_.size.height)};
    }

    void collectTargets(std::vector<Target>& out) {
        eng::Scene* scene = ex_.director()->getRunningScene();
        if (!scene || ex_.director()->isInTransition()) return;
        bool layerTakesTouches = false;
        const float windowArea = window_.size.width * window_.size.height;
        for (eng::Node* n : ex_.director()->getEventDispatcher()->touchTargets()) {
            if (dynamic_cast<eng::Menu*>(n) || !shownAllTheWay(n)) continue;
            eng::Rect box = worldBox(n);
            // A listener on a whole layer stands for whatever the layer shows.
            if (box.size.width * box.size.height >= windowArea * 0.5f || box.size.width <= 0 || box.size.height <= 0) {
                layerTakesTouches = true;
                continue;
            }
            if (overlaps(box, window_)) out.push_back({box, kListenerWeight});
        }
        walk(scene, layerTakesTouches, out);
    }

    void walk(eng::Node* n, bool shownToo, std::vector<Target>& out) {
        if (!n->isVisible()) return;
        if (auto* item = dynamic_cast<eng::MenuItem*>(n)) {
            eng::Rect box = worldBox(item);
            if (item->isEnabled() && overlaps(box, window_)) out.push_back({box, kMenuItemWeight});
            return;  // its images are the item
        }
        if (shownToo && n->getChildrenCount() == 0 && n->getDisplayedOpacity() > 0) {
            eng::Rect box = worldBox(n);
            const float area = box.size.width * box.size.height;
            if (area > 0 && area < window_.size.width * window_.size.height * 0.5f && overlaps(box, window_))
                out.push_back({box, kShownWeight});
        }
        for (eng::Node* c : n->getChildren())
            if (c) walk(c, shownToo, out);
    }

    // --- the checks
    bool check() {
        if (!only_.empty()) return checkNamed(only_);
        for (const std::string& name : checkNames())
            if (!checkNamed(name)) return false;
        return true;
    }

    bool checkNamed(const std::string& which) {
        auto* d = ex_.director();
        if (which == "one-running-scene") return checkScenes(d);
        if (which == "frozen-scene") return checkFrozen();
        if (which == "live-nodes") return checkNodes();
        return checkLoops();
    }

    bool checkScenes(eng::Director* d) {
        const int onStage = eng::Scene::onStageCount();
        if (!d->getRunningScene()) return broken("one-running-scene", "no scene is running");
        if (!d->isInTransition() && onStage != 1)
            return broken("one-running-scene", std::to_string(onStage) + " scenes are on stage outside a fade");
        if (onStage > 2) return broken("one-running-scene", std::to_string(onStage) + " scenes are on stage during a fade");
        return true;
    }

    bool checkFrozen() {
        eng::Scene* scene = sceneConsideredRunning();
        auto* layer = scene ? dynamic_cast<SceneBase*>(scene->getChildByTag(eng::RunnerHooks::get().gameLayerTag)) : nullptr;
        if (layer != frozenLayer_ || !layer || !layer->freeze) {
            frozenLayer_ = layer && layer->freeze ? layer : nullptr;
            frozenSince_ = eng::trace::now();
        } else if (eng::trace::now() - frozenSince_ > kMaxFrozenSeconds) {
            return broken("frozen-scene", eng::SceneRegistry::gameLayerName(scene) + " has been frozen since t=" +
                                              std::to_string(frozenSince_) + " and has not left");
        }
        return true;
    }

    bool checkNodes() {
        size_t nodes = eng::Node::liveCount();
        peakNodes_ = std::max(peakNodes_, nodes);
        if (nodes > g_maxLiveNodes)
            return broken("live-nodes", std::to_string(nodes) + " nodes are alive (at most " +
                                            std::to_string(g_maxLiveNodes) + ")");
        return true;
    }

    bool checkLoops() {
        size_t loops = eng::AudioEngine::getInstance()->playingLoopCount();
        peakLoops_ = std::max(peakLoops_, loops);
        if (loops > g_maxPlayingLoops)
            return broken("looping-sounds", std::to_string(loops) + " looping sounds are playing (at most " +
                                                std::to_string(g_maxPlayingLoops) + ")");
        return true;
    }

    bool broken(const char* name, const std::string& what) {
        char t[32];
        std::snprintf(t, sizeof t, "%.3f", eng::trace::now());
        eng::TraceEvent("monkeyCheck").field("check", name).field("text", what);
        if (!only_.empty()) {
            ex_.fail(cmd_, std::string("check ") + name + " broke at t=" + t + " s: " + what);
            return false;
        }
        const std::string file = besideOutput("monkey-failure.script");
        // It replays with the bounds of this run and ends in the check that broke, so that the
        // replay exits 1 as the run did.
        const std::string script = "# monkey " + std::to_string(seed_) + ": check " + name + " broke at t=" + t +
                                   " s: " + what + "\n# the last " + std::to_string(kInputsReported) +
                                   " inputs; replay: kiwadorin " + Recorder::get().options() + checkOptions() +
                                   " --script " + file + "\n" + Recorder::get().lastInputs(kInputsReported) +
                                   "monkey-check " + name + (std::string(name) == "frozen-scene" ? " 31" : "") + "\n";
        std::ofstream(file, std::ios::binary) << script;
        ex_.fail(cmd_, std::string("check ") + name + " broke at t=" + t + " s: " + what +
                           "; the last inputs are in " + file);
        std::fprintf(stderr, "%s", script.c_str());
        return false;
    }

    static std::string checkOptions() {
        std::string s;
        if (g_maxLiveNodes != kDefaultMaxLiveNodes) s += " --monkey-max-nodes " + std::to_string(g_maxLiveNodes);
        if (g_maxPlayingLoops != kDefaultMaxPlayingLoops) s += " --monkey-max-loops " + std::to_string(g_maxPlayingLoops);
        return s;
    }

    void report() {
        eng::TraceEvent("monkey")
            .field("seed", seed_)
            .field("inputs", static_cast<unsigned long>(Recorder::get().inputCount() - inputsBefore_))
            .field("peakNodes", static_cast<unsigned long>(peakNodes_))
            .field("peakLoops", static_cast<unsigned long>(peakLoops_))
            .field("played", static_cast<double>(played_) / 60)
            .field("inScene", static_cast<double>(atHome_) / 60)
            .field("rebuilds", static_cast<unsigned long>(rebuilds_));
    }

    Executor& ex_;
    const Command& cmd_;
    Stream rnd_;
    uint32_t seed_;
    eng::Rect window_;
    long left_ = 0;
    eng::Vec2 lastPoint_;
    eng::Vec2 restPoint_;  // of the second finger
    bool background_ = false;
    const SceneBase* frozenLayer_ = nullptr;
    double frozenSince_ = 0;
    size_t peakNodes_ = 0, peakLoops_ = 0;
    bool stay_ = false;
    std::string home_;  // the class of the scene the monkey started on
    long played_ = 0, atHome_ = 0, rebuilds_ = 0;
    std::string only_;  // the one check of monkey-check
    size_t inputsBefore_ = Recorder::get().inputCount();
};

OptionSetter bound(size_t& field) {
    return [&field](Options&, const std::string& v) -> std::string {
        if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos)
            return "expected a whole number, got " + kw::quoted(v);
        field = std::stoul(v);
        return "";
    };
}

OptionRow maxNodes{"--monkey-max-nodes", "N", "the monkey's bound on live nodes (default 5000)", bound(g_maxLiveNodes)};
OptionRow maxLoops{"--monkey-max-loops", "N", "the monkey's bound on playing looping sounds (default 8)",
                   bound(g_maxPlayingLoops)};

std::string knownChecks() {
    std::string s;
    for (auto& n : Monkey::checkNames()) s += (s.empty() ? "" : ", ") + n;
    return s;
}

CommandRow monkeyRow{{"monkey", "S [N] [stay]",
                      "S seconds of random taps, drags, back keys and trips to the background, from a random stream "
                      "of its own seeded by N (default the run's seed); checks the run after every frame and exits 1 "
                      "naming a broken check; with stay, a way out of the starting scene builds that scene anew instead",
                      [](Command& c, ParseState& st) -> std::string {
                          if (st.anyTouchDown()) return "monkey while a touch is down (end it first with up or cancel)";
                          // `stay` may stand in N's place or after it (the pattern's rest is read here).
                          if (c.words.size() > 4) return "too many arguments (usage: monkey S [N] [stay])";
                          if (!c.strs.empty() && c.words.back() == "stay") c.strs.pop_back();
                          if (c.strs.size() > 1 || (c.words.size() == 4 && c.words.back() != "stay"))
                              return "expected \"stay\" after N, got " + quoted(c.words.back());
                          if (c.strs.empty()) return "";
                          const std::string& n = c.strs[0];
                          if (n.empty() || n.size() > 10 || n.find_first_not_of("0123456789") != std::string::npos ||
                              std::stoull(n) > 0xFFFFFFFFull)
                              return "N must be a whole number from 0 to 4294967295, got " + quoted(n);
                          return "";
                      },
                      [](Executor& ex, const Command& c) {
                          uint32_t seed = c.strs.empty() ? eng::RandomEngine::lastSeed()
                                                         : static_cast<uint32_t>(std::stoull(c.strs[0]));
                          return Monkey(ex, c, seed, c.words.back() == "stay").play(c.nums[0]);
                      }}};

CommandRow monkeyCheckRow{{"monkey-check", "CHECK [S]",
                           "apply one of the monkey's checks now, or after every frame for S seconds; exit 1 naming it "
                           "when it breaks (a monkey-failure.script ends with the one that broke)",
                           [](Command& c, ParseState&) -> std::string {
                               auto& names = Monkey::checkNames();
                               if (std::find(names.begin(), names.end(), c.strs[0]) == names.end())
                                   return "unknown check " + quoted(c.strs[0]) + " (known: " + knownChecks() + ")";
                               double s = 0;
                               if (c.strs.size() > 1) {
                                   char* end = nullptr;
                                   s = std::strtod(c.strs[1].c_str(), &end);
                                   if (*end || !(s >= 0 && s <= 86400))
                                       return "S must be a number of seconds from 0 to a day, got " + quoted(c.strs[1]);
                               }
                               c.nums.push_back(s);
                               return "";
                           },
                           [](Executor& ex, const Command& c) {
                               return Monkey(ex, c, 0).checkOnly(c.strs[0], c.nums[0]);
                           }}};

}  // namespace

}  // namespace kw
