// The runner's window and screenshots. Both are drawn by the SDL renderer, which lives with the
// sound back end in the window module (WindowApi.h), loaded on first use.
#pragma once

#include <string>

namespace kw {

struct Options;
struct WindowApi;

// The window module, loaded on the first call; null, with the reason in `why`, when it cannot
// be loaded.
const WindowApi* windowModule(std::string& why);

// Opens the window of a run without --headless, at the --window size or smaller when the
// screen is smaller, and makes that the size the run boots with. Returns "" or why it cannot.
std::string openWindow(Options& o);
// From the launch on: sound through the sound card, and every frame a script steps shown in
// the window at its real pace.
void startWindowMode();
// After the script: the game played by hand, frames in real time, until the window closes or
// the game ends its run loop. With fixedFrames every frame is 1/60 s of game time, as headless.
void runWindowUntilClosed(bool fixedFrames = false);
// Closes the window and lets go of the sound card and the display (after the director's reset).
void endWindowMode();

}  // namespace kw
