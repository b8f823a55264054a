#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "harness.h"

namespace {

// Width and height from a PNG's header; zeros when it is not a PNG.
std::pair<uint32_t, uint32_t> pngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

TEST(Screenshots, ShotWritesAPictureOfTheWindowSizeAndLeavesTheTraceAlone) {
    const std::vector<std::string> args = {"--window", "640x360", "--start", "ScenePilihBermain"};
    auto with = sim::run({args, "wait 0.5\nshot a.png\nwait 0.5\nshot b.png\n"});
    ASSERT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(pngSize(with.file("a.png")), (std::pair<uint32_t, uint32_t>{640, 360}));
    EXPECT_EQ(pngSize(with.file("b.png")), (std::pair<uint32_t, uint32_t>{640, 360}));
    // Drawing is no part of what the game does.
    auto without = sim::run({args, "wait 0.5\nwait 0.5\n"});
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(with.traceText, without.traceText);
}

// The shared objects a run loaded, as the dynamic loader lists them on standard error.
std::string librariesLoaded(const sim::Run& run) {
    ::setenv("LD_DEBUG", "files", 1);
    auto r = sim::run(run);
    ::unsetenv("LD_DEBUG");
    EXPECT_EQ(r.status, 0) << r.err;
    return r.err;
}

// The window module, with SDL, loads when a run first draws; HTTP when a request can go out
// (the kit's servers never resolve, so a start from the splash loads no libcurl).
TEST(Screenshots, AHeadlessRunLoadsNoSdlAndNoCurlUntilItDraws) {
    for (const char* start : {"SceneSplash", "SceneMenu"}) {
        const std::string quiet = librariesLoaded({{"--start", start}, "wait 0.5\n"});
        EXPECT_NE(quiet.find("file=libstdc++"), std::string::npos) << "LD_DEBUG had no effect:\n" << quiet;
        EXPECT_EQ(quiet.find("file=libSDL2"), std::string::npos) << start;
        EXPECT_EQ(quiet.find("kiwadorin-window"), std::string::npos) << start;
        EXPECT_EQ(quiet.find("file=libcurl"), std::string::npos) << start;
    }
    const std::string drawn = librariesLoaded({{"--start", "SceneMenu"}, "wait 0.5\nshot a.png\n"});
    EXPECT_NE(drawn.find("kiwadorin-window"), std::string::npos);
    EXPECT_NE(drawn.find("file=libSDL2"), std::string::npos);
}

TEST(Screenshots, AShotThatCannotBeWrittenFailsTheRun) {
    auto r = sim::run({{}, "shot /proc/nowhere/a.png\nwait 1\n"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("script.txt:1: shot /proc/nowhere/a.png"), std::string::npos) << r.err;
}

}  // namespace
