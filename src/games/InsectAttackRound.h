// The insect attack's rules without nodes: how many insects of each kind may be in play, what
// the bar aims at after a knock-out or a bite, when the round is won, and where a flyer's next
// leg goes. The scene draws the random numbers and hands them in, so every rule here is a plain
// function of its inputs.
#pragma once

#include <array>

#include "engine/Types.h"

class InsectAttackRound {
public:
    static constexpr int kKinds = 4;
    static constexpr int kBeetle = 0, kSpider = 1, kBee = 2, kCaterpillar = 3;
    static constexpr int kMaxPerKind = 3;
    // A knock-out adds this to the bar, a bite takes it away.
    static constexpr float kBarStep = 4;
    static constexpr float kBarFull = 100;

    static constexpr bool isFlyer(int kind) { return kind == kBeetle || kind == kBee; }
    static constexpr bool isKind(int kind) { return kind >= 0 && kind < kKinds; }

    // --- the cap: counts change only here
    std::array<bool, kKinds> kindOpen{true, true, true, true};
    std::array<int, kKinds> kindCount{};
    void incCount(int kind);
    // Never below 0, whatever called it; an unknown kind changes nothing.
    void decCount(int kind);
    bool isOpen(int kind) const { return isKind(kind) && kindOpen[static_cast<size_t>(kind)]; }

    // --- the bar, from the fill it shows at the moment of the event; targets stay in 0..100
    static float knockOutTarget(float shown);
    static float biteTarget(float shown);
    // Whether the knock-out at this shown fill wins the round.
    static bool knockOutWins(float shown) { return shown + kBarStep >= kBarFull; }

    // --- a flyer's next leg. `dy` is the drawn -50..50 and `dx` the drawn 50..75 (used only
    // when the flyer is still outside the middle band); `monsterX` is where the monster stands.
    static eng::Vec2 flyerLeg(eng::Vec2 holder, float monsterX, float marginX, int dy, int dx);
    // Whether a flyer needs a sideways draw for its next leg (it is outside the middle band).
    static bool flyerNeedsSidewaysDraw(float holderX, float marginX);
};
