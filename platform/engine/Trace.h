// The trace: one JSON object a line for everything observable the engine does
// (scene changes, audio, settings writes, asset requests, logs, ...). The runner points it at
// a file; tests capture it. With no sink set, events cost one branch.
#pragma once

#include <cstddef>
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

// One log line: goes to standard error (prefixed with the product name of the runner's hooks)
// and into the trace as {"ev":"log"}. Longer than kMaxLogBytes, it is cut at a character boundary.
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline constexpr size_t kMaxLogBytes = 2047;
// Quiets standard error (the trace still gets the line); tests use it.
void setLogToStderr(bool on);

// Query parameters whose values are secrets. Any thread.
void addSecretQueryKey(std::string name);
// A secret by its value (a key, a token): written as *** wherever it appears, under any name, in
// a path, in any case. Values shorter than kMinSecretValue are not taken: they would hide
// ordinary text. A value found under a secret query parameter is registered too. Any thread.
void addSecretValue(std::string value);
inline constexpr size_t kMinSecretValue = 8;
// `text` with every secret in it written as ***: every registered secret value, the value of a
// secret query parameter
// (`key=...` wherever the name starts a word, up to &, #, a quote or a blank) and the password of
// an address (scheme://user:password@host). Every log line and every trace line passes through
// it, whatever made it. Any thread.
std::string redactSecrets(std::string_view text);

// Replaces the value of every query parameter whose name is in `secretKeys` with ***.
std::string redactUrl(std::string_view url, std::initializer_list<std::string_view> secretKeys);

// UTF-8 as the trace, the logs and the host calls carry it. An invalid sequence (a stray or
// missing continuation byte, an overlong form, a surrogate, a value past U+10FFFF) reads as one
// U+FFFD for each maximal invalid part, as Unicode recommends.
inline constexpr char32_t kUtf8Replacement = 0xFFFD;
// The character that starts at `at`; moves `at` past it (or past the invalid part).
char32_t utf8Decode(std::string_view s, size_t& at);
void utf8Append(std::string& out, char32_t c);
// The text itself when it is valid UTF-8, else a copy with U+FFFD for every invalid part.
std::string utf8Valid(std::string_view s);
// The longest length <= maxBytes that does not end inside a character.
size_t utf8CutPoint(std::string_view s, size_t maxBytes);

}  // namespace eng
