#include "engine/net/Net.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

#include "engine/Trace.h"

namespace eng::net {

namespace {
std::mutex& secretsMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& secrets() {
    static std::vector<std::string> keys;
    return keys;
}
}  // namespace

void addSecretQueryKey(std::string name) {
    std::lock_guard<std::mutex> lock(secretsMutex());
    auto& keys = secrets();
    if (std::find(keys.begin(), keys.end(), name) == keys.end()) keys.push_back(std::move(name));
}

std::string redact(std::string_view url) {
    std::string out(url);
    // A password in the authority part (scheme://user:password@host) is a secret too.
    if (auto s = out.find("://"); s != std::string::npos) {
        size_t hostStart = s + 3;
        size_t end = out.find_first_of("/?#", hostStart);
        if (end == std::string::npos) end = out.size();
        auto at = out.rfind('@', end);
        if (at != std::string::npos && at >= hostStart) {
            auto colon = out.find(':', hostStart);
            if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
        }
    }
    std::lock_guard<std::mutex> lock(secretsMutex());
    for (auto& k : secrets()) out = redactUrl(out, {k});
    return out;
}

std::string urlScheme(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return "";
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!ok) return "";
        scheme.push_back(static_cast<char>(std::tolower(c)));
    }
    return scheme;
}

bool isFetchableUrl(std::string_view url) {
    std::string s = urlScheme(url);
    if (s != "http" && s != "https") return false;
    return url.substr(s.size()).starts_with("://");
}

}  // namespace eng::net
