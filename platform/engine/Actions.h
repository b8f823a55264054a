// The concrete actions: transforms, looks, instants and the composites that chain them.
//
// "By" actions are relative and stack: each frame they fold in whatever else moved the node
// since their last step, so two moves running together add up. "To" actions take their start
// values at startWithTarget and land exactly on their end values.
//
// Composites pass on the time left over when a member finishes, so what follows starts in the
// same frame and long chains do not drift. Wrapped in an ease, a composite turns the eased
// progress into a time of its own and only ever moves forward.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Ease.h"
#include "engine/Node.h"
#include "engine/Types.h"

namespace eng {

namespace actionmath {

// Lands exactly on b at t == 1; eased values beyond 1 before the end still extrapolate.
inline float lerp(float a, float b, float t) { return t == 1.0f ? b : a + (b - a) * t; }
inline Vec2 lerp(Vec2 a, Vec2 b, float t) { return t == 1.0f ? b : a + (b - a) * t; }

// std::clamp(std::lround(v), 0, 255) without the library call: v + 0.5 is exact in double,
// so truncating it rounds halves away from zero as lround does. NaN, and values past a long
// (which lround turns into LONG_MIN), give 0 both ways.
inline uint8_t toByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return v < 0x1p63f ? 255 : 0;
    return static_cast<uint8_t>(static_cast<int>(static_cast<double>(v) + 0.5));
}

// One step of a "By" action: folds in whatever else changed the value since the last step,
// then puts this action's offset on top. Returns the value to set.
template <class V>
V stack(V& start, V& prev, V current, V offset) {
    start += current - prev;
    prev = start + offset;
    return prev;
}

}  // namespace actionmath

class Sprite;
class SpriteFrame;

// --- moves

class MoveBy : public ActionInterval {
public:
    MoveBy() { leaf_ = Leaf::MoveBy; }
    static MoveBy* create(double duration, const Vec2& delta);
    bool init(double duration, const Vec2& delta);
    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) final {
        if (target_) target_->setPosition(actionmath::stack(start_, prev_, target_->getPosition(), delta_ * t));
    }

protected:
    Vec2 delta_, start_, prev_;
};

class MoveTo : public ActionInterval {
public:
    MoveTo() { leaf_ = Leaf::MoveTo; }
    static MoveTo* create(double duration, const Vec2& position);
    bool init(double duration, const Vec2& position);
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) final {
        if (target_) target_->setPosition(actionmath::lerp(start_, end_, t));
    }

protected:
    Vec2 end_, start_;
};

class JumpBy : public ActionInterval {
public:
    static JumpBy* create(double duration, const Vec2& delta, float height, int jumps);
    bool init(double duration, const Vec2& delta, float height, int jumps);
    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // Offset from the start at progress t: the straight part plus the hop.
    Vec2 offsetAt(float t) const;
    Vec2 delta_, start_, prev_;
    float height_ = 0;
    int jumps_ = 1;
};

class JumpTo : public JumpBy {
public:
    static JumpTo* create(double duration, const Vec2& position, float height, int jumps);
    bool init(double duration, const Vec2& position, float height, int jumps);
    JumpTo* clone() const override;
    JumpTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Vec2 end_;
};

// Cubic Bézier path from the start point through two control points to the end point.
struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

// Control points and end relative to the start.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(double duration, const BezierConfig& config);
    bool init(double duration, const BezierConfig& config);
    BezierBy* clone() const override;
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 pointAt(float t) const;  // relative to the start
    BezierConfig config_;  // relative
    Vec2 start_, prev_;
};

// Control points and end in the parent's space.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(double duration, const BezierConfig& config);
    bool init(double duration, const BezierConfig& config);
    BezierTo* clone() const override;
    BezierTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    BezierConfig absolute_;
};

// --- scale and rotation

class ScaleTo : public ActionInterval {
public:
    ScaleTo() { leaf_ = Leaf::ScaleTo; }
    static ScaleTo* create(double duration, float scale);
    static ScaleTo* create(double duration, float scaleX, float scaleY);
    bool init(double duration, float scaleX, float scaleY);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) final {
        if (!target_) return;
        target_->setScaleX(actionmath::lerp(start_.x, end_.x, t));
        target_->setScaleY(actionmath::lerp(start_.y, end_.y, t));
    }

protected:
    Vec2 end_, start_;  // x and y scales
};

// Multiplies the scale at start by the factors. It stacks additively with other changes (the
// change it makes is fixed at start), so concurrent scales never divide by a zero scale.
class ScaleBy : public ActionInterval {
public:
    ScaleBy() { leaf_ = Leaf::ScaleBy; }
    static ScaleBy* create(double duration, float scale);
    static ScaleBy* create(double duration, float scaleX, float scaleY);
    bool init(double duration, float scaleX, float scaleY);
    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;  // null for a zero factor
    void startWithTarget(Node* target) override;
    void update(float t) final {
        if (!target_) return;
        Vec2 s = actionmath::stack(start_, prev_, Vec2(target_->getScaleX(), target_->getScaleY()), delta_ * t);
        target_->setScaleX(s.x);
        target_->setScaleY(s.y);
    }

protected:
    Vec2 factor_, delta_, start_, prev_;
};

// Turns the short way round to the angle (degrees, clockwise) and lands on it exactly.
class RotateTo : public ActionInterval {
public:
    RotateTo() { leaf_ = Leaf::RotateTo; }
    static RotateTo* create(double duration, float degrees);
    bool init(double duration, float degrees);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) final {
        if (target_) target_->setRotation(t == 1.0f ? end_ : start_ + diff_ * t);
    }

protected:
    float end_ = 0, start_ = 0, diff_ = 0;
};

class RotateBy : public ActionInterval {
public:
    RotateBy() { leaf_ = Leaf::RotateBy; }
    static RotateBy* create(double duration, float degrees);
    bool init(double duration, float degrees);
    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) final {
        if (target_) target_->setRotation(actionmath::stack(start_, prev_, target_->getRotation(), delta_ * t));
    }

protected:
    float delta_ = 0, start_ = 0, prev_ = 0;
};

// --- look

class FadeTo : public ActionInterval {
public:
    FadeTo() { leaf_ = Leaf::FadeTo; }
    static FadeTo* create(double duration, uint8_t opacity);
    bool init(double duration, uint8_t opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) final {
        if (target_) target_->setOpacity(actionmath::toByte(actionmath::lerp(start_, end_, t)));
    }

protected:
    uint8_t end_ = 255, start_ = 255;
};

// From the current opacity to 255.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(double duration);
    FadeIn* clone() const override;
    FadeTo* reverse() const override;
};

// From the current opacity to 0.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(double duration);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(double duration, const Color3B& color);
    static TintTo* create(double duration, uint8_t r, uint8_t g, uint8_t b);
    bool init(double duration, const Color3B& color);
    TintTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Color3B end_, start_;
};

class TintBy : public ActionInterval {
public:
    static TintBy* create(double duration, int16_t dr, int16_t dg, int16_t db);
    bool init(double duration, int16_t dr, int16_t dg, int16_t db);
    TintBy* clone() const override;
    TintBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    int16_t delta_[3] = {0, 0, 0};
    float start_[3] = {0, 0, 0};
    Color3B prev_;
};

// Toggles visibility `times` times over the duration; puts the visibility it found back
// when it ends or is stopped.
class Blink : public ActionInterval {
public:
    static Blink* create(double duration, int times);
    bool init(double duration, int times);
    Blink* clone() const override;
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    int times_ = 1;
    bool originalVisible_ = true;
};

class DelayTime : public ActionInterval {
public:
    DelayTime() { leaf_ = Leaf::Delay; }
    static DelayTime* create(double duration);
    bool init(double duration) { return initWithDuration(duration); }
    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float) final {}
};

// update(t) of an action, without the virtual call when it is one of the common leaves.
// Inlined into the steps that call it: the call would cost as much as the leaf.
[[gnu::always_inline]] inline void applyLeaf(ActionInterval* a, float t) {
    using L = Action::Leaf;
    switch (a->leafKind()) {
        case L::MoveBy: static_cast<MoveBy*>(a)->MoveBy::update(t); return;
        case L::MoveTo: static_cast<MoveTo*>(a)->MoveTo::update(t); return;
        case L::ScaleTo: static_cast<ScaleTo*>(a)->ScaleTo::update(t); return;
        case L::ScaleBy: static_cast<ScaleBy*>(a)->ScaleBy::update(t); return;
        case L::FadeTo: static_cast<FadeTo*>(a)->FadeTo::update(t); return;
        case L::RotateTo: static_cast<RotateTo*>(a)->RotateTo::update(t); return;
        case L::RotateBy: static_cast<RotateBy*>(a)->RotateBy::update(t); return;
        case L::Delay: return;
        case L::Ease: {
            // An ease of a leaf, as ActionEase::update: the curve's value to the inner action.
            auto* e = static_cast<ActionEase*>(a);
            ActionInterval* inner = e->getInnerAction();
            float v = e->valueAt(t);
            switch (inner->leafKind()) {
                case L::MoveBy: static_cast<MoveBy*>(inner)->MoveBy::update(v); return;
                case L::MoveTo: static_cast<MoveTo*>(inner)->MoveTo::update(v); return;
                case L::ScaleTo: static_cast<ScaleTo*>(inner)->ScaleTo::update(v); return;
                case L::FadeTo: static_cast<FadeTo*>(inner)->FadeTo::update(v); return;
                case L::RotateTo: static_cast<RotateTo*>(inner)->RotateTo::update(v); return;
                default: inner->update(v); return;
            }
        }
        case L::None: break;
    }
    a->update(t);
}

// advanceInterval() with the leaf's update inlined.
inline double advanceLeaf(ActionInterval* a, double dt) {
    return a->advanceWith(dt, [](ActionInterval* x, float t) { applyLeaf(x, t); });
}

// --- frame animation

// Shows sprite frames one after another on a sprite, each for `delay` seconds, and ends on the
// last one. The first frame shows as soon as the action starts. Repeated with RepeatForever (or
// Repeat), the time left over at the end of a pass carries into the next, so a loop keeps its
// rhythm:
//     sprite->runAction(RepeatForever::create(FrameAnimation::create(frames, 0.1)));
// On a node that is not a sprite it shows nothing (one log line).
class FrameAnimation : public ActionInterval {
public:
    // Null (one log line) for no frames, a null frame or a negative or non-finite delay.
    static FrameAnimation* create(const std::vector<SpriteFrame*>& frames, double delay);
    // Frames by name from the sprite-frame cache; a name that is not there is left out with one
    // log line naming it.
    static FrameAnimation* createWithFrameNames(const std::vector<std::string>& names, double delay);
    bool init(const std::vector<SpriteFrame*>& frames, double delay);

    FrameAnimation* clone() const override;
    FrameAnimation* reverse() const override;  // the frames backwards
    void startWithTarget(Node* target) override;
    void update(float t) override;
    size_t frameCount() const { return frames_.size(); }
    double getDelay() const { return delay_; }

private:
    std::vector<SpriteFrame*> rawFrames() const;
    std::vector<RefPtr<SpriteFrame>> frames_;
    double delay_ = 0;
    Sprite* sprite_ = nullptr;  // the target, when it is a sprite
    long shown_ = -1;           // index of the frame on the sprite
};

// --- instants

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    bool init(std::function<void()> fn);
    CallFunc* clone() const override;
    CallFunc* reverse() const override;  // a copy: a call-back has no direction
    void update(float t) override;

protected:
    std::function<void()> fn_;
};

class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> fn);
    bool init(std::function<void(Node*)> fn);
    CallFuncN* clone() const override;
    CallFuncN* reverse() const override;
    void update(float t) override;

protected:
    std::function<void(Node*)> fn_;
};

class Show : public ActionInstant {
public:
    static Show* create();
    bool init() { return true; }
    Show* clone() const override;
    ActionInstant* reverse() const override;
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    bool init() { return true; }
    Hide* clone() const override;
    ActionInstant* reverse() const override;
    void update(float t) override;
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    bool init() { return true; }
    ToggleVisibility* clone() const override;
    ToggleVisibility* reverse() const override;
    void update(float t) override;
};

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    bool init(const Vec2& position);
    Place* clone() const override;
    void update(float t) override;

protected:
    Vec2 position_;
};

// Takes the target off its parent (with cleanup unless asked otherwise). Safe in the middle of
// a frame: the action manager holds the target and the running action until the frame ends.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    bool init(bool cleanup);
    RemoveSelf* clone() const override;
    void update(float t) override;

protected:
    bool cleanup_ = true;
};

// --- composites

// Shared stepping of the composites: advance() and an eased update() both come down to
// step(), and update(1) jumps to the end through finish().
class ActionComposite : public ActionInterval {
public:
    double advance(double dt) override;
    void update(float t) override;

protected:
    ActionComposite() { plainInterval_ = false; }
    // Moves the members on by dt; the left-over time once all are done, else -1.
    virtual double step(double dt) = 0;
    // Brings every member not yet done to its end.
    virtual void finish() = 0;
    // True once stop() has been called from inside a member (a call-back stopping the node).
    bool stopped() const { return target_ == nullptr; }
};

// A composite of a list of members it holds references on.
class ActionList : public ActionComposite {
public:
    ~ActionList() override;
    const std::vector<FiniteTimeAction*>& getActions() const { return actions_; }

protected:
    // False, with a log line naming `who`, when a member is null.
    bool hold(const std::vector<FiniteTimeAction*>& actions, const char* who);
    std::vector<FiniteTimeAction*> clonedActions() const;
    std::vector<FiniteTimeAction*> actions_;  // retained
};

class Sequence : public ActionList {
public:
    template <class... Rest>
    static Sequence* create(FiniteTimeAction* first, Rest*... rest) {
        return create(std::vector<FiniteTimeAction*>{first, static_cast<FiniteTimeAction*>(rest)...});
    }
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    bool init(const std::vector<FiniteTimeAction*>& actions);

    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    double advance(double dt) override { return advanceSequence(dt); }
    // The common frame of a repeat: the running member is a plain interval that a step of dt
    // leaves running. stepOn() then steps the sequence and that member.
    // `p` is what the caller expects to be running (a hint it kept: read through it, the
    // member's fields need not wait for this sequence's).
    bool goesOnAfter(const ActionInterval* p, double dt) const {
        return !done_ && plain_ == p && p && p->goesOnAfter(dt);
    }
    void stepOn(ActionInterval* p, double dt) {
        elapsed_ += dt;
        p->goOn(dt, [](ActionInterval* x, float t) { applyLeaf(x, t); });
    }
    ActionInterval* runningPlain() const { return plain_; }
    // advance() without the virtual hops, for a repeat of a sequence.
    double advanceSequence(double dt) {
        if (done_) return dt;
        elapsed_ += dt;
        double left = plain_ ? stepPlain(dt) : Sequence::step(dt);
        if (left >= 0) done_ = true;
        return left;
    }

protected:
    double step(double dt) override;
    void finish() override;

private:
    // The common frame: the running member is a plain interval; it goes on, or it ends and
    // what follows takes the time it left.
    double stepPlain(double dt) {
        double r = advanceLeaf(plain_, dt);
        if (r < 0 || stopped()) return -1;
        return next(r);
    }
    // Stops the running member, which just ended, and runs on with the time it left.
    double next(double left);
    void setRunning(bool running) {
        running_ = running;
        FiniteTimeAction* a = running ? actions_[index_] : nullptr;
        plain_ = a && a->isPlainInterval() ? static_cast<ActionInterval*>(a) : nullptr;
    }
    size_t index_ = 0;  // the member running or next to start
    bool running_ = false;  // actions_[index_] has been started
    ActionInterval* plain_ = nullptr;  // actions_[index_] while running_, when a plain interval
};

class Spawn : public ActionList {
public:
    template <class... Rest>
    static Spawn* create(FiniteTimeAction* first, Rest*... rest) {
        return create(std::vector<FiniteTimeAction*>{first, static_cast<FiniteTimeAction*>(rest)...});
    }
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    bool init(const std::vector<FiniteTimeAction*>& actions);

    Spawn* clone() const override;
    // Shorter members are delayed so that all still end together when played backwards.
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;

protected:
    double step(double dt) override;
    void finish() override;

private:
    std::vector<uint8_t> running_;  // per member: started and not yet stopped
};

// Runs the inner action `times` times; each pass starts with the time the last one left.
class Repeat : public ActionWrapper<ActionComposite, FiniteTimeAction> {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    bool init(FiniteTimeAction* action, unsigned times);

    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    unsigned getTimes() const { return times_; }

protected:
    double step(double dt) override;
    void finish() override;

private:
    unsigned times_ = 1;
    unsigned count_ = 0;  // passes completed
};

// Never done; its duration is infinite.
class RepeatForever : public ActionWrapper<ActionInterval, FiniteTimeAction> {
public:
    static RepeatForever* create(FiniteTimeAction* action);
    bool init(FiniteTimeAction* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    double advance(double dt) override;
    // advance() for a sequence inside, inline for the manager's loop.
    double advanceSequence(double dt) {
        if (!target_) return -1;
        ActionInterval* p = running_;
        if (sequence_->goesOnAfter(p, dt)) {
            elapsed_ += dt;
            sequence_->stepOn(p, dt);
            return -1;
        }
        elapsed_ += dt;
        double r = sequence_->advanceSequence(dt);
        running_ = sequence_->runningPlain();
        if (!target_ || r < 0) return -1;
        r = again(r, dt);
        running_ = sequence_->runningPlain();
        return r;
    }
    void update(float) override {}
    RepeatForever() { plainInterval_ = false; }

private:
    double advanceInner(double dt) {
        return sequence_ ? sequence_->advanceSequence(dt) : inner_->advance(dt);
    }
    // A pass ended with r of the frame's `left` seconds to spare: starts the next ones.
    double again(double r, double left);
    Sequence* sequence_ = nullptr;  // the inner action when it is exactly a Sequence
    // The sequence's running plain member when last seen (checked before use, never read
    // through unless it still is).
    ActionInterval* running_ = nullptr;
};

// Runs an action with its time scaled (2 plays it twice as fast; 0 holds it).
class Speed : public ActionWrapper<Action, Action> {
public:
    static Speed* create(Action* action, float speed);
    bool init(Action* action, float speed);

    Speed* clone() const override;
    Speed* reverse() const override;
    double advance(double dt) override;
    double getDuration() const override;
    float getSpeed() const { return speed_; }
    void setSpeed(float speed) { speed_ = speed < 0 ? 0 : speed; }

private:
    float speed_ = 1;
};

}  // namespace eng
