/*
 * Keeps a percentage and works out which part of a sprite's area it uncovers as a bar, and
 * supplies the actions that animate that percentage. The timer takes its size from the sprite and
 * passes its displayed opacity and colour on to it. ProgressFromTo and ProgressTo look up the
 * timer once at start, then set its percentage on each update; on a target of another type they
 * log a line and do nothing.
 */
#include "engine/ProgressTimer.h"

#include <algorithm>
#include <cmath>

#include "engine/Json.h"
#include "engine/Trace.h"

namespace eng {

namespace {

// NaN is tested first because std::clamp would let it through: its comparisons with NaN are all
// false.
float clampUnit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

ProgressTimer* timerOf(Node* target, const char* action) {
    auto* t = dynamic_cast<ProgressTimer*>(target);
    if (!t && target)
        log("%s: target '%s' (tag %d) is no progress timer; the action does nothing", action,
            target->getName().c_str(), target->getTag());
    return t;
}

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    return makeAutoreleasedWith<ProgressTimer>([&](ProgressTimer& p) { return p.initWithSprite(sprite); });
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    sprite_ = sprite;
    // The size is copied here, and a null sprite leaves the timer with an empty one.
    setContentSize(sprite ? sprite->getContentSize() : Size());
    if (sprite) {
        // Brings a newly set sprite in line at once, rather than at the next change of opacity or
        // colour.
        sprite->updateDisplayedOpacity(displayedOpacity_);
        sprite->updateDisplayedColor(displayedColor_);
    }
}

void ProgressTimer::setPercentage(float p) { percentage_ = std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, 100.0f); }

void ProgressTimer::setMidpoint(const Vec2& m) { midpoint_ = Vec2(clampUnit(m.x), clampUnit(m.y)); }

void ProgressTimer::setBarChangeRate(const Vec2& r) { changeRate_ = Vec2(clampUnit(r.x), clampUnit(r.y)); }

Rect ProgressTimer::getBarRect() const {
    float alpha = percentage_ / 100.0f;
    // On each axis the bar covers the share e of the length, and `mid` splits the uncovered rest
    // between its two sides. At 25 percent with rate 1, mid 0.5 and length 200, e is 0.25, so the
    // bar starts at 75 and is 50 long. Rate 0 keeps the axis at full length whatever the
    // percentage; reverse_ mirrors the midpoint, so mid 0 grows from the far end.
    auto axis = [&](float mid, float rate, float length, float& from, float& extent) {
        if (reverse_) mid = 1.0f - mid;
        float e = 1.0f - rate * (1.0f - alpha);
        from = mid * (1.0f - e) * length;
        extent = e * length;
    };
    float x, w, y, h;
    axis(midpoint_.x, changeRate_.x, size_.width, x, w);
    axis(midpoint_.y, changeRate_.y, size_.height, y, h);
    return {x, y, w, h};
}

void ProgressTimer::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Runs first, so that the sprite is given this node's updated displayed opacity and not the
    // parent's.
    Node::updateDisplayedOpacity(parentOpacity);
    if (sprite_) sprite_->updateDisplayedOpacity(displayedOpacity_);
}

void ProgressTimer::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    if (sprite_) sprite_->updateDisplayedColor(displayedColor_);
}

void ProgressTimer::describe(JsonWriter& w) const {
    Node::describe(w);
    w.field("percent", percentage_);
}

// --- actions

ProgressFromTo* ProgressFromTo::create(double duration, float fromPercent, float toPercent) {
    return makeAutoreleased<ProgressFromTo>(duration, fromPercent, toPercent);
}

bool ProgressFromTo::init(double duration, float fromPercent, float toPercent) {
    from_ = fromPercent;
    to_ = toPercent;
    return initWithDuration(duration);
}

ProgressFromTo* ProgressFromTo::clone() const { return create(duration_, from_, to_); }

ProgressFromTo* ProgressFromTo::reverse() const { return create(duration_, to_, from_); }

void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    timer_ = timerOf(target, "ProgressFromTo");
}

void ProgressFromTo::update(float t) {
    // An overshooting t does no harm to the range: from 0 to 100 at t = 1.1 gives 110, which
    // setPercentage() cuts to 100.
    if (timer_) timer_->setPercentage(from_ + (to_ - from_) * t);
}

ProgressTo* ProgressTo::create(double duration, float percent) {
    // The 0 is a placeholder, replaced when the action starts.
    return makeAutoreleased<ProgressTo>(duration, 0.0f, percent);
}

ProgressTo* ProgressTo::clone() const { return create(duration_, to_); }

void ProgressTo::startWithTarget(Node* target) {
    // Past ProgressFromTo's, so the log line names this action.
    ActionInterval::startWithTarget(target);
    timer_ = timerOf(target, "ProgressTo");
    // Read at each start, so the action continues from wherever the timer stands: from 40 towards
    // 100, t = 0.5 gives 70.
    from_ = timer_ ? timer_->getPercentage() : 0;
}

}  // namespace eng
