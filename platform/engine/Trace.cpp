#include "engine/Trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "engine/Director.h"
#include "engine/SceneRegistry.h"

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
    // Whatever a field carried (an address, a script line, bytes of an asset), the line is
    // valid UTF-8 and shows no secret.
    if (auto& s = sinkRef()) s(utf8Valid(redactSecrets(w_.str())));
}

void setLogToStderr(bool on) { g_logToStderr = on; }

void log(const char* fmt, ...) {
    va_list ap, again;
    va_start(ap, fmt);
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<size_t>(n));
        std::vsnprintf(text.data(), text.size() + 1, fmt, again);
    }
    va_end(again);
    // Secrets go before the cut, which could take the end off one and leave the rest unrecognised.
    text = redactSecrets(text);
    text.resize(utf8CutPoint(text, kMaxLogBytes));
    text = utf8Valid(text);
    if (g_logToStderr) {
        static std::mutex m;
        std::lock_guard<std::mutex> lock(m);
        std::fprintf(stderr, "[%s] %s\n", RunnerHooks::get().productName.c_str(), text.c_str());
    }
    TraceEvent("log").field("text", std::string_view(text));
}

// --- secrets

namespace {

std::mutex& secretsMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& registeredSecretKeys() {
    static std::vector<std::string> keys;
    return keys;
}
std::vector<std::string>& registeredSecretValues() {
    static std::vector<std::string> values;
    return values;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Every occurrence of `value` (ASCII case ignored) as ***.
void hideValue(std::string& text, const std::string& value) {
    if (value.empty() || text.size() < value.size()) return;
    std::string low(text);
    for (char& c : low) c = lowerAscii(c);
    std::string out;
    size_t from = 0;
    for (size_t at = low.find(value); at != std::string::npos; at = low.find(value, at + value.size())) {
        out.append(text, from, at - from);
        out += "***";
        from = at + value.size();
    }
    if (from == 0) return;
    out.append(text, from, std::string::npos);
    text.swap(out);
}

void addValueLocked(std::string value) {
    if (value.size() < kMinSecretValue) return;
    for (char& c : value) c = lowerAscii(c);
    auto& values = registeredSecretValues();
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(std::move(value));
}

bool isNameChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || c == '_' || c == '-' ||
           c == '.' || u >= 0x80;
}

// Where a query value or an address ends in free text: a separator, a quote, a blank.
bool endsValue(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f || c == '&' || c == '#' || c == '"' || c == '\'' || c == '\\' || c == '<' ||
           c == '>' || c == '`';
}

void hideQueryValues(std::string& text, const std::string& name) {
    if (name.empty()) return;
    const std::string pattern = name + "=";
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
        if (at > 0 && isNameChar(text[at - 1])) continue;  // "monkey=" is not "key="
        size_t from = at + pattern.size(), to = from;
        while (to < text.size() && !endsValue(text[to])) ++to;
        // The value may travel under another name or in a path later: it is a secret itself.
        if (text.compare(from, to - from, "***") != 0) addValueLocked(text.substr(from, to - from));
        text.replace(from, to - from, "***");
    }
}

void hidePasswords(std::string& text) {
    for (size_t s = text.find("://"); s != std::string::npos; s = text.find("://", s + 3)) {
        size_t hostStart = s + 3, end = hostStart;
        while (end < text.size() && !endsValue(text[end]) && text[end] != '/' && text[end] != '?') ++end;
        size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
        if (at == std::string::npos || at < hostStart || at >= end) continue;
        size_t colon = text.find(':', hostStart);
        if (colon != std::string::npos && colon < at) text.replace(colon + 1, at - colon - 1, "***");
    }
}

}  // namespace

void addSecretQueryKey(std::string name) {
    if (name.empty()) return;
    std::lock_guard<std::mutex> lock(secretsMutex());
    auto& keys = registeredSecretKeys();
    if (std::find(keys.begin(), keys.end(), name) == keys.end()) keys.push_back(std::move(name));
}

void addSecretValue(std::string value) {
    std::lock_guard<std::mutex> lock(secretsMutex());
    addValueLocked(std::move(value));
}

std::string redactSecrets(std::string_view text) {
    std::string out(text);
    if (out.find("://") != std::string::npos && out.find('@') != std::string::npos) hidePasswords(out);
    std::lock_guard<std::mutex> lock(secretsMutex());
    if (out.find('=') != std::string::npos)
        for (const auto& k : registeredSecretKeys()) hideQueryValues(out, k);
    for (const auto& v : registeredSecretValues()) hideValue(out, v);
    return out;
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

// --- UTF-8

namespace {
bool inRange(std::string_view s, size_t i, unsigned lo, unsigned hi) {
    if (i >= s.size()) return false;
    unsigned b = static_cast<unsigned char>(s[i]);
    return b >= lo && b <= hi;
}
}  // namespace

char32_t utf8Decode(std::string_view s, size_t& at) {
    unsigned b0 = static_cast<unsigned char>(s[at]);
    if (b0 < 0x80) {
        ++at;
        return b0;
    }
    // The allowed range of the second byte depends on the first (no overlong forms, no
    // surrogates, nothing past U+10FFFF); later bytes are plain continuation bytes.
    unsigned lo = 0x80, hi = 0xBF;
    size_t len;
    char32_t c;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, c = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, c = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++at;
        return kUtf8Replacement;
    }
    size_t i = at + 1;
    for (size_t k = 1; k < len; ++k, ++i) {
        if (!inRange(s, i, k == 1 ? lo : 0x80, k == 1 ? hi : 0xBF)) {
            at = i;  // the maximal invalid part ends before this byte
            return kUtf8Replacement;
        }
        c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    at = i;
    return c;
}

void utf8Append(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kUtf8Replacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string utf8Valid(std::string_view s) {
    size_t at = 0;
    // Most lines are plain ASCII or valid already: copy them as they are.
    while (at < s.size()) {
        size_t before = at;
        if (utf8Decode(s, at) == kUtf8Replacement && !(at - before == 3 && s.substr(before, 3) == "\xEF\xBF\xBD")) {
            at = before;
            break;
        }
    }
    if (at == s.size()) return std::string(s);
    std::string out(s.substr(0, at));
    out.reserve(s.size() + 8);
    while (at < s.size()) utf8Append(out, utf8Decode(s, at));
    return out;
}

size_t utf8CutPoint(std::string_view s, size_t maxBytes) {
    if (s.size() <= maxBytes) return s.size();
    // Back over at most three continuation bytes to the start of the character that is cut.
    size_t p = maxBytes;
    for (int k = 0; k < 3 && p > 0 && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80; ++k) --p;
    return static_cast<unsigned char>(s[p]) >= 0xC0 ? p : maxBytes;
}

}  // namespace eng
