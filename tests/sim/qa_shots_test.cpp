// Every registered scene's settled opening screen, in three window shapes, against the reference
// shots in tests/shots/ (rewritten on purpose only, by `make shots`).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/harness.h"

namespace {

using sim::registeredScenes;

struct Shape {
    const char* name;
    const char* window;
};
constexpr Shape kShapes[] = {{"4x3", "640x480"}, {"16x9", "854x480"}, {"19.5x9", "1040x480"}};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ReferenceShots, EveryScenesOpeningScreenMatchesItsShotInThreeShapes) {
    const std::string shots = std::string(KW_SOURCE_DIR) + "/tests/shots/";
    const std::string settle = slurp(shots + "opening.script");
    ASSERT_FALSE(settle.empty());
    auto scenes = registeredScenes();
    ASSERT_GT(scenes.size(), 3u);
    for (const std::string& scene : scenes)
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(scene + " " + shape.name);
            const std::string ref = shots + scene + "-" + shape.name + ".png";
            ASSERT_TRUE(std::filesystem::exists(ref)) << ref << " is missing: `make shots` writes it";
            sim::Result r = sim::run({{"--window", shape.window, "--start", scene}, settle + "expect-shot " + ref + "\n"});
            EXPECT_EQ(r.status, 0) << r.err.substr(0, 600) << "\n(if the change is meant, `make shots` rewrites them)";
        }
}

}  // namespace
