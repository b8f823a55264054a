// Where the scenes lead: the class names of the scenes a code opens, and the fades between them.
// Scenes are built by name through the registry, so a route to a scene that is not in this
// build can be recognised before anything is pressed.
#pragma once

#include "frame/GameTable.h"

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

// The mini-games by their number (the selection's goTo codes and the panel's replayTo): the
// rows of minigames::kGames.
inline constexpr int kGameCount = minigames::kCount;

// The scene of game n, or null when no game has that number.
inline constexpr const char* game(int n) {
    const minigames::Game* g = minigames::find(n);
    return g ? g->scene : nullptr;
}

// Whether a scene of that name is in this build.
bool available(const char* scene);

}  // namespace routes
