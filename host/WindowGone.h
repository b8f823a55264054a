// The end of a run whose window the window manager took away (see WindowGone.cpp).
#pragma once

#include <functional>

namespace kw {

// After the window opened: a destroyed window ends the run as closing it does; a lost display
// runs `finish` (the trace's exit line, the recording's last frames) and exits 0.
void watchWindowGone(std::function<void()> finish);
// Whether the window was destroyed under the runner: the video driver is then not shut down (it
// would ask the display about the window and end the process on the answer).
bool windowWentAway();
// Once a frame while the window is open.
void keepWatchingWindow();

}  // namespace kw
