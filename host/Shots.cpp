// `expect-shot FILE [TOL]`: the current frame against a reference PNG. With --update-shots the
// frame is written to FILE instead, which is how reference shots are rewritten on purpose.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Executor.h"
#include "Options.h"
#include "Output.h"
#include "Script.h"
#include "Window.h"
#include "WindowApi.h"
#include "engine/Director.h"
#include "engine/render/Renderer.h"

namespace kw {

namespace {

// A share of all the frame's pixels, used when TOL is left out. On a 1000x500 frame 500 differing
// pixels give exactly 0.001 and pass, 501 do not. The help text of the command repeats the number
// and has to change with it.
constexpr double kDefaultTolerance = 0.001;
// A pixel differs when one of its channels is off by more than this (of 255): the renderer's
// rounding stays below it, a moved or recoloured picture does not.
constexpr int kChannelSlack = 24;

// Set while the options are read and looked at by each expect-shot; nothing here sets it back.
bool g_updateShots = false;

OptionRow updateShots{"--update-shots", "",
                      "expect-shot writes the current frame to its FILE instead of comparing (rewrites reference shots)",
                      [](Options&, const std::string&) {
                          g_updateShots = true;
                          return std::string();
                      }};

// The whole text has to be used up, so `0.01x` is refused, and so is a leading `+`, which
// from_chars does not take. It does take `inf` and `nan`; the tests after it turn those away.
// `out` may be changed even when the answer is false: `2` leaves 2 there.
bool readTolerance(const std::string& s, double& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out) && out >= 0 && out <= 1;
}

Outcome runExpectShot(Executor& ex, const Command& c) {
    const std::string& file = c.strs[0];
    double tolerance = kDefaultTolerance;
    // The result can be ignored: the row's check has refused a bad TOL at parse time, before any
    // command ran.
    if (c.strs.size() > 1) readTolerance(c.strs[1], tolerance);
    std::string why;
    const WindowApi* w = windowModule(why);
    if (!w) {
        ex.fail(c, why);
        return Outcome::Fail;
    }
    eng::render::Image frame;
    if (!w->renderImage(ex.director()->getRunningScene(), frame)) {
        ex.fail(c, "nothing could be drawn to compare with " + file);
        return Outcome::Fail;
    }
    // Comes before the reference is loaded, so a missing or outdated FILE does not stand in the
    // way of writing a new one.
    if (g_updateShots) {
        if (std::string err = checkOutputFolder(file); !err.empty()) {
            ex.fail(c, err);
            return Outcome::Fail;
        }
        if (!w->savePng(frame, file)) {
            ex.fail(c, "cannot write the reference " + file);
            return Outcome::Fail;
        }
        return Outcome::Next;
    }
    eng::render::Image ref;
    if (!w->loadPng(file, ref, why)) {
        // A reference that cannot be loaded stops the script here, unlike a picture that differs,
        // which is only noted for the end.
        ex.fail(c, why + " (--update-shots writes it)");
        return Outcome::Fail;
    }
    // Both pictures are read below at one offset worked out from the frame's width, so equal sizes
    // are a precondition of the loop and not just a nicer message.
    if (ref.width != frame.width || ref.height != frame.height) {
        ex.failAtEnd(c, "the reference " + file + " is " + std::to_string(ref.width) + "x" + std::to_string(ref.height) +
                       ", the frame is " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                       " (run with the --window the reference was made with)");
        return Outcome::Next;
    }
    long differing = 0;
    // The box starts inside out, so the first differing pixel sets all four sides. Both ends are
    // inclusive, hence the + 1 in the message: pixels at (10,5) and (14,7) give x 10 y 5 w 5 h 3.
    int x0 = frame.width, y0 = frame.height, x1 = -1, y1 = -1;
    // Marks go into a copy, which keeps the rest of the frame visible around them and leaves
    // `frame` as it was drawn.
    eng::render::Image marked = frame;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            // Rows from the top, four bytes a pixel: at width 100 the pixel x 3, y 2 starts at
            // (200 + 3) * 4 = 812.
            size_t at = (static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 4;
            int worst = 0;
            // The worst single channel decides, alpha included, and channels are not added up: 24
            // off in all four still passes, 25 off in one counts.
            for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(frame.rgba[at + k] - ref.rgba[at + k]));
            if (worst <= kChannelSlack) continue;
            ++differing;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            const uint8_t magenta[4] = {255, 0, 255, 255};
            std::copy(magenta, magenta + 4, marked.rgba.begin() + static_cast<ptrdiff_t>(at));
        }
    const double fraction = static_cast<double>(differing) / (static_cast<double>(frame.width) * frame.height);
    if (fraction <= tolerance) return Outcome::Next;
    // Named after the script line: two comparisons with one reference keep both differences.
    std::string diffName = std::filesystem::path(file).stem().string() + "-line" + std::to_string(c.line) + ".diff.png";
    std::string diff = besideOutput(diffName);
    bool written = w->savePng(marked, diff);
    char msg[256];
    std::snprintf(msg, sizeof msg, "%.4f of the pixels differ from %s (at most %g allowed), in the box x %d y %d w %d h %d "
                                   "(pixels from the top left)",
                  fraction, file.c_str(), tolerance, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    // Every comparison of the run is made and reported; the run exits 1 at its end.
    ex.failAtEnd(c, std::string(msg) + (written ? "; the frame with them marked is " + diff : "; cannot write " + diff));
    return Outcome::Next;
}

// The check reads TOL only to refuse it early and throws the number away; runExpectShot reads the
// same text again.
CommandRow expectShot{{"expect-shot", "FILE [TOL]",
                       "compare the current frame with a PNG: at most TOL (default 0.001) of the pixels may differ; "
                       "else report the fraction and the box, write FILE's name with -lineN.diff.png (N the script "
                       "line) beside the run's output, the differing pixels marked, go on, and exit 1 at the end",
                       [](Command& c, ParseState&) -> std::string {
                           double t = 0;
                           if (c.strs.size() > 1 && !readTolerance(c.strs[1], t))
                               return "TOL must be a fraction from 0 to 1, got " + kw::quoted(c.strs[1]);
                           return "";
                       },
                       runExpectShot}};

}  // namespace

}  // namespace kw
