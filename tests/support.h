// Test fixture: a fresh director with a running empty scene, and frame stepping by hand.
#pragma once

#include <gtest/gtest.h>

#include <thread>

#include "engine/Director.h"
#include "engine/Ref.h"
#include "engine/Trace.h"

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
    eng::Scene* scene = nullptr;
    std::vector<std::string> traceLines;
};
