// What the network is busy with: downloads, HTTP requests and web-view loads that are running or
// whose answer waits for the next frame. Abandoned transfers are not listed: nothing will arrive
// for them. Main thread; asking also keeps answers flowing when nothing else polls the network.
#pragma once

#include <cstddef>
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

}  // namespace eng::net
