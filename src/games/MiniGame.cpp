/*
 * Carries a round from play to its result and the way out. Phase changes go through enterPhase(),
 * which keeps `freeze` in step and lets nothing return to play once the round is closing.
 * handOver() stores the replay target and score in CustomVar before the result is shown, while the
 * home button takes its own path through beginLeaving().
 */
#include "games/MiniGame.h"

#include "engine/Actions.h"
#include "engine/Ease.h"
#include "engine/Trace.h"
#include "games/GameHelpers.h"
#include "services/CustomVar.h"
#include "services/ParviAudio.h"

namespace {
constexpr const char* kMusicKeeperKey = "checkMusic";
constexpr float kMusicKeeperPeriod = 0.5f;
const eng::Vec2 kHomeBackOut{-250, 0};
constexpr double kHomeBackOutTime = 1;
}  // namespace

// Cleared only while it still points here, so a game that has recorded itself since keeps its
// entry.
MiniGame::~MiniGame() {
    // The panel lives on this layer: the hand-over must not outlive it.
    if (CustomVar::dis == this) CustomVar::dis = nullptr;
}

const minigames::Game& MiniGame::game() const {
    const minigames::Game* row = minigames::findScene(getTypeName());
    if (!row) {
        // Every game has its row; without one play-again and first play would read nothing.
        eng::log("%s: no row in the game table", getTypeName());
        // Static because the function returns a reference, which has to stay valid after the call.
        static const minigames::Game kNone{0, "", "", "", {}, {}, 0, "", minigames::Replay::Cut};
        return kNone;
    }
    return *row;
}

namespace {
bool over(MiniGame::Phase p) { return p == MiniGame::Phase::Closing || p == MiniGame::Phase::HandedOver; }
}  // namespace

// Closing may still go on to HandedOver, but a late unfreeze() in either phase is ignored and
// `freeze` stays true.
void MiniGame::enterPhase(Phase p) {
    // A step that ends after the round (a chain still falling, a drop coming back) cannot
    // bring it back: only the panel or the next scene leads on.
    if (over(phase_) && !over(p)) return;
    phase_ = p;
    freeze = p != Phase::Playing;
}

void MiniGame::unfreeze() { enterPhase(Phase::Playing); }

void MiniGame::playClosing() {
    // The phase changes before the hook runs, so nothing afterClosing() calls can set the round
    // playing again.
    enterPhase(Phase::Closing);
    afterClosing();
}

void MiniGame::ButtonHomeCallback(eng::Ref*) {
    if (leaving_) return;
    if (freeze && !homeIgnoresFreeze()) return;
    if (!beginLeaving()) return;
    // Set only once beginLeaving() agrees: a refused press can be tried again, while further
    // presses after an accepted one do nothing.
    leaving_ = true;
    pressButton(0, true);
}

void MiniGame::enterHome(const HomeEntrance& e) {
    if (!homeButton) return;
    if (e.hasStart) homeButton->setPosition(e.start);
    // `end` is an offset from the current position when moveBy is set, otherwise the final
    // position.
    eng::ActionInterval* move = e.moveBy ? static_cast<eng::ActionInterval*>(eng::MoveBy::create(e.time, e.end))
                                         : static_cast<eng::ActionInterval*>(eng::MoveTo::create(e.time, e.end));
    eng::FiniteTimeAction* slide = eng::EaseBackOut::create(move);
    if (e.delay > 0)
        homeButton->runAction(eng::Sequence::create(eng::DelayTime::create(e.delay), slide));
    else
        homeButton->runAction(slide);
}

void MiniGame::backOutHome() {
    if (homeButton) homeButton->runAction(eng::EaseBackIn::create(eng::MoveBy::create(kHomeBackOutTime, kHomeBackOut)));
}

void MiniGame::recordPlayAgain() {
    CustomVar::replayTo = game().number;
    CustomVar::dis = this;
}

void MiniGame::handOver(bool withScore, int score, double delay) {
    enterPhase(Phase::HandedOver);
    ParviAudio::playEffect("sfx/cringEnd");
    backOutHome();
    recordPlayAgain();
    if (withScore) CustomVar::score6 = score;
    // The score is already stored by now, so the delayed call needs to carry only the flag.
    if (delay > 0)
        after(delay, [withScore] { CustomVar::ShowResult(withScore); });
    else
        CustomVar::ShowResult(withScore);
}

void MiniGame::startMusicKeeper() {
    // Looks twice a second and starts a game theme when no music is playing, so a track that ends
    // is followed by another.
    schedule([this](float dt) { checkMusic(dt); }, kMusicKeeperPeriod, kMusicKeeperKey);
}

void MiniGame::checkMusic(float) {
    if (!ParviAudio::isBackgroundMusicPlaying()) ParviAudio::playGameTheme(1, 3);
}

// Code 0 leads to the selection, as in routeFor(), and only then does the main theme come back.
void MiniGame::onLeave() { games::leaveGame(goTo == 0); }

SceneBase::Route MiniGame::routeFor(int code) const {
    return code == 0 ? Route{routes::kGameSelection, routes::kSceneFade} : Route{};
}
