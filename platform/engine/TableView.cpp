/*
 * Moves a container node behind a fixed view by touch, glide or timed animation, and keeps a
 * table's visible cells in step with it. Touch handlers set the drag state, and update() then
 * carries on a glide or an animation frame by frame. These movements go through applyOffset(),
 * which calls the virtual onScrolled(). The table overrides that to recycle cells that left the
 * view and ask the data source for those that came in, before the scroll delegate hears of it. A
 * table stays empty until its first reloadData(), which measures the cells and turns this layout
 * on.
 */
#include "engine/TableView.h"

#include <algorithm>
#include <cmath>

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Json.h"
#include "engine/Trace.h"

namespace eng {

namespace {

// A glide loses this share of its speed every 1/60 s.
constexpr float kGlideKeep = 0.92f;
// In units per 1/60 s, like glide_. A glide starting at 10 falls below this after 36 such steps,
// about 0.6 s.
constexpr float kGlideStop = 0.5f;

}  // namespace

// --- scroll view

ScrollView* ScrollView::create(Size viewSize, Node* container) {
    return makeAutoreleasedWith<ScrollView>([&](ScrollView& v) { return v.initWithViewSize(viewSize, container); });
}

bool ScrollView::init() { return initWithViewSize(Size(200, 200)); }

// A null container is replaced by a plain node, so there is something to scroll from the start.
bool ScrollView::initWithViewSize(Size viewSize, Node* container) {
    setContainer(container ? container : Node::create());
    setViewSize(viewSize);

    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(false);
    // These call virtual methods, so a table's overrides receive the touches through the same
    // listener.
    listener_->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
    listener_->onTouchEnded = [this](Touch* t, Event*) { onTouchEnded(t); };
    listener_->onTouchCancelled = [this](Touch* t, Event*) { onTouchCancelled(t); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_, this);
    return true;
}

void ScrollView::setViewSize(Size s) {
    viewSize_ = s;
    Node::setContentSize(s);
}

// Null or the current container is ignored. A new container takes over the old one's position, so
// the content offset survives the swap; onScrolled() is not run.
void ScrollView::setContainer(Node* container) {
    if (!container || container == container_) return;
    Vec2 offset = container_ ? container_->getPosition() : Vec2();
    if (container_) Node::removeChild(container_, true);
    container_ = container;
    // The container's position doubles as the content offset, so it has to mean the lower-left
    // corner whatever the node's anchor point is.
    container_->setIgnoreAnchorPointForPosition(true);
    container_->setAnchorPoint(Vec2(0, 0));
    container_->setPosition(offset);
    Node::addChild(container_, 0);
}

void ScrollView::setContainerSize(Size s) {
    if (container_) container_->setContentSize(s);
}

Size ScrollView::getContainerSize() const { return container_ ? container_->getContentSize() : Size(); }

void ScrollView::addChild(Node* child, int localZOrder) {
    if (!child) return;
    // The container itself must become a direct child, as must anything added before there is a
    // container.
    if (!container_ || child == container_)
        Node::addChild(child, localZOrder);
    else
        container_->addChild(child, localZOrder);
}

void ScrollView::setTouchEnabled(bool e) {
    touchEnabled_ = e;
    if (listener_) listener_->setEnabled(e);
    // Switching touch off in mid-drag forgets the finger, so later moves or the end of that touch
    // fail the dragging_ test and are ignored.
    if (!e) {
        dragging_ = touchMoved_ = false;
        touchId_ = -1;
    }
}

void ScrollView::setSwallowTouches(bool s) {
    if (listener_) listener_->setSwallowTouches(s);
}

Vec2 ScrollView::getContentOffset() const { return container_ ? container_->getPosition() : Vec2(); }

// Uses the container's scaled size: a view 200 high over a container 500 high at scale 1 gives y =
// -300. The result is positive where the content is smaller than the view.
Vec2 ScrollView::minContainerOffset() const {
    Size c = getContainerSize();
    float sx = container_ ? container_->getScaleX() : 1, sy = container_ ? container_->getScaleY() : 1;
    return {viewSize_.width - c.width * sx, viewSize_.height - c.height * sy};
}

Vec2 ScrollView::maxContainerOffset() const { return {0, 0}; }

Vec2 ScrollView::clampToLimits(Vec2 o) const {
    Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    // content smaller than the view rests at the origin
    lo.x = std::min(lo.x, hi.x);
    // A view of 200 over content of 120 gives lo = 80, lowered here to 0. std::clamp also requires
    // lo not to exceed hi.
    lo.y = std::min(lo.y, hi.y);
    return {std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)};
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kAnimatedScrollTime);
        return;
    }
    // An immediate move cancels any animation or glide, which would otherwise carry the container
    // off again on the next update.
    animating_ = gliding_ = false;
    applyOffset(offset);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float duration) {
    gliding_ = false;
    if (duration <= 0) {
        animating_ = false;
        applyOffset(offset);
        return;
    }
    startAnimation(offset, duration);
}

// Only records the journey; update() does the moving, in a straight line at even speed. Calling it
// again in mid-move starts afresh from the current position.
void ScrollView::startAnimation(Vec2 to, float duration) {
    animating_ = true;
    animFrom_ = getContentOffset();
    animTo_ = to;
    animTime_ = 0;
    animDuration_ = duration;
}

// Moves the container and then reports it through onScrolled(). The offset is taken as given, so
// callers that want the limits kept must clamp first.
void ScrollView::applyOffset(Vec2 offset) {
    if (!container_) return;
    container_->setPosition(offset);
    onScrolled();
}

void ScrollView::onScrolled() {
    if (delegate_) delegate_->scrollViewDidScroll(this);
}

bool ScrollView::isShownOnScreen() const {
    // One hidden ancestor is enough to hide the view, so the whole parent chain is checked.
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool ScrollView::isInsideView(Vec2 world) const {
    return Rect(0, 0, viewSize_.width, viewSize_.height).containsPoint(convertToNodeSpace(world));
}

// Brings the content back inside the limits. On a one-way view the other axis keeps its present
// offset, and content already inside starts no animation.
void ScrollView::relocate(bool animated) {
    Vec2 now = getContentOffset(), to = clampToLimits(now);
    if (direction_ == Direction::VERTICAL) to.x = now.x;
    if (direction_ == Direction::HORIZONTAL) to.y = now.y;
    if (to == now) return;
    if (animated)
        startAnimation(to, kAnimatedScrollTime);
    else
        applyOffset(to);
}

bool ScrollView::onTouchBegan(Touch* touch) {
    // While one finger drags, a second touch is refused, so touchId_ names a single finger until
    // that drag ends.
    if (!touchEnabled_ || dragging_ || !isRunning() || !isShownOnScreen()) return false;
    if (!isInsideView(touch->getLocation())) return false;
    dragging_ = true;
    touchMoved_ = false;
    movedThisFrame_ = false;
    touchId_ = touch->getID();
    lastMove_ = Vec2();
    // the finger takes hold of the content wherever it is going
    animating_ = gliding_ = false;
    return true;
}

void ScrollView::onTouchMoved(Touch* touch) {
    if (!dragging_ || touch->getID() != touchId_) return;
    Vec2 cur = convertToNodeSpace(touch->getLocation());
    Vec2 from = convertToNodeSpace(touch->getPreviousLocation());
    // With a touch starting at y = 100, a move to 105 is under the slop of 8 and does nothing. A
    // next move to 110 starts the drag with a delta of 10, measured from the start, not 5.
    if (!touchMoved_) {
        Vec2 start = convertToNodeSpace(touch->getStartLocation());
        if ((cur - start).length() < kTapSlop) return;
        touchMoved_ = true;
        // the content catches up with the finger rather than lag by the slop
        from = start;
    }
    Vec2 delta = cur - from;
    if (direction_ == Direction::VERTICAL || direction_ == Direction::NONE) delta.x = 0;
    if (direction_ == Direction::HORIZONTAL || direction_ == Direction::NONE) delta.y = 0;
    lastMove_ = delta;
    movedThisFrame_ = true;
    Vec2 to = getContentOffset() + delta;
    // A bounceable view may be dragged past its limits; the glide or relocate() after release
    // brings it back.
    if (!bounceable_) to = clampToLimits(to);
    applyOffset(to);
}

void ScrollView::onTouchEnded(Touch* touch) {
    if (!dragging_ || touch->getID() != touchId_) return;
    dragging_ = false;
    touchId_ = -1;
    // lastMove_ is the final drag step, and update() zeroes it when the finger rests for a frame.
    // A flick therefore glides, while a held or barely moving finger just lets the content settle.
    if (touchMoved_ && lastMove_.length() > 1) {
        gliding_ = true;
        glide_ = lastMove_;
    } else {
        relocate(true);
    }
}

// A cancelled touch never starts a glide, however fast the finger was moving.
void ScrollView::onTouchCancelled(Touch* touch) {
    if (!dragging_ || touch->getID() != touchId_) return;
    dragging_ = false;
    touchId_ = -1;
    relocate(true);
}

void ScrollView::onEnter() {
    Node::onEnter();
    // Glides and animations advance in update(), so without this they would never progress.
    scheduleUpdate();
}

void ScrollView::update(float dt) {
    if (dragging_) {
        // a finger resting for a frame has no speed left to hand to a glide
        if (!movedThisFrame_) lastMove_ = Vec2();
        movedThisFrame_ = false;
    }
    if (animating_) {
        animTime_ += dt;
        // The epsilon lets a time that falls short of the duration by rounding alone count as
        // finished, rather than costing another frame.
        bool done = animTime_ + static_cast<float>(kTimeEpsilon) >= animDuration_;
        float k = done ? 1.0f : animTime_ / animDuration_;
        // Cleared before applyOffset(), so a delegate called from there sees the move as over and
        // can start a new one without it being wiped afterwards.
        if (done) animating_ = false;
        applyOffset(animFrom_ + (animTo_ - animFrom_) * k);
        return;
    }
    if (gliding_) {
        // Scaling by time keeps the glide alike at different frame rates. At dt = 1/30 s, frames
        // is 2: a glide of 10 moves 20 units and slows to 10 × 0.92² = 8.464.
        float frames = dt * 60.0f;
        Vec2 to = getContentOffset() + glide_ * frames;
        glide_ = glide_ * std::pow(kGlideKeep, frames);
        Vec2 inside = clampToLimits(to);
        bool past = !(inside == to);
        // Without bounce the step is cut off at the limit. With bounce the overshoot is shown, and
        // relocate() below animates it back.
        if (past && !bounceable_) to = inside;
        applyOffset(to);
        if (past || glide_.length() < kGlideStop) {
            gliding_ = false;
            relocate(true);
        }
    }
}

void ScrollView::describe(JsonWriter& w) const {
    Node::describe(w);
    Vec2 o = getContentOffset();
    w.key("offset").beginArray().value(o.x).value(o.y).endArray();
}

// --- cell

TableViewCell* TableViewCell::create() { return makeAutoreleased<TableViewCell>(); }

void TableViewCell::describe(JsonWriter& w) const {
    Node::describe(w);
    w.field("idx", static_cast<long>(idx_));
}

// --- table view

TableView* TableView::create(TableViewDataSource* dataSource, Size viewSize, Node* container) {
    return makeAutoreleasedWith<TableView>([&](TableView& t) { return t.initTable(dataSource, viewSize, container); });
}

// Asks nothing of the data source yet: laidOut_ is still false, so scrolling lays out no cells
// before reloadData().
bool TableView::initTable(TableViewDataSource* ds, Size viewSize, Node* container) {
    if (!initWithViewSize(viewSize, container)) return false;
    dataSource_ = ds;
    direction_ = Direction::VERTICAL;
    return true;
}

TableView::~TableView() {
    // Only the free list holds references of its own; cells in use belong to the container as its
    // children.
    for (auto* c : cellsFreed_) c->release();
}

void TableView::setDelegate(TableViewDelegate* d) {
    // Kept twice: this pointer serves the cell callbacks, the base class's one serves
    // scrollViewDidScroll().
    tableDelegate_ = d;
    ScrollView::setDelegate(d);
}

void TableView::setVerticalFillOrder(VerticalFillOrder o) {
    if (fillOrder_ == o) return;
    fillOrder_ = o;
    // Before the first reload there is nothing to rearrange; reloadData() will read the new order
    // then.
    if (laidOut_) reloadData();
}

void TableView::setDirection(Direction d) {
    if (d == Direction::BOTH || d == Direction::NONE) d = Direction::VERTICAL;  // a table scrolls one way
    if (direction_ == d) return;
    direction_ = d;
    if (laidOut_) reloadData();
}

// Builds running sums of the cell sizes: heights 40, 60 and 50 give starts 0, 40, 100, 150. The
// extra last entry is the total, and it exists even with no cells, so back() is valid. A missing
// data source or a negative count gives an empty table.
void TableView::updateContentSize() {
    ssize_t n = dataSource_ ? dataSource_->numberOfCellsInTableView(this) : 0;
    if (n < 0) n = 0;
    cellStarts_.assign(static_cast<size_t>(n) + 1, 0.0f);
    cellSizes_.resize(static_cast<size_t>(n));
    for (ssize_t i = 0; i < n; ++i) {
        Size s = dataSource_->tableCellSizeForIndex(this, i);
        cellSizes_[static_cast<size_t>(i)] = s;
        cellStarts_[static_cast<size_t>(i) + 1] = cellStarts_[static_cast<size_t>(i)] + (vertical() ? s.height : s.width);
    }
    float total = cellStarts_.back();
    if (vertical()) {
        // a short top-down list starts at the top of the view, not at the bottom
        float h = fillOrder_ == VerticalFillOrder::TOP_DOWN ? std::max(total, viewSize_.height) : total;
        setContainerSize(Size(viewSize_.width, h));
    } else {
        setContainerSize(Size(total, viewSize_.height));
    }
}

// For heights 40, 60, 50 in a container 200 high, top-down puts cell 0 at y = 160 and cell 2 at y
// = 50, since y runs upwards. An index out of range gives the origin.
Vec2 TableView::offsetFromIndex(ssize_t idx) const {
    if (idx < 0 || idx >= getNumberOfCells()) return {};
    auto i = static_cast<size_t>(idx);
    if (!vertical()) return {cellStarts_[i], 0};
    if (fillOrder_ == VerticalFillOrder::BOTTOM_UP) return {0, cellStarts_[i]};
    return {0, getContainerSize().height - cellStarts_[i + 1]};
}

ssize_t TableView::indexFromOffset(Vec2 p) const {
    ssize_t n = getNumberOfCells();
    if (n == 0) return -1;
    float v = p.x;
    if (vertical()) v = fillOrder_ == VerticalFillOrder::BOTTOM_UP ? p.y : getContainerSize().height - p.y;
    if (v < 0 || v >= cellStarts_.back()) return -1;
    // Finds the first start beyond v and steps back one. With starts 0, 40, 100, 150, v = 40 finds
    // 100 at position 2 and returns 1, so a shared edge belongs to the later cell.
    auto it = std::upper_bound(cellStarts_.begin(), cellStarts_.end(), v);
    return static_cast<ssize_t>(it - cellStarts_.begin()) - 1;
}

TableViewCell* TableView::cellAtIndex(ssize_t idx) const {
    for (auto* c : cellsUsed_)
        if (c->getIdx() == idx) return c;
    return nullptr;
}

TableViewCell* TableView::dequeueCell() {
    if (cellsFreed_.empty()) return nullptr;
    // The cell recycled last is handed out first; recycle() discards from the other end.
    TableViewCell* c = cellsFreed_.back();
    cellsFreed_.pop_back();
    // the free list's reference goes to the pool: the cell lives until the data source adds it
    c->autorelease();
    return c;
}

// Takes a cell out of use and onto the free list. The delegate is called first, while the cell
// still has its index and its place in the container.
void TableView::recycle(TableViewCell* cell) {
    if (cell == touchedCell_) {
        if (tableDelegate_) tableDelegate_->tableCellUnhighlight(this, cell);
        touchedCell_ = nullptr;
    }
    if (tableDelegate_) tableDelegate_->tableCellWillRecycle(this, cell);
    std::erase(cellsUsed_, cell);
    // Must come before the removal, which could drop the last reference. The free list then owns
    // this reference until dequeueCell() or the trimming below gives it up.
    cell->retain();
    cell->removeFromParentAndCleanup(true);
    cell->reset();
    cellsFreed_.push_back(cell);
    // A data source that never dequeues must not make the free list grow for ever.
    size_t cap = cellsUsed_.size() + 4;
    while (cellsFreed_.size() > cap) {
        cellsFreed_.front()->release();
        cellsFreed_.erase(cellsFreed_.begin());
    }
}

// idx must be within cellSizes_, so updateContentSize() has to have run for the current data.
void TableView::placeCell(TableViewCell* cell, ssize_t idx) {
    cell->setIdx(idx);
    cell->setAnchorPoint(Vec2(0, 0));
    cell->setContentSize(cellSizes_[static_cast<size_t>(idx)]);
    cell->setPosition(offsetFromIndex(idx));
    if (cell->getParent() != container_) {
        // Leaving a former parent could free the cell before the container takes hold of it.
        RefPtr<TableViewCell> keep(cell);
        if (cell->getParent()) cell->removeFromParentAndCleanup(false);
        container_->addChild(cell);
    }
    // Inserting by index keeps cellsUsed_ sorted, even when scrolling back brings in lower
    // indices.
    auto pos = std::lower_bound(cellsUsed_.begin(), cellsUsed_.end(), idx,
                                [](const TableViewCell* c, ssize_t i) { return c->getIdx() < i; });
    cellsUsed_.insert(pos, cell);
}

void TableView::layoutCells() {
    // A data source or delegate that scrolls the table while it is being laid out comes back here
    // through onScrolled(); the flag stops that nested pass from changing the lists under this
    // one.
    if (!dataSource_ || layingOut_) return;
    layingOut_ = true;
    ssize_t n = getNumberOfCells();
    // This empty range stands when there are no cells: whatever is in use is recycled and nothing
    // is asked for.
    ssize_t first = 0, last = -1;
    if (n > 0) {
        Vec2 o = getContentOffset();
        float lo, hi;
        if (vertical()) {
            lo = -o.y;
            hi = -o.y + viewSize_.height;
            if (fillOrder_ == VerticalFillOrder::TOP_DOWN) {
                float ch = getContainerSize().height;
                // Turns heights above the container's bottom into distances from its top. With a
                // container of 500, a view of 200 and offset -300, the span 300 to 500 becomes 0
                // to 200.
                float top = ch - lo;
                lo = ch - hi;
                hi = top;
            }
        } else {
            lo = -o.x;
            hi = -o.x + viewSize_.width;
        }
        // first cell ending above lo, last cell starting below hi
        first = static_cast<ssize_t>(std::upper_bound(cellStarts_.begin() + 1, cellStarts_.end(), lo) -
                                     (cellStarts_.begin() + 1));
        // Cells that merely touch the view's edge are left out. With starts 0, 40, 100, 150 and a
        // span of 40 to 100, first is 1 and last is also 1.
        last = static_cast<ssize_t>(std::lower_bound(cellStarts_.begin(), cellStarts_.end() - 1, hi) -
                                    cellStarts_.begin()) - 1;
        last = std::min(last, n - 1);
    }
    // Recycling comes before asking, so the data source can dequeue the cells that just left. The
    // loop runs backwards because recycle() erases entries, and i is checked again in case a
    // delegate callback shortened the list further.
    for (size_t i = cellsUsed_.size(); i-- > 0;) {
        if (i >= cellsUsed_.size()) continue;
        TableViewCell* c = cellsUsed_[i];
        if (c->getIdx() < first || c->getIdx() > last) recycle(c);
    }
    for (ssize_t idx = first; idx <= last; ++idx) {
        // Cells still in view are kept as they are, so a small scroll asks only for the newcomers.
        if (cellAtIndex(idx)) continue;
        TableViewCell* cell = dataSource_->tableCellAtIndex(this, idx);
        if (!cell) {
            log("TableView: data source gave no cell for index %ld", static_cast<long>(idx));
            continue;
        }
        placeCell(cell, idx);
    }
    layingOut_ = false;
}

void TableView::reloadData() {
    for (size_t i = cellsUsed_.size(); i-- > 0;)
        if (i < cellsUsed_.size()) recycle(cellsUsed_[i]);
    updateContentSize();
    if (!laidOut_) {
        // Has to be set before applyOffset(), whose onScrolled() call performs the first layout.
        laidOut_ = true;
        // a list opens at cell 0
        bool topDown = vertical() && fillOrder_ == VerticalFillOrder::TOP_DOWN;
        // Top-down, cell 0 is at the container's upper end, so a container of 500 in a view of 200
        // opens at y = -300. Later reloads keep the current offset.
        applyOffset(topDown ? Vec2(0, minContainerOffset().y) : Vec2());
        return;
    }
    layoutCells();
}

void TableView::updateCellAtIndex(ssize_t idx) {
    if (!dataSource_ || idx < 0 || idx >= getNumberOfCells()) return;
    TableViewCell* old = cellAtIndex(idx);
    if (!old) return;  // asked for when it scrolls into view
    // Recycled before asking, so the data source may dequeue this very cell and refill it. The
    // sizes measured by the last reload still apply; a changed size needs reloadData().
    recycle(old);
    TableViewCell* cell = dataSource_->tableCellAtIndex(this, idx);
    if (!cell) {
        log("TableView: data source gave no cell for index %ld", static_cast<long>(idx));
        return;
    }
    placeCell(cell, idx);
}

void TableView::onScrolled() {
    // Cells are brought up to date first, so the delegate sees the ones that match the new offset.
    if (laidOut_) layoutCells();
    ScrollView::onScrolled();
}

bool TableView::onTouchBegan(Touch* touch) {
    if (!ScrollView::onTouchBegan(touch)) return false;
    touchedCell_ = nullptr;
    ssize_t idx = indexFromOffset(container_->convertToNodeSpace(touch->getLocation()));
    // Index -1, for a point on no cell, matches nothing in use, so the drag begins without a
    // highlight.
    if (TableViewCell* cell = cellAtIndex(idx)) {
        touchedCell_ = cell;
        if (tableDelegate_) tableDelegate_->tableCellHighlight(this, cell);
    }
    return true;
}

void TableView::onTouchMoved(Touch* touch) {
    // Runs first because it decides touchMoved_. Its scrolling may also recycle the touched cell,
    // in which case recycle() has already unhighlighted it and cleared touchedCell_.
    ScrollView::onTouchMoved(touch);
    if (touchedCell_ && touchMoved_) {
        TableViewCell* cell = touchedCell_;
        touchedCell_ = nullptr;
        if (tableDelegate_) tableDelegate_->tableCellUnhighlight(this, cell);
    }
}

void TableView::onTouchEnded(Touch* touch) {
    // The base class makes this same test, but the tap callbacks run before it is called, so
    // another finger's touch must be turned away here.
    if (!dragging_ || touch->getID() != touchId_) return;
    RefPtr<TableView> keep(this);  // the delegate may take the table off the stage
    TableViewCell* cell = touchedCell_;
    // Cleared before the callbacks, so a delegate that reloads the table does not cause a second
    // unhighlight from recycle().
    touchedCell_ = nullptr;
    if (cell && !touchMoved_ && isInsideView(touch->getLocation())) {
        // The tap callback may reload the table, and trimming the free list could then release the
        // cell while it is still being used.
        RefPtr<TableViewCell> keepCell(cell);
        if (tableDelegate_) {
            tableDelegate_->tableCellUnhighlight(this, cell);
            tableDelegate_->tableCellTouched(this, cell);
        }
    }
    ScrollView::onTouchEnded(touch);
}

void TableView::onTouchCancelled(Touch* touch) {
    // The highlight is withdrawn without reporting a tap, and only for the finger that began the
    // drag.
    if (touchedCell_ && touch->getID() == touchId_) {
        TableViewCell* cell = touchedCell_;
        touchedCell_ = nullptr;
        if (tableDelegate_) tableDelegate_->tableCellUnhighlight(this, cell);
    }
    ScrollView::onTouchCancelled(touch);
}

void TableView::describe(JsonWriter& w) const { ScrollView::describe(w); }

std::vector<Node*> TableView::getDumpChildren() const {
    // Lists the visible cells directly, in index order, leaving out the container between them and
    // the table.
    return std::vector<Node*>(cellsUsed_.begin(), cellsUsed_.end());
}

}  // namespace eng
