// Scroll view and table view.
//
// A scroll view shows a window (its view size, from its lower-left corner) onto a larger
// container node; the content offset is where the container's origin sits in the view, so
// offsets run from (view − container) up to (0, 0). A touch that begins inside the view
// drags the container; the scroll view's touch listener does not swallow, so a layer under
// it still hears the touch.
//
// A table view is a scroll view whose container holds one cell node per visible row or
// column, asked from its data source as they come into view and recycled as they leave.
#pragma once

#include <sys/types.h>

#include <vector>

#include "engine/Node.h"

namespace eng {

class EventListenerTouchOneByOne;
class ScrollView;
class Touch;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView*) {}
    virtual void scrollViewDidZoom(ScrollView*) {}
};

class ScrollView : public Node {
public:
    enum class Direction { NONE, HORIZONTAL, VERTICAL, BOTH };
    // The time an animated offset change takes.
    static constexpr float kAnimatedScrollTime = 0.15f;
    // A touch that strays less than this from where it began is still a tap.
    static constexpr float kTapSlop = 8;

    static ScrollView* create(Size viewSize, Node* container = nullptr);
    bool init() override;
    bool initWithViewSize(Size viewSize, Node* container = nullptr);

    const Size& getViewSize() const { return viewSize_; }
    void setViewSize(Size s);
    Node* getContainer() const { return container_; }
    void setContainer(Node* container);
    // The size of what scrolls (the container's content size).
    void setContainerSize(Size s);
    Size getContainerSize() const;
    Direction getDirection() const { return direction_; }
    virtual void setDirection(Direction d) { direction_ = d; }

    Vec2 getContentOffset() const;
    // Moves the container. Set offsets are not held to the limits (only drags are); an animated
    // change moves there in kAnimatedScrollTime, from wherever the container is at that moment.
    void setContentOffset(Vec2 offset, bool animated = false);
    void setContentOffsetInDuration(Vec2 offset, float duration);
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    bool isAnimatingOffset() const { return animating_; }

    bool isBounceable() const { return bounceable_; }
    void setBounceable(bool b) { bounceable_ = b; }
    bool isTouchEnabled() const { return touchEnabled_; }
    void setTouchEnabled(bool e);
    void setSwallowTouches(bool s);
    bool isDragging() const { return dragging_; }
    bool isTouchMoved() const { return touchMoved_; }
    bool isClippingToBounds() const { return clipping_; }
    void setClippingToBounds(bool c) { clipping_ = c; }
    ScrollViewDelegate* getDelegate() const { return delegate_; }
    void setDelegate(ScrollViewDelegate* d) { delegate_ = d; }

    // Children given to a scroll view go into its container.
    using Node::addChild;
    void addChild(Node* child, int localZOrder) override;

    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch);
    virtual void onTouchEnded(Touch* touch);
    virtual void onTouchCancelled(Touch* touch);

    void onEnter() override;
    void update(float dt) override;

    const char* getTypeName() const override { return "ScrollView"; }
    void describe(JsonWriter& w) const override;

protected:
    // Runs after every change of the offset; a table view lays out its cells here.
    virtual void onScrolled();
    // Whether a point in world space falls inside the view.
    bool isInsideView(Vec2 world) const;
    bool isShownOnScreen() const;
    void applyOffset(Vec2 offset);
    void startAnimation(Vec2 to, float duration);
    Vec2 clampToLimits(Vec2 offset) const;
    // After a drag: glide on, then settle back inside the limits.
    void relocate(bool animated);

    Size viewSize_;
    Node* container_ = nullptr;
    Direction direction_ = Direction::BOTH;
    ScrollViewDelegate* delegate_ = nullptr;
    EventListenerTouchOneByOne* listener_ = nullptr;
    bool touchEnabled_ = true;
    bool bounceable_ = true;
    bool clipping_ = true;
    bool dragging_ = false;
    bool touchMoved_ = false;
    int touchId_ = -1;
    Vec2 lastMove_;  // in the view's space, of the last drag step
    bool movedThisFrame_ = false;
    bool gliding_ = false;
    Vec2 glide_;  // per 1/60 s
    bool animating_ = false;
    Vec2 animFrom_, animTo_;
    float animTime_ = 0, animDuration_ = 0;
};

class TableView;

class TableViewCell : public Node {
public:
    static TableViewCell* create();
    bool init() override { return true; }
    ssize_t getIdx() const { return idx_; }
    void setIdx(ssize_t i) { idx_ = i; }
    void reset() { idx_ = -1; }
    const char* getTypeName() const override { return "TableViewCell"; }
    void describe(JsonWriter& w) const override;

private:
    ssize_t idx_ = -1;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    // Either of the two size queries may be overridden; by default every cell has the table's size.
    virtual Size tableCellSizeForIndex(TableView* table, ssize_t) { return cellSizeForTable(table); }
    virtual Size cellSizeForTable(TableView*) { return Size(); }
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // A tap: the touch began on the cell and ended without dragging.
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    virtual void tableCellHighlight(TableView*, TableViewCell*) {}
    virtual void tableCellUnhighlight(TableView*, TableViewCell*) {}
    virtual void tableCellWillRecycle(TableView*, TableViewCell*) {}
};

class TableView : public ScrollView {
public:
    // TOP_DOWN puts cell 0 at the top of a vertical table, BOTTOM_UP at the bottom.
    enum class VerticalFillOrder { TOP_DOWN, BOTTOM_UP };

    static TableView* create(TableViewDataSource* dataSource, Size viewSize, Node* container = nullptr);
    ~TableView() override;

    TableViewDataSource* getDataSource() const { return dataSource_; }
    void setDataSource(TableViewDataSource* ds) { dataSource_ = ds; }
    TableViewDelegate* getDelegate() const { return tableDelegate_; }
    void setDelegate(TableViewDelegate* d);
    VerticalFillOrder getVerticalFillOrder() const { return fillOrder_; }
    void setVerticalFillOrder(VerticalFillOrder o);
    void setDirection(Direction d) override;

    // Asks the data source for everything again; all cells are recycled first.
    void reloadData();
    // The visible cell showing idx, or null.
    TableViewCell* cellAtIndex(ssize_t idx) const;
    // Asks the data source for cell idx again, if it is visible.
    void updateCellAtIndex(ssize_t idx);
    // A recycled cell to fill anew, or null when there is none.
    TableViewCell* dequeueCell();
    // The visible cells in index order.
    const std::vector<TableViewCell*>& getVisibleCells() const { return cellsUsed_; }
    ssize_t getNumberOfCells() const { return static_cast<ssize_t>(cellStarts_.empty() ? 0 : cellStarts_.size() - 1); }
    // Where cell idx sits in the container (its lower-left corner).
    Vec2 offsetFromIndex(ssize_t idx) const;
    // The cell under a point of the container's space, or -1.
    ssize_t indexFromOffset(Vec2 containerPoint) const;

    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;

    const char* getTypeName() const override { return "TableView"; }
    void describe(JsonWriter& w) const override;
    std::vector<Node*> getDumpChildren() const override;

protected:
    void onScrolled() override;

private:
    bool initTable(TableViewDataSource* ds, Size viewSize, Node* container);
    bool vertical() const { return direction_ != Direction::HORIZONTAL; }
    void updateContentSize();
    void layoutCells();
    void recycle(TableViewCell* cell);
    void placeCell(TableViewCell* cell, ssize_t idx);

    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* tableDelegate_ = nullptr;
    VerticalFillOrder fillOrder_ = VerticalFillOrder::BOTTOM_UP;
    std::vector<float> cellStarts_;  // along the scrolling axis from the fill start; one more than cells
    std::vector<Size> cellSizes_;
    std::vector<TableViewCell*> cellsUsed_;   // children of the container, by index
    std::vector<TableViewCell*> cellsFreed_;  // retained, not in the scene
    TableViewCell* touchedCell_ = nullptr;
    bool laidOut_ = false;
    bool layingOut_ = false;
};

}  // namespace eng
