// The audio engine: sound effects and one background music, behind a swappable back end.
//
// The facade does everything that must not depend on the back end: it resolves sound files
// through FileUtils, hands out effect ids, remembers whether the music is paused, and traces
// every call, so the recording back end and a real player leave the same trace.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

// What actually makes (or pretends to make) the sound. Paths are full paths of existing files.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void playEffect(unsigned id, const std::string& path, bool loop, float pitch, float pan,
                            float gain) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void preloadEffect(const std::string& path) = 0;
    virtual void unloadEffect(const std::string& path) = 0;
    virtual void playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic(bool releaseData) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    // True from play to stop or to the end of a music played once; false while paused.
    virtual bool isMusicPlaying() = 0;
    virtual void end() = 0;
};

// Plays nothing. It lists the calls it got and keeps the music's state: a music played once
// stops counting as playing when its file's length has passed in game time (the director's
// total time, so frames are what moves it on, and pauses and a stopped frame loop hold it);
// a music of unknown length plays until stopped.
class RecordingBackend : public AudioBackend {
public:
    using Clock = std::function<double()>;
    // The default clock is the director's total game time.
    explicit RecordingBackend(Clock clock = nullptr);

    void playEffect(unsigned id, const std::string& path, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() override;
    void end() override;

    // One entry a call, e.g. "playMusic /a/sfx/theme.ogg loop", "resumeMusic": the most recent
    // ones, at least the last kKeptCalls (older ones are dropped in batches).
    const std::vector<std::string>& calls() const { return calls_; }
    static constexpr size_t kKeptCalls = 4096;
    // Every call since the back end was made, dropped ones included.
    uint64_t callCount() const { return callCount_; }
    // Seconds the current music has played, and its length (negative when unknown).
    double musicPosition();
    double musicLength() const { return length_; }

private:
    void advance();
    void record(std::string call);
    Clock clock_;
    std::vector<std::string> calls_;
    uint64_t callCount_ = 0;
    std::unordered_map<std::string, double> lengths_;  // by path
    bool playing_ = false, paused_ = false, loop_ = false;
    double length_ = -1, position_ = 0, lastNow_ = 0;
};

class AudioEngine {
public:
    static AudioEngine* getInstance();

    // Replaces the back end (null puts a fresh recording one back). Music and effects of the
    // old back end are forgotten without calls to it.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend* getBackend() const { return backend_.get(); }

    // Returns the effect's id; a file that is missing still gets an id (traced, logged, never
    // played), so callers need no special case for it. Ids start at 1 and are never reused.
    unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopEffect(unsigned id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);

    // A missing file plays nothing, so the music then does not count as playing.
    void playBackgroundMusic(const std::string& path, bool loop = false);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    // Only music that was paused is resumed; otherwise the call is traced and nothing else.
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying();
    // Stops everything and forgets the music; the engine can be used again afterwards.
    void end();
    // Looping sounds started and not stopped: looping effects, plus the music when it loops and
    // plays (the runner's monkey watches it for leaks).
    size_t playingLoopCount();

private:
    AudioEngine();
    std::string resolve(const std::string& path, const char* where);
    std::unique_ptr<AudioBackend> backend_;
    unsigned nextId_ = 1;
    bool musicPaused_ = false;
    bool musicLoops_ = false;
    std::vector<unsigned> loopingEffects_;
};

// Length in seconds of an Ogg Vorbis file, from the sample rate of its identification header
// and the granule position of its last page; negative when the file does not tell.
double readOggVorbisLength(const std::string& fullPath);

}  // namespace eng
