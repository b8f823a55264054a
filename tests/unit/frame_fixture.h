// Fixtures for the game library's frame and services.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/AudioEngine.h"
#include "engine/FileUtils.h"
#include "engine/SceneRegistry.h"
#include "engine/UserDefault.h"
#include "frame/GlobalVar.h"
#include "frame/ParviRes.h"
#include "frame/SceneBase.h"
#include "support.h"

// The engine fixture with the placeholder asset kit on the search paths and a private writable
// folder (a fresh settings store), both put back after each test.
class SandboxTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        namespace fs = std::filesystem;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = (fs::temp_directory_path() /
               ("kw-frame-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name()))
                  .string() +
              "/";
        fs::create_directories(dir);
        auto* files = eng::FileUtils::getInstance();
        oldPaths = files->getSearchPaths();
        oldWritable = files->getWritablePath();
        files->setSearchPaths({KW_ASSETS_DIR});
        files->setWritablePath(dir);
        eng::UserDefault::reset();
    }
    void TearDown() override {
        EngineTest::TearDown();  // scenes go before the settings and files they may still use
        eng::UserDefault::reset();
        auto* files = eng::FileUtils::getInstance();
        files->setSearchPaths(oldPaths);
        files->setWritablePath(oldWritable);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Whether a trace line contains every one of the pieces.
    template <class Pieces>
    static bool holdsAll(const std::string& line, const Pieces& pieces) {
        return std::all_of(pieces.begin(), pieces.end(),
                           [&](const auto& p) { return line.find(p) != std::string::npos; });
    }

    std::string dir, oldWritable;
    std::vector<std::string> oldPaths;
};

// The sandbox with the game's texture packs loaded, the recording audio back end, and the
// layout globals put back after each test.
class FrameTest : public SandboxTest {
protected:
    // The game's texture packs, as the app loads them at start.
    static void loadGamePacks() {
        for (int i = 0; i < 6; ++i) ParviRes::loadTexturePack("Kiwadorin-" + std::to_string(i));
    }

    void SetUp() override {
        SandboxTest::SetUp();
        auto rec = std::make_unique<eng::RecordingBackend>();
        audio = rec.get();
        eng::AudioEngine::getInstance()->setBackend(std::move(rec));
        ParviRes::mode = 1;
        loadGamePacks();
        GlobalVar::relativeSize = eng::Vec2(0, 0);
        traceReplaces();
    }
    // Scene changes asked of the director go into the trace as the runner writes them:
    // {"ev":"replace","to":NAME,"fade":S}. Director::reset() drops this; call it again after one.
    static void traceReplaces() {
        eng::Director::getInstance()->onReplaceAsked = [](eng::Scene* s, float fade) {
            eng::TraceEvent("replace").field("to", eng::SceneRegistry::gameLayerName(s)).field("fade", fade);
        };
    }
    void TearDown() override {
        GlobalVar::relativeSize = eng::Vec2(0, 0);
        ParviRes::mode = 1;
        eng::SceneRegistry::setStartName("");
        eng::AudioEngine::getInstance()->setBackend(nullptr);
        SandboxTest::TearDown();
    }

    // Trace lines of one event kind that contain every one of the given pieces.
    static std::vector<std::string> linesWith(const std::vector<std::string>& lines,
                                              std::initializer_list<std::string> pieces) {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (holdsAll(l, pieces)) out.push_back(l);
        return out;
    }
    // The "t" of a trace line.
    static double timeOf(const std::string& line) {
        auto at = line.find("\"t\":");
        return at == std::string::npos ? -1 : std::stod(line.substr(at + 4));
    }

    eng::RecordingBackend* audio = nullptr;
};

// A game scene on a 16:9 window (the margin rx on the left) with the trace captured: the running
// scene's layer and the trace lines a test counts.
class GameSceneTest : public FrameTest {
protected:
    static constexpr float rx = 171;

    void SetUp() override {
        FrameTest::SetUp();
        GlobalVar::relativeSize = eng::Vec2(rx, 0);
        trace = &captureTrace();
    }

    // The running scene's game layer, of class T.
    template <class T>
    T* layer() const {
        eng::Scene* s = director()->getRunningScene();
        return s ? dynamic_cast<T*>(s->getChildByTag(SceneBase::kLayerTag)) : nullptr;
    }
    static void run(double seconds) { frames(static_cast<int>(std::lround(seconds * 60))); }
    static double now() { return director()->getTotalTime(); }

    // How many trace lines at or after `from` hold every piece.
    size_t count(std::initializer_list<const char*> pieces, size_t from = 0) const {
        return static_cast<size_t>(std::count_if(trace->begin() + static_cast<std::ptrdiff_t>(from), trace->end(),
                                                 [&](const std::string& l) { return holdsAll(l, pieces); }));
    }
    // Index of the first trace line at or after `from` holding every piece, or npos.
    size_t first(std::initializer_list<const char*> pieces, size_t from = 0) const {
        for (size_t i = from; i < trace->size(); ++i)
            if (holdsAll((*trace)[i], pieces)) return i;
        return std::string::npos;
    }
    // The times of those lines.
    std::vector<double> timesOf(std::initializer_list<const char*> pieces, size_t from = 0) const {
        std::vector<double> out;
        for (size_t i = from; i < trace->size(); ++i)
            if (holdsAll((*trace)[i], pieces)) out.push_back(timeOf((*trace)[i]));
        return out;
    }

    std::vector<std::string>* trace = nullptr;
};

// Puts a stand-in factory in a scene name's place for one test (none: the name is taken out)
// and the earlier one back after.
class SceneStandIn {
public:
    SceneStandIn(std::string name, eng::SceneRegistry::Factory factory)
        : name_(std::move(name)), saved_(eng::SceneRegistry::find(name_)) {
        if (factory)
            eng::SceneRegistry::add(name_, std::move(factory));
        else
            eng::SceneRegistry::remove(name_);
    }
    ~SceneStandIn() {
        if (saved_)
            eng::SceneRegistry::add(name_, saved_);
        else
            eng::SceneRegistry::remove(name_);
    }
    SceneStandIn(const SceneStandIn&) = delete;
    SceneStandIn& operator=(const SceneStandIn&) = delete;

private:
    std::string name_;
    eng::SceneRegistry::Factory saved_;
};
