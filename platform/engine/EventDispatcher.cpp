/*
 * Delivers touches and keys to registered listeners. A dispatch takes a retained list of
 * candidates, raises dispatching_, calls the handlers, then releases the list and lowers the
 * count. touchBegan() creates the Touch and records in claims_ who accepted it; moves and ends
 * read claims_ instead of searching the scene again. Removing a listener only marks it dead_, and
 * sweep() unlinks it once no dispatch is running. While the dispatcher is disabled or a transition
 * runs, handlers are not called, but touches still reach the input observers and the touch report.
 */
#include "engine/EventDispatcher.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/InputObserver.h"
#include "engine/Node.h"

namespace eng {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    // orderedListeners() sorts touch from key listeners by this flag, and the touch loops
    // static_cast on the strength of it, so it must be set on this type alone.
    l->isTouch_ = true;
    l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

EventDispatcher::~EventDispatcher() {
    for (auto* t : touches_) delete t;
    claims_.clear();
    for (auto* l : listeners_) {
        l->registered_ = false;
        l->release();
    }
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* l, Node* node) {
    if (!l || !node || l->registered_) return;
    l->retain();
    l->registered_ = true;
    // The node is held as a plain pointer without a retain, and later dispatches call isRunning()
    // on it. Its listeners must therefore be removed before the node is destroyed.
    l->node_ = node;
    l->fixedPriority_ = 0;
    listeners_.push_back(l);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* l, int priority) {
    if (!l || l->registered_) return;
    l->retain();
    l->registered_ = true;
    l->node_ = nullptr;
    // Zero is moved to 1 because orderedListeners() picks up only priorities below and above zero;
    // a listener stored with 0 would never be offered anything.
    l->fixedPriority_ = priority == 0 ? 1 : priority;
    listeners_.push_back(l);
}

void EventDispatcher::removeEventListener(EventListener* l) {
    if (!l || l->dead_) return;
    auto it = std::find(listeners_.begin(), listeners_.end(), l);
    if (it == listeners_.end()) return;
    // Only a mark: handler loops test dead_ and skip the listener from here on, while the entry
    // stays in listeners_ until the outermost dispatch has finished.
    l->dead_ = true;
    if (!dispatching_) sweep();
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
    bool any = false;
    for (auto* l : listeners_)
        if (l->node_ == node && !l->dead_) {
            l->dead_ = true;
            any = true;
        }
    if (any && !dispatching_) sweep();
}

void EventDispatcher::removeAllEventListeners() {
    for (auto* l : listeners_) l->dead_ = true;
    if (!dispatching_) sweep();
}

size_t EventDispatcher::listenerCount() const {
    // Marked listeners are left out, so a removal made inside a handler shows in the count at
    // once.
    return static_cast<size_t>(std::count_if(listeners_.begin(), listeners_.end(), [](auto* l) { return !l->dead_; }));
}

void EventDispatcher::sweep() {
    // The index moves on only when nothing was erased, because an erase shifts the next listener
    // into the current slot.
    for (size_t i = 0; i < listeners_.size();) {
        EventListener* l = listeners_[i];
        if (l->dead_) {
            listeners_.erase(listeners_.begin() + static_cast<long>(i));
            l->registered_ = false;
            l->dead_ = false;
            // Claims hold unretained pointers, so they must go together with the listener, or the
            // next move of that touch would reach a released object. The release comes last since
            // it may destroy the listener.
            std::erase_if(claims_, [l](auto& c) { return c.second == l; });
            l->node_ = nullptr;
            l->release();
        } else {
            ++i;
        }
    }
}

void EventDispatcher::orderedListeners(std::vector<EventListener*>& out, bool touch) {
    out.clear();
    auto wanted = [touch](EventListener* l) { return !l->dead_ && l->enabled_ && l->isTouch_ == touch; };
    // fixed priorities below zero come first
    std::vector<EventListener*> fixed;
    // Each listening node starts at -1, meaning not drawn. The walk below overwrites that for
    // nodes it reaches, and those still at -1 are left out.
    drawIndex_.clear();
    for (auto* l : listeners_) {
        if (!wanted(l)) continue;
        if (!l->node_)
            fixed.push_back(l);
        else
            drawIndex_.emplace(l->node_, -1);
    }
    // The stable sort keeps registration order among equal priorities. Priorities 5, -2, 1 become
    // -2, 1, 5: the first goes ahead of the scene-graph listeners, the other two after them.
    std::stable_sort(fixed.begin(), fixed.end(),
                     [](auto* a, auto* b) { return a->fixedPriority_ < b->fixedPriority_; });
    for (auto* l : fixed)
        if (l->fixedPriority_ < 0) out.push_back(l);

    // scene-graph listeners: the node drawn last is the front-most
    Scene* scene = Director::getInstance()->getRunningScene();
    // Without a running scene, only the fixed-priority listeners are offered the event.
    if (scene && !drawIndex_.empty()) {
        int counter = 0;
        visitInDrawOrder(scene, [this, &counter](Node* n) {
            auto it = drawIndex_.find(n);
            if (it != drawIndex_.end()) it->second = counter;
            // Counts every visited node, listening or not, so the numbers give the place in the
            // whole drawing order.
            ++counter;
        });
        size_t first = out.size();
        for (auto* l : listeners_)
            if (l->node_ && wanted(l) && l->node_->isRunning() && drawIndex_[l->node_] >= 0) out.push_back(l);
        // A higher index was drawn later and goes first: nodes drawn 3rd and 8th get 2 and 7, and
        // the one with 7 is asked first. Only the part after the negative priorities is sorted,
        // and listeners on one node keep their registration order.
        std::stable_sort(out.begin() + static_cast<long>(first), out.end(), [this](auto* a, auto* b) {
            return drawIndex_[a->node_] > drawIndex_[b->node_];
        });
    }
    for (auto* l : fixed)
        if (l->fixedPriority_ > 0) out.push_back(l);
}

namespace {
// A listener removed while the touch was delivered may have lost its node already.
std::vector<EventListener*> alive(const std::vector<EventListener*>& listeners) {
    // The listeners must still be retained by the caller, as this reads them after handlers may
    // have removed them.
    std::vector<EventListener*> out;
    for (auto* l : listeners)
        if (l->isRegistered()) out.push_back(l);
    return out;
}
}  // namespace

Touch* EventDispatcher::findTouch(int id) const {
    for (auto* t : touches_)
        if (t->getID() == id) return t;
    return nullptr;
}

bool EventDispatcher::isTouchDown(int id) const { return findTouch(id) != nullptr; }

void EventDispatcher::touchBegan(int id, Vec2 p) {
    input::notify({input::Kind::TouchBegan, id, p});
    if (!enabled_ || Director::getInstance()->isInTransition()) {
        if (report_) {
            Touch ignored;
            ignored.setTouchInfo(id, p);
            ignored.setStart(p);
            report_(Phase::Began, ignored, {});
        }
        return;
    }
    // A second began for a finger still down first cancels the old touch, so findTouch() has at
    // most one match per id.
    if (findTouch(id)) touchCancelled(id);
    auto* touch = new Touch();
    touch->setTouchInfo(id, p);
    touch->setStart(p);
    touches_.push_back(touch);
    std::vector<EventListener*> takers;

    ++dispatching_;
    std::vector<EventListener*> order;
    orderedListeners(order, true);
    // Keeps the pointers in order, and so those in takers, valid until the report has been made,
    // whatever the handlers remove.
    for (auto* l : order) l->retain();
    Event event;
    for (auto* base : order) {
        auto* l = static_cast<EventListenerTouchOneByOne*>(base);
        // Tested again here because an earlier handler in this same loop may have removed or
        // disabled the listener.
        if (l->dead_ || !l->enabled_ || !l->onTouchBegan) continue;
        event.setCurrentTarget(l->node_);
        if (l->onTouchBegan(touch, &event)) {
            claims_.emplace_back(touch, l);
            takers.push_back(l);
            if (l->swallow_) break;
        }
        // Stopping the event ends the search even without a claim; a claim made by the same
        // handler has already been recorded.
        if (event.isStopped()) break;
    }
    if (report_) report_(Phase::Began, *touch, alive(takers));
    for (auto* l : order) l->release();
    --dispatching_;
    // A handler may start another dispatch, so only the outermost one, back at zero, sweeps.
    if (!dispatching_) sweep();
}

void EventDispatcher::touchMoved(int id, Vec2 p) {
    Touch* touch = findTouch(id);
    if (touch) input::notify({input::Kind::TouchMoved, id, p});
    if (!touch) return;
    if (!enabled_ || Director::getInstance()->isInTransition()) {
        if (report_) {
            // The report gets a moved copy and the real touch stays put. After a blocked move from
            // x 10 to 20, a delivered move to 30 gives a delta of 20, not 10.
            Touch blocked = *touch;
            blocked.setTouchInfo(id, p);
            report_(Phase::Moved, blocked, {});
        }
        return;
    }
    touch->setTouchInfo(id, p);
    ++dispatching_;
    // Copied out first, since a handler that starts or ends another touch changes claims_ during
    // the loop.
    std::vector<EventListener*> claimers;
    for (auto& [t, l] : claims_)
        if (t == touch) claimers.push_back(l);
    for (auto* l : claimers) l->retain();
    Event event;
    for (auto* base : claimers) {
        auto* l = static_cast<EventListenerTouchOneByOne*>(base);
        if (l->dead_ || !l->onTouchMoved) continue;
        event.setCurrentTarget(l->node_);
        l->onTouchMoved(touch, &event);
    }
    if (report_) report_(Phase::Moved, *touch, alive(claimers));
    for (auto* l : claimers) l->release();
    --dispatching_;
    if (!dispatching_) sweep();
}

void EventDispatcher::touchEnded(int id, Vec2 p) {
    if (findTouch(id)) input::notify({input::Kind::TouchEnded, id, p});
    endTouch(id, p, false);
}

void EventDispatcher::touchCancelled(int id) {
    Touch* t = findTouch(id);
    if (!t) return;
    // A cancel carries no position of its own, so the last stored one is used, which makes the
    // delta zero.
    input::notify({input::Kind::TouchCancelled, id, t->getLocation()});
    endTouch(id, t->getLocation(), true);
}

void EventDispatcher::endTouch(int id, Vec2 p, bool cancelled) {
    Touch* touch = findTouch(id);
    if (!touch) return;
    // The touch leaves touches_, and below its claims too, before any handler runs. A handler that
    // asks isTouchDown() gets false, and ending the same id again does nothing.
    touches_.erase(std::find(touches_.begin(), touches_.end(), touch));
    touch->setTouchInfo(id, p);
    // A fade that started after the touch began swallows its end, as input is blocked then.
    bool deliver = enabled_ && !Director::getInstance()->isInTransition();
    ++dispatching_;
    std::vector<EventListener*> claimers;
    for (auto& [t, l] : claims_)
        if (t == touch) claimers.push_back(l);
    std::erase_if(claims_, [touch](auto& c) { return c.first == touch; });
    for (auto* l : claimers) l->retain();
    Event event;
    if (deliver)
        for (auto* base : claimers) {
            auto* l = static_cast<EventListenerTouchOneByOne*>(base);
            if (l->dead_) continue;
            event.setCurrentTarget(l->node_);
            if (cancelled) {
                if (l->onTouchCancelled) l->onTouchCancelled(touch, &event);
            } else if (l->onTouchEnded) {
                l->onTouchEnded(touch, &event);
            }
        }
    if (report_) report_(cancelled ? Phase::Cancelled : Phase::Ended, *touch, deliver ? alive(claimers) : std::vector<EventListener*>{});
    for (auto* l : claimers) l->release();
    --dispatching_;
    // Deleted only after the handlers and the report, which both receive it; they must not keep
    // the pointer.
    delete touch;
    if (!dispatching_) sweep();
}

void EventDispatcher::keyPressed(KeyCode k) {
    // Observers are told before dispatchKey() checks for blocked input, so they also see keys that
    // no listener gets.
    input::notify({input::Kind::KeyPressed, 0, {}, static_cast<int>(k)});
    dispatchKey(k, true);
}

void EventDispatcher::keyReleased(KeyCode k) {
    input::notify({input::Kind::KeyReleased, 0, {}, static_cast<int>(k)});
    dispatchKey(k, false);
}

std::vector<Node*> EventDispatcher::touchTargets() const {
    std::vector<Node*> out;
    // A node with two such listeners appears twice.
    for (auto* l : listeners_)
        if (l->isTouch_ && !l->dead_ && l->enabled_ && l->node_ && l->node_->isRunning()) out.push_back(l->node_);
    return out;
}

void EventDispatcher::dispatchKey(KeyCode k, bool pressed) {
    if (!enabled_ || Director::getInstance()->isInTransition()) return;
    ++dispatching_;
    std::vector<EventListener*> order;
    orderedListeners(order, false);
    for (auto* l : order) l->retain();
    Event event;
    for (auto* base : order) {
        // The list holds whatever is not a touch listener, so the type is checked here. Keys have
        // no claims: each listener in turn is called until one stops the event.
        auto* l = dynamic_cast<EventListenerKeyboard*>(base);
        if (!l || l->dead_) continue;
        auto& handler = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (!handler) continue;
        event.setCurrentTarget(l->node_);
        handler(k, &event);
        if (event.isStopped()) break;
    }
    for (auto* l : order) l->release();
    --dispatching_;
    if (!dispatching_) sweep();
}

}  // namespace eng
