/*
 * Holds the board as two parallel arrays: the state of each cell, which a search may overwrite
 * with marks, and the kind in its slot, which survives the search and restores the state
 * afterwards. A turn runs checkAround(), markSelected(), popSelected(), reorder() and refill(), in
 * that order, since each step reads the states the one before it left. makeValid() deals again
 * until a group exists.
 */
#include "games/MatchThreeBoard.h"

#include <algorithm>

#include "engine/Random.h"

MatchThreeBoard::MatchThreeBoard() { slot_.fill(kNoKind); }

// The range widens as time runs out: 45 seconds left gives kinds 1 to 4, 20 seconds 1 to 5.
int MatchThreeBoard::roll(int timeLeft) {
    int top = maxKind(timeLeft);
    return random_(1, top);
}

// Adds to groupSize without resetting it, so it must be 0 before a new search. The starting cell
// is counted without being compared with `kind`.
void MatchThreeBoard::checkAround(int cell, int kind) {
    setState(cell, kSearched);
    ++groupSize;
    // A searched cell no longer equals `kind`, so nothing is counted twice.
    for (int n : {left(cell), up(cell), right(cell), down(cell)})
        if (n >= 0 && state(n) == kind) checkAround(n, kind);
}

MatchThreeBoard::CellList MatchThreeBoard::markSelected(CellList* unmarked) {
    CellList selected;
    if (groupSize < 3) {
        CellList restored = unMarkSelected();
        if (unmarked) *unmarked = restored;
        return selected;
    }
    for (int i = 0; i < kCells; ++i)
        if (state(i) == kSearched) {
            setState(i, kSelected);
            selected.push(i);
        }
    return selected;
}

MatchThreeBoard::CellList MatchThreeBoard::unMarkSelected() {
    CellList restored;
    for (int i = 0; i < kCells; ++i)
        if (state(i) == kSearched || state(i) == kSelected) {
            setState(i, slotKind(i));
            restored.push(i);
        }
    groupSize = 0;
    return restored;
}

MatchThreeBoard::CellList MatchThreeBoard::popSelected() {
    groupSize = 0;
    CellList popped;
    for (int i = 0; i < kCells; ++i)
        if (state(i) == kSelected) {
            setState(i, kEmpty);
            setSlotKind(i, kNoKind);
            popped.push(i);
        }
    return popped;
}

MatchThreeBoard::MoveList MatchThreeBoard::reorder() {
    MoveList moves;
    for (int c = 0; c < kColumns; ++c) {
        int gap = 0;
        for (int r = 0; r < kRows; ++r) {
            int cell = c * kRows + r;
            if (state(cell) == kEmpty) {
                ++gap;
                continue;
            }
            if (gap == 0) continue;
            // Cells are visited upwards, so the target is already empty or vacated. With row 0
            // filled and rows 1 and 2 empty in column 0, the monster in cell 3 has gap 2 and lands
            // in cell 1.
            int target = cell - gap;
            int kind = state(cell);
            setState(target, kind);
            setState(cell, kEmpty);
            setSlotKind(target, slotKind(cell));
            setSlotKind(cell, kNoKind);
            moves.moves[static_cast<size_t>(moves.count++)] = Move{cell, target, gap, kind};
        }
    }
    return moves;
}

void MatchThreeBoard::calculate(int cell, int timeLeft) {
    int kind = roll(timeLeft);
    setState(cell, kind);
    setSlotKind(cell, kind);
}

// Needs reorder() to have run, because it rolls into the top cells by count alone: two empty cells
// in column 3 mean cells 22 and 23.
int MatchThreeBoard::refill(int timeLeft) {
    int largest = 0;
    for (int c = 0; c < kColumns; ++c) {
        int k = 0;
        for (int r = 0; r < kRows; ++r)
            if (state(c * kRows + r) == kEmpty) ++k;
        emptyInColumn[static_cast<size_t>(c)] = k;
        // After gravity the empty cells are the top ones of the column.
        for (int j = 0; j < k; ++j) calculate(c * kRows + kRows - k + j, timeLeft);
        largest = std::max(largest, k);
    }
    return largest;
}

bool MatchThreeBoard::hasGroup(CellMask* restored) {
    for (int i = 0; i < kCells; ++i) {
        groupSize = 0;
        checkAround(i, state(i));
        bool found = groupSize > 2;
        // Unmarked even after a success, so the search leaves no marks behind. This also zeroes
        // groupSize, which is why the result is read first.
        CellList r = unMarkSelected();
        if (restored)
            for (int c : r) (*restored)[static_cast<size_t>(c)] = true;
        if (found) return true;
    }
    return false;
}

int MatchThreeBoard::makeValid(int timeLeft, CellMask* restored) {
    int rerolls = 0;
    // A board that already holds a group is kept and 0 is returned. There is no limit on the
    // deals; the loop ends when a random one has a group.
    while (!hasGroup(restored)) {
        for (int i = 0; i < kCells; ++i) calculate(i, timeLeft);
        ++rerolls;
    }
    needsValidBoard = false;
    return rerolls;
}
