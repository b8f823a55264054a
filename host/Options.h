// The runner's command-line options. Each option is one row of a table; a later piece of the
// runner adds its own with one line:
//     static kw::OptionRow contentServer{"--content-server", "URL", "content server base address",
//                                        [](kw::Options& o, const std::string& v) { o.extra["content-server"] = v; return std::string(); }};
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kw {

struct Options {
    bool headless = false;
    int windowW = 1920, windowH = 1080;
    uint32_t seed = 1;
    std::string script;       // "" none, "-" standard input
    std::string trace;        // "" standard output
    std::string assets;       // "" the built placeholder kit
    std::string data;         // "" a fresh temporary folder
    std::string start;        // "" the normal first scene
    std::string package = "com.kiwadorin.desktop";
    bool tablet = false;
    std::string version = "1.0";
    std::string country = "US";
    bool help = false;
    // Values of options added by later pieces, by option name without the dashes.
    std::map<std::string, std::string> extra;
};

// Applies the option's value (empty for a flag); returns "" or what is wrong with the value.
using OptionSetter = std::function<std::string(Options&, const std::string& value)>;

struct OptionDef {
    std::string name;  // "--seed"
    std::string arg;   // "N"; empty for a flag
    std::string help;
    OptionSetter set;
};

// Adds a row to the options table during static initialisation.
struct OptionRow {
    OptionRow(std::string name, std::string arg, std::string help, OptionSetter set);
};

// Parses argv[1..]; returns "" or a message naming the bad option.
std::string parseOptions(int argc, const char* const* argv, Options& out);
void printHelp(std::FILE* to);
// One row of help: the head in a column, the text wrapped beside it.
void printHelpRow(std::FILE* to, const std::string& head, const std::string& text);

}  // namespace kw
