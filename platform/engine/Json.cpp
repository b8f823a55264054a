/*
 * Builds JSON by appending to one string, with a single flag to place the commas. Values, keys and
 * opening brackets call sep() first, which writes the comma owed by the item before. Nesting is
 * not tracked, so callers must pair begin with end and follow each key with one value.
 */
#include "engine/Json.h"

#include <cmath>
#include <cstdio>

namespace eng {

std::string formatNumber(double v) {
    // JSON has no spelling for NaN or infinity.
    if (!std::isfinite(v)) return "0";
    char buf[64];
    double r = std::round(v);
    // Absorbs rounding noise: 2.9999999999 is within 1e-9 of 3 and prints as "3".
    if (std::fabs(v - r) < 1e-9 && std::fabs(r) < 1e15) {
        // Negative zero equals 0 too, so this prints "0" and not "-0".
        std::snprintf(buf, sizeof buf, "%.0f", r == 0 ? 0.0 : r);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    // Tiny negatives end up here: -0.00001 prints as "-0.0000" and is trimmed to "-0".
    if (s == "-0") s = "0";
    return s;
}

std::string jsonQuote(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    // Unsigned, so that UTF-8 bytes from 0x80 up don't turn negative and pass for control
    // characters; they are copied unchanged.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
    return out;
}

void JsonWriter::sep() {
    if (needComma_) out_.push_back(',');
    needComma_ = true;
}

JsonWriter& JsonWriter::beginObject() { sep(); out_.push_back('{'); needComma_ = false; return *this; }
JsonWriter& JsonWriter::endObject() { out_.push_back('}'); needComma_ = true; return *this; }
JsonWriter& JsonWriter::beginArray() { sep(); out_.push_back('['); needComma_ = false; return *this; }
JsonWriter& JsonWriter::endArray() { out_.push_back(']'); needComma_ = true; return *this; }

JsonWriter& JsonWriter::key(std::string_view k) {
    sep();
    out_ += jsonQuote(k);
    out_.push_back(':');
    // The value after the colon must not get a comma; its own sep() sets the flag again for the
    // next item.
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) { sep(); out_ += jsonQuote(s); return *this; }
JsonWriter& JsonWriter::value(double v) { sep(); out_ += formatNumber(v); return *this; }
JsonWriter& JsonWriter::value(int v) { sep(); out_ += std::to_string(v); return *this; }
JsonWriter& JsonWriter::value(long v) { sep(); out_ += std::to_string(v); return *this; }
JsonWriter& JsonWriter::value(long long v) { sep(); out_ += std::to_string(v); return *this; }
JsonWriter& JsonWriter::value(unsigned v) { sep(); out_ += std::to_string(v); return *this; }
JsonWriter& JsonWriter::value(unsigned long v) { sep(); out_ += std::to_string(v); return *this; }
JsonWriter& JsonWriter::value(bool b) { sep(); out_ += b ? "true" : "false"; return *this; }
JsonWriter& JsonWriter::null() { sep(); out_ += "null"; return *this; }
JsonWriter& JsonWriter::raw(std::string_view json) { sep(); out_ += json; return *this; }

JsonWriter& JsonWriter::fixed(double v, int decimals) {
    sep();
    char buf[64];
    // Trailing zeros stay, unlike in formatNumber(): 1.5 with 2 decimals gives "1.50".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::isfinite(v) ? v : 0.0);
    out_ += buf;
    return *this;
}

}  // namespace eng
