/*
 * Plays sound effects and one piece of music at a time through SDL2_mixer. Starting or preloading
 * a sound goes through open(), which brings the device up if needed, so the back end can be used
 * again after end(). Decoded effects are cached by path in chunks_ and shared by the channels that
 * play them, while owner_ notes which effect id each channel was last given, so that a stop by id
 * finds its channel. Pause, resume and stop calls do nothing while the device is closed.
 */
#include "engine/render/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Trace.h"

namespace eng::render {

namespace {

constexpr int kChannels = 32;

class SdlAudioBackend : public AudioBackend {
public:
    ~SdlAudioBackend() override { close(); }

    // Returns at once when already open. A device that cannot be opened has its subsystem start
    // undone and leaves open_ false, so the next sound asked for tries again.
    bool open() {
        if (open_) return true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log("SdlAudio: cannot start SDL audio (%s); sounds stay silent", SDL_GetError());
            return false;
        }
        Mix_Init(MIX_INIT_OGG);
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            log("SdlAudio: cannot open the audio device (%s); sounds stay silent", Mix_GetError());
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        Mix_AllocateChannels(kChannels);
        // Id 0 marks a channel that belongs to no effect.
        owner_.assign(kChannels, 0);
        open_ = true;
        return true;
    }

    void playEffect(unsigned id, const std::string& path, bool loop, float /*pitch: the mixer cannot*/, float pan,
                    float gain) override {
        if (!open()) return;
        Mix_Chunk* c = chunk(path, "playEffect");
        if (!c) return;
        // -1 picks the first free channel. For effects the loop count is the number of repeats
        // after the first pass, so 0 plays once.
        int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
        if (ch < 0) {
            log("SdlAudio::playEffect: no free channel for %s (%s)", path.c_str(), Mix_GetError());
            return;
        }
        if (static_cast<size_t>(ch) >= owner_.size()) owner_.resize(static_cast<size_t>(ch) + 1, 0);
        owner_[static_cast<size_t>(ch)] = id;
        // A channel keeps its volume from one effect to the next, so it is set at each start: gain
        // 0.5 gives 64 of 128.
        Mix_Volume(ch, static_cast<int>(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
        // Panning only turns the far side down: pan 0 leaves both sides at 255, pan 0.5 gives left
        // 127 and right 255, pan -1 silences the right.
        float p = std::clamp(pan, -1.0f, 1.0f);
        auto left = static_cast<Uint8>(255 * std::min(1.0f, 1.0f - p));
        auto right = static_cast<Uint8>(255 * std::min(1.0f, 1.0f + p));
        Mix_SetPanning(ch, left, right);
    }

    void stopEffect(unsigned id) override {
        if (!open_) return;
        // A channel keeps the id of the last effect it was given, so a finished effect's id
        // never stops a later one.
        for (size_t ch = 0; ch < owner_.size(); ++ch)
            if (owner_[ch] == id) {
                owner_[ch] = 0;
                if (Mix_Playing(static_cast<int>(ch))) Mix_HaltChannel(static_cast<int>(ch));
            }
    }
    void stopAllEffects() override {
        if (!open_) return;
        Mix_HaltChannel(-1);
        std::fill(owner_.begin(), owner_.end(), 0);
    }
    void pauseAllEffects() override {
        if (open_) Mix_Pause(-1);
    }
    void resumeAllEffects() override {
        if (open_) Mix_Resume(-1);
    }
    void preloadEffect(const std::string& path) override {
        if (open()) chunk(path, "preloadEffect");
    }
    void unloadEffect(const std::string& path) override {
        if (!open_) return;
        auto it = chunks_.find(path);
        if (it == chunks_.end()) return;
        // Channels still on this chunk are halted before it is freed. Mix_GetChunk also reports
        // the last chunk of a finished channel, hence the Mix_Playing test.
        for (int ch = 0; ch < static_cast<int>(owner_.size()); ++ch)
            if (Mix_GetChunk(ch) == it->second && Mix_Playing(ch)) Mix_HaltChannel(ch);
        Mix_FreeChunk(it->second);
        chunks_.erase(it);
    }

    void playMusic(const std::string& path, bool loop) override {
        if (!open()) return;
        // The old music goes even when the new file then fails to load; music_ is null in that
        // case.
        freeMusic();
        music_ = Mix_LoadMUS(path.c_str());
        if (!music_) {
            logBadFile(path, "playMusic");
            return;
        }
        // Mixer loop counts: -1 for ever, 1 for one time through.
        if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0)
            log("SdlAudio::playMusic: cannot play %s (%s)", path.c_str(), Mix_GetError());
    }
    void stopMusic(bool /*releaseData*/) override {
        if (!open_) return;
        // Music is decoded as it streams, so keeping the file open buys nothing.
        freeMusic();
    }
    void pauseMusic() override {
        if (open_ && music_) Mix_PauseMusic();
    }
    void resumeMusic() override {
        if (open_ && music_) Mix_ResumeMusic();
    }
    // Mix_PlayingMusic still counts paused music as playing, so the pause is tested apart.
    bool isMusicPlaying() override {
        return open_ && music_ && Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
    }
    void end() override { close(); }

private:
    // The chunk stays owned by chunks_, so callers must not free it. A failed load is not cached:
    // the next call tries the file again.
    Mix_Chunk* chunk(const std::string& path, const char* where) {
        auto it = chunks_.find(path);
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* c = Mix_LoadWAV(path.c_str());
        if (!c) {
            logBadFile(path, where);
            return nullptr;
        }
        chunks_.emplace(path, c);
        return c;
    }
    void logBadFile(const std::string& path, const char* where) {
        // Once a file: a sound that cannot be decoded is asked for again and again.
        if (badFiles_.insert(path).second)
            log("SdlAudio::%s: cannot decode %s (%s); it stays silent", where, path.c_str(), Mix_GetError());
    }
    void freeMusic() {
        if (!music_) return;
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }
    // Reached from end() and from the destructor; open_ makes a second call do nothing. Playback
    // stops first, chunks and music are freed while the mixer is still up, and the subsystem goes
    // last.
    void close() {
        if (!open_) return;
        Mix_HaltChannel(-1);
        freeMusic();
        for (auto& [path, c] : chunks_) Mix_FreeChunk(c);
        chunks_.clear();
        owner_.clear();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        open_ = false;
    }

    bool open_ = false;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    std::unordered_set<std::string> badFiles_;
    std::vector<unsigned> owner_;  // effect id by channel
    Mix_Music* music_ = nullptr;
};

}  // namespace

// Opens the device here and not at the first sound, so that the caller can fall back at once on
// null.
std::unique_ptr<AudioBackend> makeSdlAudioBackend() {
    auto b = std::make_unique<SdlAudioBackend>();
    if (!b->open()) return nullptr;
    return b;
}

}  // namespace eng::render
