// `monkey S [N]`: S seconds of random play from a random stream of its own, seeded by N (default
// the run's seed), so the game's shared random engine draws exactly what it would without it. The
// monkey aims mostly at what a child would touch: visible, enabled menu items and the nodes of
// the running scene that take touches, and whatever the scene shows when its layer takes them.
// After every frame it checks the run's health; a broken check ends the run with status 1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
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
constexpr int kTapTarget = 560, kDragTarget = 220, kTapAnywhere = 150, kBackKey = 40, kCancelled = 15;
// the rest: a background and foreground pair
constexpr int kIdleMin = 4, kIdleMax = 40;     // frames between actions
constexpr int kHoldMin = 1, kHoldMax = 8;      // frames a tap is held
constexpr int kDragMin = 8, kDragMax = 60;     // frames a drag lasts
constexpr int kAwayMin = 5, kAwayMax = 90;     // frames in the background
constexpr float kNear = 0.15f;                 // a target's box is widened by this much each side
// Weights of the kinds of target.
constexpr int kMenuItemWeight = 4, kListenerWeight = 3, kShownWeight = 1;

// --- what it checks
constexpr double kMaxFrozenSeconds = 30;
size_t g_maxLiveNodes = 5000;
size_t g_maxPlayingLoops = 8;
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

eng::Rect worldBox(const eng::Node* n) {
    eng::Rect box = n->getBoundingBox();
    if (const eng::Node* parent = n->getParent()) box = parent->getNodeToWorldTransform().applyRect(box);
    return box;
}

bool overlaps(const eng::Rect& a, const eng::Rect& b) {
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

class Monkey {
public:
    Monkey(Executor& ex, const Command& cmd, uint32_t seed) : ex_(ex), cmd_(cmd), rnd_(seed), seed_(seed) {
        auto* d = ex.director();
        window_ = eng::Rect(d->getVisibleOrigin().x, d->getVisibleOrigin().y, d->getVisibleSize().width,
                            d->getVisibleSize().height);
    }

    Outcome play(double seconds) {
        left_ = Executor::framesFor(seconds);
        Outcome o = Outcome::Next;
        while (left_ > 0 && o == Outcome::Next) o = act();
        // A touch still down at the end is lifted where it is, so the script goes on cleanly.
        if (o == Outcome::Next && ex_.isTouchDown()) ex_.touchUp(lastPoint_);
        if (o != Outcome::Fail && background_) ex_.foreground();
        report();
        return o == Outcome::Fail ? Outcome::Fail : Outcome::Next;
    }

private:
    // One frame and the checks after it; Quit once the run loop ended or the time is up.
    Outcome frame() {
        if (left_ <= 0) return Outcome::Quit;
        --left_;
        if (!ex_.frame()) return Outcome::Quit;
        return check() ? Outcome::Next : Outcome::Fail;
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
            // Start before end: as arguments the two would be drawn in the compiler's order,
            // which GCC makes right to left on x86-64 and left to right on ARM.
            const eng::Vec2 from = aim();
            const eng::Vec2 to = rnd_.range(0, 2) == 0 ? anywhere() : aim();
            return drag(from, to);
        }
        if ((roll -= kTapAnywhere) < 0) return tap(anywhere());
        if ((roll -= kBackKey) < 0) {
            ex_.backKey();
            return Outcome::Next;
        }
        if ((roll -= kCancelled) < 0) return cancelled(aim());
        return awayAndBack();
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
        auto* d = ex_.director();
        const int onStage = eng::Scene::onStageCount();
        if (!d->getRunningScene()) return broken("one-running-scene", "no scene is running");
        if (!d->isInTransition() && onStage != 1)
            return broken("one-running-scene", std::to_string(onStage) + " scenes are on stage outside a fade");
        if (onStage > 2) return broken("one-running-scene", std::to_string(onStage) + " scenes are on stage during a fade");

        eng::Scene* scene = sceneConsideredRunning();
        auto* layer = scene ? dynamic_cast<SceneBase*>(scene->getChildByTag(eng::RunnerHooks::get().gameLayerTag)) : nullptr;
        if (layer != frozenLayer_ || !layer || !layer->freeze) {
            frozenLayer_ = layer && layer->freeze ? layer : nullptr;
            frozenSince_ = eng::trace::now();
        } else if (eng::trace::now() - frozenSince_ > kMaxFrozenSeconds) {
            return broken("frozen-scene", eng::SceneRegistry::gameLayerName(scene) + " has been frozen since t=" +
                                              std::to_string(frozenSince_) + " and has not left");
        }

        size_t nodes = eng::Node::liveCount();
        peakNodes_ = std::max(peakNodes_, nodes);
        if (nodes > g_maxLiveNodes)
            return broken("live-nodes", std::to_string(nodes) + " nodes are alive (at most " +
                                            std::to_string(g_maxLiveNodes) + ")");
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
        const std::string file = besideOutput("monkey-failure.script");
        const std::string script = "# monkey " + std::to_string(seed_) + ": check " + name + " broke at t=" + t +
                                   " s: " + what + "\n# the last " + std::to_string(kInputsReported) +
                                   " inputs; replay: kiwadorin " + Recorder::get().options() + " --script " + file +
                                   "\n" + Recorder::get().lastInputs(kInputsReported);
        std::ofstream(file, std::ios::binary) << script;
        eng::TraceEvent("monkeyCheck").field("check", name).field("text", what);
        ex_.fail(cmd_, std::string("check ") + name + " broke at t=" + t + " s: " + what +
                           "; the last inputs are in " + file);
        std::fprintf(stderr, "%s", script.c_str());
        return false;
    }

    void report() {
        eng::TraceEvent("monkey")
            .field("seed", seed_)
            .field("inputs", static_cast<unsigned long>(Recorder::get().inputCount() - inputsBefore_))
            .field("peakNodes", static_cast<unsigned long>(peakNodes_))
            .field("peakLoops", static_cast<unsigned long>(peakLoops_));
    }

    Executor& ex_;
    const Command& cmd_;
    Stream rnd_;
    uint32_t seed_;
    eng::Rect window_;
    long left_ = 0;
    eng::Vec2 lastPoint_;
    bool background_ = false;
    const SceneBase* frozenLayer_ = nullptr;
    double frozenSince_ = 0;
    size_t peakNodes_ = 0, peakLoops_ = 0;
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

CommandRow monkeyRow{{"monkey", "S [N]",
                      "S seconds of random taps, drags, back keys and trips to the background, from a random stream "
                      "of its own seeded by N (default the run's seed); checks the run after every frame and exits 1 "
                      "naming a broken check",
                      [](Command& c, ParseState& st) -> std::string {
                          if (st.touchDown) return "monkey while a touch is down (end it first with up or cancel)";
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
                          return Monkey(ex, c, seed).play(c.nums[0]);
                      }}};

}  // namespace

}  // namespace kw
