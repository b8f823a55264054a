/*
 * Keeps the seeds in one list that grows in spawn and shrinks only in removeFinished. Between the
 * two, pickUp, release, reachEnd and finish look a seed up by id and change its state or its shown
 * flag. Picking up and dropping work only while the phase is Playing, and win and leave end that
 * phase. The static part answers from the fixed road and the table of kinds, and touches no round
 * state.
 */
#include "games/QualityControlRound.h"

#include <algorithm>
#include <utility>

#include "engine/Random.h"

namespace {

struct KindInfo {
    const char* skeleton;
    const char* idle;
    int delta;
};
// The row order is the kind order: kind 1 reads row 0, so a row moved here changes what that kind
// means everywhere.
constexpr KindInfo kKinds[] = {
    {"spine/BijiBaik", "BijiBaikIdle", 5},
    {"spine/BijiSakit", "BijiSakitIdle", -2},
    {"spine/BijiJahat", "BijiJahatIdle", -5},
};

// Kinds count from 1, so 0, 4 or a negative kind gives null, which the lookups below turn into
// null or a delta of 0.
const KindInfo* info(int kind) {
    return kind >= 1 && kind <= 3 ? &kKinds[kind - 1] : nullptr;
}

// The four weights add up to 1: at t = 0 only p0 counts, at t = 1 only p1, and at 0.5 they are
// 1/8, 3/8, 3/8 and 1/8.
eng::Vec2 cubic(eng::Vec2 p0, eng::Vec2 c1, eng::Vec2 c2, eng::Vec2 p1, float t) {
    const float u = 1 - t;
    return p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p1 * (t * t * t);
}

}  // namespace

// --- the road

eng::Vec2 QualityControlRound::roadStart(float rx) { return {rx + 162, 590}; }

// A leg stores no start: it begins where the one before it ends, so moving an end also moves the
// next leg's start.
QualityControlRound::Road QualityControlRound::road(float rx) {
    return {{
        {kLegSeconds[0], false, {}, {}, {rx + 832, 590}},
        {kLegSeconds[1], true, {rx + 912, 520}, {rx + 912, 450}, {rx + 832, 415}},
        {kLegSeconds[2], false, {}, {}, {rx + 202, 415}},
        {kLegSeconds[3], true, {rx + 112, 345}, {rx + 112, 275}, {rx + 202, 240}},
        {kLegSeconds[4], false, {}, {}, {rx + 802, 240}},
    }};
}

// Uses up whole legs until the rest of t falls inside one. For t = 4.0 the first leg takes 3.5,
// and the remaining 0.5 of 2.5 seconds gives f = 0.2 on the first curve.
eng::Vec2 QualityControlRound::roadPosition(float rx, double t) {
    eng::Vec2 from = roadStart(rx);
    if (t <= 0) return from;
    for (const Leg& leg : road(rx)) {
        if (t < leg.seconds) {
            const float f = static_cast<float>(t / leg.seconds);
            if (leg.curve) return cubic(from, leg.control1, leg.control2, leg.end, f);
            return from + (leg.end - from) * f;
        }
        t -= leg.seconds;
        from = leg.end;
    }
    return from;
}

// --- kinds

const char* QualityControlRound::skeletonFile(int kind) {
    const KindInfo* k = info(kind);
    return k ? k->skeleton : nullptr;
}

const char* QualityControlRound::idleAnimation(int kind) {
    const KindInfo* k = info(kind);
    return k ? k->idle : nullptr;
}

int QualityControlRound::fillDelta(int kind) {
    const KindInfo* k = info(kind);
    return k ? k->delta : 0;
}

QualityControlRound::Reaction QualityControlRound::trashReaction(int kind) {
    return kind == kGood ? Reaction{false, "TempatSampahMasukSalah"} : Reaction{true, "TempatSampahMasukBenar"};
}

QualityControlRound::Reaction QualityControlRound::boxReaction(int kind) {
    return kind == kGood ? Reaction{true, "KotakPandoraQualityBijiMasukBenar"}
                         : Reaction{false, "KotakPandoraQualityBijiMasukSalah"};
}

std::string QualityControlRound::wrongSound() { return "sfx/oo" + std::to_string(eng::randomInt(1, 2)); }

// From 97 a good seed gives value 102, fill 100 and a win; from 3 an evil one gives -2, held at 0.
QualityControlRound::Scoring QualityControlRound::score(float shownFill, int kind) {
    // Truncation, as the bar's fill is taken: 37.6 + 5 gives 42.
    const int value = static_cast<int>(shownFill + static_cast<float>(fillDelta(kind)));
    return {value, std::clamp(value, 0, kFullFill), value >= kFullFill};
}

// --- the round

const QualityControlRound::Seed* QualityControlRound::find(int id) const {
    auto it = std::find_if(seeds_.begin(), seeds_.end(), [id](const Seed& s) { return s.id == id; });
    return it == seeds_.end() ? nullptr : &*it;
}

// The pointer holds only until the list changes, since spawn may move the seeds and removeFinished
// shifts them.
QualityControlRound::Seed* QualityControlRound::seed(int id) { return const_cast<Seed*>(std::as_const(*this).find(id)); }

int QualityControlRound::indexOf(int id) const {
    const Seed* s = find(id);
    return s ? static_cast<int>(s - seeds_.data()) : kNone;
}

int QualityControlRound::drawKind() const { return random_(kGood, kEvil); }

int QualityControlRound::spawn(int kind) {
    const int id = nextId_++;
    seeds_.push_back({id, kind, kRiding, true});
    return id;
}

// Seeds are appended as they spawn, so where two overlap under the finger the older one is taken.
int QualityControlRound::pickUp(bool frozen, const std::function<bool(int index)>& under) {
    if (frozen || phase_ != Phase::Playing || dragged_ != kNone) return kNone;
    for (size_t i = 0; i < seeds_.size(); ++i) {
        Seed& s = seeds_[i];
        if (s.state != kRiding || !s.shown || !under(static_cast<int>(i))) continue;
        s.shown = false;
        dragged_ = s.id;
        return s.id;
    }
    return kNone;
}

QualityControlRound::Drop QualityControlRound::release(bool overBin) {
    Seed* s = seed(dragged_);
    // Cleared before any check, so a second release finds no seed and reports Nothing.
    dragged_ = kNone;
    if (!s || phase_ != Phase::Playing) return {};
    if (overBin) {
        s->state = kFinished;
        return {Drop::Trash, s->id, s->kind};
    }
    return {Drop::Return, s->id, s->kind};
}

void QualityControlRound::reveal(int id) {
    if (Seed* s = seed(id); s && s->state != kFinished) s->shown = true;
}

// Releases before the state turns to jumping; from then on pickUp skips the seed.
QualityControlRound::Drop QualityControlRound::reachEnd(int id) {
    Drop drop;
    if (id == dragged_) drop = release(false);
    if (Seed* s = seed(id)) s->state = kJumping;
    return drop;
}

void QualityControlRound::finish(int id) {
    if (Seed* s = seed(id)) s->state = kFinished;
}

// The places are those before the removal. A caller erasing its own parallel list must go from the
// last to the first, or each erase shifts the places still to come.
std::vector<int> QualityControlRound::removeFinished() {
    std::vector<int> gone;
    for (size_t i = 0; i < seeds_.size(); ++i)
        if (seeds_[i].state == kFinished) gone.push_back(static_cast<int>(i));
    std::erase_if(seeds_, [](const Seed& s) { return s.state == kFinished; });
    return gone;
}

std::vector<int> QualityControlRound::win() {
    phase_ = Phase::Won;
    dragged_ = kNone;
    std::vector<int> shown;
    for (Seed& s : seeds_)
        if (!s.shown && s.state != kFinished) {
            s.shown = true;
            shown.push_back(s.id);
        }
    return shown;
}

bool QualityControlRound::leave() {
    if (phase_ == Phase::Leaving) return false;
    phase_ = Phase::Leaving;
    dragged_ = kNone;
    return true;
}
