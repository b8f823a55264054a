// Test fixture: a fresh director with a running empty scene, and frame stepping by hand.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/Director.h"
#include "engine/Json.h"
#include "engine/Ref.h"
#include "engine/Trace.h"

// A scripted random source for the rules models (any of them takes it for its (lo, hi) draws):
// each draw takes the next value, which must lie in the range asked for; a draw past the script
// fails the test and gives the low end.
inline std::function<int(int, int)> scriptedRandom(std::deque<int> values) {
    return [values](int lo, int hi) mutable {
        if (values.empty()) {
            ADD_FAILURE() << "more draws than scripted";
            return lo;
        }
        int v = values.front();
        values.pop_front();
        EXPECT_GE(v, lo);
        EXPECT_LE(v, hi);
        return v;
    };
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::setLogToStderr(false);
        eng::Director::reset();
        scene = eng::Scene::create();
        director()->runWithScene(scene);
    }
    void TearDown() override {
        eng::trace::setSink(nullptr);
        eng::Director::reset();
        eng::setLogToStderr(true);
    }
    static eng::Director* director() { return eng::Director::getInstance(); }
    static void frame() { director()->step(1.0f / 60); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Captures trace lines while alive.
    std::vector<std::string>& captureTrace() {
        eng::trace::setSink([this](const std::string& l) { traceLines.push_back(l); });
        return traceLines;
    }
    // What the node adds to a dump, as one JSON object.
    static std::string describeJson(const eng::Node* n) {
        eng::JsonWriter w;
        w.beginObject();
        n->describe(w);
        w.endObject();
        return w.str();
    }
    // Captured lines that contain `needle`.
    size_t countTraced(std::string_view needle) const {
        size_t n = 0;
        for (const auto& l : traceLines) n += l.find(needle) != std::string::npos;
        return n;
    }
    // Captured log lines; with `about`, only those that mention it.
    size_t logLines(std::string_view about = {}) const {
        size_t n = 0;
        for (const auto& l : traceLines)
            n += l.find(R"("ev":"log")") != std::string::npos && l.find(about) != std::string::npos;
        return n;
    }
    // Captured events of one kind ("asset", "log" ...) without their time stamp.
    std::vector<std::string> events(std::string_view ev) const {
        std::vector<std::string> out;
        std::string tag = "\"ev\":\"" + std::string(ev) + "\"";
        for (const auto& l : traceLines)
            if (l.find(tag) != std::string::npos) out.push_back("{" + l.substr(l.find(",\"ev\"") + 1));
        return out;
    }
    // A fresh empty directory for the running test; the path ends in '/'.
    static std::string freshTestDir(const std::string& what) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::filesystem::path p = std::filesystem::temp_directory_path() /
                                  ("kw-" + what + "-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p);
        return p.string() + "/";
    }
    eng::Scene* scene = nullptr;
    std::vector<std::string> traceLines;
};
