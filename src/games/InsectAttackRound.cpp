#include "games/InsectAttackRound.h"

#include <algorithm>

#include "engine/Trace.h"

namespace {
// A flyer steers towards the monster until it is inside this band of the content frame, then
// aims straight at it; its height stays inside the monster's reach.
constexpr float kBandLeft = 412, kBandRight = 612;
constexpr float kLowest = 230, kHighest = 500;
}  // namespace

void InsectAttackRound::incCount(int kind) {
    if (!isKind(kind)) return;
    auto k = static_cast<size_t>(kind);
    if (++kindCount[k] >= kMaxPerKind) kindOpen[k] = false;
}

void InsectAttackRound::decCount(int kind) {
    if (!isKind(kind)) {
        eng::log("InsectAttackRound::decCount: no insect kind %d", kind);
        return;
    }
    auto k = static_cast<size_t>(kind);
    kindCount[k] = std::max(0, kindCount[k] - 1);
    kindOpen[k] = true;
}

float InsectAttackRound::knockOutTarget(float shown) { return std::clamp(shown + kBarStep, 0.0f, kBarFull); }

float InsectAttackRound::biteTarget(float shown) { return std::clamp(shown - kBarStep, 0.0f, kBarFull); }

bool InsectAttackRound::flyerNeedsSidewaysDraw(float holderX, float marginX) {
    return holderX < marginX + kBandLeft || holderX > marginX + kBandRight;
}

eng::Vec2 InsectAttackRound::flyerLeg(eng::Vec2 holder, float monsterX, float marginX, int dy, int dx) {
    float y = std::clamp(holder.y + static_cast<float>(dy), kLowest, kHighest);
    float x;
    if (holder.x < marginX + kBandLeft)
        x = holder.x + static_cast<float>(dx);
    else if (holder.x > marginX + kBandRight)
        x = holder.x - static_cast<float>(dx);
    else
        // The monster's x already holds the margin; the aim adds it once more, as the game
        // always has: flyers in the band drift right of the monster on wide screens.
        x = monsterX + marginX;
    return {x, y};
}
