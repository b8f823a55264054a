// What a finished round hands to the result panel (services/ResultPanel), the panel's entry
// points, and the first-play flags of the brewing games.
#pragma once

#include "frame/GameTable.h"

namespace eng {
class Layer;
class Ref;
}  // namespace eng

class CustomVar {
public:
    static eng::Layer* dis;   // the mini-game's layer the panel is built on (not owned)
    static int replayTo;      // the number of the game play-again starts; below 1 play-again does nothing
    static int score6;        // the score the score form shows
    static bool isFirstPlay[minigames::kFirstPlaySlots];  // by the games' first-play slots

    static void ShowResult(bool withScore);
    static void ButtonMenuCallback(eng::Ref* sender);
    static void ButtonPlayAgainCallback(eng::Ref* sender);
};
