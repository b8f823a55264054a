// Record and replay of what reaches the game on the clock: network answers and worker firings.
#pragma once

#include <vector>

#include "Script.h"

namespace kw {

// Before the launch. A script with `net-answer` or `worker` lines is a replay of a recording:
// answers wait for their frames and the workers fire only from the script. With `recording`,
// the run's own answers and firings are written into the recording at their frames.
void prepareNetReplay(const std::vector<Command>& script, bool recording);
bool replayingNetwork();

}  // namespace kw
