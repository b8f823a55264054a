// The trace: one JSON object a line for everything observable the engine does
// (scene changes, audio, settings writes, asset requests, logs, ...). The runner points it at
// a file; tests capture it. With no sink set, events cost one branch.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/Json.h"

namespace eng {

namespace trace {

using Sink = std::function<void(const std::string& line)>;

// Replaces the sink; returns the previous one.
Sink setSink(Sink sink);
bool enabled();
// Game seconds since start, as the director counts them.
double now();

}  // namespace trace

// Builds one trace line: {"t":…,"ev":…, fields…}. Emitted by emit() or on destruction.
class TraceEvent {
public:
    explicit TraceEvent(std::string_view ev);
    ~TraceEvent();
    TraceEvent(const TraceEvent&) = delete;
    TraceEvent& operator=(const TraceEvent&) = delete;

    template <class T>
    TraceEvent& field(std::string_view k, const T& v) {
        if (active_) w_.field(k, v);
        return *this;
    }
    TraceEvent& nullField(std::string_view k) {
        if (active_) w_.key(k).null();
        return *this;
    }
    TraceEvent& rawField(std::string_view k, std::string_view json) {
        if (active_) w_.key(k).raw(json);
        return *this;
    }
    JsonWriter& writer() { return w_; }
    bool active() const { return active_; }
    void emit();

private:
    JsonWriter w_;
    bool active_;
    bool done_ = false;
};

// One log line: goes to standard error and into the trace as {"ev":"log"}.
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Quiets standard error (the trace still gets the line); tests use it.
void setLogToStderr(bool on);

// Replaces the value of every query parameter whose name is in `secretKeys` with ***.
std::string redactUrl(std::string_view url, std::initializer_list<std::string_view> secretKeys);

}  // namespace eng
