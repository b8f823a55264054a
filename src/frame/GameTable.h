// The mini-games, one row each: what the selection shows and announces, which scene a number
// opens, how play-again enters it and which first-play flag it keeps. A new game is a new row.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/Types.h"

namespace minigames {

// How the result panel's play-again enters the game: at once, or through the panel's fade.
enum class Replay { Cut, Fade };

struct Game {
    int number;         // 1..: the selection's goTo code and the panel's replayTo
    const char* scene;  // registered class name
    // The selection's button: its pictures, where it slides from and to, and the wait before.
    const char* normalImage;
    const char* pressedImage;
    eng::Vec2 start, end;
    float delay;
    const char* titleSound;  // announced when the selection opens the game
    Replay replay;
    // Entry of CustomVar::isFirstPlay and the settings key that keeps it; -1 for none.
    int firstPlaySlot = -1;
    const char* firstPlayKey = nullptr;
};

// The row count follows the rows: a new game adds its row and nothing else here.
inline constexpr auto kGames = std::to_array<Game>({
    {1, "SceneBermain01MagicGarden", "ButtonBermain01MagicGarden1.png", "ButtonBermain01MagicGarden2.png",
     {1282, 507}, {232, 507}, 0.1f, "sfx/title_bermain_magic_garden", Replay::Cut, 0, "FirstPlay1"},
    {2, "SceneBermain02WaterPark", "ButtonBermain02MagicWaterPark1.png", "ButtonBermain02MagicWaterPark2.png",
     {1209, 507}, {509, 507}, 0.3f, "sfx/title_bermain_magic_water_park", Replay::Cut, 1, "FirstPlay2"},
    {3, "SceneBermain03MagicField", "ButtonBermain03MagicField1.png", "ButtonBermain03MagicField2.png",
     {1232, 507}, {782, 507}, 0.5f, "sfx/title_bermain_magic_field", Replay::Cut},
    {4, "SceneBermain04QualityControl", "ButtonBermain04QualityControl1.png", "ButtonBermain04QualityControl2.png",
     {-218, 262}, {232, 262}, 0.5f, "sfx/title_bermain_quality_control", Replay::Cut},
    {5, "SceneBermain05InsectAttack", "ButtonBermain05InsectAttack1.png", "ButtonBermain05InsectAttack2.png",
     {-191, 262}, {509, 262}, 0.3f, "sfx/title_bermain_insect_attack", Replay::Fade},
    {6, "SceneBermain06MatchThree", "ButtonBermain06MatchThree1.png", "ButtonBermain06MatchThree2.png",
     {-268, 262}, {782, 262}, 0.1f, "sfx/title_bermain_match_three", Replay::Fade},
});

inline constexpr int kCount = static_cast<int>(kGames.size());

// The row of game n, or null when no game has that number.
constexpr const Game* find(int n) {
    for (const Game& g : kGames)
        if (g.number == n) return &g;
    return nullptr;
}

// The row of the game whose scene class is `scene`, or null.
constexpr const Game* findScene(std::string_view scene) {
    for (const Game& g : kGames)
        if (scene == g.scene) return &g;
    return nullptr;
}

// How many first-play flags the games keep (the slots are 0..kFirstPlaySlots - 1).
constexpr int firstPlaySlots() {
    int n = 0;
    for (const Game& g : kGames)
        if (g.firstPlaySlot + 1 > n) n = g.firstPlaySlot + 1;
    return n;
}
inline constexpr int kFirstPlaySlots = firstPlaySlots();

// Numbers run 1..kCount in row order: the selection's slots and goTo codes rely on it.
constexpr bool numberedInOrder() {
    for (size_t i = 0; i < kGames.size(); ++i)
        if (kGames[i].number != static_cast<int>(i) + 1) return false;
    return true;
}
static_assert(numberedInOrder(), "game rows are numbered 1, 2, ... in order");

}  // namespace minigames
