// The match-three board without any nodes: 10 columns by 6 rows of cell states, the kind each
// monster slot carries, the group search, selection, gravity and refill. The scene mirrors the
// states into its cell sprites' tags and the kinds into its monster slots' tags, and turns what
// each operation reports into sprites and actions.
#pragma once

#include <array>
#include <functional>

#include "engine/Types.h"
#include "frame/RandomSource.h"

class MatchThreeBoard {
public:
    static constexpr int kColumns = 10;
    static constexpr int kRows = 6;
    static constexpr int kCells = kColumns * kRows;

    // Cell states: 0 empty, 1..5 a monster of that kind, and two transient marks.
    static constexpr int kEmpty = 0;
    static constexpr int kSearched = 99;
    static constexpr int kSelected = 100;
    // Kind carried by a slot that holds a placeholder no roll has touched (a node's unset tag).
    static constexpr int kNoKind = -1;

    // Cell index i = column * 6 + row; row 0 is the bottom.
    static constexpr int column(int i) { return i / kRows; }
    static constexpr int row(int i) { return i % kRows; }
    // Centre of cell i in the 1024-wide content frame (the scene adds its layout margin).
    static eng::Vec2 cellCentre(int i) {
        return {130.0f + 85.0f * static_cast<float>(column(i)), 143.0f + 80.0f * static_cast<float>(row(i))};
    }
    // Neighbours in search order (left, up, right, down); -1 where there is none.
    static constexpr int left(int i) { return column(i) > 0 ? i - kRows : -1; }
    static constexpr int up(int i) { return row(i) != kRows - 1 ? i + 1 : -1; }
    static constexpr int right(int i) { return column(i) < kColumns - 1 ? i + kRows : -1; }
    static constexpr int down(int i) { return row(i) != 0 ? i - 1 : -1; }

    // Highest kind that may be rolled with this many seconds left.
    static constexpr int maxKind(int timeLeft) { return timeLeft <= 29 ? 5 : timeLeft <= 59 ? 4 : 3; }

    // A list of cells, in the order an operation met them.
    struct CellList {
        std::array<int, kCells> cells{};
        int count = 0;
        void push(int c) { cells[static_cast<size_t>(count++)] = c; }
        const int* begin() const { return cells.data(); }
        const int* end() const { return cells.data() + count; }
    };
    // Which cells an operation touched, however often.
    using CellMask = std::array<bool, kCells>;

    // One monster falling in reorder().
    struct Move {
        int from, to, gap, kind;
    };
    struct MoveList {
        std::array<Move, kCells> moves{};
        int count = 0;
        const Move* begin() const { return moves.data(); }
        const Move* end() const { return moves.data() + count; }
    };

    // Where kinds come from: a kind in [1, the highest allowed]. The default draws from the
    // engine's shared random engine.

    MatchThreeBoard();

    int state(int i) const { return state_[static_cast<size_t>(i)]; }
    void setState(int i, int s) { state_[static_cast<size_t>(i)] = s; }
    int slotKind(int i) const { return slot_[static_cast<size_t>(i)]; }
    void setSlotKind(int i, int k) { slot_[static_cast<size_t>(i)] = k; }
    // A monster of this kind standing on the cell: state and slot both carry it.
    void place(int i, int kind) { setState(i, kind); setSlotKind(i, kind); }

    int groupSize = 0;                       // cells found by the last search; 0 when nothing is selected
    std::array<int, kColumns> emptyInColumn{};  // per column, empty cells counted by the last refill
    bool needsValidBoard = true;             // the next deal must hold a group of three

    void setRandom(RandomSource r) { random_ = std::move(r); }

    // Depth-first search from cell over neighbours of state `kind`, left branch first: marks
    // each cell reached as searched and counts it into groupSize.
    void checkAround(int cell, int kind);
    // Searched cells become the selection when there are at least three of them (returned, in
    // index order); otherwise everything is unmarked and nothing is returned.
    CellList markSelected(CellList* unmarked = nullptr);
    // Gives every searched or selected cell back the kind of its slot; groupSize becomes 0.
    // Returns the cells restored, in index order.
    CellList unMarkSelected();
    // Empties every selected cell (index order returned); their slots get placeholders.
    CellList popSelected();
    // Gravity per column, bottom to top: every monster drops by the number of empty cells
    // below it; the cell it leaves gets a placeholder.
    MoveList reorder();
    // Counts each column's empty cells into emptyInColumn and rolls a kind for each of the
    // top cells of that count, lowest first. Returns the largest count.
    int refill(int timeLeft);
    // One roll into a cell: its state and its slot carry the kind.
    void calculate(int cell, int timeLeft);
    // Whether any cell starts a group of three or more, searched cell by cell in index order
    // and unmarked after each search. Every cell an unmark restored is set in `restored`.
    bool hasGroup(CellMask* restored = nullptr);
    // Rolls all 60 cells again until the board holds a group, then clears needsValidBoard.
    // Returns how many deals were rolled again; `restored` as for hasGroup, over all scans.
    int makeValid(int timeLeft, CellMask* restored = nullptr);

private:
    int roll(int timeLeft);

    std::array<int, kCells> state_{};
    std::array<int, kCells> slot_{};
    RandomSource random_;
};
