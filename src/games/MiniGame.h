// What every mini-game shares between SceneBase and its own play: the play phase (the one place
// that writes freeze), the home button's entrance and back-out, the single way out to the game
// selection, the music keeper, and the hand-over to the result panel.
//
// A game derives from it, finds its number and first-play slot in its row of the game table,
// and moves between the phases:
//
//     enterPhase(Phase::Opening)    in playOpening: frozen while the scene comes in
//     unfreeze()                    opening or busy over: playing
//     enterPhase(Phase::Busy)       an animation under way that must not be interrupted
//     enterPhase(Phase::Closing)    in playClosing: leaving by the home button
//     handOver(...)                 the round is over: the result panel leads on
#pragma once

#include "frame/GameTable.h"
#include "frame/SceneBase.h"

class MiniGame : public SceneBase {
public:
    enum class Phase { Opening, Playing, Busy, Closing, HandedOver };

    ~MiniGame() override;

    Phase phase() const { return phase_; }
    // This game's row of the game table.
    const minigames::Game& game() const;

    // Home: leaves for the game selection, once; waits for the freeze unless the game says
    // it answers during the opening and busy steps too.
    void ButtonHomeCallback(eng::Ref* sender) override;

protected:
    // How the home button comes in: from `start` (in the layer's frame, before the layout
    // shift; none keeps where addHomeButton put it) after `delay`, to `end` or by `end`.
    struct HomeEntrance {
        bool hasStart = false;
        eng::Vec2 start;
        eng::Vec2 end;
        double time = 0.5;
        double delay = 0;
        bool moveBy = false;
    };

    // Once closing or handed over, the scene stays frozen: a later step asking for opening,
    // busy or playing changes nothing.
    void enterPhase(Phase p);
    // Opening and busy end in playing.
    void unfreeze() final;
    void playClosing() override;

    // Whether home answers while the scene is frozen (it still leaves only once).
    virtual bool homeIgnoresFreeze() const { return false; }
    // The game's own part of leaving (a round that must know); false refuses the press.
    virtual bool beginLeaving() { return true; }

    void enterHome(const HomeEntrance& e);
    // The home button slides off to the left at the end of a round.
    void backOutHome();

    // Records the game for the panel's play-again: CustomVar::replayTo and CustomVar::dis.
    void recordPlayAgain();
    // The round is over: frozen for good, "sfx/cringEnd", the home button backs out, and the
    // result panel (with the score form when withScore) after `delay` seconds.
    void handOver(bool withScore, int score = 0, double delay = 0);

    // --- music keeper: checkMusic every 0.5 s
    void startMusicKeeper();
    virtual void checkMusic(float dt);

    // Music stops, the interstitial, and the main theme when leaving for the selection.
    void onLeave() override;
    // Home (code 0) leads back to the game selection.
    Route routeFor(int code) const override;

private:
    Phase phase_ = Phase::Opening;
    bool leaving_ = false;
};
