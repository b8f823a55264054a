/*
 * Drives one frame at a time: update() scales the time step, runs the functions other threads
 * posted, then the actions, the per-frame updates and the timers. Unscheduling only marks an entry
 * dead; update() deletes the dead ones after its loops, so a callback can unschedule its own entry
 * while it runs. Pauses are kept per target and copied into each entry. Worker threads run beside
 * the frames in real time and hand results over through the queue, which has its own mutex.
 */
#include "engine/Scheduler.h"

#include <pthread.h>

#include <algorithm>
#include <exception>

#include "engine/Action.h"
#include "engine/Trace.h"

namespace eng {

// --- worker threads

WorkerThread::WorkerThread(std::string name, std::chrono::milliseconds period, std::function<void()> fn)
    : name_(std::move(name)), period_(period), fn_(std::move(fn)) {
    // Started in the body, once the members are built, because run() uses the mutex, the flag and
    // the condition variable straight away.
    thread_ = std::thread([this] { run(); });
}

WorkerThread::~WorkerThread() {
    stop();
    // Only when the worker itself ended the engine: it cannot wait for itself.
    if (thread_.joinable()) thread_.detach();
}

void WorkerThread::stop() {
    {
        // Without the lock the flag could be set between the worker's test of it and its sleep,
        // and the wake-up would be lost for a whole period.
        std::lock_guard<std::mutex> lock(m_);
        stopping_ = true;
    }
    wake_.notify_all();
    // A thread cannot join itself, so a call from the worker's own function skips the join.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

uint64_t WorkerThread::calls() const {
    std::lock_guard<std::mutex> lock(m_);
    return calls_;
}

void WorkerThread::run() {
    // Named for debuggers and crash reports (at most 15 characters).
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    std::unique_lock<std::mutex> lock(m_);
    while (!stopping_) {
        ++calls_;
        // The mutex is free while the function runs, so calls() and the flag change in stop() need
        // not wait for a long call.
        lock.unlock();
        // An exception that leaves a thread's function ends the process; caught here, it costs one
        // log line and the worker goes on.
        try {
            fn_();
        } catch (const std::exception& e) {
            log("worker %s: its function threw: %s", name_.c_str(), e.what());
        } catch (...) {
            log("worker %s: its function threw", name_.c_str());
        }
        lock.lock();
        // The predicate ends the wait early on a stop and ignores spurious wake-ups. The period
        // counts from the end of a call: a 30 ms function with a 100 ms period starts about every
        // 130 ms.
        wake_.wait_for(lock, period_, [this] { return stopping_; });
    }
}

// --- scheduler

Scheduler::Scheduler() : actionManager_(new ActionManager()) {}

Scheduler::~Scheduler() {
    // Workers go first, while the queue they post to still exists.
    stopAllWorkers();
    for (auto* u : updates_) delete u;
    for (auto* t : timers_) delete t;
    delete actionManager_;
}

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, Callback fn) {
    for (auto* u : updates_)
        if (u->target == target && !u->dead) {
            u->priority = priority;
            u->fn = std::move(fn);
            return;
        }
    auto* u = new Update{target, priority, std::move(fn)};
    // upper_bound puts the entry behind those of equal priority: a new 0 among 0, 0, 5 becomes the
    // third.
    auto pos = std::upper_bound(updates_.begin(), updates_.end(), u,
                                [](const Update* a, const Update* b) { return a->priority < b->priority; });
    updates_.insert(pos, u);
    // Only ever adds a pause: a target paused on purpose stays paused when it schedules more.
    if (paused) setPaused(target, true);
    u->paused = paused_.count(target) != 0;
}

void Scheduler::unscheduleUpdate(void* target) {
    for (auto* u : updates_)
        if (u->target == target) u->dead = true;
}

Scheduler::Timer* Scheduler::findTimer(const std::string& key, const void* target) const {
    for (auto* t : timers_)
        if (!t->dead && t->target == target && t->key == key) return t;
    return nullptr;
}

void Scheduler::schedule(Callback fn, void* target, float interval, unsigned repeat, float delay, bool paused,
                         const std::string& key) {
    if (Timer* t = findTimer(key, target)) {
        // Just the interval changes: the running timer keeps its callback, elapsed time and repeat
        // count, and the other arguments go unused.
        t->interval = interval;
        return;
    }
    // The last value makes the first wait `delay` when that is positive, and `interval` otherwise.
    auto* t = new Timer{target, key, std::move(fn), interval, delay, 0, repeat, 0, delay > 0};
    timers_.push_back(t);
    if (paused) setPaused(target, true);
    t->paused = paused_.count(target) != 0;
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (Timer* t = findTimer(key, target)) t->dead = true;
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return findTimer(key, target) != nullptr;
}

void Scheduler::unscheduleAllForTarget(void* target) {
    for (auto* t : timers_)
        if (t->target == target) t->dead = true;
    unscheduleUpdate(target);
    // Forgets the pause as well, or a later target at the same address would start out paused.
    setPaused(target, false);
}

void Scheduler::unscheduleAll() {
    for (auto* t : timers_) {
        t->dead = true;
        t->paused = false;
    }
    for (auto* u : updates_) {
        u->dead = true;
        u->paused = false;
    }
    paused_.clear();
}

void Scheduler::setPaused(const void* target, bool paused) {
    // insert and erase report whether the set really changed, so a repeated pause or resume skips
    // the walk over both lists.
    bool changed = paused ? paused_.insert(target).second : paused_.erase(target) != 0;
    if (!changed) return;
    for (auto* t : timers_)
        if (t->target == target) t->paused = paused;
    for (auto* u : updates_)
        if (u->target == target) u->paused = paused;
}

void Scheduler::pauseTarget(void* target) { setPaused(target, true); }
void Scheduler::resumeTarget(void* target) { setPaused(target, false); }
bool Scheduler::isTargetPaused(const void* target) const { return paused_.count(target) != 0; }

void Scheduler::performFunctionInMainThread(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (!queueClosed_) {
            queue_.push_back(std::move(fn));
            return;
        }
    }
    // Dropped outside the lock: what the function holds may post again as it goes.
    fn = nullptr;
    log("performFunctionInMainThread: the run loop has ended; a function posted to the main thread is dropped");
}

void Scheduler::closeMainThreadQueue() {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queueClosed_ = true;
}

bool Scheduler::isMainThreadQueueClosed() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return queueClosed_;
}

Scheduler::WorkerId Scheduler::startWorker(std::string name, std::chrono::milliseconds period,
                                           std::function<void()> fn) {
    if (period.count() <= 0 || !fn) {
        log("startWorker %s: needs a function and a period of at least 1 ms (got %lld ms)", name.c_str(),
            static_cast<long long>(period.count()));
        return 0;
    }
    if (isMainThreadQueueClosed()) {
        log("startWorker %s: the run loop has ended; no worker starts", name.c_str());
        return 0;
    }
    if (workerHook()) fn = workerHook()(name, std::move(fn));
    WorkerId id = nextWorker_++;
    workers_.emplace(id, std::make_unique<WorkerThread>(std::move(name), period, std::move(fn)));
    return id;
}

Scheduler::WorkerHook& Scheduler::workerHook() {
    static WorkerHook hook;
    return hook;
}

void Scheduler::setWorkerHook(WorkerHook hook) { workerHook() = std::move(hook); }

void Scheduler::stopWorker(WorkerId id) {
    auto it = workers_.find(id);
    if (it == workers_.end()) return;
    // Out of the table before the join, which can last as long as the call in progress.
    std::unique_ptr<WorkerThread> w = std::move(it->second);
    workers_.erase(it);
    w->stop();
}

void Scheduler::stopAllWorkers() {
    // Out of the table first: a worker's last call may not start another.
    auto all = std::move(workers_);
    workers_.clear();
    for (auto& [id, w] : all) w->stop();
}

const WorkerThread* Scheduler::findWorker(WorkerId id) const {
    auto it = workers_.find(id);
    return it == workers_.end() ? nullptr : it->second.get();
}

size_t Scheduler::pendingMainThreadFunctions() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return queue_.size();
}

void Scheduler::runMainThreadQueue() {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (queue_.empty()) return;
        // Taken under the lock but run outside it, so a function may post again without deadlock;
        // its post waits in queue_ for a later run.
        running_.swap(queue_);
    }
    for (auto& fn : running_) fn();
    running_.clear();
}

void Scheduler::update(float dt) {
    // The scale reaches actions, updates and timers alike, but not the workers' periods.
    dt *= timeScale_;
    updating_ = true;
    runMainThreadQueue();

    // The action manager runs before every other update, as engines do.
    actionManager_->update(dt);

    size_t nu = updates_.size();
    // By index, since a callback that schedules may reallocate the vector and invalidate
    // iterators.
    for (size_t i = 0; i < nu; ++i) {
        Update* u = updates_[i];
        if (!u->dead && !u->paused) u->fn(dt);
    }

    // Timers scheduled during this loop wait for the next frame.
    size_t nt = timers_.size();
    for (size_t i = 0; i < nt; ++i) {
        Timer* t = timers_[i];
        if (t->dead || t->paused) continue;
        // A 0.5 s timer at 0.45 with a dt of 0.1 reaches 0.55, fires and keeps 0.05. It fires at
        // most once a frame: a dt of 1.2 from zero gives one call and leaves 0.7, due again next
        // frame.
        t->elapsed += dt;
        double due = t->useDelay ? t->delay : t->interval;
        if (t->elapsed + kTimeEpsilon < due) continue;
        // carry the remainder so that a 0.5 s selector keeps its rhythm
        t->elapsed = std::max(0.0, t->elapsed - due);
        t->useDelay = false;
        // timesFired does not count this call yet: with repeat 2 it reads 0, 1, 2 over three
        // calls, and the third is the last.
        bool last = t->repeat != REPEAT_FOREVER && t->timesFired >= t->repeat;
        ++t->timesFired;
        // Marked before the callback runs, so the callback can schedule the same key again and get
        // a new timer, as findTimer() passes over dead ones.
        if (last) t->dead = true;
        // the callback may unschedule this timer or delete its target: copy it first
        Callback fn = t->fn;
        // The callback gets the nominal wait, 0.5 for a 0.5 s timer, not the time really passed; a
        // wait of zero passes the frame's dt.
        fn(static_cast<float>(due == 0 ? dt : due));
    }
    updating_ = false;

    auto isDeadU = [](Update* u) { if (u->dead) { delete u; return true; } return false; };
    // The predicate deletes what remove_if drops, and the kept pointers close up in their old
    // order.
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(), isDeadU), updates_.end());
    auto isDeadT = [](Timer* t) { if (t->dead) { delete t; return true; } return false; };
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), isDeadT), timers_.end());
}

}  // namespace eng
