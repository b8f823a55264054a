// Touch and keyboard dispatch.
//
// Touch listeners are one-by-one: touch-began goes to listeners front-most first (the node
// drawn last: higher z-order, later child) and says whether the listener claims the touch; a
// swallowing claim stops the search. Moved, ended and cancelled go only to the claimers.
#pragma once

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace eng {

class Node;

class Touch {
public:
    int getID() const { return id_; }
    Vec2 getLocation() const { return location_; }  // design points, origin bottom-left
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }
    void setTouchInfo(int id, Vec2 p) { id_ = id; previous_ = location_; location_ = p; }
    void setStart(Vec2 p) { start_ = previous_ = location_ = p; }

private:
    int id_ = 0;
    Vec2 location_, previous_, start_;
};

class Event {
public:
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    Node* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* n) { currentTarget_ = n; }

private:
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

class EventListener : public Ref {
public:
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    Node* getAssociatedNode() const { return node_; }
    // Registered and not removed (a removal takes effect after the event being dispatched).
    bool isRegistered() const { return registered_ && !dead_; }

protected:
    friend class EventDispatcher;
    bool enabled_ = true;
    bool registered_ = false;
    bool dead_ = false;
    bool isTouch_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

private:
    friend class EventDispatcher;
    bool swallow_ = false;
};

enum class KeyCode : int {
    KEY_NONE = 0,
    KEY_BACK = 6,
    KEY_ESCAPE = 6,  // the back key and Escape share one code
    KEY_MENU = 15,
    KEY_ENTER = 35,
    KEY_SPACE = 59,
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
};

class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    // Registers a listener tied to a node: it receives events while the node is on stage,
    // ordered by the node's place in the drawn scene graph.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Registers a listener not tied to the scene graph; lower priority runs first, and before
    // any scene-graph listener when negative, after them otherwise.
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    size_t listenerCount() const;

    // Dispatch entries for the runner and the window back end. Touch ids identify fingers.
    void touchBegan(int id, Vec2 p);
    void touchMoved(int id, Vec2 p);
    void touchEnded(int id, Vec2 p);
    void touchCancelled(int id);
    bool isTouchDown(int id) const;
    void keyPressed(KeyCode k);
    void keyReleased(KeyCode k);
    // Nodes of the enabled touch listeners that are on stage, in registration order (the runner's
    // monkey aims at them).
    std::vector<Node*> touchTargets() const;

    // After each touch phase has been offered: the listeners that claimed the touch (began) or
    // were given it (the other phases), none when nothing took it or input was blocked. The
    // runner traces it.
    enum class Phase { Began, Moved, Ended, Cancelled };
    using TouchReport = std::function<void(Phase, const Touch&, const std::vector<EventListener*>& takers)>;
    void setTouchReport(TouchReport report) { report_ = std::move(report); }

private:
    // Listeners to offer an event to, front-most first.
    void orderedListeners(std::vector<EventListener*>& out, bool touch);
    void sweep();
    void dispatchKey(KeyCode k, bool pressed);
    Touch* findTouch(int id) const;
    void endTouch(int id, Vec2 p, bool cancelled);

    std::vector<EventListener*> listeners_;  // retained
    std::vector<Touch*> touches_;             // owned
    std::vector<std::pair<Touch*, EventListenerTouchOneByOne*>> claims_;  // in claim order
    std::unordered_map<Node*, int> drawIndex_;
    TouchReport report_;
    bool enabled_ = true;
    int dispatching_ = 0;
};

}  // namespace eng
