#include "engine/Action.h"

#include <algorithm>

#include "engine/Node.h"

namespace eng {

Action* Action::reverse() const { return nullptr; }

void Action::startWithTarget(Node* target) {
    target_ = originalTarget_ = target;
    done_ = false;
}

void Action::stop() { target_ = nullptr; }

void Action::update(float) {}

bool ActionInterval::initWithDuration(double d) {
    duration_ = d < 0 ? 0 : d;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

double ActionInterval::advance(double dt) {
    if (done_) return dt;
    elapsed_ += dt;
    if (elapsed_ + kTimeEpsilon >= duration_) {
        update(1.0f);
        done_ = true;
        return std::max(0.0, elapsed_ - duration_);
    }
    update(static_cast<float>(elapsed_ / duration_));
    return -1;
}

double ActionInstant::advance(double dt) {
    if (!done_) {
        update(1.0f);
        done_ = true;
    }
    return dt;
}

// --- manager

// Stops and drops the actions that `match` accepts (only the first when `firstOnly`).
template <class Match>
static void dropActions(std::vector<Action*>& actions, Match match, bool firstOnly) {
    for (auto& a : actions)
        if (a && match(a)) {
            Action* act = a;
            a = nullptr;  // the slot goes at the next sweep
            act->stop();
            act->release();
            if (firstOnly) break;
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
        e->paused = paused;
        elements_.push_back(e);
        index_[target] = e;
    }
    action->retain();
    e->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    for (Element* e : elements_)
        for (auto& a : e->actions)
            if (a == action) {
                a = nullptr;
                action->stop();
                action->release();
                if (!updating_) sweep();
                return;
            }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* e = find(target);
    if (!e) return;
    dropActions(e->actions, [](Action*) { return true; }, false);
    if (!updating_) sweep();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* e = find(target);
    if (!e) return;
    dropActions(e->actions, [tag](Action* a) { return a->getTag() == tag; }, true);
    if (!updating_) sweep();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* e = find(target);
    if (!e) return;
    dropActions(e->actions, [tag](Action* a) { return a->getTag() == tag; }, false);
    if (!updating_) sweep();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Element* e = find(target);
    if (!e) return nullptr;
    for (Action* a : e->actions)
        if (a && a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Element* e = find(target);
    if (!e) return 0;
    return static_cast<size_t>(std::count_if(e->actions.begin(), e->actions.end(), [](Action* a) { return a; }));
}

size_t ActionManager::getNumberOfRunningActions() const {
    size_t n = 0;
    for (Element* e : elements_) n += getNumberOfRunningActionsInTarget(e->target);
    return n;
}

void ActionManager::pauseTarget(Node* target) {
    if (Element* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* e = find(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Element* e = find(target);
    return e && e->paused;
}

void ActionManager::update(float dt) {
    updating_ = true;
    // Elements and actions added during the update join the next frame.
    size_t n = elements_.size();
    for (size_t i = 0; i < n; ++i) {
        Element* e = elements_[i];
        if (e->paused) continue;
        size_t m = e->actions.size();
        for (size_t j = 0; j < m; ++j) {
            Action* a = e->actions[j];
            if (!a) continue;
            a->retain();  // the action may be removed by what it does
            a->advance(dt);
            if (a->isDone() && e->actions[j] == a) {
                e->actions[j] = nullptr;
                a->stop();
                a->release();
            }
            a->release();
            if (e->paused) break;
        }
    }
    updating_ = false;
    sweep();
}

void ActionManager::sweep() {
    std::vector<Node*> toRelease;
    for (size_t i = 0; i < elements_.size();) {
        Element* e = elements_[i];
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
        if (e->actions.empty()) {
            index_.erase(e->target);
            toRelease.push_back(e->target);
            delete e;
            elements_.erase(elements_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    // Releasing a target may delete it, and its destructor calls back into the manager.
    for (Node* t : toRelease) t->release();
}

void ActionManager::removeAll() {
    for (Element* e : elements_) dropActions(e->actions, [](Action*) { return true; }, false);
    sweep();
}

}  // namespace eng
