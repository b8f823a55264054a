// The insect attack: a monster stands at the bottom centre and insects of four kinds keep
// coming at it: beetles and bees fly in from the sides, spiders let themselves down on a
// thread, caterpillars pop up beside it. A tap knocks an insect out (+4 % on the bar), a bite
// takes 4 % away; the knock-out that fills the bar wins, and the result panel follows.
//
// An insect is a holder node (tag = kind, 99 once out of play) carrying the movement, with its
// skeleton "target" as child (tag = state: 1 coming, 2 ready to bite, 3 biting, 99 out). Tags
// are the only coordination between the spawner, the per-frame update and the action steps.
#pragma once

#include <array>
#include <vector>

#include "engine/Ref.h"
#include "games/InsectAttackRound.h"
#include "games/MiniGame.h"

namespace eng {
class DrawNode;
class ProgressTimer;
class SkeletonAnimation;
class Sprite;
}  // namespace eng

class SceneBermain05InsectAttack : public MiniGame {
public:
    KW_SCENE_MEMBERS;

    static constexpr int kOutOfPlay = 99;
    static constexpr int kComing = 1, kReadyToBite = 2, kBiting = 3;

    void insectSpawner(float dt);
    void playRandom(float dt);
    void flyerMovement(eng::Node* holder);
    void incCount(int kind) { round.incCount(kind); }
    void decCount(int kind) { round.decCount(kind); }

    // The scene's touch-began rule at a point in scene coordinates; whether it is claimed.
    bool tapAt(eng::Vec2 point);
    // Starts an insect of this kind at once, as a spawn tick that drew it would (tests,
    // benchmarks); null when the kind is closed.
    eng::Node* spawn(int kind);
    // The skeleton of a holder, or null.
    static eng::SkeletonAnimation* targetOf(const eng::Node* holder);


    // --- nodes (children of this layer; not owned)
    eng::Sprite* background = nullptr;
    eng::Sprite* progressPanel = nullptr;
    eng::ProgressTimer* progressBar = nullptr;
    eng::SkeletonAnimation* monster = nullptr;
    // Holders in spawn order, each held until it leaves the list, with the kind noted when the
    // insect started (its holder's tag turns 99 on the way out).
    struct Insect {
        eng::RefPtr<eng::Node> holder;
        int kind;
    };
    std::vector<Insect> insects;

    // --- round
    InsectAttackRound round;
    int monsterIndex = 1;
    bool won = false;

protected:
    void buildContent() override;
    void playOpening() override;
    int menuZOrder() const override { return 2; }
    // Home answers during the opening and after the win too.
    bool homeIgnoresFreeze() const override { return true; }
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;

private:
    void updateInsects(float dt);
    eng::Node* newHolder(int kind);
    void bite(const Insect& insect);
    void biteEffects(eng::Node* holder, int kind);
    void knockOut(const Insect& insect);
    void moveBar(float target);
    void winRound();
    static eng::DrawNode* threadOf(const eng::Node* holder);
    static void dropThread(eng::Node* holder);

};
