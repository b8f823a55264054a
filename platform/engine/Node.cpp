/*
 * Keeps the scene tree: each node has a transform, a colour and opacity that may derive from its
 * parent, a sorted child list, and a running state that decides whether its timers and actions
 * start paused. A parent retains its children, while parent_ is a plain back pointer. Adding to a
 * running node links the child, passes the look down, then enters it; removing exits it, cleans up
 * if asked, then releases it. Actions and schedules live in the director's managers under the node
 * as target, so the destructor has to withdraw them there.
 */
#include "engine/Node.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Json.h"
#include "engine/Scheduler.h"
#include "engine/Trace.h"

namespace eng {

namespace {
// Orders siblings of equal z: the higher number sorts later and so draws in front.
unsigned g_arrival = 0;
Scheduler* sched() { return Director::getInstance()->getScheduler(); }
ActionManager* actions() { return Director::getInstance()->getActionManager(); }
}  // namespace

RefString* RefString::create(std::string s) {
    auto* r = new RefString();
    r->value_ = std::move(s);
    r->autorelease();
    return r;
}

namespace {
std::atomic<size_t> g_liveNodes{0};
}  // namespace

Node::Node() { ++g_liveNodes; }

size_t Node::liveCount() { return g_liveNodes.load(); }

Node* Node::create() { return makeAutoreleased<Node>(); }

bool Node::init() { return true; }

Node::~Node() {
    --g_liveNodes;
    for (Node* c : children_) {
        // A child retained elsewhere outlives this node, so its back pointer is cleared before the
        // release.
        c->parent_ = nullptr;
        c->release();
    }
    children_.clear();
    if (userObject_) userObject_->release();
    auto* d = Director::getInstance();
    // Callbacks such as the one from scheduleUpdate() capture a plain this, so no entry may
    // outlast the node.
    d->getActionManager()->removeAllActionsFromTarget(this);
    d->getScheduler()->unscheduleAllForTarget(this);
    d->getEventDispatcher()->removeEventListenersForTarget(this);
}

void Node::setUserObject(Ref* obj) {
    // Retaining the new object before releasing the old keeps it alive when both are the same.
    if (obj) obj->retain();
    if (userObject_) userObject_->release();
    userObject_ = obj;
}

// --- transform

AffineTransform Node::getNodeToParentTransform() const {
    Vec2 ap = getAnchorPointInPoints();
    Vec2 pos = position_;
    // Here the position means the lower-left corner. Adding the scaled anchor cancels the offset
    // subtracted below while unrotated: anchor (50, 50), scale 2 and position (0, 0) give pos
    // (100, 100) and tx = 100 - 2 * 50 = 0.
    if (ignoreAnchor_) pos += Vec2(ap.x * scaleX_, ap.y * scaleY_);
    // rotation is clockwise in degrees
    double rad = -static_cast<double>(rotation_) * std::numbers::pi / 180.0;
    float c = 1, s = 0;
    // A rotation of 90 gives c = 0 and s = -1, so the x axis (a, b) becomes (0, -1) and points
    // down. Zero skips the trigonometry.
    if (rotation_ != 0) {
        c = static_cast<float>(std::cos(rad));
        s = static_cast<float>(std::sin(rad));
    }
    AffineTransform t;
    t.a = c * scaleX_;
    t.b = s * scaleX_;
    t.c = -s * scaleY_;
    t.d = c * scaleY_;
    // translate(pos) * R * S * translate(-ap)
    t.tx = pos.x - (t.a * ap.x + t.c * ap.y);
    t.ty = pos.y - (t.b * ap.x + t.d * ap.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Recomputed up to the root on each call. Nothing is cached here, so moving an ancestor needs
    // no invalidation.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform().concat(t);
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& world) const { return getWorldToNodeTransform().apply(world); }
Vec2 Node::convertToWorldSpace(const Vec2& local) const { return getNodeToWorldTransform().apply(local); }
// The AR forms measure from the anchor point instead of the lower-left corner: a world point on
// the anchor converts to (0, 0).
Vec2 Node::convertToNodeSpaceAR(const Vec2& world) const {
    return convertToNodeSpace(world) - getAnchorPointInPoints();
}
Vec2 Node::convertToWorldSpaceAR(const Vec2& local) const {
    return convertToWorldSpace(local + getAnchorPointInPoints());
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyRect(Rect(0, 0, size_.width, size_.height));
}

// --- look

void Node::passOpacityOn() {
    for (Node* c : children_) c->updateDisplayedOpacity(displayedOpacity_);
}

void Node::setColor(const Color3B& col) {
    realColor_ = col;
    Color3B parentColor = Color3B::WHITE;
    // A parent that does not cascade counts as white, which leaves the colour as set.
    if (parent_ && parent_->cascadeColor_) parentColor = parent_->displayedColor_;
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& pc) {
    // Starts from realColor_ and not the last result, so repeated changes of the parent lose no
    // precision. The division rounds down: 200 under a parent's 128 gives 25600 / 255 = 100.
    displayedColor_ = Color3B(static_cast<uint8_t>(realColor_.r * pc.r / 255),
                              static_cast<uint8_t>(realColor_.g * pc.g / 255),
                              static_cast<uint8_t>(realColor_.b * pc.b / 255));
    if (cascadeColor_)
        for (Node* c : children_) c->updateDisplayedColor(displayedColor_);
}

void Node::setCascadeOpacityEnabled(bool v) {
    cascadeOpacity_ = v;
    // Switching cascading off hands the children 255, the neutral value, so they drop the share
    // they had taken from this node.
    for (Node* c : children_) c->updateDisplayedOpacity(v ? displayedOpacity_ : 255);
}

void Node::setCascadeColorEnabled(bool v) {
    cascadeColor_ = v;
    for (Node* c : children_) c->updateDisplayedColor(v ? displayedColor_ : Color3B::WHITE);
}

// --- hierarchy

void Node::addChild(Node* child) { addChild(child, child ? child->localZ_ : 0); }

void Node::addChild(Node* child, int z) {
    if (!child) return;
    if (child->parent_) {
        log("addChild: node '%s' (tag %d) already has a parent; not added", child->name_.c_str(), child->tag_);
        return;
    }
    insertChild(child, z);
    // The look is passed down before onEnter(), so the child enters with its final displayed
    // values.
    if (cascadeOpacity_) child->updateDisplayedOpacity(displayedOpacity_);
    if (cascadeColor_) child->updateDisplayedColor(displayedColor_);
    // This node's onEnter() has already begun, so the child is entered here and now.
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::addChild(Node* child, int z, int tag) {
    if (!child) return;
    // Set before the add, so that the child's onEnter() already sees the new tag; the name
    // overload does the same.
    child->tag_ = tag;
    addChild(child, z);
}

void Node::addChild(Node* child, int z, const std::string& name) {
    if (!child) return;
    child->name_ = name;
    addChild(child, z);
}

void Node::insertChild(Node* child, int z) {
    child->retain();
    child->parent_ = this;
    child->localZ_ = z;
    child->orderOfArrival_ = ++g_arrival;
    sortChild(child);
}

// Places `child` (already in or appended to children_) at its place by (z, arrival).
void Node::sortChild(Node* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    // The child has to come out before the search: its z or arrival may just have changed, and
    // upper_bound needs the remaining list to be sorted.
    if (it != children_.end()) children_.erase(it);
    // With (z, arrival) pairs (0, 3), (0, 5) and (1, 4) in the list, a child at (0, 6) goes
    // between the last two.
    auto pos = std::upper_bound(children_.begin(), children_.end(), child, [](const Node* a, const Node* b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    children_.insert(pos, child);
}

Node* Node::getChildByTag(int tag) const {
    // Looks at direct children only; among duplicates the first in sorted order wins.
    for (Node* c : children_)
        if (c->tag_ == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto it = std::find(children_.begin(), children_.end(), child);
    // A node that is not a direct child is ignored.
    if (it == children_.end()) return;
    detachChild(child, static_cast<size_t>(it - children_.begin()), cleanup);
}

void Node::detachChild(Node* child, size_t index, bool cleanup) {
    // The exit stages and the cleanup run while the child is still linked and retained. The
    // release comes last because it may destroy the child.
    if (running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup, the child's actions and schedules stay registered, paused by onExit(), and
    // go on at its next onEnter().
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    children_.erase(children_.begin() + static_cast<long>(index));
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* c = getChildByName(name)) removeChild(c, cleanup);
}

// Works from the back, so the index is known without a search and no other child has to shift.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!children_.empty()) detachChild(children_.back(), children_.size() - 1, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::setLocalZOrder(int z) {
    if (parent_) {
        // Goes through the parent to keep its list sorted. A detached node just stores the value,
        // which addChild() without a z uses later.
        parent_->reorderChild(this, z);
    } else {
        localZ_ = z;
    }
}

void Node::reorderChild(Node* child, int z) {
    if (!child || child->parent_ != this) return;
    child->localZ_ = z;
    // A fresh arrival number moves the child in front of its siblings of equal z, even when z
    // itself stays the same.
    child->orderOfArrival_ = ++g_arrival;
    sortChild(child);
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    // Null when the root is not a Scene, as in a detached subtree.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// --- stage

void Node::onEnter() {
    // Set before the children enter, so that a child added meanwhile is entered by addChild() at
    // once.
    running_ = true;
    // Children may be removed by their own onEnter; iterate over a retained copy.
    std::vector<RefPtr<Node>> copy(children_.begin(), children_.end());
    // Skips a child that a sibling's onEnter() has removed, or has removed and added again, which
    // already entered it.
    for (auto& c : copy)
        if (c->parent_ == this && !c->running_) c->onEnter();
    resume();
}

void Node::onEnterTransitionDidFinish() {
    std::vector<RefPtr<Node>> copy(children_.begin(), children_.end());
    for (auto& c : copy) c->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    std::vector<RefPtr<Node>> copy(children_.begin(), children_.end());
    for (auto& c : copy) c->onExitTransitionDidStart();
}

void Node::onExit() {
    // Only pauses; dropping actions and schedules is left to cleanup().
    pause();
    running_ = false;
    std::vector<RefPtr<Node>> copy(children_.begin(), children_.end());
    for (auto& c : copy)
        if (c->running_) c->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    std::vector<RefPtr<Node>> copy(children_.begin(), children_.end());
    for (auto& c : copy) c->cleanup();
}

// --- actions

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // The action manager forgets a pause once the node's last action is gone; the scheduler keeps it.
    actions()->addAction(action, this, !running_ || sched()->isTargetPaused(this));
    return action;
}

void Node::stopAllActions() { actions()->removeAllActionsFromTarget(this); }
void Node::stopAction(Action* a) { actions()->removeAction(a); }
void Node::stopActionByTag(int tag) { actions()->removeActionByTag(tag, this); }
void Node::stopAllActionsByTag(int tag) { actions()->removeAllActionsByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return actions()->getActionByTag(tag, this); }
size_t Node::getNumberOfRunningActions() const { return actions()->getNumberOfRunningActionsInTarget(this); }

// --- schedules

void Node::update(float) {}

void Node::scheduleUpdate() {
    // Off the stage the schedule starts paused, and the resume() in onEnter() sets it going. The
    // other schedule calls pass !running_ for the same reason.
    sched()->scheduleUpdate(this, 0, !running_, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() { sched()->unscheduleUpdate(this); }

void Node::schedule(SchedulerFunc fn, const std::string& key) { schedule(std::move(fn), 0, key); }

void Node::schedule(SchedulerFunc fn, float interval, const std::string& key) {
    sched()->schedule(std::move(fn), this, interval, Scheduler::REPEAT_FOREVER, 0, !running_, key);
}

void Node::schedule(SchedulerFunc fn, float interval, unsigned repeat, float delay, const std::string& key) {
    sched()->schedule(std::move(fn), this, interval, repeat, delay, !running_, key);
}

void Node::scheduleOnce(SchedulerFunc fn, float delay, const std::string& key) {
    // Interval 0 and repeat 0 make a single call once the delay has passed.
    sched()->schedule(std::move(fn), this, 0, 0, delay, !running_, key);
}

void Node::unschedule(const std::string& key) { sched()->unschedule(key, this); }
bool Node::isScheduled(const std::string& key) const { return sched()->isScheduled(key, this); }

void Node::unscheduleAllCallbacks() { sched()->unscheduleAllForTarget(this); }

void Node::pause() {
    sched()->pauseTarget(this);
    actions()->pauseTarget(this);
}

void Node::resume() {
    sched()->resumeTarget(this);
    actions()->resumeTarget(this);
}

void Node::describe(JsonWriter&) const {}

void visitInDrawOrder(Node* node, const std::function<void(Node*)>& fn) {
    const auto& ch = node->getChildren();
    size_t i = 0;
    // Relies on the children being sorted by z: the negative ones come before the node, the rest
    // after it. Children at -1, 0 and 2 give the order -1, node, 0, 2.
    for (; i < ch.size() && ch[i]->getLocalZOrder() < 0; ++i) visitInDrawOrder(ch[i], fn);
    fn(node);
    for (; i < ch.size(); ++i) visitInDrawOrder(ch[i], fn);
}

}  // namespace eng
