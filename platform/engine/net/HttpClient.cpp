/*
 * Sends GET requests through the shared transfer layer and turns each result into an HttpResponse
 * for the caller's callback. The lambda given to detail::start keeps its own callback, address and
 * tag, so the caller's request need not outlive send(). An abandoned transfer ends silently: no
 * callback, trace or log line.
 */
#include "engine/net/HttpClient.h"

#include "engine/Trace.h"
#include "engine/net/Transfer.h"

namespace eng::net {

HttpClient* HttpClient::getInstance() {
    static HttpClient client;
    return &client;
}

uint64_t HttpClient::get(const std::string& url, Callback callback, const std::string& tag,
                         std::vector<std::string> headers) {
    HttpRequest r;
    r.url = url;
    r.tag = tag;
    r.headers = std::move(headers);
    return send(r, std::move(callback));
}

uint64_t HttpClient::send(const HttpRequest& request, Callback callback) {
    detail::TransferRequest req;
    req.kind = request.activity;
    req.url = request.url;
    req.headers = request.headers;
    // Copied now: a later setLimits() leaves this request as it is.
    req.limits = limits_;
    req.followRedirects = request.followRedirects;
    req.keepBody = request.keepBody && callback;
    req.maxBytes = request.maxBodyBytes;
    if (!request.tag.empty()) req.detail = "(tag " + request.tag + ")";
    bool traced = request.traced;
    std::string url = request.url, tag = request.tag;
    return detail::start(std::move(req), [cb = std::move(callback), traced, url, tag](detail::TransferResult& r,
                                                                                      bool abandoned) {
        if (abandoned) return;
        HttpResponse res;
        res.url = url;
        res.tag = tag;
        res.succeed = r.failure == detail::Failure::None;
        // A 404 that arrived gives `succeed` true and 404; a timeout gives false and 0.
        res.responseCode = res.succeed ? r.status : 0;
        res.body = std::move(r.body);
        res.error = std::move(r.error);
        res.redirectUrl = std::move(r.redirectUrl);
        if (traced) {
            // The callback gets the full address in `res.url`; the trace and log lines get this
            // redacted one.
            std::string shown = redact(url);
            TraceEvent("http").field("url", shown).field("status", res.responseCode);
            if (!tag.empty()) shown += " (" + tag + ")";
            if (!res.succeed)
                log("http GET %s failed: %s", shown.c_str(), res.error.c_str());
            else if (res.responseCode >= 400)
                log("http GET %s answered %ld", shown.c_str(), res.responseCode);
        }
        if (cb) cb(res);
    });
}

void HttpClient::cancel(uint64_t id) { detail::cancel(id); }

}  // namespace eng::net
