// Sound through SDL2_mixer for the desktop window. The audio facade keeps tracing every call,
// so a run with this back end leaves the same trace as one with the recording back end.
#pragma once

#include <memory>

#include "engine/AudioEngine.h"

namespace eng::render {

// A back end that plays effects and music on the default audio device (SDL_AUDIODRIVER picks
// another). Null, with one log line, when no audio device can be opened.
std::unique_ptr<AudioBackend> makeSdlAudioBackend();

}  // namespace eng::render
