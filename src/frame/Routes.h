// Where the scenes lead: the class names of the scenes a code opens, and the fades between them.
// Scenes are built by name through the registry, so a route to a scene that is not in this
// build can be recognised before anything is pressed.
#pragma once

#include <array>
#include <cstddef>

namespace routes {

// The fade of an ordinary scene change, and the one from the result panel to the selection.
inline constexpr float kSceneFade = 0.35f;
inline constexpr float kPanelFade = 0.5f;

inline constexpr const char* kSplash = "SceneSplash";
inline constexpr const char* kLoading = "SceneLoading";
inline constexpr const char* kMenu = "SceneMenu";
inline constexpr const char* kGameSelection = "ScenePilihBermain";
inline constexpr const char* kParentalGate = "ScenePersetujuan";
inline constexpr const char* kSettings = "SceneSetting";
inline constexpr const char* kExit = "SceneExit";
inline constexpr const char* kBye = "SceneBye";
inline constexpr const char* kMoreApps = "SceneMore";
inline constexpr const char* kStore = "SceneTokoParvi";

// The mini-games by their number, 1..6 (the selection's goTo codes and the panel's replayTo).
inline constexpr int kGameCount = 6;
inline constexpr std::array<const char*, kGameCount> kGames = {
    "SceneBermain01MagicGarden",    "SceneBermain02WaterPark",    "SceneBermain03MagicField",
    "SceneBermain04QualityControl", "SceneBermain05InsectAttack", "SceneBermain06MatchThree",
};

// The scene of game n, or null outside 1..6.
inline constexpr const char* game(int n) {
    return n >= 1 && n <= kGameCount ? kGames[static_cast<size_t>(n - 1)] : nullptr;
}

// Whether a scene of that name is in this build.
bool available(const char* scene);

}  // namespace routes
