#include "engine/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/Director.h"

namespace eng {

namespace {
trace::Sink& sinkRef() {
    static trace::Sink s;
    return s;
}
bool g_logToStderr = true;
}  // namespace

namespace trace {
Sink setSink(Sink sink) {
    Sink old = std::move(sinkRef());
    sinkRef() = std::move(sink);
    return old;
}
bool enabled() { return static_cast<bool>(sinkRef()); }
double now() { return Director::getInstance()->getTotalTime(); }
}  // namespace trace

TraceEvent::TraceEvent(std::string_view ev) : active_(trace::enabled()) {
    if (!active_) return;
    w_.beginObject();
    w_.key("t").fixed(trace::now(), 3);
    w_.field("ev", ev);
}

TraceEvent::~TraceEvent() { emit(); }

void TraceEvent::emit() {
    if (!active_ || done_) return;
    done_ = true;
    w_.endObject();
    if (auto& s = sinkRef()) s(w_.str());
}

void setLogToStderr(bool on) { g_logToStderr = on; }

void log(const char* fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (g_logToStderr) {
        static std::mutex m;
        std::lock_guard<std::mutex> lock(m);
        std::fprintf(stderr, "[kiwadorin] %s\n", buf);
    }
    TraceEvent("log").field("text", std::string_view(buf));
}

std::string redactUrl(std::string_view url, std::initializer_list<std::string_view> secretKeys) {
    auto q = url.find('?');
    if (q == std::string_view::npos) return std::string(url);
    std::string out(url.substr(0, q + 1));
    std::string_view rest = url.substr(q + 1);
    std::string_view frag;
    if (auto h = rest.find('#'); h != std::string_view::npos) {
        frag = rest.substr(h);
        rest = rest.substr(0, h);
    }
    bool first = true;
    while (true) {
        auto amp = rest.find('&');
        std::string_view part = rest.substr(0, amp);
        auto eq = part.find('=');
        std::string_view name = part.substr(0, eq);
        bool secret = false;
        for (auto k : secretKeys) secret = secret || name == k;
        if (!first) out.push_back('&');
        first = false;
        if (secret && eq != std::string_view::npos) {
            out.append(name);
            out += "=***";
        } else {
            out.append(part);
        }
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
    out.append(frag);
    return out;
}

}  // namespace eng
