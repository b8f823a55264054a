// The runner's window and screenshots, drawn by the SDL renderer.
#pragma once

#include <string>

namespace eng::render {
class Renderer;
}

namespace kw {

struct Options;

// The one renderer of the run: screenshots use it headless too.
eng::render::Renderer& renderer();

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
