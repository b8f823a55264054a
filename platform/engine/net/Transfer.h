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
    // The most bytes the body may have once decoded, in a file or in memory (0: no limit for a
    // download, kMaxBodyInMemory for an answer kept in memory); past it the transfer fails as
    // Failure::TooLarge.
    uint64_t maxBytes = 0;
    // Requests: false when nobody reads the answer; its body is then dropped as it arrives.
    bool keepBody = true;
    std::string userAgent;  // the runner hooks' when empty
    std::string detail;  // shown by the activity query
};

enum class Failure { None, Address, Network, File, TooLarge };

// The most bytes of an answer kept in memory, whatever a request asks for.
inline constexpr uint64_t kMaxBodyInMemory = uint64_t(64) << 20;
// HTTP requests (kind "http") running at once; the others wait in the order they were made.
// Downloads and web-view loads are not held back by them.
inline constexpr size_t kMaxRequestsInFlight = 4;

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
