#include "promo/PromoUrls.h"

#include <cctype>
#include <optional>

#include "engine/net/Net.h"

namespace promo {

namespace {

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string encodePathSegment(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    // "." and ".." would walk up the server's path instead of naming a package.
    if (out == "." || out == "..") {
        std::string dots;
        for (size_t i = 0; i < out.size(); ++i) dots += "%2E";
        return dots;
    }
    return out;
}

bool isMakerAddress(std::string_view url, std::string_view domain) {
    if (domain.empty()) return false;
    // The reading the web view's fetch uses: an address it could take apart otherwise is refused.
    std::optional<eng::net::WebAddress> address = eng::net::parseWebAddress(url);
    // The maker's pages never carry user information; "maker@elsewhere" is the classic disguise.
    if (!address || address->hasUserInfo) return false;
    std::string h = lower(address->host);
    if (!h.empty() && h.back() == '.') h.pop_back();  // the root's dot names the same host
    std::string d = lower(domain);
    if (h.empty() || h.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-") != std::string::npos) return false;
    if (h == d) return true;
    return h.size() > d.size() + 1 && h.compare(h.size() - d.size(), d.size(), d) == 0 &&
           h[h.size() - d.size() - 1] == '.';
}

}  // namespace promo
