/*
 * Keeps, for each target node, a list of running actions and steps them once per
 * ActionManager::update(). addAction() retains the action, and the target too when it is the
 * target's first, then starts the action. Removal, by a call or because the action is done, only
 * nulls the slot and raises the emptied flags; sweep() later closes the gaps and lets go of
 * targets left without actions. During an update that sweep waits for the end of the loop, so
 * actions may add or remove others, or themselves, while being stepped.
 */
#include "engine/Action.h"

#include <algorithm>

#include "engine/Actions.h"
#include "engine/Node.h"

namespace eng {

Action* Action::reverse() const { return nullptr; }

void Action::startWithTarget(Node* target) {
    target_ = originalTarget_ = target;
    done_ = false;
}

// originalTarget_ stays readable after the stop. A null target_ also tells ActionWrapper::stop()
// that its inner action has already been stopped.
void Action::stop() { target_ = nullptr; }

void Action::update(float) {}

bool ActionInterval::initWithDuration(double d) {
    // A duration of 0 is fine: advanceWith() finishes on the first step with t = 1 and never
    // divides by it. A step of 0.016 then returns 0.016 as time left over.
    duration_ = d < 0 ? 0 : d;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

double ActionInstant::advance(double dt) {
    // update(1) runs once per start; later calls just hand the time on until startWithTarget()
    // clears done_.
    if (!done_) {
        update(1.0f);
        done_ = true;
    }
    return dt;
}

// --- manager

void ActionManager::Element::push(Action* a) {
    if (count == capacity) {
        capacity *= 2;
        auto* grown = new Action*[capacity];
        std::copy(begin(), end(), grown);
        // The first array is part of the element and must not be deleted; only the grown ones (8,
        // 16, ...) are on the heap.
        if (slots != inline_) delete[] slots;
        slots = grown;
    }
    slots[count++] = a;
}

void ActionManager::Element::compact() {
    // std::remove keeps the order of the remaining actions, so they go on being stepped in the
    // order they were added.
    count = static_cast<uint32_t>(std::remove(begin(), end(), nullptr) - begin());
    emptied = false;
}

ActionManager::~ActionManager() {
    for (Element* e : elements_) delete e;
}

// Stops and drops the actions that `match` accepts (only the first when `firstOnly`).
template <class Match>
void ActionManager::drop(Element* e, Match match, bool firstOnly) {
    for (uint32_t j = 0; j < e->count; ++j) {
        Action*& a = e->slots[j];
        if (a && match(a)) {
            // empty() nulls the slot through the reference `a`, so the pointer is copied first.
            // The slot's reference on the action then passes to releaseRemoved().
            Action* act = a;
            empty(e, a);
            act->stop();
            releaseRemoved(act);
            if (firstOnly) break;
        }
    }
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    auto it = index_.find(target);
    return it == index_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Element* e = find(target);
    if (!e) {
        e = new Element();
        e->target = target;
        target->retain();
        // `paused` counts only for a target's first action. Adding with paused = true to a target
        // already running leaves it running.
        e->paused = paused;
        elements_.push_back(e);
        index_[target] = e;
    }
    action->retain();
    e->push(action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    for (Element* e : elements_)
        for (Action*& a : *e)
            if (a == action) {
                empty(e, a);
                action->stop();
                releaseRemoved(action);
                // Within an update, sweeping here would delete elements and shift slots that the
                // loop is still indexing.
                if (!updating_) sweep();
                return;
            }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* e = find(target);
    if (!e) return;
    drop(e, [](Action*) { return true; }, false);
    if (!updating_) sweep();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* e = find(target);
    if (!e) return;
    drop(e, [tag](Action* a) { return a->getTag() == tag; }, true);
    if (!updating_) sweep();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* e = find(target);
    if (!e) return;
    drop(e, [tag](Action* a) { return a->getTag() == tag; }, false);
    if (!updating_) sweep();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Element* e = find(target);
    if (!e) return nullptr;
    for (Action* a : *e)
        if (a && a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Element* e = find(target);
    if (!e) return 0;
    // `count` includes slots nulled since the last sweep, so only the non-null ones are counted.
    return static_cast<size_t>(std::count_if(e->begin(), e->end(), [](Action* a) { return a; }));
}

size_t ActionManager::getNumberOfRunningActions() const {
    size_t n = 0;
    for (Element* e : elements_) n += getNumberOfRunningActionsInTarget(e->target);
    return n;
}

void ActionManager::pauseTarget(Node* target) {
    // Nothing is remembered for a target without actions: its next addAction() decides by its own
    // argument.
    if (Element* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* e = find(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Element* e = find(target);
    return e && e->paused;
}

namespace {
// Distances in elements. At i = 0 the loop fetches element 6 itself and the first action of
// element 3, whose own block was requested three rounds earlier once the loop is under way.
constexpr size_t kAheadElement = 6, kAheadAction = 3;
}

void ActionManager::update(float dt) {
    updating_ = true;
    const double step = dt;
    // Elements and actions added during the update join the next frame. Elements are not
    // freed before the sweep, but the element list and a slot array may grow under a call:
    // both are read afresh.
    const size_t n = elements_.size();
    for (size_t i = 0; i < n; ++i) {
        // Each target's actions are a chain of loads from other blocks: ask for the next
        // targets' blocks ahead (a hint only: an element in the list has a first slot, null
        // or a live action).
        if (i + kAheadAction < n) {
            __builtin_prefetch(elements_[i + kAheadAction]->slots[0]);
            if (i + kAheadElement < n) __builtin_prefetch(elements_[i + kAheadElement]);
        }
        Element* e = elements_[i];
        if (e->paused) continue;
        uint32_t m = e->count;
        for (uint32_t j = 0; j < m; ++j) {
            Action* a = e->slots[j];
            if (!a) continue;
            // The action may be removed by what it does: releaseRemoved() keeps it alive.
            advancing_ = a;
            if (a->isForeverSequence()) static_cast<RepeatForever*>(a)->advanceSequence(step);
            else a->advance(step);
            advancing_ = nullptr;
            // Non-zero means the action was removed during its own step: it is already stopped and
            // its slot nulled, so only the postponed releases remain, one per slot dropped. The
            // action may be gone after them.
            if (advancingDrops_ != 0) {
                for (; advancingDrops_ != 0; --advancingDrops_) a->release();
            } else if (a->isDone() && e->slots[j] == a) {
                // The slot is read afresh, as a push during the step may have moved the array.
                // advancing_ is null by now, so the reference is released directly.
                empty(e, e->slots[j]);
                a->stop();
                a->release();
            }
            // An action that pauses its own target also holds back the target's remaining actions
            // in this frame.
            if (e->paused) break;
        }
    }
    updating_ = false;
    sweep();
}

void ActionManager::sweep() {
    if (!emptied_) return;
    // Cleared before the work, because a target's destructor at the end may empty more slots and
    // need a sweep of its own.
    emptied_ = false;
    std::vector<Node*> toRelease;
    size_t kept = 0;
    for (Element* e : elements_) {
        if (e->emptied) e->compact();
        if (e->count == 0) {
            index_.erase(e->target);
            toRelease.push_back(e->target);
            delete e;
        } else {
            // Compacts in place and in order: of three elements with the second empty, the third
            // moves to index 1 and the list is cut to 2.
            elements_[kept++] = e;
        }
    }
    elements_.resize(kept);
    // Releasing a target may delete it, and its destructor calls back into the manager.
    for (Node* t : toRelease) t->release();
}

void ActionManager::removeAll() {
    for (Element* e : elements_) drop(e, [](Action*) { return true; }, false);
    sweep();
}

}  // namespace eng
