// Address helpers of the house-ads service and the web-page scenes.
#pragma once

#include <string>
#include <string_view>

namespace promo {

// `text` as one path segment of an address: every byte outside A-Z a-z 0-9 - . _ ~ as %XX, so a
// package name can neither add segments nor a query. Real package names come out unchanged.
std::string encodePathSegment(std::string_view text);

// Whether `url` is one of the maker's own pages: an address the fetch reads the same way
// (eng::net::parseWebAddress), no user information, and a host (port aside, case ignored) equal
// to `domain` or ending in "." + `domain`. Where else the domain's name appears (path, query,
// user information) does not count.
bool isMakerAddress(std::string_view url, std::string_view domain);

}  // namespace promo
