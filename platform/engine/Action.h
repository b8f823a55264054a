// Action base classes and the action manager.
//
// Time enters an action only through advance(dt). An action of duration d finishes on the
// first frame at which its elapsed time reaches d; advance() then returns the time left over
// in that frame, so that whatever follows in a sequence starts in the same frame with it and
// long sequences do not drift.
#pragma once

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
    virtual bool isDone() const { return done_; }
    // Applies progress t in [0, 1] (eases may overshoot).
    virtual void update(float t);

    Node* getTarget() const { return target_; }
    Node* getOriginalTarget() const { return originalTarget_; }
    int getTag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    virtual double getDuration() const { return 0; }

protected:
    Action() = default;
    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = INVALID_TAG;
    bool done_ = false;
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
    double advance(double dt) override;
    double getElapsed() const { return elapsed_; }
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override { return nullptr; }

protected:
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
    struct Element {
        Node* target = nullptr;  // retained while it has actions
        std::vector<Action*> actions;  // retained; null slots are removed after the update
        bool paused = false;
    };
    Element* find(const Node* target) const;
    void sweep();

    std::vector<Element*> elements_;  // in order of first action, for repeatable runs
    std::unordered_map<const Node*, Element*> index_;
    bool updating_ = false;
};

}  // namespace eng
