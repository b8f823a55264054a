// Action base classes and the action manager.
//
// Time enters an action only through advance(dt). An action of duration d finishes on the
// first frame at which its elapsed time reaches d; advance() then returns the time left over
// in that frame, so that whatever follows in a sequence starts in the same frame with it and
// long sequences do not drift.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/Ref.h"

namespace eng {

class Node;

// Tolerance for "elapsed reaches duration": frames of 1/60 s summed in floating point
// land a hair short of round durations.
inline constexpr double kTimeEpsilon = 1e-5;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    virtual Action* clone() const = 0;
    virtual Action* reverse() const;  // null when the action has no reverse
    virtual void startWithTarget(Node* target);
    virtual void stop();
    // Advances by dt seconds. Returns the time left over once finished (>= 0), or -1 while running.
    virtual double advance(double dt) = 0;
    // Not virtual: the manager asks every action every frame. An action that never ends
    // (a repeat for ever) simply never sets done_.
    bool isDone() const { return done_; }
    // Applies progress t in [0, 1] (eases may overshoot).
    virtual void update(float t);

    Node* getTarget() const { return target_; }
    Node* getOriginalTarget() const { return originalTarget_; }
    int getTag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    virtual double getDuration() const { return 0; }
    // An interval whose advance() is ActionInterval's own: composites step such members
    // through advanceInterval() (most members of a sequence are such).
    bool isPlainInterval() const { return plainInterval_; }
    // A RepeatForever of exactly a Sequence: the manager steps it without a virtual call.
    bool isForeverSequence() const { return foreverSequence_; }
    // The common leaves (moves, scales, fades, turns, delays, eases) name their kind, and
    // composites apply them without a virtual call: their update() is final.
    enum class Leaf : uint8_t { None, MoveBy, MoveTo, ScaleTo, ScaleBy, FadeTo, RotateTo, RotateBy, Delay, Ease };
    Leaf leafKind() const { return leaf_; }

protected:
    Action() = default;
    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = INVALID_TAG;
    bool done_ = false;
    bool plainInterval_ = false;  // set by ActionInterval, cleared again by every interval that overrides advance()
    bool foreverSequence_ = false;  // set by RepeatForever
    Leaf leaf_ = Leaf::None;  // set by the leaf's constructor
};

class FiniteTimeAction : public Action {
public:
    double getDuration() const override { return duration_; }
    void setDuration(double d) { duration_ = d; }
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    double duration_ = 0;
};

// An action that runs over a duration and applies update(elapsed / duration).
class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(double d);
    void startWithTarget(Node* target) override;
    double advance(double dt) override { return advanceInterval(dt); }
    double getElapsed() const { return elapsed_; }
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override { return nullptr; }
    // advance() without the virtual call, for composites stepping a plain interval member.
    double advanceInterval(double dt) {
        return advanceWith(dt, [](ActionInterval* a, float t) { a->update(t); });
    }
    // True when a step of dt leaves it running: the common frame, which goOn() then steps.
    bool goesOnAfter(double dt) const { return !done_ && !(elapsed_ + dt + kTimeEpsilon >= duration_); }
    template <class Apply>
    void goOn(double dt, Apply apply) {
        elapsed_ += dt;
        apply(this, static_cast<float>(elapsed_ / duration_));
    }
    // The same with `apply(this, t)` in place of update(t) (a leaf's own update, inlined).
    template <class Apply>
    double advanceWith(double dt, Apply apply) {
        if (done_) return dt;
        elapsed_ += dt;
        if (elapsed_ + kTimeEpsilon >= duration_) {
            apply(this, 1.0f);
            done_ = true;
            return elapsed_ > duration_ ? elapsed_ - duration_ : 0.0;
        }
        apply(this, static_cast<float>(elapsed_ / duration_));
        return -1;
    }

protected:
    ActionInterval() { plainInterval_ = true; }
    double elapsed_ = 0;
};

// An action that takes no time: it acts on its first frame and hands the whole frame on.
class ActionInstant : public FiniteTimeAction {
public:
    double advance(double dt) override;
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override { return nullptr; }
};

// An action that runs one other action and holds a reference on it. Subclasses refuse a null
// inner action in init() (with a log line naming themselves) before hold().
template <class Base, class Inner>
class ActionWrapper : public Base {
public:
    ~ActionWrapper() override {
        if (inner_) inner_->release();
    }
    void startWithTarget(Node* target) override {
        Base::startWithTarget(target);
        inner_->startWithTarget(target);
    }
    void stop() override {
        if (this->target_) inner_->stop();
        Base::stop();
    }
    Inner* getInnerAction() const { return inner_; }

protected:
    void hold(Inner* inner) {
        inner_ = inner;
        inner_->retain();
    }
    Inner* inner_ = nullptr;  // retained
};

class ActionManager {
public:
    ActionManager() = default;
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    size_t getNumberOfRunningActions() const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;
    void update(float dt);
    void removeAll();

private:
    // One target's actions. The first few slots live in the element itself, so a node with a
    // loop or two has its list and its flags on one cache line.
    struct alignas(64) Element {
        static constexpr uint32_t kInline = 4;
        Node* target = nullptr;  // retained while it has actions
        Action** slots = inline_;  // retained; null slots are removed at the next sweep
        uint32_t count = 0, capacity = kInline;
        bool paused = false;
        bool emptied = false;  // a slot was nulled since the last sweep
        Action* inline_[kInline] = {};

        Element() = default;
        Element(const Element&) = delete;
        Element& operator=(const Element&) = delete;
        ~Element() {
            if (slots != inline_) delete[] slots;
        }
        Action** begin() const { return slots; }
        Action** end() const { return slots + count; }
        void push(Action* a);
        void compact();
    };
    Element* find(const Node* target) const;
    // Drops the slot's reference on a removed action. The action advancing right now keeps
    // its object until its step returns: update() releases it then, so the loop needs no
    // reference of its own on every action every frame.
    void releaseRemoved(Action* a) {
        if (a == advancing_) ++advancingDrops_;
        else a->release();
    }
    // Nulls a slot (the action is stopped and released by the caller).
    void empty(Element* e, Action*& slot) {
        slot = nullptr;
        e->emptied = true;
        emptied_ = true;
    }
    template <class Match>
    void drop(Element* e, Match match, bool firstOnly);
    // Drops the null slots and the elements left without actions; a no-op unless a slot was
    // emptied, so frames in which nothing ends cost no walk over every target.
    void sweep();

    std::vector<Element*> elements_;  // in order of first action, for repeatable runs
    std::unordered_map<const Node*, Element*> index_;
    Action* advancing_ = nullptr;  // the action update() is stepping
    uint32_t advancingDrops_ = 0;  // its references dropped while it stepped
    bool updating_ = false;
    bool emptied_ = false;
};

}  // namespace eng
