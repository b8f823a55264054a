// The player's sound switches and the themes, on the engine's recording audio back end.
#include <set>

#include "engine/AudioEngine.h"
#include "engine/Random.h"
#include "engine/UserDefault.h"
#include "frame_fixture.h"
#include "services/ParviAudio.h"

namespace {

// Also keeps the mix parameters, which the recording back end does not list.
class MixRecorder : public eng::RecordingBackend {
public:
    // Keeps the mix of the latest call only, then forwards everything to the base class so the
    // call still lands in the list that calls() reads.
    void playEffect(unsigned id, const std::string& path, bool loop, float p, float pn, float g) override {
        pitch = p;
        pan = pn;
        gain = g;
        RecordingBackend::playEffect(id, path, loop, p, pn, g);
    }
    // The start value -1 differs from each expected mix value (1, 0 and 1), so the mix checks
    // cannot pass unless an effect reached the back end.
    float pitch = -1, pan = -1, gain = -1;
};

class AudioServiceTest : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        auto rec = std::make_unique<MixRecorder>();
        // The raw pointer has to be taken before the move below, which leaves rec null. From then
        // on the engine owns the recorder.
        backend = rec.get();
        eng::AudioEngine::getInstance()->setBackend(std::move(rec));
    }
    void TearDown() override {
        // Ownership went to the engine in SetUp, so the recorder is given up here by replacing it,
        // not by deleting backend. Don't use backend after this line.
        eng::AudioEngine::getInstance()->setBackend(nullptr);
        SandboxTest::TearDown();
    }
    // The back end's calls with the asset directory cut from the paths.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        std::string root = std::string(KW_ASSETS_DIR) + "/";
        for (std::string c : backend->calls()) {
            // Entries without a path, such as "stopMusic", pass through unchanged. With a path,
            // "playMusic <root>sfx/theme.ogg loop" becomes "playMusic sfx/theme.ogg loop", so
            // expectations don't depend on where the assets lie.
            if (auto at = c.find(root); at != std::string::npos) c.erase(at, root.size());
            out.push_back(c);
        }
        return out;
    }
    using Calls = std::vector<std::string>;
    // Not owned; valid only while the engine holds the recorder.
    MixRecorder* backend = nullptr;
};

}  // namespace

TEST_F(AudioServiceTest, SwitchesDefaultOnAndPersistUnderTheirKeys) {
    EXPECT_TRUE(ParviAudio::isEffectEnabled());
    EXPECT_TRUE(ParviAudio::isMusicEnabled());
    ParviAudio::setEffectEnabled(false);
    ParviAudio::setMusicEnabled(false);
    eng::UserDefault::reset();  // the next start of the game
    // The default passed is true, so a false result can only come from a stored value. A lost or
    // differently named key would fail here.
    EXPECT_FALSE(eng::UserDefault::getInstance()->getBoolForKey("EFFECT", true));
    EXPECT_FALSE(eng::UserDefault::getInstance()->getBoolForKey("MUSIC", true));
    EXPECT_FALSE(ParviAudio::isEffectEnabled());
    EXPECT_FALSE(ParviAudio::isMusicEnabled());
    // Each switch is its own key.
    ParviAudio::setMusicEnabled(true);
    EXPECT_FALSE(ParviAudio::isEffectEnabled());
    EXPECT_TRUE(ParviAudio::isMusicEnabled());
}

TEST_F(AudioServiceTest, EffectsPlayWithSuffixAndPlainMixOrNotAtAllWhenSwitchedOff) {
    unsigned first = ParviAudio::playEffect("sfx/touch", false);
    unsigned second = ParviAudio::playEffect("sfx/pop", true);
    EXPECT_NE(first, ParviAudio::kNoEffect);
    EXPECT_NE(first, second);
    // The expected text is built from the returned ids, so the test does not rely on how the
    // engine numbers its effects.
    EXPECT_EQ(calls(), (Calls{"playEffect " + std::to_string(first) + " sfx/touch.ogg",
                              "playEffect " + std::to_string(second) + " sfx/pop.ogg loop"}));
    // The recorder was overwritten by the second call, so these three values belong to the looping
    // "sfx/pop".
    EXPECT_FLOAT_EQ(backend->pitch, 1.0f);
    EXPECT_FLOAT_EQ(backend->pan, 0.0f);
    EXPECT_FLOAT_EQ(backend->gain, 1.0f);

    // Written straight to the store, not through setEffectEnabled, so the next playEffect must
    // notice a change made behind the service's back.
    eng::UserDefault::getInstance()->setBoolForKey("EFFECT", false);
    // Pins the number returned for a refused effect, with and without looping; both spellings are
    // the same value for a 32-bit unsigned.
    EXPECT_EQ(ParviAudio::playEffect("sfx/touch", false), 0xFFFFFFFFu);
    EXPECT_EQ(ParviAudio::playEffect("sfx/touch", true), static_cast<unsigned>(-1));
    EXPECT_EQ(calls().size(), 2u);
    // The off switch holds back effects only: the rest still reaches the engine.
    ParviAudio::preloadEffect("sfx/drag");
    ParviAudio::unloadEffect("sfx/drag");
    ParviAudio::stop(first);
    EXPECT_EQ(calls(), (Calls{"playEffect " + std::to_string(first) + " sfx/touch.ogg",
                              "playEffect " + std::to_string(second) + " sfx/pop.ogg loop", "preloadEffect sfx/drag.ogg",
                              "unloadEffect sfx/drag.ogg", "stopEffect " + std::to_string(first)}));
}

TEST_F(AudioServiceTest, MusicSwitchOffSilencesEveryThemeButNotPlainMusic) {
    ParviAudio::setMusicEnabled(false);
    ParviAudio::playMainTheme();
    ParviAudio::playGameTheme();
    ParviAudio::playGameTheme(2);
    // Seeded right before the ranged call, so a single draw inside it would move the sequence on
    // and make next differ from the first number after seed 99.
    eng::RandomEngine::seed(99);
    ParviAudio::playGameTheme(1, 3);
    EXPECT_TRUE(calls().empty());
    EXPECT_FALSE(ParviAudio::isBackgroundMusicPlaying());
    // Nothing is drawn either, so the switch does not shift the game's random sequence.
    int next = eng::randomInt(0, 1 << 30);
    eng::RandomEngine::seed(99);
    EXPECT_EQ(next, eng::randomInt(0, 1 << 30));

    ParviAudio::playBackgroundMusic("sfx/theme", true);
    EXPECT_EQ(calls(), (Calls{"playMusic sfx/theme.ogg loop"}));
    EXPECT_TRUE(ParviAudio::isBackgroundMusicPlaying());
}

TEST_F(AudioServiceTest, MainThemeStartsOnlyWhenNothingPlaysAndGameThemesReplaceTheMusic) {
    ParviAudio::playMainTheme();
    EXPECT_EQ(calls(), (Calls{"playMusic sfx/theme.ogg loop"}));
    ParviAudio::playMainTheme();  // already playing: untouched
    EXPECT_EQ(calls().size(), 1u);

    ParviAudio::playGameTheme();
    ParviAudio::playMainTheme();  // a game theme plays: the main theme waits
    ParviAudio::playGameTheme(3);
    // The second playMainTheme leaves no entry, while each playGameTheme adds a stop followed by a
    // play: 1 + 2 + 2 = 5 entries.
    EXPECT_EQ(calls(), (Calls{"playMusic sfx/theme.ogg loop", "stopMusic", "playMusic sfx/gameplay.ogg loop",
                              "stopMusic", "playMusic sfx/gameplay3.ogg loop"}));
    EXPECT_TRUE(ParviAudio::isBackgroundMusicPlaying());

    // The way back to the main theme is to stop the music first.
    ParviAudio::stopBackgroundMusic();
    ParviAudio::playMainTheme();
    EXPECT_EQ(calls().back(), "playMusic sfx/theme.ogg loop");
}

TEST_F(AudioServiceTest, RandomGameThemeComesFromTheSharedEngineWithinTheRange) {
    std::set<std::string> seen;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        eng::RandomEngine::seed(seed);
        int expected = eng::randomInt(1, 3);
        // Seeding again rewinds the engine, so playGameTheme makes the same draw that produced
        // expected. An extra draw before the choice, or another range, would break the match.
        eng::RandomEngine::seed(seed);
        ParviAudio::playGameTheme(1, 3);
        std::string want = "playMusic sfx/gameplay" + std::to_string(expected) + ".ogg loop";
        // Earlier rounds stay in the list, so only the last entry belongs to this seed.
        ASSERT_EQ(calls().back(), want) << "seed " << seed;
        seen.insert(want);
    }
    // Both ends of the range count: 1, 2 and 3 must each turn up within the 40 seeds.
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(AudioServiceTest, PauseAndResumeReachTheEngine) {
    ParviAudio::playBackgroundMusic("sfx/gameplay1", true);
    ParviAudio::pauseBackgroundMusic();
    ParviAudio::pauseAllEffects();
    // Paused music counts as not playing, although it has not been stopped and can be resumed.
    EXPECT_FALSE(ParviAudio::isBackgroundMusicPlaying());
    ParviAudio::resumeBackgroundMusic();
    ParviAudio::resumeAllEffects();
    ParviAudio::stopAllEffects();
    EXPECT_TRUE(ParviAudio::isBackgroundMusicPlaying());
    EXPECT_EQ(calls(), (Calls{"playMusic sfx/gameplay1.ogg loop", "pauseMusic", "pauseAllEffects", "resumeMusic",
                              "resumeAllEffects", "stopAllEffects"}));
}

TEST_F(AudioServiceTest, NamesOfAnyLengthPassThroughWhole) {
    auto& lines = captureTrace();
    std::string longName(3000, 'a');  // far beyond any fixed buffer
    ParviAudio::preloadEffect(longName);
    std::vector<std::string> names;
    for (auto& l : lines)
        if (l.find("\"op\":\"preloadEffect\"") != std::string::npos) names.push_back(l);
    // Must be an ASSERT, since names[0] is read next and would be out of bounds on an empty list.
    ASSERT_EQ(names.size(), 1u);
    // The quotes on both sides make this an exact match of all 3004 characters, so a name cut
    // short or missing its suffix fails.
    EXPECT_NE(names[0].find("\"name\":\"" + longName + ".ogg\""), std::string::npos);
}
