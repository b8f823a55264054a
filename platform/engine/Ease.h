// Easing curves and the actions that bend another action's progress through them.
//
// The curves are pure functions of progress t in [0, 1] that start at 0 and end at 1; some
// overshoot in between (back, elastic). An ease hands its inner action the curve's value through
// update(), so eases nest (an ease of an ease) and wrap composites (a sequence or spawn maps the
// value to a time of its own and only ever moves forward).
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/Action.h"

namespace eng {

namespace ease {

inline constexpr float kBackOvershoot = 1.70158f;
inline constexpr float kElasticPeriod = 0.3f;

inline float linear(float t) { return t; }
inline float sineIn(float t) { return 1.0f - std::cos(t * std::numbers::pi_v<float> * 0.5f); }
inline float sineOut(float t) { return std::sin(t * std::numbers::pi_v<float> * 0.5f); }
inline float sineInOut(float t) { return -0.5f * (std::cos(std::numbers::pi_v<float> * t) - 1.0f); }
float backIn(float t, float overshoot = kBackOvershoot);
float backOut(float t, float overshoot = kBackOvershoot);
float bounceIn(float t);
float bounceOut(float t);
float elasticInOut(float t, float period = kElasticPeriod);
// t^rate
float in(float t, float rate);
// t^(1/rate)
float out(float t, float rate);
// t^rate on each half, mirrored in the second
float inOut(float t, float rate);

}  // namespace ease

enum class EaseCurve : uint8_t {
    Linear,
    SineIn,
    SineOut,
    SineInOut,
    BackIn,
    BackOut,
    BounceIn,
    BounceOut,
    ElasticInOut,
    In,
    Out,
    InOut,
};

namespace ease {

struct CurveInfo {
    const char* name;
    float (*fn)(float t, float param);
    float defaultParam;  // overshoot, period or rate; unused by the others
    // What plays this curve backwards in time (1 - f(1 - t)): `mirror`, flipped when `flip`
    // is set (the rate curves have no named mirror, the in-out ones are their own).
    EaseCurve mirror;
    bool flip;
};

const CurveInfo& info(EaseCurve c);
// The curve's value between the end points (out of line: apply() inlines the common curves).
float applyOther(EaseCurve c, float t, float param);
// The curve's value, exactly 0 at t <= 0 and exactly 1 at t >= 1.
inline float apply(EaseCurve c, float t, float param) {
    // Exact end points whatever the formula's rounding: composites finish on exactly 1.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (c) {
        case EaseCurve::Linear: return linear(t);
        case EaseCurve::SineIn: return sineIn(t);
        case EaseCurve::SineOut: return sineOut(t);
        case EaseCurve::SineInOut: return sineInOut(t);
        default: return applyOther(c, t, param);
    }
}
inline float defaultParam(EaseCurve c) { return info(c).defaultParam; }

}  // namespace ease

// An interval action that runs `inner` with its progress bent through a curve.
class ActionEase : public ActionWrapper<ActionInterval, ActionInterval> {
public:
    ActionEase() { leaf_ = Leaf::Ease; }
    // `mirrored` plays the curve backwards in time (1 - f(1 - t)); reverse() uses it for the
    // curves that have no named mirror.
    static ActionEase* create(ActionInterval* inner, EaseCurve curve, float param, bool mirrored = false);
    bool init(ActionInterval* inner, EaseCurve curve, float param, bool mirrored);

    ActionEase* clone() const override;
    ActionEase* reverse() const override;
    void update(float t) final { inner_->update(valueAt(t)); }

    EaseCurve getCurve() const { return curve_; }
    float getParam() const { return param_; }
    bool isMirrored() const { return mirrored_; }
    // The curve's value at t as this ease applies it.
    float valueAt(float t) const {
        if (!mirrored_) return ease::apply(curve_, t, param_);
        return 1.0f - ease::apply(curve_, 1.0f - t, param_);
    }

protected:
    EaseCurve curve_ = EaseCurve::Linear;
    float param_ = 0;
    bool mirrored_ = false;
};

// The named eases: EaseBackOut::create(action), EaseElasticInOut::create(action, period),
// EaseIn::create(action, rate) ...
template <EaseCurve C>
class EaseWith final : public ActionEase {
public:
    static EaseWith* create(ActionInterval* inner, float param = ease::defaultParam(C)) {
        return makeAutoreleased<EaseWith>(inner, C, param, false);
    }
    EaseWith* clone() const override { return create(inner_ ? inner_->clone() : nullptr, param_); }
};

using EaseSineIn = EaseWith<EaseCurve::SineIn>;
using EaseSineOut = EaseWith<EaseCurve::SineOut>;
using EaseSineInOut = EaseWith<EaseCurve::SineInOut>;
using EaseBackIn = EaseWith<EaseCurve::BackIn>;
using EaseBackOut = EaseWith<EaseCurve::BackOut>;
using EaseBounceIn = EaseWith<EaseCurve::BounceIn>;
using EaseBounceOut = EaseWith<EaseCurve::BounceOut>;
using EaseElasticInOut = EaseWith<EaseCurve::ElasticInOut>;
using EaseIn = EaseWith<EaseCurve::In>;
using EaseOut = EaseWith<EaseCurve::Out>;
using EaseInOut = EaseWith<EaseCurve::InOut>;

}  // namespace eng
