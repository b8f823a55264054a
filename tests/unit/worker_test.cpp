// Worker threads of the game's own end with the engine, and nothing posts into an ended engine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/Director.h"
#include "engine/Scheduler.h"
#include "support.h"

using namespace eng;
using namespace std::chrono_literals;

namespace {

// Threads of this process with that name.
int threadsNamed(const std::string& name) {
    int n = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(task.path() / "comm");
        std::string comm;
        std::getline(in, comm);
        n += comm == name;
    }
    return n;
}

// Waits in real time (never stepping frames) until done(), at most `cap` seconds.
template <class F>
bool waitReal(F done, double cap = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(cap);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class WorkerTest : public EngineTest {
protected:
    Scheduler* scheduler() { return director()->getScheduler(); }
    // A worker that counts its calls and posts one increment of `delivered` to the main thread
    // for each.
    Scheduler::WorkerId startCounting(const std::string& name, std::chrono::milliseconds period) {
        return director()->startWorker(name, period, [this] {
            ++calls;
            Director::getInstance()->getScheduler()->performFunctionInMainThread([this] { ++delivered; });
        });
    }
    std::atomic<int> calls{0};
    int delivered = 0;  // main thread
};

TEST_F(WorkerTest, TheRunLoopsEndJoinsWorkersAndRefusesLaterPosts) {
    startCounting("kw-test-end", 1ms);
    ASSERT_TRUE(waitReal([&] { return calls >= 3; }));
    EXPECT_EQ(threadsNamed("kw-test-end"), 1);
    EXPECT_EQ(director()->workerCount(), 1u);
    frame();
    EXPECT_GE(delivered, 1);  // its posts run on the main thread at the next frame

    auto& lines = captureTrace();
    director()->end();
    // joined: the thread is gone and no call can come any more
    EXPECT_EQ(director()->workerCount(), 0u);
    EXPECT_EQ(threadsNamed("kw-test-end"), 0);
    const int callsAtEnd = calls;

    // a post from any thread after the end is dropped, with a log line
    size_t pending = scheduler()->pendingMainThreadFunctions();
    bool ran = false;
    std::thread([&] { Director::getInstance()->getScheduler()->performFunctionInMainThread([&] { ran = true; }); })
        .join();
    scheduler()->performFunctionInMainThread([&] { ran = true; });
    EXPECT_EQ(scheduler()->pendingMainThreadFunctions(), pending);
    EXPECT_EQ(logLines("the run loop has ended"), 2u);
    scheduler()->runMainThreadQueue();
    EXPECT_FALSE(ran);

    // and no new worker starts
    lines.clear();
    EXPECT_EQ(startCounting("kw-test-late", 1ms), 0u);
    EXPECT_EQ(logLines("kw-test-late"), 1u);
    EXPECT_EQ(threadsNamed("kw-test-late"), 0);
    EXPECT_EQ(calls, callsAtEnd);
}

TEST_F(WorkerTest, ResetWakesASleepingWorkerAndDeliversWhatItPosted) {
    // It fires at once, then would sleep for an hour: only a wake-up lets the reset return.
    startCounting("kw-test-reset", std::chrono::hours(1));
    ASSERT_TRUE(waitReal([&] { return scheduler()->pendingMainThreadFunctions() == 1; }));
    EXPECT_EQ(delivered, 0);
    Director::reset();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(delivered, 1);  // the reset runs the queue one last time
    EXPECT_EQ(threadsNamed("kw-test-reset"), 0);
    // the fresh director has no worker, and its queue takes posts
    EXPECT_EQ(director()->workerCount(), 0u);
    EXPECT_FALSE(scheduler()->isMainThreadQueueClosed());
    scene = Scene::create();
    director()->runWithScene(scene);
}

TEST_F(WorkerTest, StoppingOneWorkerLeavesTheOthersAndBadRequestsAreRefused) {
    std::atomic<int> other{0};
    auto a = startCounting("kw-test-a", 1ms);
    auto b = director()->startWorker("kw-test-b", 1ms, [&] { ++other; });
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    ASSERT_TRUE(waitReal([&] { return calls >= 2 && other >= 2; }));
    director()->stopWorker(a);
    EXPECT_EQ(threadsNamed("kw-test-a"), 0);
    EXPECT_EQ(scheduler()->findWorker(a), nullptr);
    const int callsOfA = calls;
    const int before = other;
    ASSERT_TRUE(waitReal([&] { return other > before + 2; }));  // b goes on
    EXPECT_EQ(calls, callsOfA);
    EXPECT_EQ(director()->workerCount(), 1u);
    director()->stopWorker(12345);  // unknown: ignored

    captureTrace();
    EXPECT_EQ(director()->startWorker("kw-test-zero", 0ms, [] {}), 0u);
    EXPECT_EQ(director()->startWorker("kw-test-nofn", 1ms, nullptr), 0u);
    EXPECT_EQ(logLines("startWorker"), 2u);
    EXPECT_EQ(director()->workerCount(), 1u);
}

TEST_F(WorkerTest, AThrowingFunctionIsLoggedAndTheWorkerGoesOn) {
    captureTrace();
    std::atomic<int> n{0};
    director()->startWorker("kw-test-throw", 1ms, [&] {
        ++n;
        throw std::runtime_error("no network");
    });
    ASSERT_TRUE(waitReal([&] { return n >= 2; }));
    Director::reset();
    EXPECT_GE(logLines("kw-test-throw"), 2u);
    EXPECT_GE(logLines("no network"), 2u);
    scene = Scene::create();
    director()->runWithScene(scene);
}

}  // namespace
