/*
 * Builds tiny Ogg Vorbis files in memory and uses them to check how AudioEngine times, traces and
 * forwards sound calls. The helpers stack up: oggVorbis joins three oggPage results, and oggPage
 * uses putLe for its number fields and oggCrc for its checksum. AudioTest writes such files to a
 * temporary folder, makes that folder the search path and installs a RecordingBackend, so a test
 * can compare what was traced with what reached the backend. Playing time is counted in frames
 * stepped by the test, not in real waiting. The last test leaves the engine out and gives whole
 * and damaged files straight to readOggVorbisLength.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/AudioEngine.h"
#include "engine/FileUtils.h"
#include "support.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// --- a minimal Ogg Vorbis file: identification header page, a data page, a last page.

uint32_t oggCrc(const std::vector<uint8_t>& d) {
    // Ogg's CRC-32 starts from zero, takes the high bit first and has no final inversion, so the
    // common zlib CRC-32 would not match it.
    uint32_t crc = 0;
    for (uint8_t byte : d) {
        crc ^= uint32_t(byte) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

void putLe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    // Bytes past the eighth are written as zero, because shifting a 64-bit value by 64 or more is
    // undefined. The 12-byte bitrate block needs this for its last four bytes.
    for (int i = 0; i < bytes; ++i) out.push_back(i < 8 ? static_cast<uint8_t>(v >> (8 * i)) : 0);
}

// Puts one whole packet in one page. The segment count is a single byte, so a packet may hold at
// most 65024 bytes (255 segments); one more and the count would wrap to 0.
std::vector<uint8_t> oggPage(uint8_t flags, uint64_t granule, uint32_t seq, const std::vector<uint8_t>& packet) {
    std::vector<uint8_t> p = {'O', 'g', 'g', 'S', 0, flags};
    putLe(p, granule, 8);
    putLe(p, 0x4b57u, 4);  // serial
    putLe(p, seq, 4);
    putLe(p, 0, 4);  // checksum, filled below
    // Segment sizes are runs of 255 closed by a smaller value: 300 bytes give 255 and 45. An exact
    // multiple still needs the extra entry, so 255 bytes give 255 and 0; the smaller value is what
    // ends the packet.
    size_t lacing = packet.size() / 255 + 1;
    p.push_back(static_cast<uint8_t>(lacing));
    for (size_t i = 0; i + 1 < lacing; ++i) p.push_back(255);
    p.push_back(static_cast<uint8_t>(packet.size() % 255));
    p.insert(p.end(), packet.begin(), packet.end());
    // The checksum is computed while its own field is still zero, as the format demands, then
    // stored low byte first. Its offset is 22: pattern 4, version 1, flags 1, granule 8, serial 4
    // and sequence 4 come before it.
    uint32_t crc = oggCrc(p);
    for (int i = 0; i < 4; ++i) p[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return p;
}

// The length to be read back is samples / rate, from the last page's granule. The middle page
// carries samples / 2, so a reader that falls back to it reports half the length.
std::vector<uint8_t> oggVorbis(uint32_t rate, uint64_t samples) {
    std::vector<uint8_t> id = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    putLe(id, 0, 4);     // version
    id.push_back(1);     // channels
    putLe(id, rate, 4);  // sample rate
    putLe(id, 0, 12);    // bitrates
    id.push_back(0xb8);  // block sizes
    id.push_back(1);     // framing
    std::vector<uint8_t> file = oggPage(2, 0, 0, id);
    auto mid = oggPage(0, samples / 2, 1, std::vector<uint8_t>(300, 0x55));
    file.insert(file.end(), mid.begin(), mid.end());
    // "OggS" inside the last page's audio: a scan that trusts the pattern alone reads junk.
    std::vector<uint8_t> audio(40, 0x33);
    // The false header has the real serial number, the last-page flag and a huge granule, so
    // checking those fields as well as the pattern would still accept it. Its checksum field is
    // left at zero.
    const uint8_t fake[27] = {'O', 'g', 'g', 'S', 0, 4, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x0f, 0x57, 0x4b};
    std::memcpy(audio.data() + 10, fake, sizeof fake);
    auto last = oggPage(4, samples, 2, audio);
    file.insert(file.end(), last.begin(), last.end());
    return file;
}

class AudioTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir = freshTestDir("audio");
        // The subfolder has to exist before write() is called, since opening a stream creates no
        // directories and write() reports no failure.
        fs::create_directories(dir + "sfx");
        write("sfx/touch.ogg", oggVorbis(8000, 800));          // 0.1 s
        write("sfx/theme.ogg", oggVorbis(8000, 12000));        // 1.5 s
        write("sfx/broken.ogg", std::vector<uint8_t>(64, 7));  // length unknown
        oldPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({dir});
        auto rec = std::make_unique<RecordingBackend>();
        // The pointer is taken before the move, because rec is null afterwards. Ownership goes to
        // the engine, so `backend` is only an observer and must not be used once TearDown has
        // replaced it.
        backend = rec.get();
        audio()->setBackend(std::move(rec));
    }
    void TearDown() override {
        audio()->setBackend(nullptr);
        FileUtils::getInstance()->setSearchPaths(oldPaths);
        // With the error_code overload a failed removal does not throw, so the base TearDown still
        // runs.
        std::error_code ec;
        fs::remove_all(dir, ec);
        EngineTest::TearDown();
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the engine looks for the file.
        std::ofstream(dir + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    }
    static AudioEngine* audio() { return AudioEngine::getInstance(); }
    std::string dir;
    std::vector<std::string> oldPaths;
    RecordingBackend* backend = nullptr;
};

TEST_F(AudioTest, EveryCallIsTracedWithTheFieldsThatApply) {
    captureTrace();
    unsigned a = audio()->playEffect("sfx/touch.ogg");
    unsigned b = audio()->playEffect("sfx/touch.ogg", true, 1.5f);
    EXPECT_EQ(b, a + 1);
    audio()->stopEffect(a);
    audio()->pauseAllEffects();
    audio()->resumeAllEffects();
    audio()->stopAllEffects();
    audio()->preloadEffect("sfx/touch.ogg");
    audio()->unloadEffect("sfx/touch.ogg");
    audio()->playBackgroundMusic("sfx/theme.ogg", true);
    audio()->pauseBackgroundMusic();
    audio()->resumeBackgroundMusic();
    audio()->stopBackgroundMusic();
    audio()->end();
    // The expected lines are built from the returned ids, so the test does not depend on the first
    // number handed out.
    const std::string A = std::to_string(a), B = std::to_string(b);
    EXPECT_EQ(events("audio"),
              (std::vector<std::string>{
                  R"({"ev":"audio","op":"playEffect","name":"sfx/touch.ogg","loop":false,"id":)" + A + "}",
                  R"({"ev":"audio","op":"playEffect","name":"sfx/touch.ogg","loop":true,"id":)" + B +
                      R"(,"pitch":1.5})",
                  R"({"ev":"audio","op":"stopEffect","id":)" + A + "}",
                  R"({"ev":"audio","op":"pauseAllEffects"})",
                  R"({"ev":"audio","op":"resumeAllEffects"})",
                  R"({"ev":"audio","op":"stopAllEffects"})",
                  R"({"ev":"audio","op":"preloadEffect","name":"sfx/touch.ogg"})",
                  R"({"ev":"audio","op":"unloadEffect","name":"sfx/touch.ogg"})",
                  R"({"ev":"audio","op":"playMusic","name":"sfx/theme.ogg","loop":true})",
                  R"({"ev":"audio","op":"pauseMusic"})",
                  R"({"ev":"audio","op":"resumeMusic"})",
                  R"({"ev":"audio","op":"stopMusic"})",
                  R"({"ev":"audio","op":"end"})",
              }));
    // Files asked for: two plays, the preload and the music.
    auto assets = events("asset");
    ASSERT_EQ(assets.size(), 4u);
    EXPECT_EQ(assets[3], R"({"ev":"asset","kind":"sound","name":"sfx/theme.ogg","found":true})");
    EXPECT_TRUE(events("log").empty());
    // The trace keeps the name as it was asked for, while the backend gets the full path found
    // through the search folder.
    EXPECT_EQ(backend->calls().front(), "playEffect " + A + " " + dir + "sfx/touch.ogg");
}

TEST_F(AudioTest, MissingSoundIsTracedAndLoggedButNeverReachesTheBackend) {
    captureTrace();
    unsigned id = audio()->playEffect("sfx/nothere.ogg");
    EXPECT_NE(id, 0u);
    audio()->stopEffect(id);  // harmless
    audio()->playBackgroundMusic("sfx/nomusic.ogg", true);
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(events("asset"), (std::vector<std::string>{
                                   R"({"ev":"asset","kind":"sound","name":"sfx/nothere.ogg","found":false})",
                                   R"({"ev":"asset","kind":"sound","name":"sfx/nomusic.ogg","found":false})",
                               }));
    EXPECT_EQ(events("log").size(), 2u);
    for (auto& c : backend->calls()) EXPECT_EQ(c.find("playEffect"), std::string::npos) << c;
}

TEST_F(AudioTest, TheWindowlessBackEndKeepsABoundedHistoryAndCountsEveryCall) {
    // A game day of effects: the history stays bounded, the newest calls are the ones kept.
    const size_t calls = 10 * RecordingBackend::kKeptCalls + 7;
    for (size_t i = 0; i < calls; ++i) backend->stopEffect(static_cast<unsigned>(i));
    EXPECT_EQ(backend->callCount(), calls);
    EXPECT_GE(backend->calls().size(), RecordingBackend::kKeptCalls);
    EXPECT_LE(backend->calls().size(), 2 * RecordingBackend::kKeptCalls);
    EXPECT_EQ(backend->calls().back(), "stopEffect " + std::to_string(calls - 1));
    // Calls were numbered from 0, so when `kept` of them remain and the newest is calls - 1, the
    // oldest must be calls - kept. A different front would mean that trimming took entries from
    // somewhere else.
    const size_t kept = backend->calls().size();
    EXPECT_EQ(backend->calls().front(), "stopEffect " + std::to_string(calls - kept));
}

TEST_F(AudioTest, MusicPlayedOnceStopsPlayingAfterItsLengthInGameFrames) {
    audio()->playBackgroundMusic("sfx/theme.ogg", false);
    EXPECT_NEAR(backend->musicLength(), 1.5, 1e-9);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    // The track has 12000 samples at 8000 per second. 89 frames make about 1.483 s, so the two
    // checks pin the end to the 90th frame.
    frames(89);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    frame();  // 90 frames of 1/60 s: 1.5 s
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());

    // Looped, it goes on; a stop ends it.
    audio()->playBackgroundMusic("sfx/theme.ogg", true);
    frames(300);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    audio()->stopBackgroundMusic();
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());

    // Unknown length: plays until stopped.
    audio()->playBackgroundMusic("sfx/broken.ogg", false);
    // A negative length stands for unknown. Ten seconds of frames must not end such a track, even
    // though it is not looped.
    EXPECT_LT(backend->musicLength(), 0);
    frames(600);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
}

TEST_F(AudioTest, PausedMusicHoldsItsPlaceAndDoesNotCountAsPlaying) {
    audio()->playBackgroundMusic("sfx/theme.ogg", false);
    // These 30 frames use up 0.5 s of the 1.5 s. The 400 frames during the pause must not count,
    // which leaves 60: still playing after 59, over after one more.
    frames(30);
    audio()->pauseBackgroundMusic();
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    frames(200);
    // The frame loop stopped (the app in the background) moves no time either.
    director()->stopAnimation();
    frames(200);
    director()->startAnimation();
    audio()->resumeBackgroundMusic();
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    frames(59);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    frame();
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
}

TEST_F(AudioTest, ResumingMusicThatIsNotPausedDoesNothing) {
    // Counts what reached the backend, not what was traced, and looks at the history afresh on
    // each call.
    auto resumes = [&] {
        return std::count(backend->calls().begin(), backend->calls().end(), "resumeMusic");
    };
    captureTrace();
    audio()->resumeBackgroundMusic();  // nothing ever played
    audio()->playBackgroundMusic("sfx/theme.ogg", true);
    audio()->resumeBackgroundMusic();  // playing, not paused
    EXPECT_EQ(resumes(), 0);
    audio()->pauseBackgroundMusic();
    audio()->stopBackgroundMusic();
    audio()->resumeBackgroundMusic();  // paused, then stopped
    EXPECT_EQ(resumes(), 0);
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    audio()->pauseBackgroundMusic();  // pausing silence makes nothing resumable
    audio()->resumeBackgroundMusic();
    EXPECT_EQ(resumes(), 0);

    audio()->playBackgroundMusic("sfx/theme.ogg", true);
    audio()->pauseBackgroundMusic();
    audio()->resumeBackgroundMusic();
    audio()->resumeBackgroundMusic();
    EXPECT_EQ(resumes(), 1);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    // Every call is traced all the same.
    auto ev = events("audio");
    // Four resumes came before the real pause and two after it. All six are traced, though one
    // reached the backend.
    EXPECT_EQ(std::count(ev.begin(), ev.end(), R"({"ev":"audio","op":"resumeMusic"})"), 6);
}

TEST(OggLength, ReadsRateAndLastGranuleAndRefusesWhatIsNotVorbis) {
    const std::string path =
        (fs::temp_directory_path() / ("kw-ogg-" + std::to_string(::getpid()) + ".ogg")).string();
    auto writeBytes = [&](const std::vector<uint8_t>& b) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    };
    // 154350 samples at 44100 per second make 3.5 s. The middle page holds half of them, 77175,
    // hence 1.75 s once the last page is cut.
    auto ogg = oggVorbis(44100, 44100 * 3 + 22050);
    writeBytes(ogg);
    EXPECT_NEAR(readOggVorbisLength(path), 3.5, 1e-9);

    auto cut = ogg;
    cut.resize(ogg.size() - 5);  // last page damaged: the one before it is the last whole one
    writeBytes(cut);
    EXPECT_NEAR(readOggVorbisLength(path), 1.75, 1e-9);

    auto notVorbis = ogg;
    // The page header takes 27 bytes and its single segment size one more, so index 28 is the
    // packet-type byte that opens the identification packet.
    notVorbis[28] = 'x';  // inside "vorbis"; the first page's checksum now fails too
    writeBytes(notVorbis);
    EXPECT_LT(readOggVorbisLength(path), 0);

    writeBytes({});
    EXPECT_LT(readOggVorbisLength(path), 0);
    fs::remove(path);
    EXPECT_LT(readOggVorbisLength(path), 0);
}

}  // namespace
