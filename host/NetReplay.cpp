// Replay event for event with the network: a recording carries the frame at which each network
// answer and each firing of the game's worker threads reached the game (`net-answer N`,
// `worker NAME`), since both come on the clock and a headless replay runs far ahead of it. A
// script with such lines holds every answer until its frame (waiting in real time for one that is
// not in yet) and fires the workers only where the recording says.
#include "NetReplay.h"

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "Executor.h"
#include "Recorder.h"
#include "Script.h"
#include "engine/Director.h"
#include "engine/Scheduler.h"
#include "engine/net/NetActivity.h"

namespace kw {

namespace {

constexpr double kAnswerWaitSeconds = 60;

bool g_replaying = false;
std::map<uint64_t, long> g_allowed;  // transfer number -> its place in the recording
std::map<std::string, std::function<void()>> g_workers;  // replay: the functions the clock no longer calls

const char* const kNetAnswer = "net-answer";
const char* const kWorker = "worker";

CommandRow netAnswer{{kNetAnswer, "N",
                      "(recordings) the answer of the run's N-th network transfer reaches the game in the next frame; "
                      "waits up to 60 s of real time for it to come in",
                      [](Command& c, ParseState&) -> std::string {
                          if (c.nums[0] < 1) return "N counts transfers from 1, got 0";
                          return "";
                      },
                      [](Executor& ex, const Command& c) {
                          const auto n = static_cast<uint64_t>(c.nums[0]);
                          g_allowed.emplace(n, static_cast<long>(g_allowed.size()));
                          auto deadline = std::chrono::steady_clock::now() +
                                          std::chrono::duration<double>(kAnswerWaitSeconds);
                          while (!eng::net::isAnswerWaiting(n)) {
                              // Nothing is on its way that could be it: the run has parted from the
                              // recording (another server, or none).
                              bool coming = false;
                              for (auto& a : eng::net::inFlight()) coming = coming || !a.undelivered;
                              if (!coming || std::chrono::steady_clock::now() >= deadline) {
                                  std::string busy = eng::net::describeInFlight();
                                  ex.fail(c, "the answer of transfer " + std::to_string(n) + " did not come in (" +
                                                 (busy.empty() ? std::string("nothing is in flight") : "in flight: " + busy) +
                                                 "); is the server the recording used up?");
                                  return Outcome::Fail;
                              }
                              std::this_thread::sleep_for(std::chrono::milliseconds(1));
                          }
                          return Outcome::Next;
                      }}};

CommandRow worker{{kWorker, "NAME", "(recordings) the game's worker thread NAME fires, before the next frame", nullptr,
                   [](Executor& ex, const Command& c) {
                       auto it = g_workers.find(c.strs[0]);
                       if (it == g_workers.end()) {
                           std::string known;
                           for (auto& [name, fn] : g_workers) known += (known.empty() ? "" : ", ") + name;
                           ex.fail(c, "no worker " + quoted(c.strs[0]) + " has started (started: " +
                                          (known.empty() ? std::string("none") : known) + ")");
                           return Outcome::Fail;
                       }
                       Recorder::get().timing(c.text);
                       it->second();
                       return Outcome::Next;
                   }}};

}  // namespace

void prepareNetReplay(const std::vector<Command>& script, bool recording) {
    for (const Command& c : script)
        if (c.words[0] == kNetAnswer || c.words[0] == kWorker) g_replaying = true;
    eng::net::setDeliveryHooks(
        recording ? [](uint64_t n) { Recorder::get().timing(std::string(kNetAnswer) + " " + std::to_string(n)); }
                  : std::function<void(uint64_t)>(),
        g_replaying ? [](uint64_t n) {
            auto it = g_allowed.find(n);
            return it == g_allowed.end() ? -1L : it->second;
        }
                    : std::function<long(uint64_t)>());
    if (g_replaying) {
        // The worker's thread calls nothing; the recording's `worker` lines call its function.
        eng::Scheduler::setWorkerHook([](const std::string& name, std::function<void()> fn) {
            g_workers[name] = std::move(fn);
            return [] {};
        });
    } else if (recording) {
        // A mark goes to the main thread just before what the worker hands over, so it is heard
        // in the frame that work runs in.
        eng::Scheduler::setWorkerHook([](const std::string& name, std::function<void()> fn) {
            return [name, fn] {
                eng::Director::getInstance()->getScheduler()->performFunctionInMainThread(
                    [name] { Recorder::get().timing(std::string(kWorker) + " " + name); });
                fn();
            };
        });
    }
}

bool replayingNetwork() { return g_replaying; }

}  // namespace kw
