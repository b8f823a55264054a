/*
 * Turns a map of typed text values into a checksummed file and back. The public instance methods
 * start with ensureLoaded(), which fixes the path and has load() fill the map once; after that,
 * reads touch only the map. A setter hands its text to put(), and save() then writes the whole map
 * again. A failed write leaves dirty_ set, and the next change or flush() writes everything once
 * more.
 */
#include "engine/UserDefault.h"

#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>

#include "engine/FileUtils.h"
#include "engine/Trace.h"

namespace eng {

// File layout, one record a line:
//   kwsettings 1
//   <type> <key> <value>        type b, i, f or s; key and value percent-encoded
//   end <records> <fnv1a-32 of every byte above this line, 8 hex digits>
// A file cut short loses its end line, and a changed byte breaks the checksum, so both are
// caught before any value is believed.
namespace {

constexpr const char* kHeader = "kwsettings 1";

// A function-local static is built on first use, so even a call from another static object's
// constructor finds it ready. getInstance() and reset() share it.
std::unique_ptr<UserDefault>& instanceRef() {
    static std::unique_ptr<UserDefault> p;
    return p;
}

// Exclusive-or with the byte comes first, then the multiplication, which wraps modulo 2^32 by
// design. save() and load() must run it over exactly the same bytes.
uint32_t fnv1a(const char* data, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        // Where char is signed, a byte such as 0xE9 would otherwise widen to 0xFFFFFFE9 and give
        // another sum for the same file.
        h ^= static_cast<unsigned char>(data[i]);
        h *= 16777619u;
    }
    return h;
}

// A lone '%' stands for the empty string; '%' itself is always written as %25, so the two
// cannot be confused.
std::string encode(const std::string& s) {
    if (s.empty()) return "%";
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        // Spaces separate fields and newlines separate records, so neither may appear raw: "a b%"
        // becomes "a%20b%25". Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable
        // in the file.
        if (c <= 0x20 || c == '%' || c == 0x7f) {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// encode() writes upper case only; lower case is accepted when reading. -1 marks a character that
// is no hex digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool decode(const std::string& s, std::string& out) {
    out.clear();
    if (s == "%") return true;
    // encode() never yields an empty field, so one that comes from two spaces in a row counts as
    // damage.
    if (s.empty()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out.push_back(s[i]);
            continue;
        }
        // Two characters must follow the '%'. In "%4", i + 2 equals the size and the text is
        // refused; "%41" passes and gives 'A'.
        if (i + 2 >= s.size()) return false;
        int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return true;
}

// The whole text must be the number: "12x" fails because strtol stops before the 'x'. On failure
// out keeps its old value.
bool parseLong(const std::string& s, long& out) {
    if (s.empty()) return false;
    // strtol sets errno on overflow but does not clear it on success, so a leftover error would
    // make a good number look bad.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || end != s.c_str() + s.size()) return false;
    out = v;
    return true;
}

// Range is not checked here: "1e999" succeeds as infinity and "nan" succeeds as NaN, so callers
// must test the result before converting it.
bool parseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return false;
    out = v;
    return true;
}

// Nine significant digits are enough to get any finite float back exactly; 0.1f is written as
// "0.100000001".
std::string formatFloat(float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// Splits "a b c" into exactly three fields; false for any other shape.
bool splitThree(const std::string& line, std::string& a, std::string& b, std::string& c) {
    auto s1 = line.find(' ');
    if (s1 == std::string::npos) return false;
    auto s2 = line.find(' ', s1 + 1);
    if (s2 == std::string::npos) return false;
    if (line.find(' ', s2 + 1) != std::string::npos) return false;
    a = line.substr(0, s1);
    b = line.substr(s1 + 1, s2 - s1 - 1);
    c = line.substr(s2 + 1);
    return true;
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    auto& p = instanceRef();
    if (!p) p.reset(new UserDefault());
    return p.get();
}

// Destroys the object, so a pointer kept from getInstance() must not be used afterwards. Values
// whose write had failed go with it unless flush() succeeded first.
void UserDefault::reset() { instanceRef().reset(); }

void UserDefault::ensureLoaded() {
    if (loaded_) return;
    // Set whatever load() finds, so a bad file is read and reported once, not at each access.
    loaded_ = true;
    path_ = FileUtils::getInstance()->getWritablePath() + kFileName;
    // Temporaries of writes cut short by a killed run; nothing else writes them.
    FileUtils::getInstance()->removeTemporaryFilesOf(path_);
    load();
}

std::string UserDefault::getFilePath() {
    ensureLoaded();
    return path_;
}

// Each way out leaves either a fully verified map or an empty one, never part of a file. Nothing
// is written here: a rejected file stays on disk until the next save() replaces it.
void UserDefault::load() {
    values_.clear();
    auto* fu = FileUtils::getInstance();
    // A negative size leads only to a log line that says why there is nothing to read; every path
    // in this block returns with the map empty.
    if (fu->getFileSize(path_) < 0) {
        std::error_code ec;
        auto st = std::filesystem::status(path_, ec);
        std::error_code lec;
        // status() follows a link and symlink_status() looks at the link itself; both are needed
        // to tell a dangling link from a plain missing file.
        auto link = std::filesystem::symlink_status(path_, lec);
        // A link whose target cannot be reached (a loop, a missing target) is something there.
        if (std::filesystem::is_symlink(link) && !std::filesystem::exists(st)) {
            log("settings: %s is a link that leads to no file (%s); starting with no values", path_.c_str(),
                ec ? ec.message().c_str() : "its target is missing");
            return;
        }
        if (std::filesystem::is_directory(st))
            log("settings: %s is a folder, not a file; starting with no values, and no value can be kept until "
                "it is removed", path_.c_str());
        else if (std::filesystem::exists(st))
            log("settings: %s is not a regular file; starting with no values", path_.c_str());
        else
            log("settings: %s does not exist yet; starting with no values", path_.c_str());
        return;
    }
    std::string data, reason;
    if (!fu->readFile(path_, data, &reason)) {
        log("settings: %s cannot be read (%s); starting with no values", path_.c_str(), reason.c_str());
        return;
    }
    // Records enter the map before the checksum at the end has been compared, so a failure found
    // late must empty it again.
    auto garbled = [&](const char* why) {
        values_.clear();
        log("settings: %s is unreadable (%s); starting with no values", path_.c_str(), why);
    };
    if (data.empty()) return garbled("empty");

    size_t pos = 0;
    auto nextLine = [&](std::string& line) {
        if (pos >= data.size()) return false;
        auto nl = data.find('\n', pos);
        if (nl == std::string::npos) return false;  // a last line without its newline was cut short
        line.assign(data, pos, nl - pos);
        pos = nl + 1;
        return true;
    };
    std::string line;
    if (!nextLine(line) || line != kHeader) return garbled("bad header");
    size_t records = 0;
    while (true) {
        // Kept before nextLine() moves pos: if this turns out to be the end line, the checksum
        // covers the bytes from 0 up to here.
        size_t lineStart = pos;
        if (!nextLine(line)) return garbled("no end line");
        std::string a, b, c;
        if (!splitThree(line, a, b, c)) return garbled("malformed line");
        if (a == "end") {
            long count = 0;
            if (!parseLong(b, count) || count < 0 || static_cast<size_t>(count) != records)
                return garbled("record count");
            char want[16];
            // Must match the format in save(), since the sums are compared as text: eight
            // lower-case digits with leading zeros.
            std::snprintf(want, sizeof want, "%08x", fnv1a(data.data(), lineStart));
            if (c != want) return garbled("checksum");
            if (pos != data.size()) return garbled("data after the end line");
            return;
        }
        if (a.size() != 1 || (a[0] != 'b' && a[0] != 'i' && a[0] != 'f' && a[0] != 's'))
            return garbled("unknown type");
        std::string key, value;
        if (!decode(b, key) || !decode(c, value)) return garbled("bad escape");
        // If a key appears twice the later record wins, while records still counts both lines, as
        // the end line must.
        values_[key] = Value{a[0], value};
        ++records;
    }
}

// Builds the complete file in memory and replaces the old one in a single write. The map iterates
// in key order, so equal contents give equal bytes.
bool UserDefault::save() {
    std::string out = kHeader;
    out.push_back('\n');
    for (auto& [k, v] : values_) {
        out.push_back(v.type);
        out.push_back(' ');
        out += encode(k);
        out.push_back(' ');
        out += encode(v.text);
        out.push_back('\n');
    }
    char end[64];
    // The sum is taken before the end line is appended, the same range load() checks. One line was
    // written for each map entry, so the map's size is the record count.
    std::snprintf(end, sizeof end, "end %zu %08x\n", values_.size(), fnv1a(out.data(), out.size()));
    out += end;
    // On failure the old file stays whole and the values stay in memory; flush() retries.
    dirty_ = !FileUtils::getInstance()->writeStringToFile(out, path_);
    return !dirty_;
}

// Replaces the type along with the text, so a key may change from one type to another. The file is
// written even when the value is the same as before.
void UserDefault::put(const std::string& key, char type, std::string text) {
    ensureLoaded();
    values_[key] = Value{type, std::move(text)};
    save();
}

bool UserDefault::hasKey(const std::string& key) {
    ensureLoaded();
    return values_.count(key) != 0;
}

// Reads any stored type. A string counts only as exactly "true", "1", "false" or "0"; "yes" gives
// the default. Numbers are true unless zero, so 0.5 is true, and NaN gives the default.
bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const Value& v = it->second;
    if (v.type == 'b') return v.text == "1";
    if (v.type == 's') {
        if (v.text == "true" || v.text == "1") return true;
        if (v.text == "false" || v.text == "0") return false;
        return defaultValue;
    }
    double d = 0;
    return parseDouble(v.text, d) && !std::isnan(d) ? d != 0 : defaultValue;
}

// Works from the text and ignores the type, so a bool gives 0 or 1 and the string "42" gives 42.
// Text that is no number gives the default silently; a number that does not fit is also logged.
int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const Value& v = it->second;
    // Checked: a stored 1e300, inf or a long beyond int has no int to become.
    constexpr long lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    long l = 0;
    double d = 0;
    // Whole numbers take this path. "3.7" fails here because strtol stops at the point, then
    // parses as a double and is cut to 3.
    if (parseLong(v.text, l)) {
        if (l >= lo && l <= hi) return static_cast<int>(l);
    } else if (parseDouble(v.text, d)) {
        // The cast drops the fraction, so anything strictly between lo - 1 and hi + 1 fits:
        // 2147483647.5 becomes 2147483647. Casting a value outside that range would be undefined
        // behaviour.
        if (std::isfinite(d) && d > static_cast<double>(lo) - 1 && d < static_cast<double>(hi) + 1)
            return static_cast<int>(d);
    } else {
        return defaultValue;
    }
    log("settings: %s: key %s holds %s, which is no integer in range; using the default", path_.c_str(),
        key.c_str(), v.text.c_str());
    return defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) {
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    double d = 0;
    if (!parseDouble(it->second.text, d)) return defaultValue;
    // Checked as a double first, because a string may hold "1e300", which no float can represent.
    if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) return static_cast<float>(d);
    log("settings: %s: key %s holds %s, which is no finite float; using the default", path_.c_str(), key.c_str(),
        it->second.text.c_str());
    return defaultValue;
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) {
    ensureLoaded();
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const Value& v = it->second;
    // Bools are kept as "1" and "0" but handed out as words, which getBoolForKey() also
    // understands if they are stored back as a string.
    if (v.type == 'b') return v.text == "1" ? "true" : "false";
    return v.text;
}

// The setters share one shape: load first, so messages from load() precede the trace event, then
// trace, then put(). The temporary event ends with its own statement, before the file is written.
void UserDefault::setBoolForKey(const std::string& key, bool value) {
    ensureLoaded();
    TraceEvent("settings").field("key", key).field("value", value);
    put(key, 'b', value ? "1" : "0");
}

void UserDefault::setIntegerForKey(const std::string& key, int value) {
    ensureLoaded();
    TraceEvent("settings").field("key", key).field("value", value);
    put(key, 'i', std::to_string(value));
}

void UserDefault::setFloatForKey(const std::string& key, float value) {
    ensureLoaded();
    TraceEvent("settings").field("key", key).field("value", value);
    put(key, 'f', formatFloat(value));
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    ensureLoaded();
    TraceEvent("settings").field("key", key).field("value", value);
    put(key, 's', value);
}

void UserDefault::deleteValueForKey(const std::string& key) {
    ensureLoaded();
    TraceEvent("settings").field("key", key).nullField("value");
    // Removing an absent key changes nothing and skips the write, unless an earlier write failed
    // and is still owed.
    if (values_.erase(key) || dirty_) save();
}

// True means no write is owed, either because none was pending or because this one succeeded.
bool UserDefault::flush() {
    ensureLoaded();
    return dirty_ ? save() : true;
}

}  // namespace eng
