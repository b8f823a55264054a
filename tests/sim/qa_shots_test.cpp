// Every registered scene's settled opening screen, in three window shapes, against the reference
// shots in tests/shots/ (rewritten on purpose only, by `make shots`).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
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
    // The moment each scene's opening is over (tests/shots/settle.txt: "SCENE SECONDS" lines and a
    // default), as `make shots` and `make gallery` read it.
    std::map<std::string, std::string> settle;
    std::istringstream table(slurp(shots + "settle.txt"));
    for (std::string line; std::getline(table, line);) {
        std::istringstream words(line);
        std::string scene, seconds;
        if (words >> scene >> seconds && scene[0] != '#') settle[scene] = seconds;
    }
    ASSERT_TRUE(settle.count("default"));
    auto scenes = registeredScenes();
    for (auto& [scene, seconds] : settle)
        EXPECT_TRUE(scene == "default" || std::find(scenes.begin(), scenes.end(), scene) != scenes.end())
            << "settle.txt names " << scene << ", which is not a registered scene";
    ASSERT_GT(scenes.size(), 3u);
    for (const std::string& scene : scenes)
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(scene + " " + shape.name);
            const std::string ref = shots + scene + "-" + shape.name + ".png";
            ASSERT_TRUE(std::filesystem::exists(ref)) << ref << " is missing: `make shots` writes it";
            const std::string wait = settle.count(scene) ? settle[scene] : settle["default"];
            sim::Result r = sim::run({{"--window", shape.window, "--start", scene}, "wait " + wait + "\nexpect-shot " + ref + "\n"});
            EXPECT_EQ(r.status, 0) << r.err.substr(0, 600) << "\n(if the change is meant, `make shots` rewrites them)";
        }
}

}  // namespace
