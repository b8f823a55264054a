// The runner built without the renderer (-DKW_WINDOW=OFF, as the ARM builds are): headless only.
// The commands and options that draw stay in the language, so scripts parse as they do
// everywhere; they fail when run, naming why.
#include <charconv>
#include <cmath>

#include "../Executor.h"
#include "../Options.h"
#include "../Output.h"
#include "../Script.h"
#include "../Window.h"

namespace kw {

namespace {
// Passed out by openWindow() as its error and appended to the failure text of both drawing
// commands, so the cause reads the same wherever it surfaces.
const char* const kNoRenderer = "this runner is built without the renderer (KW_WINDOW=OFF)";
}

// A non-empty string means failure: without --headless, main() reports it and returns 2 before it
// boots anything. The three empty functions below are therefore not reached from main() in this
// build.
std::string openWindow(Options&) { return kNoRenderer; }
void startWindowMode() {}
void runWindowUntilClosed(bool) {}
void endWindowMode() {}

namespace {

// The empty string returned means the option was accepted. It stores nothing, since expect-shot
// below fails before it could write a FILE.
OptionRow updateShots{"--update-shots", "", "expect-shot writes the current frame to its FILE instead of comparing",
                      [](Options&, const std::string&) { return std::string(); }};

CommandRow shot{{"shot", "FILE", "write a PNG screenshot of the current frame", nullptr,
                 [](Executor& ex, const Command& c) {
                     // The folder is checked first, so a bad output path is reported as such and
                     // not hidden behind the lack of a renderer.
                     if (std::string err = checkOutputFolder(c.strs[0]); !err.empty())
                         ex.fail(c, err);
                     else
                         ex.fail(c, std::string("cannot write the screenshot ") + c.strs[0] + ": " + kNoRenderer);
                     return Outcome::Fail;
                 }}};

CommandRow expectShot{{"expect-shot", "FILE [TOL]", "compare the current frame with a PNG",
                       [](Command& c, ParseState&) -> std::string {
                           // TOL is optional: with FILE alone there is nothing to check.
                           if (c.strs.size() < 2) return "";
                           double t = 0;
                           const std::string& s = c.strs[1];
                           // from_chars stops at the first character it cannot use, so `end` must
                           // reach the end of the text: 0.25 passes, while 0.5x stops at the x and
                           // is refused. It also parses "nan", which neither t < 0 nor t > 1 would
                           // catch, hence isfinite().
                           auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), t);
                           if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(t) || t < 0 || t > 1)
                               return "TOL must be a fraction from 0 to 1, got " + kw::quoted(s);
                           return "";
                       },
                       [](Executor& ex, const Command& c) {
                           ex.fail(c, "nothing could be drawn to compare with " + c.strs[0] + ": " + kNoRenderer);
                           return Outcome::Fail;
                       }}};

// Needs no renderer, so unlike the two commands above it does not fail here.
CommandRow quit{{"quit", "", "stop here (exit 0)", nullptr, [](Executor&, const Command&) { return Outcome::Quit; }}};

}  // namespace

}  // namespace kw
