// The scheduler: per-frame updates and timed selectors, plus the run-on-main-thread queue.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eng {

class ActionManager;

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
    void performFunctionInMainThread(std::function<void()> fn);
    size_t pendingMainThreadFunctions() const;
    // Runs what other threads posted (also done at the start of update()).
    void runMainThreadQueue();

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
    };
    struct Update {
        void* target;
        int priority;
        Callback fn;
        bool dead = false;
    };
    Timer* findTimer(const std::string& key, const void* target) const;

    std::vector<Update*> updates_;
    std::vector<Timer*> timers_;
    std::unordered_set<const void*> paused_;
    ActionManager* actionManager_;
    float timeScale_ = 1;
    bool updating_ = false;

    mutable std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;
    std::vector<std::function<void()>> running_;
};

}  // namespace eng
