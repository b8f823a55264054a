// Inside the network library: one libcurl multi handle on one network thread carries every
// transfer; answers are handed to the main thread by a function that re-posts itself on the
// scheduler's run-on-main-thread queue while anything is in flight.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/net/Net.h"

namespace eng::net::detail {

struct TransferRequest {
    std::string kind;  // "download", "http", "web"
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    Limits limits;
    bool followRedirects = true;
    // Downloads: the body goes to a temporary file next to this path (created with its folders).
    std::string destination;
    // Downloads: the most bytes the body may have once decoded (0: no limit); past it the
    // transfer fails as Failure::TooLarge.
    uint64_t maxBytes = 0;
    std::string userAgent;  // the runner hooks' when empty
    std::string detail;  // shown by the activity query
};

enum class Failure { None, Address, Network, File, TooLarge };

struct TransferResult {
    Failure failure = Failure::None;  // None: the server answered
    long status = 0;
    std::string error;        // what went wrong, for the log
    std::string body;         // requests kept in memory
    std::string tempFile;     // downloads that got an answer: the body, not yet in place
    std::string redirectUrl;  // where a 3xx answer points when redirects are not followed
};

// Runs on the main thread once the transfer is over. `abandoned`: it was cancelled (or the
// director it was started under is gone); only clean up then, call nobody.
using Delivery = std::function<void(TransferResult& result, bool abandoned)>;

// Main thread. Addresses that are not http or https fail (asynchronously) without a fetch.
uint64_t start(TransferRequest req, Delivery deliver);
// Main thread. Nothing is delivered for the transfer after this; it is aborted soon.
void cancel(uint64_t id);

}  // namespace eng::net::detail
