// Match three: the board model on its own, then the scene on the engine (and the game
// selection that leads to it).
#include <algorithm>
#include <functional>
#include <set>

#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/Particles.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "frame/GlobalVar.h"
#include "frame_fixture.h"
#include "games/MatchThreeBoard.h"
#include "games/SceneBermain06MatchThree.h"
#include "scenes/ScenePilihBermain.h"
#include "services/CustomVar.h"
#include "services/ParviAudio.h"

namespace {

using Board = MatchThreeBoard;
using Kinds = std::array<int, Board::kCells>;

// No two orthogonal neighbours alike: no group anywhere.
Kinds checkerboard() {
    Kinds k{};
    for (int i = 0; i < Board::kCells; ++i) k[static_cast<size_t>(i)] = (Board::column(i) + Board::row(i)) % 2 + 1;
    return k;
}

// A checkerboard with a few painted groups in kinds of their own:
//   kind 3, an L of three: cells 0, 1 (column 0, rows 0-1) and 6 (column 1, row 0), and a lone 3
//     at cell 13 (column 2, row 1), touching cell 6 only diagonally;
//   kind 4, a pair: cells 30, 31 (column 5, rows 0-1);
//   kind 5, seven: column 8 whole (48..53) and cell 42 (column 7, row 0).
const std::vector<int> kL = {0, 1, 6};
const std::vector<int> kPair = {30, 31};
const std::vector<int> kSeven = {42, 48, 49, 50, 51, 52, 53};
Kinds paintedBoard() {
    Kinds k = checkerboard();
    for (int c : kL) k[static_cast<size_t>(c)] = 3;
    k[13] = 3;
    for (int c : kPair) k[static_cast<size_t>(c)] = 4;
    for (int c : kSeven) k[static_cast<size_t>(c)] = 5;
    return k;
}

void load(Board& b, const Kinds& k) {
    for (int i = 0; i < Board::kCells; ++i) b.place(i, k[static_cast<size_t>(i)]);
}

// One column falling `gap` rows: the cells first..last move down, bottom first.
void expectFall(const Board::MoveList& moves, int first, int last, int gap) {
    for (int c = first; c <= last; ++c) {
        const Board::Move& m = moves.moves[static_cast<size_t>(c - first)];
        EXPECT_EQ(m.from, c);
        EXPECT_EQ(m.to, c - gap);
        EXPECT_EQ(m.gap, gap);
    }
}

// ------------------------------------------------------------------------------------------
// The board model

TEST(MatchThreeBoard, GeometryAndNeighbours) {
    struct Case {
        int cell, left, up, right, down;
    };
    // Corners, edges and an inner cell.
    const Case cases[] = {
        {0, -1, 1, 6, -1}, {5, -1, -1, 11, 4}, {6, 0, 7, 12, -1}, {29, 23, -1, 35, 28},
        {33, 27, 34, 39, 32}, {54, 48, 55, -1, -1}, {59, 53, -1, -1, 58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(Board::left(c.cell), c.left);
        EXPECT_EQ(Board::up(c.cell), c.up);
        EXPECT_EQ(Board::right(c.cell), c.right);
        EXPECT_EQ(Board::down(c.cell), c.down);
    }
    EXPECT_EQ(Board::cellCentre(0), eng::Vec2(130, 143));
    EXPECT_EQ(Board::cellCentre(5), eng::Vec2(130, 543));
    EXPECT_EQ(Board::cellCentre(59), eng::Vec2(895, 543));
    EXPECT_EQ(Board::cellCentre(33), eng::Vec2(555, 383));
}

TEST(MatchThreeBoard, SearchFindsBentGroupsButNotDiagonalOnes) {
    Board b;
    load(b, paintedBoard());
    b.checkAround(6, 3);
    EXPECT_EQ(b.groupSize, 3);
    for (int c : kL) EXPECT_EQ(b.state(c), Board::kSearched) << c;
    EXPECT_EQ(b.state(13), 3) << "diagonal contact does not connect";

    Board::CellList dropped;
    Board::CellList sel = b.markSelected(&dropped);
    EXPECT_EQ(std::vector<int>(sel.begin(), sel.end()), kL);
    EXPECT_EQ(dropped.count, 0);
    for (int c : kL) EXPECT_EQ(b.state(c), Board::kSelected);

    // Unmarking gives back the kinds the slots carry.
    Board::CellList restored = b.unMarkSelected();
    EXPECT_EQ(std::vector<int>(restored.begin(), restored.end()), kL);
    for (int c : kL) EXPECT_EQ(b.state(c), 3);
    EXPECT_EQ(b.groupSize, 0);

    // A column-and-row group of seven.
    b.checkAround(53, 5);
    EXPECT_EQ(b.groupSize, 7);
}

TEST(MatchThreeBoard, GroupsOfOneOrTwoSelectNothing) {
    for (int start : {30, 13}) {
        SCOPED_TRACE(start);
        Board b;
        load(b, paintedBoard());
        b.checkAround(start, b.state(start));
        Board::CellList dropped;
        EXPECT_EQ(b.markSelected(&dropped).count, 0);
        EXPECT_EQ(b.groupSize, 0);
        for (int i = 0; i < Board::kCells; ++i) EXPECT_EQ(b.state(i), paintedBoard()[static_cast<size_t>(i)]);
        EXPECT_EQ(dropped.count, start == 30 ? 2 : 1);
    }
}

TEST(MatchThreeBoard, PopGravityAndRefillFromTheLowestEmptyCellUp) {
    Board b;
    Kinds k = paintedBoard();
    load(b, k);
    // Pop the seven: column 8 empties, column 7 loses its bottom cell.
    b.checkAround(42, 5);
    b.markSelected();
    Board::CellList popped = b.popSelected();
    EXPECT_EQ(std::vector<int>(popped.begin(), popped.end()), kSeven);
    for (int c : kSeven) {
        EXPECT_EQ(b.state(c), Board::kEmpty);
        EXPECT_EQ(b.slotKind(c), Board::kNoKind);
    }

    Board::MoveList moves = b.reorder();
    ASSERT_EQ(moves.count, 5);
    expectFall(moves, 43, 47, 1);
    for (int i = 0; i < moves.count; ++i) {
        const Board::Move& m = moves.moves[static_cast<size_t>(i)];
        EXPECT_EQ(b.state(m.to), k[static_cast<size_t>(m.from)]);
        EXPECT_EQ(b.slotKind(m.to), k[static_cast<size_t>(m.from)]);
    }
    EXPECT_EQ(b.state(47), Board::kEmpty);

    std::vector<std::pair<int, int>> rolls;  // (max kind, order)
    int next = 0;
    b.setRandom([&](int, int top) {
        rolls.push_back({top, next});
        return ++next % top + 1;
    });
    b.needsValidBoard = false;
    EXPECT_EQ(b.refill(180), 6);
    EXPECT_EQ(b.emptyInColumn[7], 1);
    EXPECT_EQ(b.emptyInColumn[8], 6);
    for (int c : {0, 1, 2, 3, 4, 5, 6, 9}) EXPECT_EQ(b.emptyInColumn[static_cast<size_t>(c)], 0);
    ASSERT_EQ(rolls.size(), 7u);
    // Column 7's top cell first, then column 8 from the bottom up; each roll lands in state and slot.
    int expect = 0;
    for (int cell : {47, 48, 49, 50, 51, 52, 53}) {
        ++expect;
        EXPECT_EQ(b.state(cell), expect % 3 + 1) << cell;
        EXPECT_EQ(b.slotKind(cell), expect % 3 + 1) << cell;
    }
}

TEST(MatchThreeBoard, TwoEmptiedBottomCellsLetTheColumnFallTwoRows) {
    Board b;
    load(b, checkerboard());
    for (int c : {18, 19}) {
        b.setState(c, Board::kEmpty);
        b.setSlotKind(c, Board::kNoKind);
    }
    Board::MoveList moves = b.reorder();
    ASSERT_EQ(moves.count, 4);
    expectFall(moves, 20, 23, 2);
    EXPECT_EQ(b.state(22), Board::kEmpty);
    EXPECT_EQ(b.state(23), Board::kEmpty);
}

TEST(MatchThreeBoard, KindsInPlayFollowTheTimeLeftAtEachRoll) {
    const std::pair<int, int> cases[] = {{180, 3}, {60, 3}, {59, 4}, {30, 4}, {29, 5}, {1, 5}, {0, 5}};
    for (auto [timeLeft, top] : cases) EXPECT_EQ(Board::maxKind(timeLeft), top) << timeLeft;

    // With the shared random engine every kind allowed shows up, and none above.
    eng::RandomEngine::seed(3);
    for (auto [timeLeft, top] : cases) {
        Board b;
        std::set<int> seen;
        for (int n = 0; n < 400; ++n) {
            b.calculate(n % Board::kCells, timeLeft);
            seen.insert(b.state(n % Board::kCells));
        }
        EXPECT_EQ(*seen.begin(), 1) << timeLeft;
        EXPECT_EQ(*seen.rbegin(), top) << timeLeft;
        EXPECT_EQ(static_cast<int>(seen.size()), top) << timeLeft;
    }
}

TEST(MatchThreeBoard, AValidDealIsRolledAgainUntilItHoldsAGroup) {
    Board flat;
    load(flat, checkerboard());
    EXPECT_FALSE(flat.hasGroup());
    for (int i = 0; i < Board::kCells; ++i) EXPECT_EQ(flat.state(i), checkerboard()[static_cast<size_t>(i)]);

    Board b;

    // The first two deals are checkerboards, the third holds a group.
    int rolled = 0;
    b.setRandom([&](int, int) {
        int deal = rolled / Board::kCells, cell = rolled % Board::kCells;
        ++rolled;
        if (deal < 2) return checkerboard()[static_cast<size_t>(cell)];
        return paintedBoard()[static_cast<size_t>(cell)];
    });
    EXPECT_EQ(b.refill(180), 6);  // the first deal of an empty board
    EXPECT_FALSE(b.hasGroup());
    Board::CellMask restored{};
    EXPECT_EQ(b.makeValid(180, &restored), 2);
    EXPECT_FALSE(b.needsValidBoard);
    EXPECT_EQ(rolled, 3 * Board::kCells);
    EXPECT_TRUE(b.hasGroup());
    EXPECT_EQ(b.groupSize, 0);
    for (int i = 0; i < Board::kCells; ++i) EXPECT_EQ(b.state(i), paintedBoard()[static_cast<size_t>(i)]);
}

// ------------------------------------------------------------------------------------------
// The scenes

class MatchThreeScene : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        eng::RandomEngine::seed(11);
    }

    SceneBermain06MatchThree* startGame() {
        director()->replaceScene(SceneBermain06MatchThree::scene());
        frame();
        return layer<SceneBermain06MatchThree>();
    }
    // Steps until the scene takes taps again (at most `seconds`).
    void settle(SceneBermain06MatchThree* g, double seconds = 5) {
        for (int n = 0; n < seconds * 60 && g->freeze; ++n) frame();
    }
    eng::Vec2 at(SceneBermain06MatchThree* g, int cell) const { return g->cellPosition(cell); }

};

}  // namespace

namespace {

std::string monsterFrame(int kind) { return "SceneBermain06MatchThree/Mon" + std::to_string(kind) + ".png"; }

// What must hold on every frame: slots full and on stage, cell tags meaningful, and every
// monster shown carrying the kind of its cell.
void expectConsistent(SceneBermain06MatchThree* g) {
    for (int i = 0; i < Board::kCells; ++i) {
        SCOPED_TRACE(i);
        eng::Sprite* m = g->monsters[static_cast<size_t>(i)];
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->getParent(), g);
        int state = g->cells[static_cast<size_t>(i)]->getTag();
        EXPECT_EQ(state, g->board.state(i));
        EXPECT_TRUE((state >= 0 && state <= 5) || state == Board::kSearched || state == Board::kSelected) << state;
        EXPECT_EQ(m->getTag(), g->board.slotKind(i));
        if (m->isVisible()) {
            EXPECT_NE(state, Board::kEmpty) << "a monster shown on an empty cell";
            EXPECT_EQ(m->getResourceName(), monsterFrame(m->getTag()));
            if (state >= 1 && state <= 5) {
                EXPECT_EQ(m->getTag(), state);
            }
        }
    }
}

std::vector<eng::ParticleSystem*> bursts(eng::Node* g) {
    std::vector<eng::ParticleSystem*> out;
    for (eng::Node* c : g->getChildren())
        if (auto* p = dynamic_cast<eng::ParticleSystem*>(c)) out.push_back(p);
    return out;
}

eng::Node* childWithFrame(eng::Node* parent, const std::string& frame) {
    for (eng::Node* c : parent->getChildren())
        if (auto* s = dynamic_cast<eng::Sprite*>(c); s && s->getResourceName() == frame) return s;
    return nullptr;
}

}  // namespace

TEST_F(MatchThreeScene, BuildLaysOutTheBoardAndTheFirstDealHoldsAGroup) {
    auto* g = startGame();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->timerLabel->getString(), "03:00");
    EXPECT_EQ(g->scoreLabel->getString(), "0");
    const auto& children = g->getChildren();
    EXPECT_EQ(children[0], g->background);
    EXPECT_EQ(children[1], g->boardPanel);
    for (int i = 0; i < Board::kCells; ++i) {
        eng::Vec2 p = g->cells[static_cast<size_t>(i)]->getPosition();
        EXPECT_FLOAT_EQ(p.x, rx + 130 + 85 * Board::column(i)) << i;
        EXPECT_FLOAT_EQ(p.y, 143 + 80 * Board::row(i)) << i;
        EXPECT_NE(g->monsters[static_cast<size_t>(i)], nullptr);
    }
    // The home button stands 70 points from the left edge once it has slid in.
    EXPECT_FLOAT_EQ(g->menu->getPositionX(), rx);

    // The deal is dropping in: frozen until the last column's drops are due (6 x 0.17 s).
    frames(55);
    EXPECT_TRUE(g->freeze);
    EXPECT_FALSE(g->tapAt(g->cellPosition(0)));
    frames(10);
    EXPECT_FALSE(g->freeze);
    frames(30);  // the last monsters land
    EXPECT_FLOAT_EQ(g->homeButton->getPositionX() + g->menu->getPositionX(), 70);
    Board copy;
    for (int i = 0; i < Board::kCells; ++i) {
        SCOPED_TRACE(i);
        int kind = g->cells[static_cast<size_t>(i)]->getTag();
        EXPECT_GE(kind, 1);
        EXPECT_LE(kind, 3);
        eng::Sprite* m = g->monsters[static_cast<size_t>(i)];
        EXPECT_TRUE(m->isVisible());
        EXPECT_EQ(m->getResourceName(), monsterFrame(kind));
        EXPECT_EQ(m->getPosition(), g->cellPosition(i));
        EXPECT_FLOAT_EQ(m->getScale(), 0.75f);
        EXPECT_EQ(m->getOpacity(), 255);
        copy.place(i, kind);
    }
    expectConsistent(g);
    EXPECT_TRUE(copy.hasGroup());
}

TEST_F(MatchThreeScene, TapsSelectMoveAndClearTheSelection) {
    auto* g = startGame();
    settle(g);
    g->setBoard(paintedBoard());
    size_t mark = trace->size();

    // A tap on an L of three selects all of it, and it pulses.
    EXPECT_TRUE(g->tapAt(g->cellPosition(6)));
    EXPECT_EQ(count({"playEffect", "sfx/pop.ogg"}, mark), 1u);
    EXPECT_EQ(g->board.groupSize, 3);
    for (int c : kL) {
        EXPECT_EQ(g->cells[static_cast<size_t>(c)]->getTag(), Board::kSelected);
        EXPECT_EQ(g->monsters[static_cast<size_t>(c)]->getOpacity(), 150);
        EXPECT_NE(g->monsters[static_cast<size_t>(c)]->getActionByTag(SceneBermain06MatchThree::kPulseTag), nullptr);
    }
    EXPECT_EQ(g->cells[13]->getTag(), 3);
    frames(45);
    EXPECT_NEAR(g->monsters[0]->getScale(), 0.6f, 0.01f);
    frames(45);
    EXPECT_NEAR(g->monsters[0]->getScale(), 0.75f, 0.01f);

    // A tap on another group moves the selection.
    EXPECT_TRUE(g->tapAt(g->cellPosition(50)));
    EXPECT_EQ(g->board.groupSize, 7);
    for (int c : kL) {
        EXPECT_EQ(g->cells[static_cast<size_t>(c)]->getTag(), 3);
        EXPECT_EQ(g->monsters[static_cast<size_t>(c)]->getOpacity(), 255);
        EXPECT_FLOAT_EQ(g->monsters[static_cast<size_t>(c)]->getScale(), 0.75f);
        EXPECT_EQ(g->monsters[static_cast<size_t>(c)]->getActionByTag(SceneBermain06MatchThree::kPulseTag), nullptr);
    }
    for (int c : kSeven) EXPECT_EQ(g->cells[static_cast<size_t>(c)]->getTag(), Board::kSelected);

    // A pair clears it and selects nothing, tap after tap.
    for (int n = 0; n < 2; ++n) {
        size_t before = trace->size();
        EXPECT_TRUE(g->tapAt(g->cellPosition(31)));
        EXPECT_EQ(count({"playEffect", "sfx/pop.ogg"}, before), 1u);
        EXPECT_EQ(g->board.groupSize, 0);
        for (int i = 0; i < Board::kCells; ++i)
            EXPECT_EQ(g->cells[static_cast<size_t>(i)]->getTag(), paintedBoard()[static_cast<size_t>(i)]) << i;
        for (int c : kSeven) EXPECT_EQ(g->monsters[static_cast<size_t>(c)]->getOpacity(), 255);
    }

    // Between cells and off the board the touch is claimed and nothing happens.
    g->tapAt(g->cellPosition(0));
    size_t before = trace->size();
    eng::Vec2 between = (g->cellPosition(0) + g->cellPosition(6)) * 0.5f;
    EXPECT_EQ(g->cellAt(between), -1);
    EXPECT_TRUE(g->tapAt(between));
    EXPECT_TRUE(g->tapAt(eng::Vec2(rx + 10, 10)));
    EXPECT_EQ(trace->size(), before);
    for (int c : kL) EXPECT_EQ(g->cells[static_cast<size_t>(c)]->getTag(), Board::kSelected);

    // Refused outright while frozen and after time-up.
    g->freeze = true;
    EXPECT_FALSE(g->tapAt(g->cellPosition(0)));
    g->freeze = false;
    g->timeUp = true;
    EXPECT_FALSE(g->tapAt(g->cellPosition(0)));
    EXPECT_EQ(trace->size(), before);
    for (int c : kL) EXPECT_EQ(g->cells[static_cast<size_t>(c)]->getTag(), Board::kSelected);
    expectConsistent(g);
}

TEST_F(MatchThreeScene, ATouchOnTheBoardReachesTheTapThroughTheDispatcher) {
    auto* g = startGame();
    settle(g);
    g->setBoard(paintedBoard());
    auto* d = director()->getEventDispatcher();
    d->touchBegan(1, g->convertToWorldSpace(g->cellPosition(0)));
    frame();
    d->touchEnded(1, g->convertToWorldSpace(g->cellPosition(0)));
    frame();
    EXPECT_EQ(g->board.groupSize, 3);
    EXPECT_EQ(g->cells[0]->getTag(), Board::kSelected);
}

TEST_F(MatchThreeScene, PopScoresOnePointEvery20msThenColumnsFallAndRefill) {
    auto* g = startGame();
    settle(g);
    Kinds k = paintedBoard();
    g->setBoard(k);
    g->tapAt(g->cellPosition(42));
    std::array<eng::Sprite*, Board::kCells> before = g->monsters;
    size_t mark = trace->size();
    g->tapAt(g->cellPosition(53));
    EXPECT_EQ(count({"playEffect", "sfx/cringVeryShort.ogg"}, mark), 1u);
    EXPECT_EQ(count({"playEffect", "sfx/pop.ogg"}, mark), 0u);
    EXPECT_TRUE(g->freeze);
    EXPECT_EQ(g->board.groupSize, 0);
    for (int c : kSeven) {
        SCOPED_TRACE(c);
        EXPECT_EQ(g->cells[static_cast<size_t>(c)]->getTag(), Board::kEmpty);
        eng::Sprite* slot = g->monsters[static_cast<size_t>(c)];
        EXPECT_NE(slot, before[static_cast<size_t>(c)]);
        EXPECT_FALSE(slot->isVisible());
        EXPECT_EQ(slot->getOpacity(), 0);
        EXPECT_FLOAT_EQ(slot->getScale(), 0);
    }
    // A burst per monster, where it stood, made of its own picture.
    auto bs = bursts(g);
    ASSERT_EQ(bs.size(), kSeven.size());
    for (size_t n = 0; n < bs.size(); ++n) {
        EXPECT_EQ(bs[n]->getLocalZOrder(), 1);
        EXPECT_EQ(bs[n]->getTotalParticles(), 300);
        EXPECT_FLOAT_EQ(bs[n]->getSpeed(), 500);
        EXPECT_FLOAT_EQ(bs[n]->getLife(), 0.2f);
        EXPECT_FLOAT_EQ(bs[n]->getDuration(), 0.2f);
        EXPECT_FLOAT_EQ(bs[n]->getScale(), 0.5f);
        EXPECT_TRUE(bs[n]->isBlendAdditive());
        EXPECT_TRUE(bs[n]->isAutoRemoveOnFinish());
        EXPECT_EQ(bs[n]->getPosition(), g->cellPosition(kSeven[n]));
        EXPECT_EQ(bs[n]->getTexture(), before[static_cast<size_t>(kSeven[n])]->getTexture());
        EXPECT_EQ(bs[n]->getTextureRect(), before[static_cast<size_t>(kSeven[n])]->getTextureRect());
    }

    // One point at once, then one every 0.02 s.
    for (int n = 1; n <= 9; ++n) {
        frame();
        int expected = std::min(7, static_cast<int>(n / 60.0 / 0.02 + 1e-6) + 1);
        EXPECT_EQ(g->score, expected) << "frame " << n;
        EXPECT_EQ(g->scoreLabel->getString(), std::to_string(g->score));
    }

    // At 0.3 s the column above falls one row and the refill rolls at once.
    eng::Sprite* falling = before[43];
    frames(8);  // 0.283 s
    EXPECT_NE(g->monsters[42], falling);
    EXPECT_EQ(g->cells[42]->getTag(), Board::kEmpty);
    frames(2);
    EXPECT_EQ(g->monsters[42], falling);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(g->cells[static_cast<size_t>(42 + r)]->getTag(), k[static_cast<size_t>(43 + r)]);
    for (int c = 47; c <= 53; ++c) {
        EXPECT_GE(g->cells[static_cast<size_t>(c)]->getTag(), 1) << c;
        EXPECT_LE(g->cells[static_cast<size_t>(c)]->getTag(), 3) << c;
    }

    // The drops: column 7's top cell at 0.35 s, column 8 bottom-up from 0.40 s, 0.12 s apart;
    // play resumes at 6 x 0.17 s.
    std::array<int, Board::kCells> arrived{};
    arrived.fill(-1);
    int unfrozeAt = -1;
    for (int n = 1; n <= 120; ++n) {
        frame();
        expectConsistent(g);
        for (int c = 47; c <= 53; ++c)
            if (arrived[static_cast<size_t>(c)] < 0 && g->monsters[static_cast<size_t>(c)]->isVisible())
                arrived[static_cast<size_t>(c)] = n;
        if (unfrozeAt < 0 && !g->freeze) unfrozeAt = n;
    }
    auto secs = [](int frames) { return frames / 60.0; };
    const double tol = 1.5 / 60;
    EXPECT_NEAR(secs(arrived[48] - arrived[47]), 0.05, tol);
    for (int j = 1; j < 6; ++j) EXPECT_NEAR(secs(arrived[static_cast<size_t>(48 + j)] - arrived[48]), 0.12 * j, tol) << j;
    EXPECT_NEAR(secs(unfrozeAt - arrived[47]), 6 * 0.17 - 0.35, tol);
    // Everything has landed on its cell.
    for (int i = 0; i < Board::kCells; ++i) EXPECT_EQ(g->monsters[static_cast<size_t>(i)]->getPosition(), g->cellPosition(i)) << i;
    EXPECT_EQ(g->score, 7);
    EXPECT_TRUE(bursts(g).empty()) << "the bursts remove themselves";
}

TEST_F(MatchThreeScene, NewMonstersFallFromAboveTheColumnIntoTheirCells) {
    auto* g = startGame();
    settle(g);
    // Two empty cells on top of column 2, to be filled with 3s on a 3 below: one group.
    Kinds k = checkerboard();
    k[15] = 3;
    k[16] = k[17] = 0;
    g->setBoard(k);
    g->board.needsValidBoard = false;
    g->board.setRandom([](int, int) { return 3; });
    g->generator();
    EXPECT_TRUE(g->freeze);
    EXPECT_EQ(g->board.emptyInColumn[2], 2);
    // Column 2 drops its lower cell at 0.10 s and the upper at 0.22 s, from 125 above the top cell.
    frames(5);
    EXPECT_FALSE(g->monsters[16]->isVisible());
    frame();
    eng::Sprite* lower = g->monsters[16];
    ASSERT_TRUE(lower->isVisible());
    EXPECT_EQ(lower->getTag(), 3);
    EXPECT_NEAR(lower->getPositionX(), g->cellPosition(17).x, 0.01);
    EXPECT_GT(lower->getPositionY(), g->cellPosition(17).y + 82);
    EXPECT_LT(lower->getOpacity(), 255) << "fading in";
    // Row 4 takes 0.3 - 0.24 s to fall to 82 above its cell, then 0.19875 s to land.
    frames(2);
    EXPECT_GT(lower->getPositionY(), g->cellPosition(16).y + 82);
    frames(2);
    EXPECT_LE(lower->getPositionY(), g->cellPosition(16).y + 82);
    EXPECT_GT(lower->getPositionY(), g->cellPosition(16).y);
    frames(11);
    EXPECT_NE(lower->getPosition(), g->cellPosition(16));
    frame();
    EXPECT_EQ(lower->getPosition(), g->cellPosition(16));
    EXPECT_EQ(lower->getOpacity(), 255);
    settle(g, 2);
    EXPECT_FALSE(g->freeze) << "the refill holds a group";
    EXPECT_TRUE(g->monsters[17]->isVisible());
    expectConsistent(g);
}

// Play resumes before the last columns have dropped, so a cell can be popped while its
// monster is still due: that monster must not land on whatever the cell holds by then.
TEST_F(MatchThreeScene, AMonsterStillOnItsWayIsDroppedWhenItsCellIsPoppedFirst) {
    auto* g = startGame();
    settle(g);
    Kinds k = checkerboard();
    for (int c : {54, 55, 56}) k[static_cast<size_t>(c)] = 4;  // column 9, bottom three
    g->setBoard(k);
    int rolls = 0;
    g->board.setRandom([&](int, int) { return rolls++ < 3 ? 3 : 1 + rolls % 2; });
    g->tapAt(g->cellPosition(54));
    g->tapAt(g->cellPosition(54));
    // The refill drops three 3s into column 9 at 0.45, 0.57 and 0.69 s; play resumes at 0.51 s.
    int n = 0;
    while (g->freeze && n++ < 120) frame();
    ASSERT_FALSE(g->freeze);
    EXPECT_TRUE(g->monsters[57]->isVisible());
    EXPECT_FALSE(g->monsters[58]->isVisible());
    EXPECT_FALSE(g->monsters[59]->isVisible());
    EXPECT_EQ(g->cells[59]->getTag(), 3);
    g->tapAt(g->cellPosition(58));
    EXPECT_EQ(g->board.groupSize, 3);
    g->tapAt(g->cellPosition(58));
    for (int f = 0; f < 120; ++f) {
        frame();
        expectConsistent(g);
        if (HasFailure()) break;
    }
    EXPECT_FALSE(g->freeze);
    for (int c : {57, 58, 59}) {
        EXPECT_TRUE(g->monsters[static_cast<size_t>(c)]->isVisible()) << c;
        EXPECT_EQ(g->monsters[static_cast<size_t>(c)]->getPosition(), g->cellPosition(c)) << c;
    }
}

TEST_F(MatchThreeScene, KindsAreRolledWithTheTimeLeftAtTheRollNotAtTheLanding) {
    auto* g = startGame();
    settle(g);
    g->setBoard(paintedBoard());
    g->board.setRandom([](int, int top) { return top; });  // the highest kind allowed
    g->timeLeft = 60;
    g->tapAt(g->cellPosition(42));
    g->tapAt(g->cellPosition(42));
    frames(20);  // past the fall: rolled at 60 s left
    g->timeLeft = 29;
    settle(g);
    frames(30);
    for (int c = 47; c <= 53; ++c) {
        EXPECT_EQ(g->cells[static_cast<size_t>(c)]->getTag(), 3) << c;
        EXPECT_EQ(g->monsters[static_cast<size_t>(c)]->getResourceName(), monsterFrame(3)) << c;
    }
    // The 3s now in column 8 pop, and their refill is rolled at 29 s left.
    g->tapAt(g->cellPosition(48));
    EXPECT_EQ(g->board.groupSize, 7);
    g->tapAt(g->cellPosition(48));
    frames(20);
    for (int c : {47, 48, 49, 50, 51, 52, 53}) EXPECT_EQ(g->cells[static_cast<size_t>(c)]->getTag(), 5) << c;
    settle(g);
    expectConsistent(g);
}

TEST_F(MatchThreeScene, AStuckBoardShowsTheCaptionClearsInTwoRunsAndDealsAgain) {
    auto* g = startGame();
    settle(g);
    g->setBoard(checkerboard());
    g->freeze = true;
    g->checkStuck();  // how a refill ends
    EXPECT_TRUE(g->freeze);
    std::array<eng::RefPtr<eng::Sprite>, Board::kCells> old;
    for (int i = 0; i < Board::kCells; ++i) old[static_cast<size_t>(i)] = g->monsters[static_cast<size_t>(i)];
    frames(29);
    EXPECT_EQ(childWithFrame(g, "SceneBermain06MatchThree/TeksStuck.png"), nullptr);
    EXPECT_EQ(g->cells[0]->getTag(), 1);
    frame();  // 0.5 s: stuck

    eng::Node* caption = childWithFrame(g, "SceneBermain06MatchThree/TeksStuck.png");
    ASSERT_NE(caption, nullptr);
    ASSERT_GT(GlobalVar::relativeSize.x, 0) << "a wide window, where the margin shows";
    EXPECT_EQ(caption->getPositionX(), g->boardPanel->getPositionX()) << "centred on the board, margin and all";
    EXPECT_EQ(caption->getPositionY(), 384);
    EXPECT_EQ(caption->getLocalZOrder(), 10);
    EXPECT_LT(caption->getScale(), 0.2f);
    EXPECT_TRUE(g->board.needsValidBoard);
    for (int i = 0; i < Board::kCells; ++i) {
        EXPECT_EQ(g->cells[static_cast<size_t>(i)]->getTag(), Board::kEmpty);
        EXPECT_FALSE(g->monsters[static_cast<size_t>(i)]->isVisible());
    }
    // Cells 0 and 59 go first at 0.5 s, 29 and 30 last at 1.225 s; each shrinks for 0.25 s.
    frames(29);
    for (int c : {0, 59, 29, 30}) EXPECT_FLOAT_EQ(old[static_cast<size_t>(c)]->getScale(), 0.75f) << c;
    frames(6);
    for (int c : {0, 59}) EXPECT_NE(old[static_cast<size_t>(c)]->getScale(), 0.75f) << c;
    for (int c : {29, 30}) EXPECT_FLOAT_EQ(old[static_cast<size_t>(c)]->getScale(), 0.75f) << c;
    frames(45);  // 1.333 s
    for (int c : {29, 30}) {
        EXPECT_NE(old[static_cast<size_t>(c)]->getScale(), 0.75f) << c;
        EXPECT_NE(old[static_cast<size_t>(c)]->getParent(), nullptr) << c;
    }
    EXPECT_FLOAT_EQ(caption->getScale(), 1);
    frames(10);  // 1.5 s: all gone
    for (int i = 0; i < Board::kCells; ++i) EXPECT_EQ(old[static_cast<size_t>(i)]->getParent(), nullptr) << i;

    // At 1.55 s the new deal, valid before it is shown; the caption is gone by 2.25 s.
    frames(4);
    for (int i = 0; i < Board::kCells; ++i) EXPECT_GE(g->cells[static_cast<size_t>(i)]->getTag(), 1) << i;
    EXPECT_FALSE(g->board.needsValidBoard);
    Board copy;
    for (int i = 0; i < Board::kCells; ++i) copy.place(i, g->cells[static_cast<size_t>(i)]->getTag());
    EXPECT_TRUE(copy.hasGroup());
    EXPECT_TRUE(g->freeze);
    settle(g, 2);
    EXPECT_FALSE(g->freeze);
    frames(60);
    EXPECT_EQ(childWithFrame(g, "SceneBermain06MatchThree/TeksStuck.png"), nullptr);
    expectConsistent(g);
}

TEST_F(MatchThreeScene, HomeWaitsForTheDealThenReturnsToTheSelectionWithTheMainTheme) {
    auto* g = startGame();
    auto* d = director()->getEventDispatcher();
    size_t mark = trace->size();
    d->keyPressed(eng::KeyCode::KEY_BACK);
    g->ButtonHomeCallback(g->homeButton);
    EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 0u) << "frozen by the deal";
    EXPECT_FALSE(director()->isInTransition());
    settle(g);
    frames(10);  // the keeper has started a game theme by now
    EXPECT_GT(count({"playMusic", "sfx/gameplay"}), 0u);

    mark = trace->size();
    d->keyPressed(eng::KeyCode::KEY_BACK);
    size_t stop = first({"stopMusic"}, mark);
    size_t theme = first({"playMusic", "sfx/theme.ogg"}, mark);
    size_t touch = first({"playEffect", "sfx/touch.ogg"}, mark);
    ASSERT_NE(stop, std::string::npos);
    ASSERT_NE(theme, std::string::npos);
    ASSERT_NE(touch, std::string::npos);
    EXPECT_LT(first({"stopAllEffects"}, mark), stop);
    EXPECT_LT(stop, theme);
    EXPECT_LT(theme, touch);
    d->keyPressed(eng::KeyCode::KEY_BACK);
    EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 1u) << "a second press during the closing is ignored";
    frame();
    EXPECT_TRUE(director()->isInTransition());
    frames(25);
    EXPECT_NE(layer<ScenePilihBermain>(), nullptr);
}

// A whole round on the clock: 180 one-second ticks, points still landing at time-up, the
// hand-over, the result panel with the main theme, and play again.
TEST_F(MatchThreeScene, TheRoundEndsAfter180TicksAndHandsOverToTheResultPanel) {
    auto* g = startGame();
    std::vector<int> tickFrames;
    int n = 0, last = g->timeLeft;
    while (g->timeLeft > 1 && n < 200 * 60) {
        frame();
        ++n;
        if (g->timeLeft != last) {
            tickFrames.push_back(n);
            last = g->timeLeft;
            ASSERT_EQ(g->timerLabel->getString(),
                      (last / 60 < 10 ? "0" : "") + std::to_string(last / 60) + ":" + (last % 60 < 10 ? "0" : "") +
                          std::to_string(last % 60));
        }
    }
    ASSERT_EQ(g->timeLeft, 1);
    EXPECT_EQ(g->timerLabel->getString(), "00:01");
    // A group of seven pops a moment before the last tick: part of its points land after it.
    frames(54);
    n += 54;
    g->setBoard(paintedBoard());
    g->tapAt(g->cellPosition(42));
    g->tapAt(g->cellPosition(42));
    ASSERT_TRUE(g->freeze);
    size_t mark = trace->size();
    while (!g->timeUp && n < 200 * 60) {
        frame();
        ++n;
    }
    tickFrames.push_back(n);
    ASSERT_TRUE(g->timeUp);
    ASSERT_EQ(tickFrames.size(), 180u);
    for (size_t i = 1; i < tickFrames.size(); ++i) EXPECT_EQ(tickFrames[i] - tickFrames[i - 1], 60) << i;
    EXPECT_EQ(g->timerLabel->getString(), "00:00");
    EXPECT_TRUE(g->freeze);
    EXPECT_EQ(CustomVar::replayTo, 6);
    EXPECT_EQ(CustomVar::dis, g);
    EXPECT_EQ(CustomVar::score6, g->score);
    const int handedOver = CustomVar::score6;
    EXPECT_GT(handedOver, 0);
    EXPECT_LT(handedOver, 7);
    EXPECT_EQ(count({"playEffect", "sfx/cringEnd.ogg"}, mark), 1u);
    EXPECT_FALSE(g->isScheduled("timer"));
    EXPECT_FALSE(g->isScheduled("checkMusic"));
    EXPECT_FALSE(g->tapAt(g->cellPosition(0)));

    // The panel comes 0.5 s later; the rest of the points land, but not in score6.
    frames(28);
    EXPECT_EQ(childWithFrame(g, "Result/PanelResultScore.png"), nullptr);
    frames(3);
    size_t shown = trace->size();
    eng::Node* scorePanel = childWithFrame(g, "Result/PanelResultScore.png");
    ASSERT_NE(scorePanel, nullptr);
    eng::Label* shownScore = nullptr;
    for (eng::Node* c : scorePanel->getChildren())
        if (auto* l = dynamic_cast<eng::Label*>(c)) shownScore = l;
    ASSERT_NE(shownScore, nullptr);
    EXPECT_EQ(shownScore->getString(), "000" + std::to_string(handedOver));
    frames(60);
    EXPECT_EQ(g->score, 7);
    EXPECT_EQ(CustomVar::score6, handedOver);
    // The home button has left the screen.
    EXPECT_LT(g->homeButton->getPositionX() + g->menu->getPositionX() + g->homeButton->getContentSize().width / 2, 0);

    // Once the panel is up the main theme plays and no game theme comes back over it.
    frames(6 * 60);
    EXPECT_NE(first({"playMusic", "sfx/theme.ogg"}, shown), std::string::npos);
    EXPECT_EQ(first({"playMusic", "sfx/gameplay"}, shown), std::string::npos);
    EXPECT_TRUE(eng::AudioEngine::getInstance()->isBackgroundMusicPlaying());

    // Play again: a new round through a 0.5 s fade.
    CustomVar::ButtonPlayAgainCallback(nullptr);
    frame();
    EXPECT_TRUE(director()->isInTransition());
    frames(19);
    EXPECT_EQ(layer<ScenePilihBermain>(), nullptr);
    frames(15);
    auto* again = layer<SceneBermain06MatchThree>();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, g);
    EXPECT_EQ(again->timeLeft, 180);
    EXPECT_EQ(again->score, 0);
    EXPECT_FALSE(again->timeUp);
}

// Time-up can come while a chain is still running; the chain plays out, but its last step
// must not thaw the scene: the panel is the only way on, the back key included.
TEST_F(MatchThreeScene, AChainThatEndsAfterTimeUpLeavesTheRoundFrozenUnderThePanel) {
    struct Case {
        const char* name;
        std::function<void(SceneBermain06MatchThree*)> startChain;
        int framesBeforeTimeUp;
    };
    const Case cases[] = {
        // A pop: fall, refill, then the stuck check finds a group.
        {"pop",
         [](SceneBermain06MatchThree* g) {
             g->setBoard(paintedBoard());
             g->tapAt(g->cellPosition(42));
             g->tapAt(g->cellPosition(42));
         },
         20},
        // A stuck board: caption, clearing, then the new deal's own unfreeze.
        {"reshuffle",
         [](SceneBermain06MatchThree* g) {
             g->setBoard(checkerboard());
             g->freeze = true;
             g->checkStuck();
         },
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* g = startGame();
        settle(g);
        c.startChain(g);
        ASSERT_TRUE(g->freeze);
        frames(c.framesBeforeTimeUp);
        g->timeLeft = 1;
        g->timer(1);  // the last second
        ASSERT_TRUE(g->timeUp);
        frames(5 * 60);
        EXPECT_NE(childWithFrame(g, "Result/PanelResultScore.png"), nullptr);
        for (int i = 0; i < Board::kCells; ++i) EXPECT_GE(g->cells[static_cast<size_t>(i)]->getTag(), 1) << "the chain finished";
        EXPECT_TRUE(g->freeze);
        size_t mark = trace->size();
        director()->getEventDispatcher()->keyPressed(eng::KeyCode::KEY_BACK);
        frame();
        EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 0u);
        EXPECT_EQ(count({"Music"}, mark), 0u);
        EXPECT_FALSE(director()->isInTransition());
        EXPECT_EQ(layer<SceneBermain06MatchThree>(), g);
        expectConsistent(g);
    }
}

// ------------------------------------------------------------------------------------------
// The game selection

TEST_F(MatchThreeScene, SelectionSlidesItsButtonsIn) {
    director()->replaceScene(ScenePilihBermain::scene());
    frame();
    auto* s = layer<ScenePilihBermain>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(count({"playEffect", "sfx/title_pilih_bermain.ogg"}), 1u);
    EXPECT_EQ(s->background->getPosition(), eng::Vec2(512 + rx, 384));
    EXPECT_EQ(s->menu->getPosition(), eng::Vec2(rx, 0));
    const auto& items = s->menu->getChildren();
    const size_t games = ScenePilihBermain::kGames.size();  // a button per row of the game table, then home
    ASSERT_EQ(items.size(), games + 1);
    for (size_t i = 0; i < games; ++i) {
        EXPECT_EQ(items[i], s->gameButtons[i]);
        EXPECT_EQ(s->gameButtons[i]->getTag(), SceneBase::kNoShiftTag);
        EXPECT_EQ(s->gameButtons[i]->getPosition(), ScenePilihBermain::kGames[i].start) << i;
    }
    EXPECT_EQ(items[games], s->homeButton);
    EXPECT_EQ(s->homeButton->getPosition(), eng::Vec2(-40, 818));
    EXPECT_FALSE(s->freeze) << "the buttons answer while they slide in";
    frames(62);
    for (size_t i = 0; i < games; ++i) EXPECT_EQ(s->gameButtons[i]->getPosition(), ScenePilihBermain::kGames[i].end) << i;
    EXPECT_EQ(s->homeButton->getPosition(), eng::Vec2(70, 708));
}

TEST_F(MatchThreeScene, SelectionOpensMatchThreeWithAGameThemeAndItsTitle) {
    director()->replaceScene(ScenePilihBermain::scene());
    frame();
    auto* s = layer<ScenePilihBermain>();
    ASSERT_NE(s, nullptr);
    // A real tap on the button while it is still sliding in.
    frames(10);
    auto* d = director()->getEventDispatcher();
    size_t mark = trace->size();
    eng::Vec2 p = s->menu->convertToWorldSpace(s->gameButtons[5]->getPosition());
    d->touchBegan(1, p);
    d->touchEnded(1, p);
    EXPECT_TRUE(s->freeze);
    EXPECT_EQ(s->goTo, 6);
    size_t stopEffects = first({"stopAllEffects"}, mark);
    size_t stopMusic = first({"stopMusic"}, mark);
    size_t theme = first({"playMusic", "sfx/gameplay"}, mark);
    size_t title = first({"playEffect", "sfx/title_bermain_match_three.ogg"}, mark);
    size_t touch = first({"playEffect", "sfx/touch.ogg"}, mark);
    ASSERT_NE(theme, std::string::npos);
    ASSERT_NE(title, std::string::npos);
    EXPECT_LT(stopEffects, stopMusic);
    EXPECT_LT(stopMusic, theme);
    EXPECT_LT(theme, title);
    EXPECT_LT(title, touch);
    const std::string& music = (*trace)[theme];
    EXPECT_TRUE(music.find("sfx/gameplay1.ogg") != std::string::npos || music.find("sfx/gameplay2.ogg") != std::string::npos)
        << music;

    // A second button pressed at once is ignored: the first route is taken.
    s->ButtonHomeCallback(s->homeButton);
    s->ButtonBermain06MatchThreeCallback(nullptr);
    EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 1u);
    frames(25);
    EXPECT_NE(layer<SceneBermain06MatchThree>(), nullptr);
}

TEST_F(MatchThreeScene, SelectionButtonsWithoutTheirSceneLeaveNothingHalfDone) {
    director()->replaceScene(ScenePilihBermain::scene());
    frame();
    auto* s = layer<ScenePilihBermain>();
    ASSERT_NE(s, nullptr);
    const std::function<void()> games[5] = {
        [s] { s->ButtonBermain01MagicGardenCallback(nullptr); },
        [s] { s->ButtonBermain02MagicWaterParkCallback(nullptr); },
        [s] { s->ButtonBermain03MagicFieldCallback(nullptr); },
        [s] { s->ButtonBermain04QualityControlCallback(nullptr); },
        [s] { s->ButtonBermain05InsectAttackCallback(nullptr); },
    };
    for (int n = 1; n <= 5; ++n) {
        if (s->hasRoute(n)) continue;
        SCOPED_TRACE(n);
        size_t mark = trace->size();
        games[n - 1]();
        EXPECT_FALSE(s->freeze);
        EXPECT_EQ(s->goTo, 0);
        EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 1u);
        EXPECT_EQ(count({"Music"}, mark), 0u);
        EXPECT_EQ(count({"\"log\"", routes::game(n)}, mark), 1u);
        EXPECT_FALSE(director()->isInTransition());
    }
    size_t mark = trace->size();
    director()->getEventDispatcher()->keyPressed(eng::KeyCode::KEY_BACK);
    if (s->hasRoute(0)) {
        // Home keeps whatever music plays and fades to the menu (whose music button's pictures
        // are no music; the fade starts with the next frame).
        EXPECT_TRUE(s->freeze);
        EXPECT_EQ(count({"\"ev\":\"audio\"", "Music"}, mark), 0u);
        frame();
        EXPECT_TRUE(director()->isInTransition());
    } else {
        EXPECT_FALSE(s->freeze);
        EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 0u);
        EXPECT_FALSE(director()->isInTransition());
    }
    // The selection still works.
    s->ButtonBermain06MatchThreeCallback(nullptr);
    EXPECT_TRUE(s->freeze || s->hasRoute(0));
}

TEST_F(MatchThreeScene, WithMusicOffNeitherTheSelectionNorTheKeeperStartsMusic) {
    ParviAudio::setMusicEnabled(false);
    director()->replaceScene(ScenePilihBermain::scene());
    frame();
    layer<ScenePilihBermain>()->ButtonBermain06MatchThreeCallback(nullptr);
    frames(25 + 3 * 60);
    ASSERT_NE(layer<SceneBermain06MatchThree>(), nullptr);
    EXPECT_EQ(count({"playMusic"}), 0u);
}
