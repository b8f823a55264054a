// Match three: a 10 x 6 board of monsters against a 180-second clock. A tap selects a group of
// three or more equal monsters (it pulses); a second tap pops it, the monsters above fall and
// new ones drop in. A board without groups is cleared and dealt again. At time-up the score
// goes to the result panel.
//
// The board's logic lives in MatchThreeBoard; this scene keeps the sprites in step with it:
// each cell sprite's tag is the cell state, each monster slot's tag the kind it carries.
#pragma once

#include <array>
#include <functional>

#include "games/MatchThreeBoard.h"
#include "games/MiniGame.h"

namespace eng {
class Label;
class Sprite;
}  // namespace eng

class SceneBermain06MatchThree : public MiniGame {
public:
    static constexpr int kCells = MatchThreeBoard::kCells;
    static constexpr int kRoundSeconds = 180;
    // Tag of the selection's pulse on a monster.
    static constexpr int kPulseTag = 1;

    KW_SCENE_MEMBERS;

    // --- the board's steps (each chain runs as delayed call-backs on the scene)
    void checkAround(int cell, int kind);
    void markSelected();
    void unMarkSelected();
    void popSelected();
    void addScore();
    void reorder();
    void generator();
    void calculate(int columnBase, int cell);  // columnBase is not used
    void generate(int columnBase, int cell, int kind);
    void checkValid();
    void checkStuck();
    void stuck();
    void timer(float dt);

    // What a touch beginning at this point (scene coordinates) does; whether it is claimed.
    bool tapAt(eng::Vec2 point);
    // The cell whose sprite holds the point (lowest index first), or -1.
    int cellAt(eng::Vec2 point) const;
    // Scene coordinates of a cell's centre.
    eng::Vec2 cellPosition(int cell) const;
    // Puts a known board in place at once, monsters standing (tests and benchmarks): clears
    // any selection, keeps whatever else runs.
    void setBoard(const std::array<int, kCells>& kinds);

    // --- nodes (children of this layer; not owned)
    eng::Sprite* background = nullptr;
    eng::Sprite* boardPanel = nullptr;
    eng::Sprite* scorePanel = nullptr;
    eng::Sprite* timePanel = nullptr;
    std::array<eng::Sprite*, kCells> cells{};     // tag = cell state
    std::array<eng::Sprite*, kCells> monsters{};  // a monster (tag = kind) or a placeholder; never null
    eng::Label* timerLabel = nullptr;
    eng::Label* scoreLabel = nullptr;

    // --- round
    MatchThreeBoard board;  // groupSize, emptyInColumn and needsValidBoard live here
    bool timeUp = false;
    int timeLeft = kRoundSeconds;
    int score = 0;

protected:
    void buildContent() override;
    void playOpening() override;
    void afterOpening() override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;

private:
    // An invisible stand-in for a monster, so that a slot is never empty.
    eng::Sprite* newPlaceholder();
    // Mirrors the board into the tags of the cells and of the slots.
    void syncTags();
    // Undoes the selection look of the monsters in these cells.
    void restoreLook(int cell);
    // Drops the rolled monsters in, column by column; returns when play may resume (which is
    // before the last columns' drops are due).
    double scheduleDrops(int largest);
    void endRound();
};
