// The praise panel a finished round shows on its own layer (CustomVar::dis), and its two
// buttons: back to the game selection, or the same game again (CustomVar::replayTo). The
// callers go through CustomVar's statics, which forward here.
#pragma once

namespace ResultPanel {

// Builds the panel on CustomVar::dis; the score form shows CustomVar::score6.
void show(bool withScore);
// The menu button: the game selection through the panel's fade, the menu theme from its start.
void toSelection();
// The play-again button: a new instance of game CustomVar::replayTo, cut or faded as its row says.
void playAgain();

}  // namespace ResultPanel
