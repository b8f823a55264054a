/*
 * Turns the game's sound requests into traced calls on a replaceable back end. The facade resolves
 * file names to full paths and keeps just enough state to pair pause with resume and count loops.
 * The default back end makes no sound: it logs calls and models the music's position from a clock.
 * So that a track can end on time in that model, its length is read from the first and last pages
 * of the Ogg file.
 */
#include "engine/AudioEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Trace.h"

namespace eng {

// --- Ogg Vorbis length

namespace {

// Takes the checksum so far and returns it extended by n bytes, so separate pieces can be chained.
// The table is built once; bits go in highest first, as Ogg requires, so a common reflected CRC-32
// routine would not match.
uint32_t oggCrc(uint32_t crc, const uint8_t* p, size_t n) {
    static const auto table = [] {
        struct T { uint32_t v[256]; } t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : (r << 1);
            t.v[i] = r;
        }
        return t;
    }();
    for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table.v[((crc >> 24) ^ p[i]) & 0xff];
    return crc;
}

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t le64(const uint8_t* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

struct OggPage {
    uint64_t granule;
    uint32_t serial;
    size_t headerLen, bodyLen;
};

// A page starting at `at` whose header and checksum hold; a match of "OggS" inside audio data
// fails the checksum.
bool parsePage(const std::vector<uint8_t>& b, size_t at, OggPage& out) {
    // The fixed header is 27 bytes, and its last byte counts the segments whose sizes follow. Each
    // bound is checked before the bytes behind it are read.
    if (at + 27 > b.size() || std::memcmp(&b[at], "OggS", 4) != 0 || b[at + 4] != 0) return false;
    size_t nseg = b[at + 26];
    if (at + 27 + nseg > b.size()) return false;
    size_t body = 0;
    // The segment sizes add up to the body: two segments of 255 and 10 bytes give a body of 265
    // and a page of 27 + 2 + 265 = 294 bytes.
    for (size_t i = 0; i < nseg; ++i) body += b[at + 27 + i];
    size_t total = 27 + nseg + body;
    if (at + total > b.size()) return false;
    // The checksum is taken with its own field as zeros.
    static const uint8_t zeros[4] = {0, 0, 0, 0};
    uint32_t crc = oggCrc(0, &b[at], 22);
    crc = oggCrc(crc, zeros, 4);
    crc = oggCrc(crc, &b[at + 26], total - 26);
    if (crc != le32(&b[at + 22])) return false;
    out = {le64(&b[at + 6]), le32(&b[at + 14]), 27 + nseg, body};
    return true;
}

// Returns fewer bytes than asked when the read falls short. The stream's error state is cleared so
// that the next range can still be read from it.
std::vector<uint8_t> readRange(std::ifstream& in, long from, long len) {
    std::vector<uint8_t> out(static_cast<size_t>(len));
    in.seekg(from);
    in.read(reinterpret_cast<char*>(out.data()), len);
    out.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
    in.clear();
    return out;
}

}  // namespace

// Returns seconds, or -1 when the file can't be opened or its length can't be worked out. Opening
// at the end lets tellg give the file size.
double readOggVorbisLength(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary | std::ios::ate);
    if (!in) return -1;
    long size = static_cast<long>(in.tellg());
    if (size < 28) return -1;
    // The identification header is alone on the first page; the longest page is under 64 KiB.
    constexpr long kMaxPage = 27 + 255 + 255 * 255;
    std::vector<uint8_t> head = readRange(in, 0, std::min(size, kMaxPage));
    OggPage first{};
    if (!parsePage(head, 0, first)) return -1;
    const uint8_t* id = &head[first.headerLen];
    if (first.bodyLen < 16 || id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0) return -1;
    // The rate follows the type byte, the six letters, a four-byte version and the channel count:
    // 1 + 6 + 4 + 1 = 12.
    uint32_t rate = le32(id + 12);
    if (rate == 0) return -1;

    // A window as long as the largest possible page is sure to hold the whole of a last page that
    // ends the file.
    long tailFrom = std::max(0L, size - kMaxPage);
    std::vector<uint8_t> tail = readRange(in, tailFrom, size - tailFrom);
    // Searches backwards for the last usable page. With 100 bytes the loop starts at 74, and the
    // decrement in the test makes 73 the first offset tried, the last at which a 27-byte header
    // fits.
    for (size_t at = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; at-- > 0;) {
        OggPage p{};
        if (tail[at] != 'O' || !parsePage(tail, at, p)) continue;
        // -1 marks a page on which no packet ends; the header pages of the stream end at 0.
        if (p.serial != first.serial || p.granule == ~uint64_t(0)) continue;
        if (p.granule == 0) return -1;
        // The granule position counts samples, so 441000 at a rate of 44100 gives 10 seconds.
        return static_cast<double>(p.granule) / rate;
    }
    return -1;
}

// --- recording back end

namespace {
constexpr double kEndEpsilon = 1e-5;
}

RecordingBackend::RecordingBackend(Clock clock) : clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return Director::getInstance()->getTotalTime(); };
    // Starting from the present reading keeps time before construction out of the first advance.
    lastNow_ = clock_();
}

// Brings the modelled music up to the present. Methods that change or report the music state call
// it first, so elapsed time is counted under the state that held while it passed.
void RecordingBackend::advance() {
    double now = clock_();
    // A director rebuilt in between starts its time again at 0: carry on from there.
    if (playing_ && !paused_ && now > lastNow_) {
        position_ += now - lastNow_;
        // A negative length means unknown, and such a track runs until stopped. The epsilon
        // absorbs rounding in summed frame times: at 1.999995 of 2 seconds the track counts as
        // finished.
        if (!loop_ && length_ >= 0 && position_ + kEndEpsilon >= length_) {
            position_ = length_;
            playing_ = false;
        }
    }
    // Updated during pauses and silence too; otherwise the paused time would be added in one jump
    // after resuming.
    lastNow_ = now;
}

void RecordingBackend::record(std::string call) {
    ++callCount_;
    // A day of play makes some ten megabytes of calls: only the recent ones are kept. Trimmed
    // in halves, so a call costs the same on average and the last kKeptCalls always stay.
    if (calls_.size() >= 2 * kKeptCalls)
        calls_.erase(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(calls_.size() - kKeptCalls));
    calls_.push_back(std::move(call));
}

void RecordingBackend::playEffect(unsigned id, const std::string& path, bool loop, float, float, float) {
    record("playEffect " + std::to_string(id) + " " + path + (loop ? " loop" : ""));
}
void RecordingBackend::stopEffect(unsigned id) { record("stopEffect " + std::to_string(id)); }
void RecordingBackend::stopAllEffects() { record("stopAllEffects"); }
void RecordingBackend::pauseAllEffects() { record("pauseAllEffects"); }
void RecordingBackend::resumeAllEffects() { record("resumeAllEffects"); }
void RecordingBackend::preloadEffect(const std::string& path) { record("preloadEffect " + path); }
void RecordingBackend::unloadEffect(const std::string& path) { record("unloadEffect " + path); }

void RecordingBackend::playMusic(const std::string& path, bool loop) {
    record("playMusic " + path + (loop ? " loop" : ""));
    advance();
    auto it = lengths_.find(path);
    // The length is cached by path, a failed -1 included, so replaying a track doesn't read the
    // file again until end() empties the cache.
    if (it == lengths_.end()) it = lengths_.emplace(path, readOggVorbisLength(path)).first;
    length_ = it->second;
    loop_ = loop;
    playing_ = true;
    paused_ = false;
    position_ = 0;
}

void RecordingBackend::stopMusic(bool releaseData) {
    record(releaseData ? "stopMusic release" : "stopMusic");
    advance();
    playing_ = paused_ = false;
}

void RecordingBackend::pauseMusic() {
    record("pauseMusic");
    advance();
    // Pausing when nothing plays leaves no flag behind.
    if (playing_) paused_ = true;
}

void RecordingBackend::resumeMusic() {
    record("resumeMusic");
    advance();
    paused_ = false;
}

bool RecordingBackend::isMusicPlaying() {
    advance();
    return playing_ && !paused_;
}

double RecordingBackend::musicPosition() {
    advance();
    return position_;
}

void RecordingBackend::end() {
    record("end");
    advance();
    playing_ = paused_ = false;
    lengths_.clear();
}

// --- facade

AudioEngine* AudioEngine::getInstance() {
    static AudioEngine engine;
    return &engine;
}

AudioEngine::AudioEngine() : backend_(std::make_unique<RecordingBackend>()) {}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    // A null argument brings back the recording back end, so backend_ is never null and the other
    // methods call it unchecked. Pause and loop state belonged to the old back end and is dropped.
    backend_ = backend ? std::move(backend) : std::make_unique<RecordingBackend>();
    musicPaused_ = false;
    loopingEffects_.clear();
}

// Returns an empty string for a missing file, which callers must test before passing the path on.
// The lookup is traced either way.
std::string AudioEngine::resolve(const std::string& path, const char* where) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    TraceEvent("asset").field("kind", "sound").field("name", path).field("found", !full.empty());
    if (full.empty()) log("audio: sound %s not found (%s)", path.c_str(), where);
    return full;
}

unsigned AudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    // The id is taken before the file is looked up, so the trace and the caller get one even if
    // the sound is missing.
    unsigned id = nextId_++;
    {
        // The block ends this event before resolve starts its own.
        TraceEvent ev("audio");
        ev.field("op", "playEffect").field("name", path).field("loop", loop).field("id", id);
        // The game always plays at the neutral settings; only a departure is worth a field.
        if (pitch != 1.0f) ev.field("pitch", pitch);
        if (pan != 0.0f) ev.field("pan", pan);
        if (gain != 1.0f) ev.field("gain", gain);
    }
    std::string full = resolve(path, "playEffect");
    if (!full.empty()) backend_->playEffect(id, full, loop, pitch, pan, gain);
    if (loop) loopingEffects_.push_back(id);
    return id;
}

void AudioEngine::stopEffect(unsigned id) {
    TraceEvent("audio").field("op", "stopEffect").field("id", id);
    // Does nothing for an id that isn't listed, such as that of a one-shot effect.
    std::erase(loopingEffects_, id);
    backend_->stopEffect(id);
}

void AudioEngine::stopAllEffects() {
    TraceEvent("audio").field("op", "stopAllEffects");
    loopingEffects_.clear();
    backend_->stopAllEffects();
}

void AudioEngine::pauseAllEffects() {
    TraceEvent("audio").field("op", "pauseAllEffects");
    backend_->pauseAllEffects();
}

void AudioEngine::resumeAllEffects() {
    TraceEvent("audio").field("op", "resumeAllEffects");
    backend_->resumeAllEffects();
}

void AudioEngine::preloadEffect(const std::string& path) {
    TraceEvent("audio").field("op", "preloadEffect").field("name", path);
    std::string full = resolve(path, "preloadEffect");
    if (!full.empty()) backend_->preloadEffect(full);
}

void AudioEngine::unloadEffect(const std::string& path) {
    TraceEvent("audio").field("op", "unloadEffect").field("name", path);
    // Unloading asks for no file, so a missing one is not worth an asset event.
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (!full.empty()) backend_->unloadEffect(full);
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    TraceEvent("audio").field("op", "playMusic").field("name", path).field("loop", loop);
    musicPaused_ = false;
    musicLoops_ = loop;
    std::string full = resolve(path, "playBackgroundMusic");
    // The music asked for replaces the old one even when its file is missing.
    if (full.empty())
        backend_->stopMusic(false);
    else
        backend_->playMusic(full, loop);
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
    TraceEvent("audio").field("op", "stopMusic");
    musicPaused_ = false;
    backend_->stopMusic(releaseData);
}

void AudioEngine::pauseBackgroundMusic() {
    TraceEvent("audio").field("op", "pauseMusic");
    // Only music that is really playing gets marked as paused, so a later resume has something to
    // continue.
    if (!backend_->isMusicPlaying()) return;
    musicPaused_ = true;
    backend_->pauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    TraceEvent("audio").field("op", "resumeMusic");
    // Resumes only what pauseBackgroundMusic paused; starting or stopping music in between clears
    // the flag and makes this a no-op.
    if (!musicPaused_) return;
    musicPaused_ = false;
    backend_->resumeMusic();
}

bool AudioEngine::isBackgroundMusicPlaying() { return backend_->isMusicPlaying(); }

void AudioEngine::end() {
    TraceEvent("audio").field("op", "end");
    musicPaused_ = false;
    loopingEffects_.clear();
    backend_->end();
}

size_t AudioEngine::playingLoopCount() {
    // Two looping effects plus looping music that is playing give 3. The back end is asked because
    // musicLoops_ keeps its value after the music stops.
    return loopingEffects_.size() + (musicLoops_ && backend_->isMusicPlaying() ? 1 : 0);
}

}  // namespace eng
