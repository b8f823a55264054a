/*
 * Reads and judges web addresses before anything is fetched. parseWebAddress takes an address
 * apart twice, by hand and with libcurl, and accepts it only when both readings agree;
 * isFetchableUrl is the same test as a yes or no. urlScheme and hostNeverResolves work on the text
 * alone, so they answer without loading libcurl. Secret keys and redaction are passed on to the
 * engine's trace code.
 */
#include "engine/net/Net.h"

#include <cctype>
#include <memory>

#include "engine/Trace.h"
#include "engine/net/CurlLib.h"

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
        // A letter must come first; digits, '+', '-' and '.' may follow. "HTTP:x" gives "http",
        // "1a:b" gives nothing.
        bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!ok) return "";
        scheme.push_back(static_cast<char>(std::tolower(c)));
    }
    return scheme;
}

namespace {

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One part of a parsed address; "" when it is absent.
std::string part(CURLU* u, CURLUPart which) {
    char* text = nullptr;
    const auto& lib = detail::curl();
    // Flags of 0 ask for no default port, so an address that writes none yields nothing here and
    // still equals the empty `rawPort`.
    if (lib.url_get(u, which, &text, 0) != CURLUE_OK || !text) return "";
    std::string out(text);
    // libcurl allocated the text, so its own free must release it.
    lib.free(text);
    return out;
}

}  // namespace

std::optional<WebAddress> parseWebAddress(std::string_view url) {
    const std::string scheme = urlScheme(url);
    if (scheme != "http" && scheme != "https") return std::nullopt;
    if (!url.substr(scheme.size()).starts_with("://")) return std::nullopt;
    // Control bytes and blanks anywhere; a backslash anywhere (browsers read it as a slash,
    // libcurl as a plain character).
    for (char ch : url) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f || c == '\\') return std::nullopt;
    }
    std::string_view rest = url.substr(scheme.size() + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    for (char ch : authority)
        if (static_cast<unsigned char>(ch) >= 0x80) return std::nullopt;
    // The last '@' ends the user information. For the authority "u@host:8080", `hostPort` is
    // "host:8080", `rawHost` "host" and `rawPort` "8080".
    const size_t at = authority.rfind('@');
    std::string_view hostPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
    std::string_view rawHost = hostPort, rawPort;
    // The colons inside an IPv6 literal are not port separators, so the host runs to the closing
    // bracket, as in "[::1]:80"; after it may come nothing or a colon and the port.
    if (!hostPort.empty() && hostPort.front() == '[') {
        size_t close = hostPort.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        rawHost = hostPort.substr(0, close + 1);
        std::string_view tail = hostPort.substr(close + 1);
        if (!tail.empty() && tail.front() != ':') return std::nullopt;
        if (!tail.empty()) rawPort = tail.substr(1);
    } else if (size_t colon = hostPort.rfind(':'); colon != std::string_view::npos) {
        rawHost = hostPort.substr(0, colon);
        rawPort = hostPort.substr(colon + 1);
    }
    if (rawHost.empty()) return std::nullopt;

    const auto& lib = detail::curl();
    if (!lib.loaded) {
        eng::log("net: no address can be read: %s", lib.error.c_str());
        return std::nullopt;
    }
    std::unique_ptr<CURLU, void (*)(CURLU*)> u(lib.url(), lib.url_cleanup);
    if (!u) return std::nullopt;
    const std::string text(url);
    if (lib.url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    WebAddress out;
    out.scheme = lowered(part(u.get(), CURLUPART_SCHEME));
    out.host = part(u.get(), CURLUPART_HOST);
    out.port = part(u.get(), CURLUPART_PORT);
    out.hasUserInfo = at != std::string_view::npos;
    const bool curlUser = !part(u.get(), CURLUPART_USER).empty() || !part(u.get(), CURLUPART_PASSWORD).empty();
    // What the text says and what libcurl will connect to must be one and the same.
    if (out.scheme != scheme || lowered(out.host) != lowered(rawHost) || out.port != rawPort) return std::nullopt;
    // libcurl found a user or password where the text shows no '@': the two readings differ.
    if (curlUser && !out.hasUserInfo) return std::nullopt;
    return out;
}

bool isFetchableUrl(std::string_view url) { return parseWebAddress(url).has_value(); }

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
    // The dot before the ending is required: in "notinvalid" the character at 10 - 7 - 1 = 2 is
    // 't', so that is an ordinary name.
    return host.size() > kTld.size() && host.ends_with(kTld) && host[host.size() - kTld.size() - 1] == '.';
}

}  // namespace eng::net
