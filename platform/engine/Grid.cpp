/*
 * Drives grid effects as plain numbers: an action has its node prepare a tile or vertex grid, then
 * overwrites the offsets or heights on each update. startWithTarget() must come before update(),
 * since it finds the node, gets the grid ready and notes its generation. Later writes go through
 * liveGrid(), which compares that number with the node's, so an action whose grid was rebuilt or
 * cleared goes quiet instead of writing into arrays of another size.
 */
#include "engine/Grid.h"

#include <cmath>
#include <numbers>
#include <random>

#include "engine/Director.h"
#include "engine/Json.h"
#include "engine/Trace.h"

namespace eng {

// --- state

Vec2 GridState::tileOffset(int col, int row) const {
    // The wrong kind of grid or a tile off the edge reads as a zero offset, which keeps the index
    // below inside cols × rows.
    if (kind != Kind::TILES || col < 0 || row < 0 || col >= cols || row >= rows) return {};
    return tileOffsets[static_cast<size_t>(row * cols + col)];
}

float GridState::vertexDisplacement(int i, int j) const {
    // The upper bounds are inclusive, as cells have a vertex on both sides: a 4×3 grid has 5×4
    // vertices, the last at index 3 * 5 + 4 = 19.
    if (kind != Kind::VERTICES || i < 0 || j < 0 || i > cols || j > rows) return 0;
    return vertexZ[static_cast<size_t>(j * (cols + 1) + i)];
}

bool GridState::isAtRest() const {
    // prepareGrid() fills at most one of the two arrays and an empty one passes its loop, so a
    // node without a grid counts as at rest.
    for (const Vec2& o : tileOffsets)
        if (o.x != 0 || o.y != 0) return false;
    for (float z : vertexZ)
        if (z != 0) return false;
    return true;
}

// --- node

NodeGrid* NodeGrid::create() { return makeAutoreleased<NodeGrid>(); }

NodeGrid* NodeGrid::create(const Rect& rect) {
    NodeGrid* n = create();
    if (n) n->setGridRect(rect);
    return n;
}

NodeGrid::~NodeGrid() {
    if (target_) target_->release();
}

void NodeGrid::setTarget(Node* target) {
    // Retain comes before release so that setting the same node again cannot drop its last
    // reference in between.
    if (target) target->retain();
    if (target_) target_->release();
    target_ = target;
}

GridState& NodeGrid::prepareGrid(GridState::Kind kind, int cols, int rows) {
    // A matching grid comes back untouched, with its offsets and generation, so two actions of the
    // same kind and size both stay live on it and the later writer wins.
    if (grid_.kind == kind && grid_.cols == cols && grid_.rows == rows) return grid_;
    grid_.kind = kind;
    grid_.cols = cols;
    grid_.rows = rows;
    Rect area = gridRect_;
    if (area.size.width <= 0 || area.size.height <= 0) area = Rect(Vec2(), Director::getInstance()->getWinSize());
    grid_.area = area;
    // Divides by cols and rows, so both must be at least 1; GridAction::startWithTarget() turns
    // smaller grids away. A 480×320 area cut 12×8 gives steps of 40×40.
    grid_.step = Size(area.size.width / static_cast<float>(cols), area.size.height / static_cast<float>(rows));
    // assign() also zeroes what it keeps, so a rebuilt grid starts at rest, and the array of the
    // other kind becomes empty.
    grid_.tileOffsets.assign(kind == GridState::Kind::TILES ? static_cast<size_t>(cols * rows) : 0, Vec2());
    grid_.vertexZ.assign(kind == GridState::Kind::VERTICES ? static_cast<size_t>((cols + 1) * (rows + 1)) : 0, 0.0f);
    ++grid_.generation;
    return grid_;
}

void NodeGrid::clearGrid() {
    grid_.kind = GridState::Kind::NONE;
    grid_.cols = grid_.rows = 0;
    grid_.tileOffsets.clear();
    grid_.vertexZ.clear();
    // Cuts off running actions. Without it Waves3D would take the grid as live, and its inclusive
    // loops would write vertexZ[0] of an empty vector even at 0 cols and rows.
    ++grid_.generation;
}

void NodeGrid::describe(JsonWriter& w) const {
    Node::describe(w);
    const char* kind = "none";
    if (grid_.kind == GridState::Kind::TILES) kind = "tiles";
    if (grid_.kind == GridState::Kind::VERTICES) kind = "vertices";
    w.field("grid", kind);
}

// --- actions

bool GridAction::initGrid(double duration, const Size& gridSize) {
    initWithDuration(duration);
    gridSize_ = gridSize;
    return true;
}

void GridAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Gives null for a null target as well as for another node type, hence the null checks in the
    // log call below.
    node_ = dynamic_cast<NodeGrid*>(target);
    // Fractions are cut off: a width of 12.9 makes 12 columns, and 0.5 makes none.
    int cols = static_cast<int>(gridSize_.width), rows = static_cast<int>(gridSize_.height);
    if (!node_) {
        log("grid effect: target '%s' (tag %d) is no grid node; the effect does nothing",
            target ? target->getName().c_str() : "", target ? target->getTag() : Node::INVALID_TAG);
        return;
    }
    if (cols < 1 || rows < 1) {
        log("grid effect on '%s' (tag %d): grid %dx%d is empty; the effect does nothing", target->getName().c_str(),
            target->getTag(), cols, rows);
        // A null node_ is what makes liveGrid() return null, and so turns update() into a no-op.
        node_ = nullptr;
        return;
    }
    generation_ = node_->prepareGrid(gridKind(), cols, rows).generation;
}

GridState* GridAction::liveGrid() const {
    if (!node_ || node_->getGrid().generation != generation_) return nullptr;
    return &node_->grid();
}

// ShuffleTiles

ShuffleTiles* ShuffleTiles::create(double duration, const Size& gridSize, unsigned seed) {
    auto* a = new ShuffleTiles();
    a->initGrid(duration, gridSize);
    a->seed_ = seed;
    a->autorelease();
    return a;
}

// Only the settings are copied; perm_ and travel_ are worked out again from the seed when the copy
// starts.
ShuffleTiles* ShuffleTiles::clone() const {
    ShuffleTiles* a = create(duration_, gridSize_, seed_);
    a->reversed_ = reversed_;
    return a;
}

// Keeping the seed keeps the permutation, so the reverse runs the same paths backwards. Reversing
// twice restores the direction.
ShuffleTiles* ShuffleTiles::reverse() const {
    ShuffleTiles* a = clone();
    a->reversed_ = !reversed_;
    return a;
}

void ShuffleTiles::startWithTarget(Node* target) {
    GridAction::startWithTarget(target);
    // Emptied first, so a start that finds no live grid leaves no paths from an earlier run.
    travel_.clear();
    int n = static_cast<int>(gridSize_.width) * static_cast<int>(gridSize_.height);
    if (n < 1) {
        perm_.clear();
        return;
    }
    perm_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) perm_[static_cast<size_t>(i)] = i;
    // A private generator: the shuffle depends on the seed only and leaves the shared
    // random engine's sequence alone.
    std::mt19937 gen(seed_);
    // Fisher-Yates from the end: j falls in 0..i, so a tile may also stay put. The modulo on the
    // raw generator output gives the same order with each standard library, which std::shuffle or
    // a distribution would not promise.
    for (int i = n - 1; i > 0; --i) {
        int j = static_cast<int>(gen() % static_cast<uint32_t>(i + 1));
        std::swap(perm_[static_cast<size_t>(i)], perm_[static_cast<size_t>(j)]);
    }
    // The grid keeps its tile size while it keeps its generation, and liveGrid() checks that.
    const GridState* g = liveGrid();
    // perm_ is already filled here, so destinationOf() answers even when there is no grid to move.
    if (!g) return;
    travel_.resize(perm_.size());
    for (int row = 0; row < g->rows; ++row)
        for (int col = 0; col < g->cols; ++col) {
            int idx = row * g->cols + col;
            int dest = perm_[static_cast<size_t>(idx)];
            // Splits the destination index into column and row. With 4 columns, tile 1 sent to
            // place 6 gets dc = 6 % 4 - 1 = 1 and dr = 6 / 4 - 0 = 1, one step right and one up.
            int dc = dest % g->cols - col, dr = dest / g->cols - row;
            travel_[static_cast<size_t>(idx)] = Vec2(static_cast<float>(dc) * g->step.width,
                                                     static_cast<float>(dr) * g->step.height);
        }
}

void ShuffleTiles::update(float t) {
    GridState* g = liveGrid();
    // The loop below writes through raw pointers, so both arrays must have the same length.
    if (!g || travel_.size() != g->tileOffsets.size()) return;
    // Offsets are set, not added, so a frame depends on t alone. Reversed, t = 0.25 gives k =
    // 0.75, and t = 1 gives 0, which is home.
    const float k = reversed_ ? 1.0f - t : t;
    const Vec2* from = travel_.data();
    Vec2* to = g->tileOffsets.data();
    for (size_t i = 0, n = travel_.size(); i < n; ++i) to[i] = Vec2(from[i].x * k, from[i].y * k);
}

// Waves3D

Waves3D* Waves3D::create(double duration, const Size& gridSize, unsigned waves, float amplitude) {
    auto* a = new Waves3D();
    a->initGrid(duration, gridSize);
    a->waves_ = waves;
    a->amplitude_ = amplitude;
    a->autorelease();
    return a;
}

Waves3D* Waves3D::clone() const {
    Waves3D* a = create(duration_, gridSize_, waves_, amplitude_);
    // The rate is no argument of create(), so it has to be carried over separately.
    a->amplitudeRate_ = amplitudeRate_;
    return a;
}

void Waves3D::update(float t) {
    GridState* g = liveGrid();
    if (!g) return;
    // With 2 waves, t = 0.25 gives a phase of π, and t = 1 gives 4π, the same sine as at t = 0.
    const float phase = 2.0f * std::numbers::pi_v<float> * t * static_cast<float>(waves_);
    const float amp = amplitude_ * amplitudeRate_;
    for (int j = 0; j <= g->rows; ++j)
        for (int i = 0; i <= g->cols; ++i) {
            float x = g->area.origin.x + static_cast<float>(i) * g->step.width;
            float y = g->area.origin.y + static_cast<float>(j) * g->step.height;
            // Points with equal x + y share a height, which makes the waves diagonal; crests lie
            // 2π / 0.01, about 628, apart in x + y. This term also means that the mesh is
            // generally not flat at t = 0 or t = 1.
            g->vertexZ[static_cast<size_t>(j * (g->cols + 1) + i)] = std::sin(phase + (x + y) * 0.01f) * amp;
        }
}

}  // namespace eng
