/*
 * Turns script text into a list of checked commands, with a table that says which commands exist
 * and what arguments they take. Each line loses its comment and outer blanks, is split into words,
 * finds its row by the first word, has its arguments sorted into numbers and strings by the row's
 * pattern, and then passes the row's own check if it has one. The first error ends the parse and
 * comes back with its file and line. CommandRow and HostEventRow extend the two tables, and
 * command rows must be in place before a script that uses them is parsed.
 */
#include "Script.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "Options.h"
#include "engine/Trace.h"

namespace kw {

namespace {

// Built on first use with the built-in commands already in it, so a CommandRow can replace one of
// them however early it is constructed.
std::vector<CommandDef>& table() {
    static std::vector<CommandDef> t = builtinCommands();
    return t;
}

std::vector<HostEventDef>& hostTable() {
    static std::vector<HostEventDef> t;
    return t;
}

// What a C locale's decimal parse accepts (sign, digits, a point, an exponent), finite only; no hex,
// no "inf" or "nan", and nothing left over.
bool parseNumber(const std::string& s, double& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    // from_chars takes no plus sign; strtod does.
    if (b != e && *b == '+' && b + 1 != e && *(b + 1) != '-' && *(b + 1) != '+') ++b;
    // from_chars would itself read "inf" and "nan", hence the finite test. A plus before another
    // sign was left in place above, so "+-5" fails here instead of passing as -5.
    auto [end, ec] = std::from_chars(b, e, out, std::chars_format::general);
    return ec == std::errc() && end == e && std::isfinite(out);
}

// In a pattern a capital first letter marks a placeholder, while a lower-case word must appear in
// the script as it stands.
bool isUpperWord(const std::string& w) {
    return !w.empty() && std::isupper(static_cast<unsigned char>(w[0]));
}

bool isCoordinate(const std::string& w) { return !w.empty() && (w[0] == 'X' || w[0] == 'Y'); }

std::string usage(const CommandDef& def) { return def.args.empty() ? def.name : def.name + " " + def.args; }

// What std::isspace counts as blank in the C locale, which the word splitter uses.
constexpr const char* kBlanks = " \t\n\v\f\r";

std::vector<std::string> splitWords(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Matches the words after the name against the row's pattern.
std::string matchArgs(const CommandDef& def, Command& cmd) {
    // Fills nums and strs separately, each in pattern order. With the pattern "X Y [ID]", the
    // arguments "10 20 3" give nums 10 and 20 and strs "3"; an optional word is stored as text,
    // without a number check.
    auto pattern = splitWords(def.args);
    size_t given = cmd.words.size() - 1;
    size_t i = 0;
    for (; i < pattern.size(); ++i) {
        const std::string& p = pattern[i];
        bool optional = p.size() > 2 && p.front() == '[' && p.back() == ']';
        if (i >= given) {
            // The first optional argument left out ends the match and stores nothing, so a pattern
            // must keep its optional words after the required ones.
            if (optional) break;
            return "missing " + p + " (usage: " + usage(def) + ")";
        }
        const std::string& w = cmd.words[i + 1];
        // An optional pattern such as "[TEXT...]" has its dots one place before the bracket, hence
        // 4 instead of 3. This case returns at once, so it must be the last in a pattern.
        if (p.size() > 3 && p.compare(p.size() - (optional ? 4 : 3), 3, "...") == 0) {
            // the rest of the line, blanks inside kept as written
            size_t at = 0;
            // Steps over the name and the earlier arguments in order, so that a repeated piece of
            // text is found at its own place. In "go o  a  b" with "a" as the start of the rest,
            // the search passes "go" and the separate "o", and stores "a  b" with both blanks.
            for (size_t k = 0; k <= i; ++k) at = cmd.text.find(cmd.words[k], at) + cmd.words[k].size();
            at = cmd.text.find(w, at);
            cmd.strs.push_back(cmd.text.substr(at));
            return "";
        }
        if (optional) {
            cmd.strs.push_back(w);
        } else if (p == "N") {
            // Nine digits fit a 32-bit long, so strtol cannot overflow before the comparison with
            // the limit.
            if (w.empty() || w.find_first_not_of("0123456789") != std::string::npos || w.size() > 9 ||
                std::strtol(w.c_str(), nullptr, 10) > kMaxFrames)
                return "N must be a whole number from 0 to " + std::to_string(kMaxFrames) + " (a day of frames), got " +
                       quoted(w);
            cmd.nums.push_back(std::strtod(w.c_str(), nullptr));
        } else if (p == "S") {
            double v = 0;
            if (!parseNumber(w, v) || v < 0) return "S must be a number of seconds >= 0, got " + quoted(w);
            if (v > 86400) return "S must be at most a day of game time, got " + quoted(w);
            cmd.nums.push_back(v);
        } else if (isCoordinate(p)) {
            // This test has to come before isUpperWord, which matches X and Y too and would store
            // the coordinate as text.
            double v = 0;
            if (!parseNumber(w, v)) return p + " must be a finite number, got " + quoted(w);
            cmd.nums.push_back(v);
        } else if (isUpperWord(p)) {
            cmd.strs.push_back(w);
        } else if (w != p) {
            return "expected \"" + p + "\", got " + quoted(w) + " (usage: " + usage(def) + ")";
        }
    }
    if (given > i) return "too many arguments (usage: " + usage(def) + ")";
    return "";
}

std::string knownCommands() {
    std::string s;
    for (auto* def : commandTable()) s += (s.empty() ? "" : ", ") + def->name;
    return s;
}

}  // namespace

// Makes script text fit for a one-line message: control characters become escapes, a tab for
// instance \x09, and the text is cut after 80 characters. An escape counts as one character.
std::string shown(std::string_view s) {
    constexpr size_t kMaxShown = 80;
    std::string out;
    size_t at = 0;
    size_t chars = 0;
    while (at < s.size() && chars < kMaxShown) {
        auto c = static_cast<unsigned char>(s[at]);
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
            ++at;
        } else {
            size_t from = at;
            // Steps by whole UTF-8 characters, so the cut does not fall inside one; the bytes are
            // copied as they were.
            eng::utf8Decode(s, at);
            out.append(s.substr(from, at - from));
        }
        ++chars;
    }
    if (at < s.size()) out += "...";
    return out;
}

std::string quoted(std::string_view s) { return "\"" + shown(s) + "\""; }

std::string Command::where() const { return file + ":" + std::to_string(line) + ": " + shown(text); }

// A row of the same name is overwritten in place, which lets a later registration replace a
// command without listing it twice.
CommandRow::CommandRow(CommandDef def) {
    auto& t = table();
    for (auto& row : t) {
        if (row.name != def.name) continue;
        row = std::move(def);
        return;
    }
    t.push_back(std::move(def));
}

// Points into the table's vector, and parsed commands keep this pointer in `def`; adding a row
// afterwards may move the rows and leave it dangling.
const CommandDef* findCommand(const std::string& name) {
    for (auto& row : table())
        if (row.name == name) return &row;
    return nullptr;
}

std::vector<const CommandDef*> commandTable() {
    std::vector<const CommandDef*> out;
    for (auto& row : table()) out.push_back(&row);
    return out;
}

std::string parseScript(const std::string& text, const std::string& file, std::vector<Command>& out) {
    ParseState state;
    return parseScriptPart(text, file, out, state, 0);
}

// `lineNo` is the number of lines before this part: with 10, the first line is reported as 11. The
// caller keeps `state` from part to part, while `out` is cleared and receives this part's commands
// only.
std::string parseScriptPart(const std::string& text, const std::string& file, std::vector<Command>& out,
                            ParseState& state, int lineNo) {
    out.clear();
    // A byte-order mark that an editor put at the start is no part of the first command.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    std::istringstream in(text.compare(0, kBom.size(), kBom) == 0 ? text.substr(kBom.size()) : text);
    std::string raw;
    while (std::getline(in, raw)) {
        ++lineNo;
        // A comment starts at a '#' that begins the line or follows a blank: one inside a word is
        // part of it (an address's fragment, `intent:...#Intent;...`).
        for (size_t hash = raw.find('#'); hash != std::string::npos; hash = raw.find('#', hash + 1))
            if (hash == 0 || (raw[hash - 1] != '\0' && std::strchr(kBlanks, raw[hash - 1]))) {
                // In "go a#b # c" the first '#' stays and the cut falls at the second. The zero
                // byte is tested apart because strchr also finds the string's terminator.
                raw.resize(hash);
                break;
            }
        // The blanks the word splitter skips, so a line of only \f, \v or \r is blank too.
        size_t b = raw.find_first_not_of(kBlanks), e = raw.find_last_not_of(kBlanks);
        // Past this point the line holds at least one word, which the use of words[0] below relies
        // on.
        if (b == std::string::npos) continue;
        Command cmd;
        cmd.file = file;
        cmd.line = lineNo;
        cmd.text = raw.substr(b, e - b + 1);
        cmd.words = splitWords(cmd.text);
        cmd.def = findCommand(cmd.words[0]);
        if (!cmd.def)
            return cmd.where() + ": unknown command " + quoted(cmd.words[0]) + " (known: " + knownCommands() + ")";
        if (std::string err = matchArgs(*cmd.def, cmd); !err.empty()) return cmd.where() + ": " + err;
        // Runs after matchArgs, so the check can read the filled nums and strs; checks run in line
        // order and share `state`.
        if (cmd.def->check) {
            if (std::string err = cmd.def->check(cmd, state); !err.empty()) return cmd.where() + ": " + err;
        }
        out.push_back(std::move(cmd));
    }
    return "";
}

void printCommandHelp(std::FILE* to) {
    std::fprintf(to,
                 "script commands (one a line, '#' at the start or after a blank starts a comment; seconds are game time, advanced in\n"
                 "frames of 1/60 s; points are design points, origin bottom-left; only wait, frames, tap,\n"
                 "drag, tap-on, drag-on, until, until-shown, net-idle and the monkey's commands advance time,\n"
                 "the others act before the next frame):\n");
    for (auto* def : commandTable()) printHelpRow(to, usage(*def), def->help);
}

HostEventRow::HostEventRow(HostEventDef def) {
    auto& t = hostTable();
    for (auto& row : t) {
        if (row.name == def.name) {
            row = std::move(def);
            return;
        }
    }
    t.push_back(std::move(def));
}

// Gives the live table, so host events registered later show through the same reference.
const std::vector<HostEventDef>& hostEventTable() { return hostTable(); }

}  // namespace kw
