// What downloads and HTTP requests share: time limits, the secret query parameters that never
// appear in traces or logs, and the end of the network thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace eng::net {

// Time limits of one transfer, in seconds. A server that accepts the connection and then goes
// quiet is cut off by the low-speed rule long before the total limit.
struct Limits {
    double connectTimeout = 10;
    double totalTimeout = 60;  // 0: no limit
    long lowSpeedBytes = 1;    // below this many bytes per second ...
    long lowSpeedTime = 20;    // ... for this many seconds, the transfer is given up (0: never)
};

// Query parameters whose values are written as *** wherever an address is traced or logged.
void addSecretQueryKey(std::string name);
// The address as traces and logs show it: secret query values and any password replaced by ***.
std::string redact(std::string_view url);

// An http or https address as libcurl, which fetches it, reads it.
struct WebAddress {
    std::string scheme;  // "http" or "https"
    std::string host;    // as written (an IPv6 literal keeps its brackets)
    std::string port;    // "" when none is written
    bool hasUserInfo = false;
};
// The one reading of an address for every check and every fetch (the maker check, the web view,
// downloads, requests). Nothing (nullopt) for another scheme and for any address two readers
// could take apart differently: a backslash, a control byte, a blank or a byte past ASCII before
// the path, a scheme not followed by "//", or a host and port that do not come back from
// libcurl exactly as they stand in the text.
std::optional<WebAddress> parseWebAddress(std::string_view url);
// True for the addresses parseWebAddress reads, the only ones ever fetched.
bool isFetchableUrl(std::string_view url);
// True when the address's host is under the reserved top-level domain "invalid", which never
// resolves: such a transfer fails at once, on the next frame, without a lookup. Placeholder
// servers use it, so a run that reaches none gives the same trace every time.
bool hostNeverResolves(std::string_view url);
// The scheme of an address in lower case ("velmora" for "velmora:exit"), "" when there is none.
std::string urlScheme(std::string_view url);

// Abandons every transfer (no callback arrives for any of them, partial files are removed) and
// joins the network thread. Main thread. A later request starts the thread again.
void shutdown();
// 1 while the network thread runs, else 0.
size_t workerThreadCount();
// Transfers not yet collected, abandoned ones included (they are collected within a frame or two).
size_t pendingTransfers();

}  // namespace eng::net
