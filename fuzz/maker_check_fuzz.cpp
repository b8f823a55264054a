// The maker check against libcurl: whenever the check takes an address for one of the maker's
// pages, libcurl (which the web view's fetch hands it to) connects to the maker's host, with no
// user information; and the one reading agrees with libcurl's on host and port.
#include <curl/curl.h>

#include <cstdlib>
#include <memory>

#include "engine/net/Net.h"
#include "fuzz_support.h"
#include "promo/PromoUrls.h"

namespace {

constexpr std::string_view kMaker = "kiwadorin.example";

void require(bool ok) {
    if (!ok) std::abort();
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// What libcurl makes of the address, as CURLOPT_URL does.
struct CurlReading {
    bool ok = false;
    std::string host, port, user;
};

CurlReading curlReads(const std::string& url) {
    CurlReading r;
    std::unique_ptr<CURLU, void (*)(CURLU*)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return r;
    auto get = [&](CURLUPart p) {
        char* t = nullptr;
        std::string s;
        if (curl_url_get(u.get(), p, &t, 0) == CURLUE_OK && t) s = t;
        curl_free(t);
        return s;
    };
    r.ok = true;
    r.host = get(CURLUPART_HOST);
    r.port = get(CURLUPART_PORT);
    r.user = get(CURLUPART_USER) + get(CURLUPART_PASSWORD);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string url = kwfuzz::text(data, size);
    if (url.find('\0') != std::string::npos) return 0;  // no C string carries it to libcurl
    const auto address = eng::net::parseWebAddress(url);
    const CurlReading curl = curlReads(url);
    if (address) {
        require(curl.ok);
        require(lower(curl.host) == lower(address->host));
        require(curl.port == address->port);
    }
    if (promo::isMakerAddress(url, kMaker)) {
        require(address.has_value() && !address->hasUserInfo);
        require(curl.ok && curl.user.empty());
        std::string h = lower(curl.host);
        if (!h.empty() && h.back() == '.') h.pop_back();
        const std::string d(kMaker);
        require(h == d || (h.size() > d.size() && h.compare(h.size() - d.size() - 1, std::string::npos, "." + d) == 0));
    }
    return 0;
}
