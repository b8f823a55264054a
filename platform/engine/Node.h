// The scene-graph node: transform, colour and opacity (cascading), children in z-order,
// actions and schedules, entering and leaving the stage.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace eng {

class Action;
class JsonWriter;
class Scene;

// A string that can hang on a node as its user object.
class RefString : public Ref {
public:
    static RefString* create(std::string s);
    const std::string& get() const { return value_; }
    std::string value_;
};

class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    Node();
    static Node* create();
    virtual bool init();
    ~Node() override;
    // Nodes alive right now, of every type (the runner's monkey watches it for leaks).
    static size_t liveCount();

    // --- identity
    int getTag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    const std::string& getName() const { return name_; }
    void setName(const std::string& n) { name_ = n; }
    Ref* getUserObject() const { return userObject_; }
    void setUserObject(Ref* obj);  // retained
    void* getUserData() const { return userData_; }
    void setUserData(void* d) { userData_ = d; }

    // --- transform
    const Vec2& getPosition() const { return position_; }
    virtual void setPosition(const Vec2& p) { position_ = p; }
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    const Vec2& getAnchorPoint() const { return anchor_; }
    virtual void setAnchorPoint(const Vec2& a) { anchor_ = a; }
    Vec2 getAnchorPointInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }
    const Size& getContentSize() const { return size_; }
    virtual void setContentSize(const Size& s) { size_ = s; }
    float getScale() const { return scaleX_; }
    virtual void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) { setScaleX(sx); setScaleY(sy); }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    virtual void setScaleX(float s) { scaleX_ = s; }
    virtual void setScaleY(float s) { scaleY_ = s; }
    float getRotation() const { return rotation_; }  // degrees, clockwise
    virtual void setRotation(float deg) { rotation_ = deg; }
    // Layers and scenes are placed by their lower-left corner whatever their anchor.
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }
    void setIgnoreAnchorPointForPosition(bool v) { ignoreAnchor_ = v; }

    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(const Vec2& world) const;
    Vec2 convertToWorldSpace(const Vec2& local) const;
    Vec2 convertToNodeSpaceAR(const Vec2& world) const;
    Vec2 convertToWorldSpaceAR(const Vec2& local) const;
    // Bounding box in the parent's space.
    virtual Rect getBoundingBox() const;

    // --- look
    bool isVisible() const { return visible_; }
    virtual void setVisible(bool v) { visible_ = v; }
    uint8_t getOpacity() const { return realOpacity_; }
    uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    virtual void setOpacity(uint8_t o) {
        realOpacity_ = o;
        uint8_t parentOpacity = 255;
        if (parent_ && parent_->cascadeOpacity_) parentOpacity = parent_->displayedOpacity_;
        updateDisplayedOpacity(parentOpacity);
    }
    const Color3B& getColor() const { return realColor_; }
    const Color3B& getDisplayedColor() const { return displayedColor_; }
    virtual void setColor(const Color3B& c);
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeOpacityEnabled(bool v);
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    void setCascadeColorEnabled(bool v);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity) {
        displayedOpacity_ = static_cast<uint8_t>(realOpacity_ * parentOpacity / 255);
        if (cascadeOpacity_) passOpacityOn();
    }
    virtual void updateDisplayedColor(const Color3B& parentColor);

    // --- hierarchy
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    Node* getParent() const { return parent_; }
    const std::vector<Node*>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <class T>
    T* getChildByTag(int tag) const { return dynamic_cast<T*>(getChildByTag(tag)); }
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    int getLocalZOrder() const { return localZ_; }
    virtual void setLocalZOrder(int z);
    void setZOrder(int z) { setLocalZOrder(z); }
    virtual void reorderChild(Node* child, int localZOrder);
    // Which of the parent's children this is drawn after: equal z keeps arrival order.
    unsigned getOrderOfArrival() const { return orderOfArrival_; }
    Scene* getScene() const;

    // --- stage
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions and schedules of this node and its whole subtree.
    virtual void cleanup();

    // --- actions
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- schedules
    using SchedulerFunc = std::function<void(float)>;
    virtual void update(float dt);
    void scheduleUpdate();
    void unscheduleUpdate();
    void schedule(SchedulerFunc fn, const std::string& key);  // every frame
    void schedule(SchedulerFunc fn, float interval, const std::string& key);
    void schedule(SchedulerFunc fn, float interval, unsigned repeat, float delay, const std::string& key);
    void scheduleOnce(SchedulerFunc fn, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();
    void pause();   // actions and schedules
    void resume();

    // --- dump
    virtual const char* getTypeName() const { return "Node"; }
    // Adds what this kind of node shows in a dump beyond the common fields.
    virtual void describe(JsonWriter& w) const;
    // The nodes a dump lists under this one (a table view lists its visible cells).
    virtual std::vector<Node*> getDumpChildren() const { return children_; }

protected:
    void passOpacityOn();  // the displayed opacity on to the children
    void insertChild(Node* child, int z);
    void detachChild(Node* child, size_t index, bool cleanup);
    void sortChild(Node* child);

    Vec2 position_;
    Vec2 anchor_;
    Size size_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool ignoreAnchor_ = false;
    bool visible_ = true;
    bool running_ = false;
    bool cascadeOpacity_ = false;
    bool cascadeColor_ = false;
    uint8_t realOpacity_ = 255, displayedOpacity_ = 255;
    Color3B realColor_, displayedColor_;
    int tag_ = INVALID_TAG;
    int localZ_ = 0;
    unsigned orderOfArrival_ = 0;
    std::string name_;
    Ref* userObject_ = nullptr;
    void* userData_ = nullptr;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;  // retained, sorted by (z, arrival)
};

// Walks a subtree in drawing order (negative z children, the node, the rest).
void visitInDrawOrder(Node* node, const std::function<void(Node*)>& fn);

}  // namespace eng
