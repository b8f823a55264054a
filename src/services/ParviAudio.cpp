/*
 * Turns calls made with suffixless sound names into calls on the engine's audio singleton. The two
 * switches are read from the settings store at each use, so no copy here has to be kept in step.
 * They are checked only where a sound or theme is about to start: switching one off leaves what
 * already plays running until a caller stops it. Stop, pause, resume and preload calls pass
 * straight to the engine whatever the switches say.
 */
#include "services/ParviAudio.h"

#include <cstdio>

#include "engine/AudioEngine.h"
#include "engine/Random.h"
#include "engine/Trace.h"
#include "engine/UserDefault.h"

namespace {

// The file name of a sound: its name with the suffix. Built as a string, so a name of any
// length reaches the engine whole (a fixed buffer here once cut long names).
std::string fileOf(const std::string& name) { return name + ".ogg"; }

eng::AudioEngine* audio() { return eng::AudioEngine::getInstance(); }

// Does not look at the music switch itself, so both callers check it first. The new theme is
// looped.
void replaceMusicWithTheme(const char* name) {
    audio()->stopBackgroundMusic(false);
    ParviAudio::playBackgroundMusic(name, true);
}

}  // namespace

bool ParviAudio::isEffectEnabled() { return eng::UserDefault::getInstance()->getBoolForKey(kEffectKey, true); }

void ParviAudio::setEffectEnabled(bool on) { eng::UserDefault::getInstance()->setBoolForKey(kEffectKey, on); }

bool ParviAudio::isMusicEnabled() { return eng::UserDefault::getInstance()->getBoolForKey(kMusicKey, true); }

void ParviAudio::setMusicEnabled(bool on) { eng::UserDefault::getInstance()->setBoolForKey(kMusicKey, on); }

unsigned int ParviAudio::playEffect(const std::string& name, bool loop) {
    if (!isEffectEnabled()) return kNoEffect;
    return audio()->playEffect(fileOf(name), loop, 1.0f, 0.0f, 1.0f);
}

void ParviAudio::stop(unsigned int effectId) { audio()->stopEffect(effectId); }

void ParviAudio::stopAllEffects() { audio()->stopAllEffects(); }

void ParviAudio::pauseAllEffects() { audio()->pauseAllEffects(); }

void ParviAudio::resumeAllEffects() { audio()->resumeAllEffects(); }

void ParviAudio::preloadEffect(const std::string& name) { audio()->preloadEffect(fileOf(name)); }

void ParviAudio::unloadEffect(const std::string& name) { audio()->unloadEffect(fileOf(name)); }

void ParviAudio::playBackgroundMusic(const std::string& name, bool loop) {
    audio()->playBackgroundMusic(fileOf(name), loop);
}

void ParviAudio::stopBackgroundMusic() { audio()->stopBackgroundMusic(false); }

void ParviAudio::pauseBackgroundMusic() { audio()->pauseBackgroundMusic(); }

void ParviAudio::resumeBackgroundMusic() { audio()->resumeBackgroundMusic(); }

bool ParviAudio::isBackgroundMusicPlaying() { return audio()->isBackgroundMusicPlaying(); }

void ParviAudio::playMainTheme() {
    if (audio()->isBackgroundMusicPlaying() || !isMusicEnabled()) return;
    playBackgroundMusic("sfx/theme", true);
}

void ParviAudio::playGameTheme() {
    if (isMusicEnabled()) replaceMusicWithTheme("sfx/gameplay");
}

void ParviAudio::playGameTheme(int n) {
    if (!isMusicEnabled()) return;
    // The longest result is 12 characters of prefix, 11 for an int such as -2147483648 and the
    // terminator: 24 bytes of the 32.
    char name[32];
    std::snprintf(name, sizeof name, "sfx/gameplay%d", n);
    replaceMusicWithTheme(name);
}

// With music off nothing is drawn, so the switch does not shift the game's random sequence.
void ParviAudio::playGameTheme(int low, int high) {
    // A draw of 3 goes to the one-number form and plays "sfx/gameplay3".
    if (isMusicEnabled()) playGameTheme(eng::randomInt(low, high));
}
