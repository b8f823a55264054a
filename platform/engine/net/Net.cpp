#include "engine/net/Net.h"

#include <cctype>

#include "engine/Trace.h"

namespace eng::net {

// One list of secrets for addresses and for every log and trace line.
void addSecretQueryKey(std::string name) { eng::addSecretQueryKey(std::move(name)); }

std::string redact(std::string_view url) { return redactSecrets(url); }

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

bool hostNeverResolves(std::string_view url) {
    auto sep = url.find("://");
    if (sep == std::string_view::npos) return false;
    std::string_view rest = url.substr(sep + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') return false;  // an IPv6 literal
    rest = rest.substr(0, rest.find(':'));
    while (!rest.empty() && rest.back() == '.') rest.remove_suffix(1);
    std::string host;
    for (char c : rest) host.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    constexpr std::string_view kTld = "invalid";
    if (host == kTld) return true;
    return host.size() > kTld.size() && host.ends_with(kTld) && host[host.size() - kTld.size() - 1] == '.';
}

}  // namespace eng::net
