// HTTP GET requests answered on the main thread at a later frame. A request that got an answer
// succeeds whatever its status; no connection, a timeout or a bad address is a failure with
// status 0 and the reason in `error`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/net/Net.h"

namespace eng::net {

struct HttpRequest {
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string tag;
    bool followRedirects = true;
    // The web view traces its loads itself, under its own kind.
    bool traced = true;
    std::string activity = "http";
    // False when nobody reads the body (a fire-and-forget request, a web-view load): it is
    // dropped as it arrives. A request without a callback never keeps it.
    bool keepBody = true;
    // The most bytes of a body kept in memory; past it the request fails ("larger than the limit").
    uint64_t maxBodyBytes = kDefaultMaxBodyBytes;
    static constexpr uint64_t kDefaultMaxBodyBytes = uint64_t(16) << 20;
};

struct HttpResponse {
    std::string url;
    std::string tag;
    bool succeed = false;
    long responseCode = 0;
    std::string body;
    std::string error;
    std::string redirectUrl;  // where a 3xx points, when redirects were not followed
};

// Main thread only.
class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;

    static HttpClient* getInstance();
    static Limits defaultLimits() { return Limits{10, 30, 1, 20}; }

    // Returns the request's id for cancel(). The callback may be empty (fire and forget).
    uint64_t get(const std::string& url, Callback callback, const std::string& tag = "",
                 std::vector<std::string> headers = {});
    uint64_t send(const HttpRequest& request, Callback callback);
    // No answer arrives for the request after this.
    void cancel(uint64_t id);

    void setLimits(const Limits& limits) { limits_ = limits; }
    const Limits& getLimits() const { return limits_; }

private:
    Limits limits_ = defaultLimits();
};

}  // namespace eng::net
