/*
 * Runs the concrete actions that change a node over time, from single moves, fades and frame
 * changes to composites of other actions. Each create() hands its arguments to init(),
 * startWithTarget() captures what the target looks like at that moment, and update(t) then writes
 * the value for progress t, so an action has to be started before it is updated. Composites work
 * in seconds instead: advance() goes through step(), which gives the time one member leaves over
 * to the next and returns -1 while something is still running. A member may call back into code
 * that stops the whole composite, which clears target_, so the stepping loops test for that after
 * running a member and before touching their state again.
 */
#include "engine/Actions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Trace.h"

namespace eng {

using actionmath::lerp;
using actionmath::stack;
using actionmath::toByte;

// --- FrameAnimation

FrameAnimation* FrameAnimation::create(const std::vector<SpriteFrame*>& frames, double delay) {
    return makeAutoreleased<FrameAnimation>(frames, delay);
}

// A name the cache does not know shortens the animation instead of leaving a gap: four names with
// one unknown, at 0.1 s each, play three frames in 0.3 s. If no name is found, create() gets an
// empty list, which init() refuses.
FrameAnimation* FrameAnimation::createWithFrameNames(const std::vector<std::string>& names, double delay) {
    std::vector<SpriteFrame*> frames;
    auto* cache = SpriteFrameCache::getInstance();
    for (const auto& name : names)
        if (SpriteFrame* f = cache->getSpriteFrameByName(name, "FrameAnimation::createWithFrameNames"))
            frames.push_back(f);
    return create(frames, delay);
}

bool FrameAnimation::init(const std::vector<SpriteFrame*>& frames, double delay) {
    if (frames.empty()) {
        log("FrameAnimation: no frames to show");
        return false;
    }
    // The isfinite test is needed for NaN, which would slip past delay < 0. A delay of zero is
    // accepted and makes update() go straight to the last frame.
    if (!std::isfinite(delay) || delay < 0) {
        log("FrameAnimation: the delay between frames must be a number of seconds >= 0, got %g", delay);
        return false;
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!frames[i]) {
            log("FrameAnimation: frame %zu of %zu is missing", i + 1, frames.size());
            return false;
        }
    }
    frames_.assign(frames.begin(), frames.end());
    delay_ = delay;
    // The last frame gets its full delay too: four frames at 0.25 s last 1 s, with the last one
    // shown from 0.75 s on.
    return initWithDuration(delay * static_cast<double>(frames.size()));
}

std::vector<SpriteFrame*> FrameAnimation::rawFrames() const {
    std::vector<SpriteFrame*> out;
    for (auto& f : frames_) out.push_back(f.get());
    return out;
}

FrameAnimation* FrameAnimation::clone() const { return create(rawFrames(), delay_); }

FrameAnimation* FrameAnimation::reverse() const {
    auto frames = rawFrames();
    std::reverse(frames.begin(), frames.end());
    return create(frames, delay_);
}

void FrameAnimation::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    sprite_ = dynamic_cast<Sprite*>(target);
    if (!sprite_) log("FrameAnimation: the node it runs on (a %s) is not a sprite", target->getTypeName());
    // Resetting shown_ before update(0) makes that call set a frame even when the previous pass
    // ended on the same index, as it does with a single frame.
    shown_ = -1;
    update(0);
}

// Turns progress back into seconds and then into an index. With four frames at 0.25 s, t = 0.6 is
// 0.6 s, 0.6 / 0.25 = 2.4, so frame 2 shows. At t >= 1 or with a zero delay the last frame is
// taken without dividing, and the clamp holds negative eased progress at frame 0.
void FrameAnimation::update(float t) {
    if (!sprite_ || !target_) return;
    const long last = static_cast<long>(frames_.size()) - 1;
    long i = last;
    // Frame k shows from k * delay on; the tolerance keeps frames of 1/60 s from landing one late.
    if (t < 1.0f && delay_ > 0) i = std::clamp(static_cast<long>(std::floor((t * duration_ + kTimeEpsilon) / delay_)), 0L, last);
    // The sprite is touched only when the index changes, so a frame set on it by other code stays
    // until the next change.
    if (i == shown_) return;
    shown_ = i;
    sprite_->setSpriteFrame(frames_[static_cast<size_t>(i)].get());
}

// --- MoveBy / MoveTo

MoveBy* MoveBy::create(double duration, const Vec2& delta) { return makeAutoreleased<MoveBy>(duration, delta); }

bool MoveBy::init(double duration, const Vec2& delta) {
    delta_ = delta;
    return initWithDuration(duration);
}

MoveBy* MoveBy::clone() const { return create(duration_, delta_); }
MoveBy* MoveBy::reverse() const { return create(duration_, -delta_); }

// start_ and prev_ begin equal to the position, so the first stack() sees no foreign movement.
// Later it does: with a delta of 100 from x = 0, t = 0.5 sets 50; if something else then moves the
// node to 53, start_ becomes 3 and t = 0.6 sets 63.
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = prev_ = target->getPosition();
}


MoveTo* MoveTo::create(double duration, const Vec2& position) { return makeAutoreleased<MoveTo>(duration, position); }

bool MoveTo::init(double duration, const Vec2& position) {
    end_ = position;
    return initWithDuration(duration);
}

MoveTo* MoveTo::clone() const { return create(duration_, end_); }

// Only the start is remembered, with no previous value, so each update overwrites whatever else
// moved the node in between.
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}


// --- JumpBy / JumpTo

JumpBy* JumpBy::create(double duration, const Vec2& delta, float height, int jumps) {
    return makeAutoreleased<JumpBy>(duration, delta, height, jumps);
}

bool JumpBy::init(double duration, const Vec2& delta, float height, int jumps) {
    delta_ = delta;
    height_ = height;
    // A negative count becomes 0, which makes the hop in offsetAt() zero and leaves a straight
    // move.
    jumps_ = std::max(jumps, 0);
    return initWithDuration(duration);
}

JumpBy* JumpBy::clone() const { return create(duration_, delta_, height_, jumps_); }
JumpBy* JumpBy::reverse() const { return create(duration_, -delta_, height_, jumps_); }

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = prev_ = target->getPosition();
}

// Each jump is the parabola 4f(1 - f), which is 0 at both ends and 1 in the middle. With two jumps
// of height 40, t = 0.25 gives f = 0.5 and a hop of 40, t = 0.125 gives f = 0.25 and a hop of 30,
// and at t = 0.5 the node is back on the straight line.
Vec2 JumpBy::offsetAt(float t) const {
    float frac = std::fmod(t * static_cast<float>(jumps_), 1.0f);
    // fmod keeps the sign of its argument and an ease can pass t below 0; -0.2 becomes 0.8, so the
    // hop does not dip below the line.
    if (frac < 0) frac += 1.0f;
    float hop = height_ * 4.0f * frac * (1.0f - frac);
    return {delta_.x * t, delta_.y * t + hop};
}

void JumpBy::update(float t) {
    if (target_) target_->setPosition(stack(start_, prev_, target_->getPosition(), t == 1.0f ? delta_ : offsetAt(t)));
}

JumpTo* JumpTo::create(double duration, const Vec2& position, float height, int jumps) {
    return makeAutoreleased<JumpTo>(duration, position, height, jumps);
}

bool JumpTo::init(double duration, const Vec2& position, float height, int jumps) {
    end_ = position;
    // The distance is not known until there is a target, so a zero delta stands in until
    // startWithTarget() works it out.
    return JumpBy::init(duration, Vec2(), height, jumps);
}

JumpTo* JumpTo::clone() const { return create(duration_, end_, height_, jumps_); }

// The base call has to come first because it sets start_. The delta is worked out afresh at each
// start, so a repeated JumpTo whose node is already at end_ hops on the spot.
void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    delta_ = end_ - start_;
}

// Measured from the fixed start_ and without stack(), so unlike JumpBy this overrides other
// movement.
void JumpTo::update(float t) {
    if (target_) target_->setPosition(t == 1.0f ? end_ : start_ + offsetAt(t));
}

// --- BezierBy / BezierTo

BezierBy* BezierBy::create(double duration, const BezierConfig& config) {
    return makeAutoreleased<BezierBy>(duration, config);
}

bool BezierBy::init(double duration, const BezierConfig& config) {
    config_ = config;
    return initWithDuration(duration);
}

BezierBy* BezierBy::clone() const { return create(duration_, config_); }

BezierBy* BezierBy::reverse() const {
    // The same path walked from its end, seen from that end.
    const Vec2 end = config_.endPosition;
    // Moving the origin to the old end swaps the control points. Points (20, 50) and (80, 50) with
    // end (100, 0) become (-20, 50) and (-80, 50) with end (-100, 0).
    return create(duration_, {config_.controlPoint2 - end, config_.controlPoint1 - end, -end});
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = prev_ = target->getPosition();
}

// The cubic Bernstein form with its first term left out: the path starts at (0, 0) relative to
// start_, so u * u * u would multiply zero. At t = 0.5 the weights are 0.375 for each control
// point and 0.125 for the end.
Vec2 BezierBy::pointAt(float t) const {
    if (t == 1.0f) return config_.endPosition;
    float u = 1.0f - t;
    return config_.controlPoint1 * (3 * u * u * t) + config_.controlPoint2 * (3 * u * t * t) +
           config_.endPosition * (t * t * t);
}

void BezierBy::update(float t) {
    if (target_) target_->setPosition(stack(start_, prev_, target_->getPosition(), pointAt(t)));
}

BezierTo* BezierTo::create(double duration, const BezierConfig& config) {
    return makeAutoreleased<BezierTo>(duration, config);
}

bool BezierTo::init(double duration, const BezierConfig& config) {
    // The caller's points are kept apart because startWithTarget() overwrites config_ with
    // relative ones. clone() has to copy absolute_, or a copy of a started action would take
    // relative points for absolute ones.
    absolute_ = config;
    return BezierBy::init(duration, config);
}

BezierTo* BezierTo::clone() const { return create(duration_, absolute_); }

// pointAt() expects offsets from the start, so the points are converted once the base call has set
// start_, and again on each later start.
void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    config_ = {absolute_.controlPoint1 - start_, absolute_.controlPoint2 - start_, absolute_.endPosition - start_};
}

void BezierTo::update(float t) {
    if (target_) target_->setPosition(t == 1.0f ? absolute_.endPosition : start_ + pointAt(t));
}

// --- ScaleTo / ScaleBy

ScaleTo* ScaleTo::create(double duration, float scale) { return makeAutoreleased<ScaleTo>(duration, scale, scale); }

ScaleTo* ScaleTo::create(double duration, float scaleX, float scaleY) {
    return makeAutoreleased<ScaleTo>(duration, scaleX, scaleY);
}

bool ScaleTo::init(double duration, float scaleX, float scaleY) {
    end_ = {scaleX, scaleY};
    return initWithDuration(duration);
}

ScaleTo* ScaleTo::clone() const { return create(duration_, end_.x, end_.y); }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = {target->getScaleX(), target->getScaleY()};
}


ScaleBy* ScaleBy::create(double duration, float scale) { return makeAutoreleased<ScaleBy>(duration, scale, scale); }

ScaleBy* ScaleBy::create(double duration, float scaleX, float scaleY) {
    return makeAutoreleased<ScaleBy>(duration, scaleX, scaleY);
}

bool ScaleBy::init(double duration, float scaleX, float scaleY) {
    factor_ = {scaleX, scaleY};
    return initWithDuration(duration);
}

ScaleBy* ScaleBy::clone() const { return create(duration_, factor_.x, factor_.y); }

// The reverse is the reciprocal factor, applied to the scale found when it starts: 1.5 scaled by 2
// reaches 3, and 3 scaled by 0.5 returns to 1.5. A zero factor has no reciprocal, so callers have
// to handle null; Sequence and Spawn then return null for their own reverse.
ScaleBy* ScaleBy::reverse() const {
    if (factor_.x == 0 || factor_.y == 0) {
        log("ScaleBy: a scale by zero has no reverse");
        return nullptr;
    }
    return create(duration_, 1.0f / factor_.x, 1.0f / factor_.y);
}

void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = prev_ = {target->getScaleX(), target->getScaleY()};
    // The factor becomes a fixed difference here: a scale of 1.5 with factor 2 gives a delta of
    // 1.5, which update() adds in proportion to t.
    delta_ = {start_.x * (factor_.x - 1.0f), start_.y * (factor_.y - 1.0f)};
}


// --- RotateTo / RotateBy

RotateTo* RotateTo::create(double duration, float degrees) { return makeAutoreleased<RotateTo>(duration, degrees); }

bool RotateTo::init(double duration, float degrees) {
    end_ = degrees;
    return initWithDuration(duration);
}

RotateTo* RotateTo::clone() const { return create(duration_, end_); }

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Whole turns are dropped from the start angle, so 730 degrees starts as 10. It looks the
    // same, but the node's stored rotation changes with the first update.
    start_ = std::fmod(target->getRotation(), 360.0f);
    // remainder gives a difference between -180 and 180. From 350 to 10 it turns -340 into +20, so
    // the node passes through 360 towards 370, and update() stores 10 itself at t == 1.
    diff_ = std::remainder(end_ - start_, 360.0f);
}


RotateBy* RotateBy::create(double duration, float degrees) { return makeAutoreleased<RotateBy>(duration, degrees); }

// The angle is kept as given, with no reduction to one turn, so 720 spins the node round twice.
bool RotateBy::init(double duration, float degrees) {
    delta_ = degrees;
    return initWithDuration(duration);
}

RotateBy* RotateBy::clone() const { return create(duration_, delta_); }
RotateBy* RotateBy::reverse() const { return create(duration_, -delta_); }

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = prev_ = target->getRotation();
}


// --- fades

FadeTo* FadeTo::create(double duration, uint8_t opacity) { return makeAutoreleased<FadeTo>(duration, opacity); }

bool FadeTo::init(double duration, uint8_t opacity) {
    end_ = opacity;
    return initWithDuration(duration);
}

FadeTo* FadeTo::clone() const { return create(duration_, end_); }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}


// The fixed opacity goes to the init() inherited from FadeTo, so the fade starts from whatever
// opacity the node has.
FadeIn* FadeIn::create(double duration) { return makeAutoreleased<FadeIn>(duration, uint8_t{255}); }
FadeIn* FadeIn::clone() const { return create(duration_); }
// The reverse fades to 0, not back to the opacity the fade-in started from; a node that began at
// 128 ends invisible.
FadeTo* FadeIn::reverse() const { return FadeOut::create(duration_); }

FadeOut* FadeOut::create(double duration) { return makeAutoreleased<FadeOut>(duration, uint8_t{0}); }
FadeOut* FadeOut::clone() const { return create(duration_); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(duration_); }

// --- tints

TintTo* TintTo::create(double duration, const Color3B& color) { return makeAutoreleased<TintTo>(duration, color); }

TintTo* TintTo::create(double duration, uint8_t r, uint8_t g, uint8_t b) { return create(duration, Color3B(r, g, b)); }

bool TintTo::init(double duration, const Color3B& color) {
    end_ = color;
    return initWithDuration(duration);
}

TintTo* TintTo::clone() const { return create(duration_, end_); }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}

// An ease can carry t past 1, and toByte() limits the result: from 50 to 250 at t = 1.1 the sum is
// 270, which is stored as 255.
void TintTo::update(float t) {
    if (!target_) return;
    target_->setColor({toByte(lerp(start_.r, end_.r, t)), toByte(lerp(start_.g, end_.g, t)),
                       toByte(lerp(start_.b, end_.b, t))});
}

TintBy* TintBy::create(double duration, int16_t dr, int16_t dg, int16_t db) {
    return makeAutoreleased<TintBy>(duration, dr, dg, db);
}

bool TintBy::init(double duration, int16_t dr, int16_t dg, int16_t db) {
    delta_[0] = dr;
    delta_[1] = dg;
    delta_[2] = db;
    return initWithDuration(duration);
}

TintBy* TintBy::clone() const { return create(duration_, delta_[0], delta_[1], delta_[2]); }

TintBy* TintBy::reverse() const {
    return create(duration_, static_cast<int16_t>(-delta_[0]), static_cast<int16_t>(-delta_[1]),
                  static_cast<int16_t>(-delta_[2]));
}

// The start is held as floats so that it can leave the range 0 to 255 while other tints are folded
// in; prev_ holds the bytes last seen on the node.
void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    prev_ = target->getColor();
    start_[0] = prev_.r;
    start_[1] = prev_.g;
    start_[2] = prev_.b;
}

// Does the work of stack() by hand because the stored colour is rounded and clamped. prev_ is the
// clamped value written, so clamping is not mistaken for a change by others: start 200 with delta
// 100 writes 255 at t = 1, the next comparison finds 255 again, and start_ stays 200.
void TintBy::update(float t) {
    if (!target_) return;
    const Color3B& cur = target_->getColor();
    start_[0] += static_cast<float>(cur.r - prev_.r);
    start_[1] += static_cast<float>(cur.g - prev_.g);
    start_[2] += static_cast<float>(cur.b - prev_.b);
    prev_ = {toByte(start_[0] + delta_[0] * t), toByte(start_[1] + delta_[1] * t), toByte(start_[2] + delta_[2] * t)};
    target_->setColor(prev_);
}

// --- Blink / DelayTime

Blink* Blink::create(double duration, int times) { return makeAutoreleased<Blink>(duration, times); }

bool Blink::init(double duration, int times) {
    times_ = std::max(times, 0);
    return initWithDuration(duration);
}

Blink* Blink::clone() const { return create(duration_, times_); }
Blink* Blink::reverse() const { return clone(); }

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}

void Blink::update(float t) {
    if (!target_) return;
    // Both ends show the visibility found at the start. The test for zero times also keeps the
    // division below from dividing by zero.
    if (t >= 1.0f || t <= 0.0f || times_ == 0) {
        target_->setVisible(originalVisible_);
        return;
    }
    // One slice is one blink. With two blinks a slice is 0.5, so a visible node is hidden at t =
    // 0.1, shown at 0.3, hidden at 0.6 and shown at 0.8.
    float slice = 1.0f / static_cast<float>(times_);
    float m = std::fmod(t, slice);
    // Each slice starts with the node showing the opposite of how it was found.
    target_->setVisible(m > slice * 0.5f ? originalVisible_ : !originalVisible_);
}

void Blink::stop() {
    // Visibility has to be restored before the base stop(), which clears target_. This matters
    // when the blink is cut short in a hidden half.
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}

DelayTime* DelayTime::create(double duration) { return makeAutoreleased<DelayTime>(duration); }
DelayTime* DelayTime::clone() const { return create(duration_); }
DelayTime* DelayTime::reverse() const { return clone(); }

// --- instants

CallFunc* CallFunc::create(std::function<void()> fn) { return makeAutoreleased<CallFunc>(std::move(fn)); }

bool CallFunc::init(std::function<void()> fn) {
    fn_ = std::move(fn);
    return true;
}

CallFunc* CallFunc::clone() const { return create(fn_); }
CallFunc* CallFunc::reverse() const { return clone(); }

// An empty function is accepted by init() and does nothing here. The function may stop the action
// that contains this one, which is why the composites look at stopped() after each member.
void CallFunc::update(float) {
    if (fn_) fn_();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) { return makeAutoreleased<CallFuncN>(std::move(fn)); }

bool CallFuncN::init(std::function<void(Node*)> fn) {
    fn_ = std::move(fn);
    return true;
}

CallFuncN* CallFuncN::clone() const { return create(fn_); }
CallFuncN* CallFuncN::reverse() const { return clone(); }

void CallFuncN::update(float) {
    if (fn_ && target_) fn_(target_);
}

Show* Show::create() { return makeAutoreleased<Show>(); }
Show* Show::clone() const { return create(); }
ActionInstant* Show::reverse() const { return Hide::create(); }

void Show::update(float) {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() { return makeAutoreleased<Hide>(); }
Hide* Hide::clone() const { return create(); }
ActionInstant* Hide::reverse() const { return Show::create(); }

void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

ToggleVisibility* ToggleVisibility::create() { return makeAutoreleased<ToggleVisibility>(); }
ToggleVisibility* ToggleVisibility::clone() const { return create(); }
// Toggling undoes itself, so the reverse is simply another toggle.
ToggleVisibility* ToggleVisibility::reverse() const { return create(); }

void ToggleVisibility::update(float) {
    if (target_) target_->setVisible(!target_->isVisible());
}

Place* Place::create(const Vec2& position) { return makeAutoreleased<Place>(position); }

bool Place::init(const Vec2& position) {
    position_ = position;
    return true;
}

Place* Place::clone() const { return create(position_); }

// Sets the position outright. A MoveBy running on the same node takes the jump for outside
// movement and carries on from the new place.
void Place::update(float) {
    if (target_) target_->setPosition(position_);
}

RemoveSelf* RemoveSelf::create(bool cleanup) { return makeAutoreleased<RemoveSelf>(cleanup); }

bool RemoveSelf::init(bool cleanup) {
    cleanup_ = cleanup;
    return true;
}

RemoveSelf* RemoveSelf::clone() const { return create(cleanup_); }

void RemoveSelf::update(float) {
    // With cleanup this stops every action of the target, this one and its sequence included;
    // the manager's hold on both keeps them alive until the frame is over.
    if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

// --- ActionComposite

double ActionComposite::advance(double dt) {
    // A finished composite returns the whole of dt, so its caller can spend that time on whatever
    // follows.
    if (done_) return dt;
    elapsed_ += dt;
    double left = step(dt);
    // Zero counts as finished: the last member ended exactly on this step and left nothing over.
    if (left >= 0) done_ = true;
    return left;
}

// The way in when an ease drives the composite. It turns progress into seconds and steps by the
// difference from elapsed_: with a duration of 2 s and 1.0 s elapsed, t = 0.6 means 1.2 s and a
// step of 0.2 s, while t = 0.45 means 0.9 s and does nothing.
void ActionComposite::update(float t) {
    if (done_ || stopped()) return;
    if (t >= 1.0f) {
        // Any t of 1 or more ends the members for good, even if the curve overshoots 1 and comes
        // back later, because done_ turns away the updates that follow.
        finish();
        // A member may have stopped the composite during finish(); its state is then left as
        // stop() put it.
        if (!stopped()) {
            elapsed_ = duration_;
            done_ = true;
        }
        return;
    }
    // Eased progress may swing back (back-in, elastic); members only ever move forward.
    double at = t > 0 ? static_cast<double>(t) * duration_ : 0.0;
    if (at <= elapsed_) return;
    double dt = at - elapsed_;
    elapsed_ = at;
    if (step(dt) >= 0) done_ = true;
}

// --- ActionList

ActionList::~ActionList() {
    for (FiniteTimeAction* a : actions_) a->release();
}

bool ActionList::hold(const std::vector<FiniteTimeAction*>& actions, const char* who) {
    // Checks the whole list before retaining anything, so a refused list leaves actions_ empty and
    // the destructor has nothing to release.
    for (size_t i = 0; i < actions.size(); ++i)
        if (!actions[i]) {
            log("%s: action %zu of %zu is null", who, i + 1, actions.size());
            return false;
        }
    for (FiniteTimeAction* a : actions) a->retain();
    actions_ = actions;
    return true;
}

// The list holds no references on the copies; the composite created from them retains them in
// hold(). A null copy would be refused there.
std::vector<FiniteTimeAction*> ActionList::clonedActions() const {
    std::vector<FiniteTimeAction*> copies;
    copies.reserve(actions_.size());
    for (FiniteTimeAction* a : actions_) copies.push_back(a->clone());
    return copies;
}

// --- Sequence

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return makeAutoreleased<Sequence>(actions);
}

// An empty list is accepted and lasts 0 s. A RepeatForever inside makes the total infinite, so no
// member after it gets a turn when the sequence is advanced by time.
bool Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
    if (!hold(actions, "Sequence")) return false;
    double total = 0;
    for (FiniteTimeAction* a : actions_) total += a->getDuration();
    return initWithDuration(total);
}

Sequence* Sequence::clone() const { return create(clonedActions()); }

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> back;
    back.reserve(actions_.size());
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
        FiniteTimeAction* r = (*it)->reverse();
        if (!r) {
            // The distance to rend() is the 1-based place in the original order: for the last of
            // three actions it is 3, although the loop visits that one first.
            log("Sequence: action %zu of %zu has no reverse", static_cast<size_t>(actions_.rend() - it),
                actions_.size());
            return nullptr;
        }
        back.push_back(r);
    }
    return create(back);
}

// No member is started here; step() or finish() starts each when its turn comes.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    index_ = 0;
    setRunning(false);
}

void Sequence::stop() {
    // Only the member in progress needs stopping: earlier ones were stopped as they ended, and
    // later ones have not been started.
    if (running_ && index_ < actions_.size()) actions_[index_]->stop();
    setRunning(false);
    ActionInterval::stop();
}

double Sequence::step(double dt) {
    double left = dt;
    while (index_ < actions_.size()) {
        FiniteTimeAction* a = actions_[index_];
        if (!running_) {
            // Starting a member only now lets it read the values its predecessors left, so a
            // MoveTo after a MoveBy begins where that move ended.
            a->startWithTarget(target_);
            setRunning(true);
        }
        double r = a->isPlainInterval() ? advanceLeaf(static_cast<ActionInterval*>(a), left) : a->advance(left);
        // If the member stopped the sequence, stop() has already dealt with it, and going on would
        // stop it twice and start the next one on a null target.
        if (stopped() || r < 0) return -1;
        // The running mark is cleared first so that a stop() reached from inside the member's own
        // stop() does not stop it again.
        setRunning(false);
        a->stop();
        ++index_;
        left = r;
    }
    return left;
}

// Does the end-of-member bookkeeping for stepPlain(), then lets step() spend the rest. After the
// last member the loop in step() does not run and the time comes straight back.
double Sequence::next(double left) {
    setRunning(false);
    actions_[index_]->stop();
    ++index_;
    return step(left);
}

// Members that have not had their turn are still started, taken to t = 1 and stopped in order, so
// jumping to the end runs their call-backs and applies their moves.
void Sequence::finish() {
    while (index_ < actions_.size()) {
        FiniteTimeAction* a = actions_[index_];
        if (!running_) {
            a->startWithTarget(target_);
            setRunning(true);
        }
        a->update(1.0f);
        if (stopped()) return;
        setRunning(false);
        a->stop();
        ++index_;
    }
}

// --- Spawn

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) { return makeAutoreleased<Spawn>(actions); }

bool Spawn::init(const std::vector<FiniteTimeAction*>& actions) {
    if (!hold(actions, "Spawn")) return false;
    double longest = 0;
    for (FiniteTimeAction* a : actions_) longest = std::max(longest, a->getDuration());
    // One flag per member, sized here because startWithTarget() writes to it by index.
    running_.assign(actions_.size(), 0);
    return initWithDuration(longest);
}

Spawn* Spawn::clone() const { return create(clonedActions()); }

Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> back;
    back.reserve(actions_.size());
    for (size_t i = 0; i < actions_.size(); ++i) {
        FiniteTimeAction* r = actions_[i]->reverse();
        if (!r) {
            log("Spawn: action %zu of %zu has no reverse", i + 1, actions_.size());
            return nullptr;
        }
        double wait = duration_ - actions_[i]->getDuration();
        // For members of 1 s and 3 s, the reversed short one waits 2 s first. The tolerance avoids
        // a wrapper for differences that are only rounding.
        if (wait > kTimeEpsilon) r = Sequence::create(DelayTime::create(wait), r);
        back.push_back(r);
    }
    return create(back);
}

// All members start before any is advanced, so they capture the node as it was before the spawn
// changed it.
void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (size_t i = 0; i < actions_.size(); ++i) {
        running_[i] = 1;
        actions_[i]->startWithTarget(target);
    }
}

void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i)
        if (running_[i]) {
            // The flag is cleared before the call so that a nested stop() passes over this member.
            running_[i] = 0;
            actions_[i]->stop();
        }
    ActionInterval::stop();
}

// Every running member gets the same full dt. If two have 0.2 s and 0.4 s to go and dt is 0.5 s,
// they leave 0.3 s and 0.1 s, and the spawn returns 0.1 s. While one member is still running the
// result is -1, and those that have ended are skipped in later steps.
double Spawn::step(double dt) {
    bool all = true;
    double left = dt;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (!running_[i]) continue;
        FiniteTimeAction* a = actions_[i];
        double r = a->isPlainInterval() ? advanceLeaf(static_cast<ActionInterval*>(a), dt) : a->advance(dt);
        if (stopped()) return -1;
        if (r < 0) {
            all = false;
            continue;
        }
        running_[i] = 0;
        actions_[i]->stop();
        // The member that ran longest has the least left over.
        left = std::min(left, r);
    }
    return all ? left : -1;
}

void Spawn::finish() {
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (!running_[i]) continue;
        actions_[i]->update(1.0f);
        if (stopped()) return;
        running_[i] = 0;
        actions_[i]->stop();
    }
}

// --- Repeat

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) { return makeAutoreleased<Repeat>(action, times); }

bool Repeat::init(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        log("Repeat: no action to repeat");
        return false;
    }
    hold(action);
    times_ = times;
    return initWithDuration(action->getDuration() * times);
}

Repeat* Repeat::clone() const { return create(inner_->clone(), times_); }

Repeat* Repeat::reverse() const {
    FiniteTimeAction* back = inner_->reverse();
    if (!back) {
        log("Repeat: its action has no reverse");
        return nullptr;
    }
    return create(back, times_);
}

void Repeat::startWithTarget(Node* target) {
    ActionComposite::startWithTarget(target);
    count_ = 0;
    // With zero passes the inner action is not started, and the count_ < times_ test in stop()
    // keeps it from being stopped either.
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    if (target_ && count_ < times_) inner_->stop();
    // Marks all passes as used up, so a second stop() leaves the inner action alone.
    count_ = times_;
    ActionComposite::stop();
}

// Carries left-over time from pass to pass. With a 0.5 s action and a first step of 0.6 s, the
// first pass leaves 0.1 s, the second is started and moved on by that much, and the result is -1.
// With zero passes the whole of dt is returned.
double Repeat::step(double dt) {
    double left = dt;
    while (count_ < times_) {
        double r = inner_->isPlainInterval() ? advanceLeaf(static_cast<ActionInterval*>(inner_), left)
                                             : inner_->advance(left);
        if (stopped() || r < 0) return -1;
        inner_->stop();
        // The last pass returns before the restart below, so the inner action ends stopped and its
        // left-over time goes to the caller.
        if (++count_ == times_) return r;
        inner_->startWithTarget(target_);
        // A pass that took no time (a zero-length action) would spin here for ever: one a frame.
        if (r >= left) return -1;
        left = r;
    }
    return left;
}

// Plays out every remaining pass, not just the current one: a MoveBy of 10 repeated three times,
// with one pass done, still moves the node 20.
void Repeat::finish() {
    while (count_ < times_) {
        inner_->update(1.0f);
        if (stopped()) return;
        inner_->stop();
        if (++count_ < times_) inner_->startWithTarget(target_);
    }
}

// --- RepeatForever

RepeatForever* RepeatForever::create(FiniteTimeAction* action) { return makeAutoreleased<RepeatForever>(action); }

bool RepeatForever::init(FiniteTimeAction* action) {
    if (!action) {
        log("RepeatForever: no action to repeat");
        return false;
    }
    hold(action);
    // An exact type match is required because the fast path calls advanceSequence() directly and
    // would bypass an advance() overridden in a subclass.
    if (typeid(*action) == typeid(Sequence)) sequence_ = static_cast<Sequence*>(action);
    foreverSequence_ = sequence_ != nullptr;
    return initWithDuration(std::numeric_limits<double>::infinity());
}

RepeatForever* RepeatForever::clone() const { return create(inner_->clone()); }

RepeatForever* RepeatForever::reverse() const {
    FiniteTimeAction* back = inner_->reverse();
    if (!back) {
        log("RepeatForever: its action has no reverse");
        return nullptr;
    }
    return create(back);
}

// Every path returns -1, so nothing placed after this action in a sequence is reached by advancing
// time.
double RepeatForever::advance(double dt) {
    if (!target_) return -1;
    elapsed_ += dt;
    double r = advanceInner(dt);
    if (!target_ || r < 0) return -1;
    return again(r, dt);
}

// Restarts the inner action until the frame's time is spent. With a 0.25 s action at its start and
// a frame of 0.6 s, the first pass leaves 0.35 s, the second 0.1 s, and the third is still running
// when the loop returns.
double RepeatForever::again(double r, double left) {
    for (;;) {
        inner_->stop();
        inner_->startWithTarget(target_);
        // A pass that took no time (a zero-length action) would spin here for ever: one a frame.
        if (r >= left) return -1;
        left = r;
        r = advanceInner(left);
        if (!target_ || r < 0) return -1;
    }
}

// --- Speed

Speed* Speed::create(Action* action, float speed) { return makeAutoreleased<Speed>(action, speed); }

bool Speed::init(Action* action, float speed) {
    if (!action) {
        log("Speed: no action to run");
        return false;
    }
    hold(action);
    // Going through setSpeed() turns a negative speed into 0, so the inner action is not given
    // negative time for a positive dt.
    setSpeed(speed);
    return true;
}

Speed* Speed::clone() const { return create(inner_->clone(), speed_); }

Speed* Speed::reverse() const {
    Action* back = inner_->reverse();
    if (!back) {
        log("Speed: its action has no reverse");
        return nullptr;
    }
    return create(back, speed_);
}

// Scales time on the way in and back on the way out: at speed 2, a dt of 0.1 s gives the inner
// action 0.2 s, and if it leaves 0.06 s the caller gets 0.03 s of real time.
double Speed::advance(double dt) {
    if (done_) return dt;
    double r = inner_->advance(dt * speed_);
    if (!target_ || r < 0) return -1;
    done_ = true;
    // At speed 0 the inner action can still end if it needs no time; returning 0 avoids dividing
    // by zero.
    return speed_ > 0 ? r / speed_ : 0.0;
}

double Speed::getDuration() const {
    return speed_ > 0 ? inner_->getDuration() / speed_ : std::numeric_limits<double>::infinity();
}

}  // namespace eng
