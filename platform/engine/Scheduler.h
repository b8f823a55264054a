// The scheduler: per-frame updates and timed selectors, the run-on-main-thread queue, and the
// worker threads of the game's own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eng {

class ActionManager;

// A thread that calls a function at once and then every `period` of real time until it is
// stopped. The function runs on the thread: it must not touch the game's state, only hand work
// to the main thread (Scheduler::performFunctionInMainThread).
class WorkerThread {
public:
    WorkerThread(std::string name, std::chrono::milliseconds period, std::function<void()> fn);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Wakes the thread, lets a call in progress finish and joins it; nothing runs afterwards.
    void stop();
    const std::string& name() const { return name_; }
    // Calls of the function so far (any thread).
    uint64_t calls() const;

private:
    void run();
    std::string name_;
    std::chrono::milliseconds period_;
    std::function<void()> fn_;
    mutable std::mutex m_;
    std::condition_variable wake_;
    bool stopping_ = false;
    uint64_t calls_ = 0;
    std::thread thread_;
};

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned REPEAT_FOREVER = 0xFFFFFFFEu;

    Scheduler();
    ~Scheduler();

    // Per-frame update of a target; lower priority runs first.
    void scheduleUpdate(void* target, int priority, bool paused, Callback fn);
    void unscheduleUpdate(void* target);
    // A selector: after `delay`, then every `interval` seconds (every frame for 0),
    // repeated `repeat` more times after the first call (REPEAT_FOREVER for ever).
    // A second schedule with the same target and key updates its interval.
    void schedule(Callback fn, void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, const void* target) const;
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(const void* target) const;

    // The only thread-safe entry of the engine: runs fn on the main thread at the next frame.
    // Once the queue is closed (the run loop has ended) a post is dropped with a log line.
    void performFunctionInMainThread(std::function<void()> fn);
    size_t pendingMainThreadFunctions() const;
    // Runs what other threads posted (also done at the start of update()).
    void runMainThreadQueue();
    // Refuses every later post. What was posted before still runs with the next update.
    void closeMainThreadQueue();
    bool isMainThreadQueueClosed() const;

    // Worker threads, owned here so that they end before the engine they post to: the
    // director's end() and reset() stop them all. Main thread. Returns 0 (and logs) for a
    // period that is not positive or a closed queue.
    using WorkerId = uint64_t;
    WorkerId startWorker(std::string name, std::chrono::milliseconds period, std::function<void()> fn);
    // Record and replay of a run (the desktop runner): what a worker calls instead of its function,
    // given the worker's name and function at its start; an empty hook for the function itself.
    using WorkerHook = std::function<std::function<void()>(const std::string& name, std::function<void()> fn)>;
    static void setWorkerHook(WorkerHook hook);
    // Stops one worker and waits for it; unknown ids are ignored.
    void stopWorker(WorkerId id);
    void stopAllWorkers();
    size_t workerCount() const { return workers_.size(); }
    const WorkerThread* findWorker(WorkerId id) const;

    void setTimeScale(float s) { timeScale_ = s; }
    float getTimeScale() const { return timeScale_; }
    ActionManager* getActionManager() const { return actionManager_; }

    void update(float dt);

private:
    struct Timer {
        void* target;
        std::string key;
        Callback fn;
        double interval, delay, elapsed = 0;
        unsigned repeat, timesFired = 0;
        bool useDelay;
        bool dead = false;
        bool paused = false;  // the target is in paused_
    };
    struct Update {
        void* target;
        int priority;
        Callback fn;
        bool dead = false;
        bool paused = false;  // the target is in paused_
    };
    Timer* findTimer(const std::string& key, const void* target) const;
    // paused_ is the truth; each entry carries a copy of its target's state, so a frame asks
    // no set for every update and timer. Both change only here.
    void setPaused(const void* target, bool paused);

    std::vector<Update*> updates_;
    std::vector<Timer*> timers_;
    std::unordered_set<const void*> paused_;
    ActionManager* actionManager_;
    float timeScale_ = 1;
    bool updating_ = false;

    mutable std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;
    std::vector<std::function<void()>> running_;
    bool queueClosed_ = false;  // under queueMutex_

    static WorkerHook& workerHook();
    std::map<WorkerId, std::unique_ptr<WorkerThread>> workers_;
    WorkerId nextWorker_ = 1;
};

}  // namespace eng
