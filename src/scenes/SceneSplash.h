// The first scene of every start: reports the start to the content server, reads the player's
// stored choices, shows the studio's logo with its jingle and loads the game's texture packs
// behind a filling bar, then hands over to the loading scene. A timed sequence with no input.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "frame/SceneBase.h"

class SceneSplash : public SceneBase {
public:
    KW_SCENE_MEMBERS;

    // The pack of the splash's own pictures; loaded only while it runs.
    static constexpr const char* kPack = "SceneSplash";
    static constexpr const char* kInstallPath = "/api/app_install";
    static constexpr const char* kOpenPath = "/api/app_open";
    // Settings-store key: true until the install report has gone out once.
    static constexpr const char* kFirstStartKey = "f_st";

    // --- start reports
    // A query value with everything but letters, digits, '.' and '_' percent-encoded, so a
    // host answer holding '&', '=', '#' or a space cannot rewrite the query; real package
    // names go out unchanged.
    static std::string encodeQueryValue(std::string_view value);
    // base + path + "?key=…&platform=android&package=…", and nothing else about the device.
    static std::string reportUrl(std::string_view base, std::string_view path, std::string_view key,
                                 std::string_view packageName);
    // The install report on the installation's first start (after clearing "f_st", so a failed
    // one is not repeated), then the open report. Fire and forget: no answer is read.
    static void sendStartReports();

    // --- timing of the logo
    static constexpr int kStreakCount = 9;
    struct Timing {
        std::array<float, kStreakCount> streakDelay{};  // when each streak starts to cross
        float loadAt = 0;                              // when the packs start loading
    };
    // The streak delays and the start of the loading, drawn from the shared random engine:
    // 1.5 s, then 0.2 to 0.4 s more for each streak; loading 1.5 s after the ninth step, so
    // between 4.8 and 6.6 s.
    static Timing drawTiming();

protected:
    // The whole timed sequence: it has no opening or closing of its own.
    void buildContent() override;
    void playOpening() override {}
    Route routeFor(int code) const override;
    bool hasLayoutShift() const override { return false; }
    bool hasTouchListener() const override { return false; }
    bool hasKeyListener() const override { return false; }
    // The reports go out first.
    bool reportsScreenAtBuild() const override { return false; }

private:
    void playParviStudio();
    void loadAsset();
    void finish();
};
