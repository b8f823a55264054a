/*
 * Computes easing curves, which bend an action's progress t between 0 and 1, and wraps interval
 * actions in them. A table describes each curve, including the one that stands in for it when the
 * action is reversed; ActionEase looks there for names and for building its reverse.
 */
#include "engine/Ease.h"

#include <cmath>
#include <iterator>
#include <numbers>

#include "engine/Trace.h"

namespace eng {

namespace ease {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
}

// Dips below 0 before rising: with s = 2, t = 0.5 gives 0.25 * (1.5 - 2) = -0.125.
float backIn(float t, float s) { return t * t * ((s + 1.0f) * t - s); }

// Equals 1 - backIn(1 - t), so it overshoots instead: 1.125 at t = 0.5 with s = 2.
float backOut(float t, float s) {
    t -= 1.0f;
    return t * t * ((s + 1.0f) * t + s) + 1.0f;
}

// Four parabolas of equal steepness. k is 2.75 squared, so the first reaches exactly 1 at t = 1 /
// 2.75; the added constants lift the later ones so that each piece joins the next at 1.
float bounceOut(float t) {
    constexpr float k = 7.5625f;
    if (t < 1.0f / 2.75f) return k * t * t;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return k * t * t + 0.984375f;
}

float bounceIn(float t) { return 1.0f - bounceOut(1.0f - t); }

float elasticInOut(float t, float period) {
    // The ends are returned exactly, since the damped sine only comes close to 0 and 1 there.
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    if (period <= 0.0f) period = kElasticPeriod;
    const float s = period / 4.0f;
    const float w = 2.0f * kPi / period;
    // Now runs from -1 to 1; at 0 the sine is -1 and both halves give 0.5, so they join without a
    // jump.
    t = t * 2.0f - 1.0f;
    if (t < 0.0f) return -0.5f * std::pow(2.0f, 10.0f * t) * std::sin((t - s) * w);
    return 0.5f * std::pow(2.0f, -10.0f * t) * std::sin((t - s) * w) + 1.0f;
}

float in(float t, float rate) { return std::pow(t, rate); }
// The inverse of in() for the same rate; rate 0 would divide by zero and jumps to the end value
// instead.
float out(float t, float rate) { return rate == 0.0f ? 1.0f : std::pow(t, 1.0f / rate); }

// With rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
float inOut(float t, float rate) {
    t *= 2.0f;
    if (t < 1.0f) return 0.5f * std::pow(t, rate);
    return 1.0f - 0.5f * std::pow(2.0f - t, rate);
}

namespace {

using C = EaseCurve;

// Indexed by EaseCurve.
constexpr CurveInfo kCurves[] = {
    {"linear", [](float t, float) { return linear(t); }, 0.0f, C::Linear, false},
    {"sineIn", [](float t, float) { return sineIn(t); }, 0.0f, C::SineOut, false},
    {"sineOut", [](float t, float) { return sineOut(t); }, 0.0f, C::SineIn, false},
    {"sineInOut", [](float t, float) { return sineInOut(t); }, 0.0f, C::SineInOut, false},
    {"backIn", [](float t, float p) { return backIn(t, p); }, kBackOvershoot, C::BackOut, false},
    {"backOut", [](float t, float p) { return backOut(t, p); }, kBackOvershoot, C::BackIn, false},
    {"bounceIn", [](float t, float) { return bounceIn(t); }, 0.0f, C::BounceOut, false},
    {"bounceOut", [](float t, float) { return bounceOut(t); }, 0.0f, C::BounceIn, false},
    {"elasticInOut", [](float t, float p) { return elasticInOut(t, p); }, kElasticPeriod, C::ElasticInOut, false},
    {"in", [](float t, float p) { return in(t, p); }, 2.0f, C::In, true},
    {"out", [](float t, float p) { return out(t, p); }, 2.0f, C::Out, true},
    {"inOut", [](float t, float p) { return inOut(t, p); }, 2.0f, C::InOut, false},
};
// Catches a curve added without a row, as long as InOut stays the last enumerator; the order of
// the rows is not checked.
static_assert(std::size(kCurves) == static_cast<size_t>(C::InOut) + 1);

}  // namespace

const CurveInfo& info(EaseCurve c) {
    auto i = static_cast<size_t>(c);
    // A value outside the enum falls back to linear.
    return kCurves[i < std::size(kCurves) ? i : 0];
}

float applyOther(EaseCurve c, float t, float param) {
    // A switch rather than the table's pointer, as in apply().
    switch (c) {
        case C::Linear: return linear(t);
        case C::SineIn: return sineIn(t);
        case C::SineOut: return sineOut(t);
        case C::SineInOut: return sineInOut(t);
        case C::BackIn: return backIn(t, param);
        case C::BackOut: return backOut(t, param);
        case C::BounceIn: return bounceIn(t);
        case C::BounceOut: return bounceOut(t);
        case C::ElasticInOut: return elasticInOut(t, param);
        case C::In: return in(t, param);
        case C::Out: return out(t, param);
        case C::InOut: return inOut(t, param);
    }
    // Reached only by a value outside the enum, which info() turns into linear.
    return info(c).fn(t, param);
}

}  // namespace ease

// --- ActionEase

ActionEase* ActionEase::create(ActionInterval* inner, EaseCurve curve, float param, bool mirrored) {
    return makeAutoreleased<ActionEase>(inner, curve, param, mirrored);
}

bool ActionEase::init(ActionInterval* inner, EaseCurve curve, float param, bool mirrored) {
    if (!inner) {
        log("ease %s: no action to ease", ease::info(curve).name);
        return false;
    }
    initWithDuration(inner->getDuration());
    hold(inner);
    curve_ = curve;
    param_ = param;
    mirrored_ = mirrored;
    return true;
}

ActionEase* ActionEase::clone() const {
    return create(inner_ ? inner_->clone() : nullptr, curve_, param_, mirrored_);
}

ActionEase* ActionEase::reverse() const {
    ActionInterval* back = inner_ ? inner_->reverse() : nullptr;
    if (!back) {
        log("ease %s: its action has no reverse", ease::info(curve_).name);
        return nullptr;
    }
    const ease::CurveInfo& ci = ease::info(curve_);
    // Most curves swap with a partner, such as sineIn with sineOut. In and Out keep their curve
    // and toggle mirrored_, because out() is not in() turned round: at rate 2 and t = 0.5 the
    // turned curve gives 0.75, out() about 0.707. Reversing twice restores the original settings.
    return create(back, ci.mirror, param_, ci.flip ? !mirrored_ : mirrored_);
}

}  // namespace eng
