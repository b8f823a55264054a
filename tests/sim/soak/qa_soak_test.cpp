// The soak: every registered scene started and played by the monkey for KW_SOAK_SECONDS of game
// time. A run the game ends itself (the goodbye scene, the exit dialog's yes) starts the scene
// again with the next monkey seed until the time is played.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "sim/harness.h"

namespace {

using sim::registeredScenes;

constexpr int kMaxStarts = 40;

class Soak : public ::testing::TestWithParam<std::string> {};

TEST_P(Soak, TheMonkeyPlaysTheSceneWithoutBreakingACheck) {
    const std::string& scene = GetParam();
    const auto began = std::chrono::steady_clock::now();
    double played = 0, peakNodes = 0, peakLoops = 0;
    int starts = 0;
    while (played < KW_SOAK_SECONDS && starts < kMaxStarts) {
        ++starts;
        char script[64];
        std::snprintf(script, sizeof script, "monkey %.3f %d\n", KW_SOAK_SECONDS - played, starts);
        sim::Result r = sim::run({{"--start", scene}, script});
        ASSERT_EQ(r.status, 0) << scene << ", start " << starts << ":\n" << r.err.substr(0, 4000);
        auto summary = r.events("monkey");
        ASSERT_EQ(summary.size(), 1u) << r.err.substr(0, 600);
        played += sim::num(*summary[0], "t") > 0 ? sim::num(*summary[0], "t") : 1.0 / 60;
        peakNodes = std::max(peakNodes, sim::num(*summary[0], "peakNodes"));
        peakLoops = std::max(peakLoops, sim::num(*summary[0], "peakLoops"));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("soak %s: %.0f s of game time in %d start(s), %.2f s wall, peak %.0f live nodes, %.0f looping sounds\n",
                scene.c_str(), played, starts, wall, peakNodes, peakLoops);
    RecordProperty("wall_seconds", std::to_string(wall));
    RecordProperty("peak_nodes", std::to_string(peakNodes));
}

INSTANTIATE_TEST_SUITE_P(EveryScene, Soak, ::testing::ValuesIn(registeredScenes()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
