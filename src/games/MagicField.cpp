/*
 * Keeps the rules of a garden of plots as plain state that the caller drives. A plot is planted,
 * its beat falls due in advanceBeats(), openRequest() then picks what it asks for, and feed() or
 * tapSun() answers and moves its stage on. The stage changes at once, while the form follows only
 * when formLoaded() reports the new skeleton. Until then the busy, morphing and growing flags hold
 * back taps and the end check.
 */
#include "games/MagicField.h"

#include <algorithm>

#include "engine/Action.h"
#include "engine/Random.h"

namespace {

// Three rows of a perspective garden, front to back, before the layout margin.
constexpr std::array<MagicField::Place, MagicField::kPlots> kPlaces = {{
    {{297, 223}, 1.0f}, {{513, 224}, 1.0f}, {{728, 223}, 1.0f},
    {{337, 408}, 0.8f}, {{513, 407}, 0.8f}, {{690, 409}, 0.8f},
    {{380, 535}, 0.6f}, {{510, 534}, 0.6f}, {{640, 536}, 0.6f},
}};

}  // namespace

const char* MagicField::formName(Form f) {
    switch (f) {
        case Form::Bayi: return "Bayi";
        case Form::Anak: return "Anak";
        case Form::Monster: return "Monster";
        case Form::None: break;
    }
    return "";
}

std::string MagicField::animation(Form f, int creature, const char* what) {
    return formName(f) + std::to_string(creature) + what;
}

MagicField::Place MagicField::place(int plot) { return kPlaces[static_cast<size_t>(plot)]; }

int MagicField::roll(int lo, int hi) { return random_(lo, hi); }

bool MagicField::offerBaby() {
    if (allPlanted) return false;
    // Tested before seedOut, and only on an offer, so the flag turns true on the first offer after
    // the last plot was filled, not at the planting itself.
    allPlanted = std::none_of(plots_.begin(), plots_.end(), [](const Plot& p) { return p.stage == kEmpty; });
    if (allPlanted || seedOut) return false;
    seedOut = true;
    return true;
}

int MagicField::drawCreature() { return roll(1, kCreatures); }

int MagicField::plantingPlot(const Boxes& shrunkPlots, const eng::Rect& baby) const {
    for (int i = 0; i < kPlots; ++i)
        if (plot(i).stage == kEmpty && shrunkPlots[static_cast<size_t>(i)].intersectsRect(baby)) return i;
    return -1;
}

void MagicField::plant(int i, int creature) {
    Plot& p = at(i);
    // Starting from a fresh Plot also zeroes sinceBeat, so the first request comes one whole beat
    // after planting.
    p = Plot{};
    p.stage = kEmpty + 1;
    p.creature = creature;
    p.form = Form::Bayi;
    p.beat = roll(kMinBeat, kMaxBeat);
    seedOut = false;
}

MagicField::PlotList MagicField::advanceBeats(double dt) {
    PlotList fell;
    for (int i = 0; i < kPlots; ++i) {
        Plot& p = at(i);
        if (!p.planted() || p.beatPaused) continue;
        p.sinceBeat += dt;
        // Carry the remainder so that beats stay on planting + k * beat; frames of 1/60 s summed
        // land a hair short of whole seconds, hence the engine's tolerance.
        if (p.sinceBeat + eng::kTimeEpsilon < p.beat) continue;
        // With a beat of 5, a count of 5.02 leaves 0.02 for the next one. A beat let through by
        // the tolerance gives a tiny negative rest, which becomes 0. At most one beat falls per
        // call, however large dt is.
        p.sinceBeat = std::max(0.0, p.sinceBeat - p.beat);
        fell.push(i);
    }
    return fell;
}

int MagicField::openRequest(int i) {
    Plot& p = at(i);
    if (!p.planted() || p.request != kNoRequest || p.stage > kChildSun) return kNoRequest;
    if (p.stage == kBabySun)
        p.request = kSunForBaby;
    else if (p.stage == kChildSun)
        p.request = kSunForChild;
    else
        p.request = roll(1, kIngredients);
    return p.request;
}

int MagicField::feedingPlot(const Boxes& boxes, const eng::Rect& icon) const {
    // Walks from the last plot down, the reverse of plantingPlot(), so where two asking plots
    // overlap the icon the higher number is fed.
    for (int i = kPlots - 1; i >= 0; --i) {
        const Plot& p = plot(i);
        if (p.stage == kEmpty || p.request == kNoRequest) continue;
        if (boxes[static_cast<size_t>(i)].intersectsRect(icon)) return i;
    }
    return -1;
}

bool MagicField::feed(int i, int ingredient) {
    Plot& p = at(i);
    if (p.request == kNoRequest || isSunRequest(p.request) || p.request != ingredient) return false;
    p.request = kNoRequest;
    // Two right ingredients take a baby from stage 2 to 4 and five take a child from 5 to 10; at
    // both ends the next request is for the sun.
    ++p.stage;
    return true;
}

MagicField::SunTap MagicField::tapSun() {
    SunTap tap;
    if (sunBusy) return tap;
    sunBusy = true;
    tap.accepted = true;
    for (int i = 0; i < kPlots; ++i) {
        Plot& p = at(i);
        if (!isSunRequest(p.request)) continue;
        if (p.request == kSunForBaby) {
            p.stage = kChildFirst;
            // The stage already says child while the old skeleton still shows; the pause keeps
            // advanceBeats() from reporting this plot until formLoaded() lifts it.
            p.beatPaused = true;
        } else {
            p.stage = kGrown;
        }
        p.request = kNoRequest;
        p.busy = p.morphing = p.growing = true;
        tap.grown.push(i);
    }
    return tap;
}

void MagicField::formLoaded(int i, bool took) {
    Plot& p = at(i);
    // Only the first call after a sun tap counts. growthEnded() calls this again, and without the
    // check that call would end a tap reaction begun since, or overwrite the form kept after a
    // failed load.
    if (!p.morphing) return;
    p.morphing = false;
    p.busy = false;
    if (took) p.form = p.stage >= kGrown ? Form::Monster : Form::Anak;
    p.beatPaused = false;
}

void MagicField::growthEnded(int i) {
    formLoaded(i);
    at(i).growing = false;
}

bool MagicField::tapCreature(int i) {
    Plot& p = at(i);
    if (!p.planted() || p.busy) return false;
    p.busy = true;
    return true;
}

void MagicField::reactionEnded(int i) {
    Plot& p = at(i);
    // A reaction cut into by a growth may end before the new skeleton is on; formLoaded() then
    // frees the creature instead.
    if (!p.morphing) p.busy = false;
}

bool MagicField::allDone() const {
    return std::all_of(plots_.begin(), plots_.end(), [](const Plot& p) { return p.done(); });
}
