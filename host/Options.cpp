/*
 * Turns the command line into an Options value by looking each option up in one table, whose rows
 * pair a name with the setter that checks and stores its value. The table starts with the built-in
 * rows, and an OptionRow constructed elsewhere adds to it or replaces a row, so it must exist
 * before parseOptions or printHelp runs to count. Parsing stops at the first bad word and returns
 * its message; an empty string means the whole line was accepted. The help is printed from the
 * same rows.
 */
#include "Options.h"

#include <cstdlib>
#include <filesystem>

namespace kw {

namespace {

// A text option: any value but an empty one.
OptionSetter text(std::string Options::*field, const char* what) {
    // The pointer `what` is captured, not the text behind it, so it has to outlive the table;
    // string literals do.
    return [field, what](Options& o, const std::string& v) {
        if (v.empty()) return std::string("expected ") + what + ", got an empty value";
        o.*field = v;
        return std::string();
    };
}

// A folder option, made absolute at once: the engine and the settings store must never read a
// relative name against the asset folders or a later working folder.
OptionSetter folder(std::string Options::*field) {
    // If no absolute path can be formed, the value is kept as typed, since the error_code overload
    // reports instead of throwing. The normalising works on the text alone: with /home/kit as
    // working folder, "a/../b" becomes /home/kit/b without looking at the disk.
    return [field](Options& o, const std::string& v) {
        if (v.empty()) return std::string("expected a folder, got an empty value");
        std::error_code ec;
        std::filesystem::path abs = std::filesystem::absolute(v, ec);
        o.*field = ec ? v : abs.lexically_normal().string();
        return std::string();
    };
}

// A flag can only be switched on. Its setter ignores the value because parseOptions has already
// refused one such as "--headless=1".
OptionSetter flag(bool Options::*field) {
    return [field](Options& o, const std::string&) {
        o.*field = true;
        return std::string();
    };
}

// Splits at the first x or X, so "1920x1080x2" fails on its second half "1080x2". Both halves must
// pass before either field is written, which leaves the old size whole on an error.
std::string parseWindow(Options& o, const std::string& v) {
    auto x = v.find_first_of("xX");
    if (x == std::string::npos) return "expected WxH (for example 1920x1080), got \"" + v + "\"";
    auto num = [](const std::string& s, int& out) {
        // The limit of six digits keeps the number within an int before atoi sees it; signs and
        // blanks fail the digit test.
        if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        out = std::atoi(s.c_str());
        return out > 0;
    };
    int w = 0, h = 0;
    if (!num(v.substr(0, x), w) || !num(v.substr(x + 1), h))
        return "expected WxH with two positive whole numbers of pixels, got \"" + v + "\"";
    o.windowW = w;
    o.windowH = h;
    return "";
}

std::string parseSeed(Options& o, const std::string& v) {
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit parse, so the range test
    // after it sees the true number: 4294967296 is refused, not wrapped to 0.
    if (v.empty() || v.size() > 10 || v.find_first_not_of("0123456789") != std::string::npos)
        return "expected a whole number from 0 to 4294967295, got \"" + v + "\"";
    unsigned long long n = std::strtoull(v.c_str(), nullptr, 10);
    if (n > 0xFFFFFFFFull) return "expected a whole number from 0 to 4294967295, got \"" + v + "\"";
    o.seed = static_cast<uint32_t>(n);
    return "";
}

// A static inside the function is built on the first call, so an OptionRow in another source file
// can register during static initialisation whichever file is initialised first.
std::vector<OptionDef>& table() {
    static std::vector<OptionDef> t = {
        {"--headless", "", "run without a window and without sound (by default a window opens, which needs a "
                           "display: the mouse is the finger, Escape or Backspace the back key)",
         flag(&Options::headless)},
        {"--window", "WxH", "screen size in pixels (default 1920x1080; a window is made smaller, same shape, "
                            "when the display is); the design resolution follows the running application's policy",
         parseWindow},
        {"--seed", "N", "seed of the shared random engine and of srand (default 1)", parseSeed},
        {"--script", "FILE", "commands to run, one a line ('-' reads standard input); without it the run "
                             "ends once the first scene is up (a window stays until it is closed)",
         text(&Options::script, "a file name or '-'")},
        {"--trace", "FILE", "where trace lines go (default standard output)", text(&Options::trace, "a file name")},
        {"--assets", "DIR", "asset folder (default the built placeholder kit)", folder(&Options::assets)},
        {"--data", "DIR", "writable folder, kept after the run so runs can share settings (default a fresh "
                          "temporary folder, removed at exit, written <data> in the trace)",
         folder(&Options::data)},
        {"--start", "NAME", "start with the scene of this layer class instead of the normal first scene",
         text(&Options::start, "a scene name")},
        {"--package", "NAME", "package name the host reports (default com.kiwadorin.desktop)",
         text(&Options::package, "a package name")},
        {"--tablet", "", "the host reports a tablet", flag(&Options::tablet)},
        {"--version", "TEXT", "version text the host reports (default 1.0)",
         text(&Options::version, "a version text")},
        {"--country", "CC", "country code the host reports (default US)",
         text(&Options::country, "a country code")},
        {"--help", "", "show this help and exit", flag(&Options::help)},
    };
    return t;
}

}  // namespace

OptionRow::OptionRow(std::string name, std::string arg, std::string help, OptionSetter set) {
    auto& t = table();
    // A row with a known name takes the old one's place and keeps its position in the help, so
    // names stay unique and the last registration wins.
    for (auto& row : t) {
        if (row.name == name) {
            row = {std::move(name), std::move(arg), std::move(help), std::move(set)};
            return;
        }
    }
    t.push_back({std::move(name), std::move(arg), std::move(help), std::move(set)});
}

// Options are applied from left to right, so a repeated one ends with its last value, and on an
// error those before it have already changed `out`. --help only sets its field; the words after it
// are still parsed.
std::string parseOptions(int argc, const char* const* argv, Options& out) {
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        std::string value;
        bool inlineValue = false;
        if (word.rfind("--", 0) == 0) {
            // Only the first '=' separates, so "--data=a=b" gives the value "a=b". The inline mark
            // tells "--data=", an empty value for the setter to judge, from "--data", which takes
            // the next word.
            if (auto eq = word.find('='); eq != std::string::npos) {
                value = word.substr(eq + 1);
                word.resize(eq);
                inlineValue = true;
            }
        }
        const OptionDef* def = nullptr;
        for (auto& row : table())
            if (row.name == word) def = &row;
        if (!def) {
            if (word.rfind("-", 0) == 0) return "unknown option " + word + " (see --help)";
            return "unexpected argument \"" + word + "\" (options start with --; see --help)";
        }
        if (def->arg.empty()) {
            if (inlineValue) return "option " + word + " takes no value";
        } else if (!inlineValue) {
            if (i + 1 >= argc) return "option " + word + " needs a value " + def->arg;
            // The next word is taken whatever it looks like, which lets "--script -" name standard
            // input; advancing i keeps it from being read as an option.
            value = argv[++i];
        }
        if (std::string err = def->set(out, value); !err.empty()) return "option " + word + " " + value + ": " + err;
    }
    return "";
}

void printHelpRow(std::FILE* to, const std::string& head, const std::string& text) {
    constexpr size_t kHead = 24, kWidth = 100;
    std::string line = "  " + head;
    // The text needs a blank between it and the head. A head of 21 characters makes a line of 23
    // and still fits the column of 24; one of 22 gets a line of its own.
    if (line.size() + 1 > kHead) {
        std::fprintf(to, "%s\n", line.c_str());
        line.clear();
    }
    line.resize(kHead, ' ');
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        // The first word on a line is never wrapped, so a word wider than the room is printed
        // overlong instead of giving empty lines.
        if (!first && line.size() + 1 + word.size() > kWidth) {
            std::fprintf(to, "%s\n", line.c_str());
            line.assign(kHead, ' ');
            first = true;
        }
        if (!first) line += ' ';
        line += word;
        first = false;
        at = end + 1;
    }
    std::fprintf(to, "%s\n", line.c_str());
}

void printHelp(std::FILE* to) {
    std::fprintf(to,
                 "usage: kiwadorin [options]\n"
                 "Runs the game (or, with --start, any scene it knows) and plays a script of input commands.\n\n"
                 "options:\n");
    for (auto& row : table()) printHelpRow(to, row.name + (row.arg.empty() ? "" : " " + row.arg), row.help);
}

}  // namespace kw
