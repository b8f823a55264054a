// Sound for every scene: the player's effect and music switches (kept in the settings store),
// the ".ogg" suffix on sound names, and the menu and game themes.
// Sound names are written without suffix everywhere ("sfx/touch"). Main thread only.
#pragma once

#include <string>

class ParviAudio {
public:
    // What playEffect returns when effects are switched off: -1 as an unsigned id.
    static constexpr unsigned int kNoEffect = 0xFFFFFFFFu;
    // Settings-store keys of the two switches (both default true).
    static constexpr const char* kEffectKey = "EFFECT";
    static constexpr const char* kMusicKey = "MUSIC";

    static bool isEffectEnabled();
    static void setEffectEnabled(bool on);
    static bool isMusicEnabled();
    static void setMusicEnabled(bool on);

    // The engine's effect id, or kNoEffect with effects off.
    static unsigned int playEffect(const std::string& name, bool loop = false);
    static void stop(unsigned int effectId);
    static void stopAllEffects();
    static void pauseAllEffects();
    static void resumeAllEffects();
    static void preloadEffect(const std::string& name);
    static void unloadEffect(const std::string& name);

    // Plays whatever the music switch says; the themes below are the ones that obey it.
    static void playBackgroundMusic(const std::string& name, bool loop = false);
    static void stopBackgroundMusic();  // keeps the music's data loaded
    static void pauseBackgroundMusic();
    static void resumeBackgroundMusic();
    static bool isBackgroundMusicPlaying();

    // "sfx/theme" looped, only when nothing plays: music already playing (a game theme) wins.
    static void playMainTheme();
    // Replace any music with "sfx/gameplay", "sfx/gameplay<n>" or a number drawn in [low, high].
    static void playGameTheme();
    static void playGameTheme(int n);
    static void playGameTheme(int low, int high);
};
