// The soak: every registered scene started and played by the monkey for KW_SOAK_SECONDS of game
// time, kept to that scene (`stay`: a way out builds it anew). A run the game ends itself (the
// goodbye scene, the exit dialog's yes) starts the scene again with the next monkey seed until the
// time is played.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "sim/harness.h"

namespace {

using sim::registeredScenes;

// A scene the game ends itself soon (the goodbye scene ends the run at 2 s) needs many starts.
constexpr int kMaxStarts = static_cast<int>(KW_SOAK_SECONDS) + 1;

class Soak : public ::testing::TestWithParam<std::string> {};

TEST_P(Soak, TheMonkeyPlaysTheSceneWithoutBreakingACheck) {
    const std::string& scene = GetParam();
    const auto began = std::chrono::steady_clock::now();
    double played = 0, inScene = 0, peakNodes = 0, peakLoops = 0;
    int starts = 0;
    while (played < KW_SOAK_SECONDS && starts < kMaxStarts) {
        ++starts;
        char script[64];
        std::snprintf(script, sizeof script, "monkey %.3f %d stay\n", KW_SOAK_SECONDS - played, starts);
        sim::Result r = sim::run({{"--start", scene}, script});
        ASSERT_EQ(r.status, 0) << scene << ", start " << starts << ":\n" << r.err.substr(0, 4000);
        auto summary = r.events("monkey");
        ASSERT_EQ(summary.size(), 1u) << r.err.substr(0, 600);
        const double thisStart = sim::num(*summary[0], "played");
        ASSERT_GT(thisStart, 0) << r.traceText.substr(0, 600);
        // Its time is the scene's own: the frames of a way out and back are all it spends elsewhere.
        EXPECT_GE(sim::num(*summary[0], "inScene"), 0.9 * thisStart - 1.0 / 60) << scene << ", start " << starts;
        played += thisStart;
        inScene += sim::num(*summary[0], "inScene");
        peakNodes = std::max(peakNodes, sim::num(*summary[0], "peakNodes"));
        peakLoops = std::max(peakLoops, sim::num(*summary[0], "peakLoops"));
    }
    // Each start plays what is left, in whole frames, so the total is the soak's time to a frame a start.
    EXPECT_NEAR(played, KW_SOAK_SECONDS, starts / 60.0) << scene << " in " << starts << " start(s)";
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("soak %s: %.0f s of game time (%.0f s in the scene) in %d start(s), %.2f s wall, peak %.0f live nodes, "
                "%.0f looping sounds\n",
                scene.c_str(), played, inScene, starts, wall, peakNodes, peakLoops);
    RecordProperty("wall_seconds", std::to_string(wall));
    RecordProperty("peak_nodes", std::to_string(peakNodes));
}

INSTANTIATE_TEST_SUITE_P(EveryScene, Soak, ::testing::ValuesIn(registeredScenes()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
