// The runner's network pieces: server overrides, `net-idle S` and `web-nav URL`.
#include <chrono>
#include <thread>

#include "Executor.h"
#include "KiwadorinSettings.h"
#include "Options.h"
#include "Recorder.h"
#include "Script.h"
#include "engine/Director.h"
#include "engine/Trace.h"
#include "engine/net/Net.h"
#include "engine/net/NetActivity.h"
#include "engine/web/WebView.h"

namespace kw {
namespace {

// The content server's API key rides in the query as `key`; the runner writes every address it
// traces or logs, so it must know that before the first request.
const bool kApiKeyHidden = (eng::net::addSecretQueryKey("key"), eng::addSecretValue(settings::contentServerKey), true);

// A server override must be an address the network layer would fetch.
OptionSetter serverSetter(const char* key, std::string& (*setting)()) {
    return [key, setting](Options& o, const std::string& v) -> std::string {
        if (!eng::net::isFetchableUrl(v)) return "expects an http or https address, got '" + v + "'";
        std::string value = v;
        while (!value.empty() && value.back() == '/') value.pop_back();
        o.extra[key] = value;
        setting() = value;
        return "";
    };
}

OptionRow contentServer{"--content-server", "URL", "content server base address (overrides the build's)",
                        serverSetter("content-server", &settings::contentServer)};
OptionRow promoServer{"--promo-server", "URL", "cross-promotion server base address",
                      serverSetter("promo-server", &settings::crossPromotionServer)};
OptionRow moreAppsServer{"--more-apps-server", "URL", "more-apps pages base address",
                         serverSetter("more-apps-server", &settings::moreAppsServer)};
OptionRow storeServer{"--store-server", "URL", "web store base address",
                      serverSetter("store-server", &settings::storeServer)};
OptionRow makerDomain{"--maker-domain", "NAME", "the maker's domain",
                      [](Options& o, const std::string& v) -> std::string {
                          if (v.empty() || v.find_first_of("/ ?#") != std::string::npos)
                              return "expects a domain name, got '" + v + "'";
                          o.extra["maker-domain"] = v;
                          settings::maker() = v;
                          return "";
                      }};

// Headless game time runs far ahead of the clock, so waiting for the network is real time.
CommandRow netIdle{{"net-idle", "S",
                    "step frames until no download, request or web-view load is in flight or undelivered, "
                    "at most S seconds of real time (else exit 1 naming what is still in flight)",
                    nullptr, [](Executor& ex, const Command& c) {
                        // The frames it takes are in the recording; the answers' frames follow as
                        // net-answer lines.
                        Recorder::get().note(c.text);
                        auto deadline = std::chrono::steady_clock::now() +
                                        std::chrono::duration<double>(c.nums.at(0));
                        while (eng::net::inFlightCount() > 0) {
                            if (std::chrono::steady_clock::now() >= deadline) {
                                ex.fail(c, "still in flight: " + eng::net::describeInFlight());
                                return Outcome::Fail;
                            }
                            if (!ex.frame()) return Outcome::Quit;
                            std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        }
                        return Outcome::Next;
                    }}};

CommandRow webNav{{"web-nav", "URL", "follow a link to URL in the visible web view", nullptr,
                   [](Executor& ex, const Command& c) {
                       eng::Scene* scene = ex.director()->getRunningScene();
                       eng::WebView* view = scene ? eng::WebView::findShown(scene) : nullptr;
                       if (!view) {
                           ex.fail(c, "no web view is shown");
                           return Outcome::Fail;
                       }
                       Recorder::get().command(c.text);
                       view->simulateNavigation(c.strs.at(0));
                       return Outcome::Next;
                   }}};

}  // namespace
}  // namespace kw
