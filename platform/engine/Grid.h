// Grid effects: a grid node cuts what it holds into tiles or into a mesh of vertices, and
// grid actions move the tiles or displace the vertices over time. The grid state is plain
// data that a renderer reads; without a renderer the effect is still observable here.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Action.h"
#include "engine/Node.h"

namespace eng {

struct GridState {
    enum class Kind { NONE, TILES, VERTICES };
    Kind kind = Kind::NONE;
    int cols = 0, rows = 0;
    Rect area;                     // what the grid covers, in the grid node's space
    Size step;                     // size of one tile
    std::vector<Vec2> tileOffsets;  // TILES: cols × rows, row by row from the bottom, in points
    std::vector<float> vertexZ;     // VERTICES: (cols + 1) × (rows + 1), row by row from the bottom
    unsigned generation = 0;        // bumped whenever the grid is rebuilt

    Vec2 tileOffset(int col, int row) const;
    float vertexDisplacement(int i, int j) const;
    // True when no tile is away from home and no vertex is lifted.
    bool isAtRest() const;
};

class NodeGrid : public Node {
public:
    static NodeGrid* create();
    // The grid covers `rect` (in this node's space); an empty rect means the whole window.
    static NodeGrid* create(const Rect& rect);
    bool init() override { return true; }
    ~NodeGrid() override;

    void setGridRect(const Rect& r) { gridRect_ = r; }
    const Rect& getGridRect() const { return gridRect_; }
    // An extra node drawn through the grid besides the children (retained, not a child).
    void setTarget(Node* target);
    Node* getTarget() const { return target_; }

    const GridState& getGrid() const { return grid_; }
    bool isGridActive() const { return grid_.kind != GridState::Kind::NONE; }
    // For grid actions: a grid of this kind and size, rebuilt at rest unless it already is one.
    GridState& prepareGrid(GridState::Kind kind, int cols, int rows);
    GridState& grid() { return grid_; }
    void clearGrid();

    const char* getTypeName() const override { return "NodeGrid"; }
    void describe(JsonWriter& w) const override;

private:
    Rect gridRect_;
    Node* target_ = nullptr;
    GridState grid_;
};

// Base of the grid effects: runs on a NodeGrid, and leaves the grid as its last frame left it.
class GridAction : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    const Size& getGridSize() const { return gridSize_; }

protected:
    bool initGrid(double duration, const Size& gridSize);
    virtual GridState::Kind gridKind() const = 0;
    // The grid this action writes to, or null if the target is no grid node or another
    // effect has rebuilt the grid since this one started.
    GridState* liveGrid() const;

    Size gridSize_;
    NodeGrid* node_ = nullptr;
    unsigned generation_ = 0;
};

// Tiles fly to shuffled places over the duration; the permutation follows from the seed alone.
// The reverse flies them from those places back home.
class ShuffleTiles : public GridAction {
public:
    static ShuffleTiles* create(double duration, const Size& gridSize, unsigned seed);
    ShuffleTiles* clone() const override;
    ShuffleTiles* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    unsigned getSeed() const { return seed_; }
    bool isReversed() const { return reversed_; }
    // Where tile k (row by row from the bottom) goes, as a tile index; known once started.
    int destinationOf(int k) const {
        return k >= 0 && static_cast<size_t>(k) < perm_.size() ? perm_[static_cast<size_t>(k)] : k;
    }

protected:
    GridState::Kind gridKind() const override { return GridState::Kind::TILES; }

private:
    unsigned seed_ = 0;
    bool reversed_ = false;
    std::vector<int> perm_;
    std::vector<Vec2> travel_;  // per tile, home to destination in points; a frame only scales it
};

// Waves run diagonally across the vertex mesh; `waves` whole periods per run, so a repeated
// effect loops without a jump.
class Waves3D : public GridAction {
public:
    static Waves3D* create(double duration, const Size& gridSize, unsigned waves, float amplitude);
    Waves3D* clone() const override;
    void update(float t) override;
    unsigned getWaves() const { return waves_; }
    float getAmplitude() const { return amplitude_; }
    void setAmplitude(float a) { amplitude_ = a; }
    float getAmplitudeRate() const { return amplitudeRate_; }
    void setAmplitudeRate(float r) { amplitudeRate_ = r; }

protected:
    GridState::Kind gridKind() const override { return GridState::Kind::VERTICES; }

private:
    unsigned waves_ = 0;
    float amplitude_ = 0;
    float amplitudeRate_ = 1;
};

}  // namespace eng
