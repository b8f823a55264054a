// What the network is busy with: downloads, HTTP requests and web-view loads that are running or
// whose answer waits for the next frame. Abandoned transfers are not listed: nothing will arrive
// for them. Main thread; asking also keeps answers flowing when nothing else polls the network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng::net {

struct Activity {
    std::string kind;         // "download", "http" or "web"
    std::string url;          // redacted
    std::string detail;       // destination and identifier of a download, tag of a request
    bool undelivered = false; // the answer is in and waits for the next frame
};

std::vector<Activity> inFlight();
size_t inFlightCount();
// One line naming each of them, "" when idle: "download http://…/a.png -> /w/a.png (id a.png); http …".
std::string describeInFlight();

// Record and replay of a run (the desktop runner). Transfers are numbered in the order they start,
// from 1. `delivered` hears each answer (cancelled ones too) as it reaches the game. With `rank`
// set, an answer that is in waits until rank(number) is 0 or more, and the answers of one frame
// are delivered in the order of their ranks. Main thread; empty functions for none.
void setDeliveryHooks(std::function<void(uint64_t number)> delivered, std::function<long(uint64_t number)> rank);
// Whether transfer `number` has its answer in and waiting to be delivered.
bool isAnswerWaiting(uint64_t number);

}  // namespace eng::net
