// What an installer leaves in the settings store before the game's first start: the
// interface language (--lang N), which the game only ever reads.
#include <cstdlib>

#include "Boot.h"
#include "Options.h"
#include "engine/UserDefault.h"

namespace kw {

namespace {

OptionRow langOption{"--lang", "N",
                     "store N under \"lang\" before start-up, as the installer does (0 Indonesian, 1 English)",
                     [](Options& o, const std::string& v) -> std::string {
                         char* end = nullptr;
                         long n = std::strtol(v.c_str(), &end, 10);
                         if (v.empty() || *end != '\0' || n < -999999 || n > 999999)
                             return "expected a whole number, got \"" + v + "\"";
                         o.extra["lang"] = v;
                         return "";
                     }};

}  // namespace

void applyInstallerSettings(const Options& o) {
    if (auto it = o.extra.find("lang"); it != o.extra.end())
        eng::UserDefault::getInstance()->setIntegerForKey("lang", std::atoi(it->second.c_str()));
}

}  // namespace kw
