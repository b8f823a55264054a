// The script language: one command a line, `#` at the line's start or after a blank starts a comment. The whole script is parsed
// before anything runs, so a typo on the last line costs no run.
//
// Commands are rows of a table. A row names its arguments with a small pattern:
//   N      a whole number >= 0          S      seconds >= 0 (decimals allowed)
//   X..., Y...  a coordinate (decimals, sign allowed)
//   lower-case word   that literal word  (`key back`)
//   other upper-case word   a required text (FILE, SCENE, EVENT)
//   [WORD] an optional text, last only
//   WORD... or [WORD...]  the rest of the line, last only
// A later piece of the runner adds a command with one row in its own file:
//     static kw::CommandRow netIdle{{"net-idle", "S", "run until no request is pending, at most S seconds",
//                                    nullptr, [](kw::Executor& ex, const kw::Command& c) { ...; }}};
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// The longest `frames N`: a day of frames, as `wait` allows a day.
inline constexpr long kMaxFrames = 86400L * 60;

// A piece of outside text fit for a message: at most 80 characters, control bytes as \xNN.
std::string shown(std::string_view s);
// The same in double quotes.
std::string quoted(std::string_view s);

class Executor;
struct CommandDef;

struct Command {
    const CommandDef* def = nullptr;
    std::string file;   // as named in messages
    int line = 0;
    std::string text;   // the command as written, without comment and outer blanks
    std::vector<std::string> words;  // words[0] is the command's name
    std::vector<double> nums;        // numeric arguments in order
    std::vector<std::string> strs;   // text arguments in order (an absent optional one is not there)
    // "FILE:LINE: TEXT" for messages.
    std::string where() const;
};

// What is known while parsing, for checks that depend on earlier lines.
struct ParseState {
    bool touchDown = false;  // finger 0, the one `tap` and `drag` use
    unsigned otherFingers = 0;  // bit i: finger i (1 .. 4) is down
    bool anyTouchDown() const { return touchDown || otherFingers != 0; }
};

enum class Outcome {
    Next,  // go on with the next command
    Quit,  // stop the script, exit 0
    Fail,  // stop, exit 1 (the handler has said why)
};

struct CommandDef {
    std::string name;
    std::string args;  // pattern, see above
    std::string help;
    // Further checks after the pattern matched; returns "" or the problem.
    std::function<std::string(Command&, ParseState&)> check;
    std::function<Outcome(Executor&, const Command&)> run;
};

struct CommandRow {
    explicit CommandRow(CommandDef def);
};

const CommandDef* findCommand(const std::string& name);
// The effective table, in the order help lists it.
std::vector<const CommandDef*> commandTable();

// Parses a whole script. Returns "" or a message naming file, line and command.
std::string parseScript(const std::string& text, const std::string& file, std::vector<Command>& out);
// The same for a piece of a script read line by line (the live driver): the state carries over
// from the lines before, and line numbers go on from `lineNo`.
std::string parseScriptPart(const std::string& text, const std::string& file, std::vector<Command>& out,
                            ParseState& state, int lineNo);

void printCommandHelp(std::FILE* to);

// Host events for `host EVENT [ARG]`, by the host callback's Java method name. The host bridge
// adds its rows; with none, `host` is refused at parse time.
struct HostEventDef {
    enum class Arg { None, Optional, Required };
    std::string name;
    Arg arg = Arg::None;
    std::string help;
    std::function<std::string(const std::string& arg)> check;  // "" or the problem
    std::function<void(Executor&, const std::string& arg)> deliver;
};

struct HostEventRow {
    explicit HostEventRow(HostEventDef def);
};

const std::vector<HostEventDef>& hostEventTable();

// Defined with the built-in commands.
std::vector<CommandDef> builtinCommands();

}  // namespace kw
