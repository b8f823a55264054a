#include "promo/PromoUrls.h"

#include <cctype>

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
    size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme = lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return false;
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return false;
    rest.remove_prefix(2);
    // The authority ends at the first of / ? # (a backslash counts too: browsers read it as /).
    size_t end = rest.find_first_of("/?#\\");
    std::string_view authority = rest.substr(0, end);
    // The maker's pages never carry user information; "maker@elsewhere" is the classic disguise.
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    if (size_t p = host.rfind(':'); p != std::string_view::npos) {
        std::string_view port = host.substr(p + 1);
        for (char c : port)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        host = host.substr(0, p);
    }
    std::string h = lower(host);
    if (!h.empty() && h.back() == '.') h.pop_back();  // the root's dot names the same host
    std::string d = lower(domain);
    if (h.empty() || h.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-") != std::string::npos) return false;
    if (h == d) return true;
    return h.size() > d.size() + 1 && h.compare(h.size() - d.size(), d.size(), d) == 0 &&
           h[h.size() - d.size() - 1] == '.';
}

}  // namespace promo
