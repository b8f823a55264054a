// A tiny JSON writer for trace lines and dumps. Writing only; parsing is RapidJSON's job.
#pragma once

#include <string>
#include <string_view>

namespace eng {

// Formats a number the way the trace and dump show it: integers without a fraction,
// others with at most four decimals.
std::string formatNumber(double v);
std::string jsonQuote(std::string_view s);

class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view k);
    JsonWriter& value(std::string_view s);
    JsonWriter& value(const char* s) { return value(std::string_view(s)); }
    JsonWriter& value(const std::string& s) { return value(std::string_view(s)); }
    JsonWriter& value(double v);
    JsonWriter& value(float v) { return value(static_cast<double>(v)); }
    JsonWriter& value(int v);
    JsonWriter& value(long v);
    JsonWriter& value(long long v);
    JsonWriter& value(unsigned v);
    JsonWriter& value(unsigned long v);
    JsonWriter& value(bool b);
    JsonWriter& null();
    JsonWriter& raw(std::string_view json);  // an already formatted JSON value
    template <class T>
    JsonWriter& field(std::string_view k, const T& v) { key(k); return value(v); }
    JsonWriter& fixed(double v, int decimals);  // a number with exactly `decimals` decimals
    const std::string& str() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void sep();
    std::string out_;
    bool needComma_ = false;
};

}  // namespace eng
