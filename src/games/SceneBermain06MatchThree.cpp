#include "games/SceneBermain06MatchThree.h"

#include <algorithm>
#include <functional>

#include "engine/Actions.h"
#include "engine/Ease.h"
#include "engine/Label.h"
#include "engine/Particles.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "frame/GlobalVar.h"
#include "frame/Layout.h"
#include "frame/ParviRes.h"
#include "games/GameHelpers.h"
#include "services/ParviAudio.h"

KW_SCENE(SceneBermain06MatchThree);

namespace {

// --- tuning
constexpr const char* kCellImage = "SceneBermain06MatchThree/PanelMatchThree.png";
constexpr const char* kTimerKey = "timer";
constexpr float kTimerPeriod = 1.0f;
constexpr float kMonsterScale = 0.75f;
constexpr float kSelectedScale = 0.6f;
constexpr double kPulseTime = 0.75;
constexpr uint8_t kSelectedOpacity = 150;

const eng::Vec2 kBackgroundAt{512, 384};
const eng::Vec2 kBoardAt{512, 344};
const eng::Vec2 kHomeStart{-40, 708};
constexpr float kHomeSlide = 110;  // to 70 points from the screen's left edge
constexpr double kHomeSlideTime = 0.5;
// The panels fall from 200 points above their place, by x in the content frame.
constexpr float kPanelDropFrom = 898;
constexpr float kPanelDrop = 200;
constexpr double kPanelDropTime = 1;
constexpr float kScorePanelX = 837, kTimePanelX = 637, kTimerLabelX = 667, kScoreLabelX = 867;
constexpr double kMusicKeeperDelay = 0.5;

// Pops: one point per monster, 0.02 s apart; the falls start 0.3 s after the pop.
constexpr int kBurstParticles = 300;
constexpr double kScoreStep = 0.02;
constexpr double kReorderDelay = 0.3;
// Falls and drops: a column of gap g falls (g - 1) * 0.08 s to 82 points above its cell, then
// bounces in; new monsters appear 125 points above the column's top cell.
constexpr double kFallPerCell = 0.08;
constexpr double kFallBounce = 0.265;
constexpr float kFallOvershoot = 82;
constexpr float kDropFrom = 125;
constexpr double kDropFade = 0.09;
constexpr double kDropTime = 0.3, kDropTimePerRow = 0.06, kDropBounce = 0.19875;
constexpr double kDropColumnStep = 0.05, kDropCellStep = 0.12;
// A stuck board: its caption, then the monsters shrink away 0.025 s apart from both ends.
constexpr double kStuckDelay = 0.5;
constexpr double kStuckClearStart = 0.5, kStuckClearStep = 0.025, kStuckShrink = 0.25;
constexpr double kStuckDealAgain = 1.55;
constexpr double kCaptionIn = 0.5, kCaptionHold = 1.25, kCaptionOut = 0.5;
// The end of the round: the home button backs out, the panel follows.
constexpr double kPanelDelay = 0.5;

std::string monsterImage(int kind) { return games::format("SceneBermain06MatchThree/Mon%d.png", kind); }

eng::Label* panelLabel(const char* text) {
    auto* label = eng::Label::createWithTTF(text, "fonts/Dimbo.ttf", 40, eng::Size(100, 50),
                                            eng::TextHAlignment::CENTER, eng::TextVAlignment::CENTER);
    if (!label) return nullptr;
    label->setTextColor(eng::Color4B(0, 0, 0, 255));
    label->setColor(eng::Color3B::BLACK);
    return label;
}

}  // namespace

// --- build

void SceneBermain06MatchThree::buildContent() {
    board = MatchThreeBoard();
    timeUp = false;
    timeLeft = kRoundSeconds;
    score = 0;

    background = ParviRes::createSprite("SceneBermain06MatchThree/BackgroundBermain6.jpg");
    boardPanel = ParviRes::createSprite("SceneBermain06MatchThree/PanelBermainMatchThree.png");
    scorePanel = ParviRes::createSprite("SceneBermain06MatchThree/PanelScore.png");
    timePanel = ParviRes::createSprite("SceneBermain06MatchThree/PanelWaktu.png");
    if (background) background->setPosition(kBackgroundAt);
    if (boardPanel) boardPanel->setPosition(kBoardAt);

    timerLabel = panelLabel("00:00");
    scoreLabel = panelLabel("0");
    if (timerLabel) GlobalVar::setLabelTimer(timerLabel, kRoundSeconds);

    if (background) addChild(background);
    if (boardPanel) addChild(boardPanel);
    for (int i = 0; i < kCells; ++i) monsters[static_cast<size_t>(i)] = newPlaceholder();
    for (int i = 0; i < kCells; ++i) {
        eng::Sprite* cell = ParviRes::createSprite(kCellImage);
        // A cell must exist for the board to work at all; an empty sprite stands in for a
        // missing picture (the lookup has logged it).
        if (!cell) cell = eng::Sprite::create();
        cell->setPosition(MatchThreeBoard::cellCentre(i));
        cell->setTag(MatchThreeBoard::kEmpty);
        cells[static_cast<size_t>(i)] = cell;
        addChild(cell);
    }
    if (scorePanel) addChild(scorePanel);
    if (timePanel) addChild(timePanel);
    if (timerLabel) addChild(timerLabel);
    if (scoreLabel) addChild(scoreLabel);

    addHomeButton(kHomeStart);
}

eng::Sprite* SceneBermain06MatchThree::newPlaceholder() {
    eng::Sprite* p = ParviRes::createSprite(kCellImage);
    if (!p) p = eng::Sprite::create();
    p->setVisible(false);
    p->setOpacity(0);
    p->setScale(0);
    addChild(p);
    return p;
}

void SceneBermain06MatchThree::playOpening() {
    enterPhase(Phase::Opening);
    // The menu was shifted by the margin: the slide takes it back so the button ends near the edge.
    enterHome({false, {}, eng::Vec2(layout::fromLeftEdge(kHomeSlide), 0), kHomeSlideTime, 0, true});
    const std::pair<eng::Node*, float> panels[] = {
        {scorePanel, kScorePanelX}, {timePanel, kTimePanelX}, {timerLabel, kTimerLabelX}, {scoreLabel, kScoreLabelX}};
    for (auto [node, x] : panels) {
        if (!node) continue;
        node->setPosition(layout::content(x), kPanelDropFrom);
        node->setOpacity(0);
        node->runAction(eng::Spawn::create(
            eng::EaseBounceOut::create(eng::MoveBy::create(kPanelDropTime, eng::Vec2(0, -kPanelDrop))),
            eng::FadeIn::create(kPanelDropTime)));
    }
    after(kMusicKeeperDelay, [this] { startMusicKeeper(); });
    // Play starts at once; the panels are still falling in.
    afterOpening();
}

void SceneBermain06MatchThree::afterOpening() {
    SceneBase::afterOpening();
    generator();
    schedule([this](float dt) { timer(dt); }, kTimerPeriod, kTimerKey);
}

// --- input

bool SceneBermain06MatchThree::onTouchBegan(eng::Touch* touch, eng::Event*) {
    return tapAt(convertToNodeSpace(touch->getLocation()));
}

int SceneBermain06MatchThree::cellAt(eng::Vec2 point) const {
    for (int i = 0; i < kCells; ++i)
        if (cells[static_cast<size_t>(i)]->getBoundingBox().containsPoint(point)) return i;
    return -1;
}

eng::Vec2 SceneBermain06MatchThree::cellPosition(int cell) const { return cells[static_cast<size_t>(cell)]->getPosition(); }

bool SceneBermain06MatchThree::tapAt(eng::Vec2 point) {
    if (freeze || timeUp) return false;
    int cell = cellAt(point);
    if (cell < 0) return true;
    if (board.state(cell) == MatchThreeBoard::kSelected) {
        ParviAudio::playEffect("sfx/cringVeryShort");
        popSelected();
        return true;
    }
    ParviAudio::playEffect("sfx/pop");
    if (board.groupSize > 0) unMarkSelected();
    checkAround(cell, board.state(cell));
    markSelected();
    return true;
}

// --- selection

void SceneBermain06MatchThree::checkAround(int cell, int kind) {
    board.checkAround(cell, kind);
    syncTags();
}

void SceneBermain06MatchThree::markSelected() {
    MatchThreeBoard::CellList dropped;
    MatchThreeBoard::CellList selected = board.markSelected(&dropped);
    for (int c : dropped) restoreLook(c);
    for (int c : selected) {
        eng::Sprite* m = monsters[static_cast<size_t>(c)];
        auto* pulse = eng::RepeatForever::create(
            eng::Sequence::create(eng::ScaleTo::create(kPulseTime, kSelectedScale),
                                  eng::ScaleTo::create(kPulseTime, kMonsterScale)));
        pulse->setTag(kPulseTag);
        m->runAction(pulse);
        m->setOpacity(kSelectedOpacity);
    }
    syncTags();
}

void SceneBermain06MatchThree::unMarkSelected() {
    for (int c : board.unMarkSelected()) restoreLook(c);
    syncTags();
}

void SceneBermain06MatchThree::restoreLook(int cell) {
    eng::Sprite* m = monsters[static_cast<size_t>(cell)];
    m->stopActionByTag(kPulseTag);
    m->setScale(kMonsterScale);
    m->setOpacity(255);
}

// --- pop, gravity, refill

void SceneBermain06MatchThree::popSelected() {
    enterPhase(Phase::Busy);
    double delay = 0;
    for (int c : board.popSelected()) {
        eng::Sprite* m = monsters[static_cast<size_t>(c)];
        auto* burst = eng::ParticleExplosion::createWithTotalParticles(kBurstParticles);
        if (burst) {
            // The monster's own frame of the sheet, so the burst shows the monster.
            burst->setTextureWithRect(m->getTexture(), m->getTextureRect());
            burst->setSpeed(500);
            burst->setLife(0.2f);
            burst->setLifeVar(0.2f);
            burst->setDuration(0.2f);
            burst->setAutoRemoveOnFinish(true);
            burst->setScale(0.5f);
            burst->setStartColor(eng::Color4F(0.5f, 0.5f, 0.5f, 1));
            burst->setStartColorVar(eng::Color4F(0.5f, 0.5f, 0.5f, 1));
            burst->setEndColor(eng::Color4F(2.2f, 2.2f, 2.2f, 1));
            burst->setEndColorVar(eng::Color4F(2.2f, 2.2f, 2.2f, 1));
            burst->setBlendAdditive(true);
            burst->setPosition(m->getPosition());
            addChild(burst, 1);
        }
        eng::Sprite* placeholder = newPlaceholder();
        placeholder->setPosition(cellPosition(c));
        monsters[static_cast<size_t>(c)] = placeholder;
        m->removeFromParent();
        after(delay, [this] { addScore(); });
        delay += kScoreStep;
    }
    after(kReorderDelay, [this] { reorder(); });
    syncTags();
}

void SceneBermain06MatchThree::addScore() {
    ++score;
    if (scoreLabel) GlobalVar::setLabelWithValue(scoreLabel, score, 1);
}

void SceneBermain06MatchThree::reorder() {
    for (const MatchThreeBoard::Move& mv : board.reorder()) {
        eng::Sprite* m = monsters[static_cast<size_t>(mv.from)];
        eng::Sprite* placeholder = newPlaceholder();
        placeholder->setPosition(cellPosition(mv.from));
        monsters[static_cast<size_t>(mv.from)] = placeholder;
        // The target held a placeholder; dropping it keeps the scene from filling up with
        // invisible nodes over a round.
        eng::Sprite* old = monsters[static_cast<size_t>(mv.to)];
        monsters[static_cast<size_t>(mv.to)] = m;
        if (old && !old->isVisible()) old->removeFromParent();
        eng::Vec2 target = cellPosition(mv.to);
        m->runAction(eng::Sequence::create(
            eng::MoveTo::create((mv.gap - 1) * kFallPerCell, target + eng::Vec2(0, kFallOvershoot)),
            eng::EaseBounceOut::create(eng::MoveTo::create(kFallBounce, target))));
    }
    syncTags();
    // Runs while the falls still play, on the states already updated.
    after(0, [this] { generator(); });
}

void SceneBermain06MatchThree::generator() {
    enterPhase(Phase::Busy);
    int largest = board.refill(timeLeft);
    syncTags();
    if (board.needsValidBoard) {
        checkValid();
        return;
    }
    after(scheduleDrops(largest), [this] { checkStuck(); });
}

void SceneBermain06MatchThree::calculate(int, int cell) {
    board.calculate(cell, timeLeft);
    syncTags();
}

double SceneBermain06MatchThree::scheduleDrops(int largest) {
    for (int c = 0; c < MatchThreeBoard::kColumns; ++c) {
        const int k = board.emptyInColumn[static_cast<size_t>(c)];
        for (int j = 0; j < k; ++j) {
            const int cell = c * MatchThreeBoard::kRows + MatchThreeBoard::kRows - k + j;
            const int kind = board.state(cell);
            // A tap may pop or move this cell before its monster arrives (play resumes before
            // the last columns have dropped): the monster then lands where the placeholder it
            // was rolled into stands by then, or nowhere once that one is gone. Without this
            // a late drop replaced whatever stood in the cell, and pictures and states parted.
            eng::RefPtr<eng::Sprite> awaited(monsters[static_cast<size_t>(cell)]);
            after(c * kDropColumnStep + j * kDropCellStep, [this, c, awaited, kind] {
                auto it = std::find(monsters.begin(), monsters.end(), awaited.get());
                if (it == monsters.end()) return;
                generate(c * MatchThreeBoard::kRows, static_cast<int>(it - monsters.begin()), kind);
            });
        }
    }
    return largest * kDropCellStep + largest * kDropColumnStep;
}

void SceneBermain06MatchThree::generate(int columnBase, int cell, int kind) {
    eng::Sprite* m = ParviRes::createSprite(monsterImage(kind));
    if (!m) m = eng::Sprite::create();
    m->setScale(kMonsterScale);
    m->setTag(kind);
    m->setOpacity(0);
    const int row = MatchThreeBoard::row(cell);
    eng::Vec2 top = cellPosition(columnBase + MatchThreeBoard::kRows - 1);
    eng::Vec2 target = cellPosition(cell);
    m->setPosition(top + eng::Vec2(0, kDropFrom));
    m->runAction(eng::Spawn::create(
        eng::FadeIn::create(kDropFade),
        eng::Sequence::create(eng::MoveTo::create(kDropTime - kDropTimePerRow * row, target + eng::Vec2(0, kFallOvershoot)),
                              eng::EaseBounceOut::create(eng::MoveTo::create(kDropBounce, target)))));
    addChild(m);
    eng::Sprite* old = monsters[static_cast<size_t>(cell)];
    monsters[static_cast<size_t>(cell)] = m;
    board.setSlotKind(cell, kind);
    if (old) old->removeFromParent();
}

void SceneBermain06MatchThree::checkValid() {
    MatchThreeBoard::CellMask restored{};
    board.makeValid(timeLeft, &restored);
    for (int c = 0; c < kCells; ++c)
        if (restored[static_cast<size_t>(c)]) restoreLook(c);
    syncTags();
    int largest = *std::max_element(board.emptyInColumn.begin(), board.emptyInColumn.end());
    // A valid deal needs no stuck check.
    after(scheduleDrops(largest), [this] { unfreeze(); });
}

void SceneBermain06MatchThree::checkStuck() {
    MatchThreeBoard::CellMask restored{};
    bool found = board.hasGroup(&restored);
    for (int c = 0; c < kCells; ++c)
        if (restored[static_cast<size_t>(c)]) restoreLook(c);
    syncTags();
    if (found) {
        unfreeze();
        return;
    }
    after(kStuckDelay, [this] { stuck(); });
}

void SceneBermain06MatchThree::stuck() {
    if (eng::Sprite* caption = ParviRes::createSprite("SceneBermain06MatchThree/TeksStuck.png")) {
        // Added after the layout shift, so it takes the margin itself: centred on the board on
        // every screen shape (without it, 171 points off centre at 16:9).
        caption->setPosition(layout::content(kBackgroundAt));
        caption->setScale(0);
        caption->runAction(eng::Sequence::create(
            eng::EaseElasticInOut::create(eng::ScaleTo::create(kCaptionIn, 1), 0.3f), eng::DelayTime::create(kCaptionHold),
            eng::EaseBackOut::create(eng::ScaleTo::create(kCaptionOut, 0)), eng::RemoveSelf::create()));
        addChild(caption, 10);
    }
    board.needsValidBoard = true;
    auto clear = [this](int cell, double delay) {
        board.setState(cell, MatchThreeBoard::kEmpty);
        board.setSlotKind(cell, MatchThreeBoard::kNoKind);
        eng::Sprite* m = monsters[static_cast<size_t>(cell)];
        eng::Sprite* placeholder = newPlaceholder();
        placeholder->setPosition(cellPosition(cell));
        monsters[static_cast<size_t>(cell)] = placeholder;
        m->runAction(eng::Sequence::create(eng::DelayTime::create(delay),
                                           eng::EaseBackIn::create(eng::ScaleTo::create(kStuckShrink, 0)),
                                           eng::RemoveSelf::create()));
    };
    // The left half from its first cell, the right half from its last, side by side in time.
    constexpr int half = kCells / 2;
    double d = kStuckClearStart;
    for (int c = 0; c < half; ++c, d += kStuckClearStep) clear(c, d);
    d = kStuckClearStart;
    for (int c = kCells - 1; c >= half; --c, d += kStuckClearStep) clear(c, d);
    syncTags();
    after(kStuckDealAgain, [this] { generator(); });
}

// --- clock and the end of the round

void SceneBermain06MatchThree::timer(float) {
    if (timeLeft <= 0) return;
    --timeLeft;
    if (timerLabel) GlobalVar::setLabelTimer(timerLabel, timeLeft);
    if (timeLeft == 0) endRound();
}

void SceneBermain06MatchThree::endRound() {
    timeUp = true;
    enterPhase(Phase::HandedOver);
    // Every schedule of the scene stops, the music keeper too: left running it started a game
    // theme within half a second of the panel stopping the music, and the panel's main theme
    // (which only starts over silence) never played. A chain of falls still plays out: those
    // are actions.
    unscheduleAllCallbacks();
    handOver(true, score, kPanelDelay);
}

// --- helpers

void SceneBermain06MatchThree::syncTags() {
    for (int i = 0; i < kCells; ++i) {
        cells[static_cast<size_t>(i)]->setTag(board.state(i));
        monsters[static_cast<size_t>(i)]->setTag(board.slotKind(i));
    }
}

void SceneBermain06MatchThree::setBoard(const std::array<int, kCells>& kinds) {
    unMarkSelected();
    for (int i = 0; i < kCells; ++i) {
        const int kind = kinds[static_cast<size_t>(i)];
        eng::Sprite* old = monsters[static_cast<size_t>(i)];
        eng::Sprite* node = nullptr;
        if (kind >= 1 && kind <= 5) {
            node = ParviRes::createSprite(monsterImage(kind));
            if (!node) node = eng::Sprite::create();
            node->setScale(kMonsterScale);
            node->setPosition(cellPosition(i));
            addChild(node);
            board.place(i, kind);
        } else {
            node = newPlaceholder();
            node->setPosition(cellPosition(i));
            board.setState(i, MatchThreeBoard::kEmpty);
            board.setSlotKind(i, MatchThreeBoard::kNoKind);
        }
        monsters[static_cast<size_t>(i)] = node;
        if (old) old->removeFromParent();
    }
    syncTags();
}
