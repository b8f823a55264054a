// `--drive`: the live driver. Commands come from standard input one line at a time, as a program
// that plays by looking writes them; each is run when it arrives and answered with one JSON line
// on standard output: {"ok":true,"t":T}, with the dump inline for `dump -`, or
// {"ok":false,"t":T,"error":"..."} naming the command. A failed command does not end the run.
#include "Drive.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "Dump.h"
#include "Executor.h"
#include "Options.h"
#include "Script.h"
#include "engine/Json.h"
#include "engine/Trace.h"

namespace kw {

namespace {

OptionRow driveOption{"--drive", "",
                      "read script commands from standard input as they come and answer each with one JSON line on "
                      "standard output (the trace then goes only to --trace FILE)",
                      [](Options& o, const std::string&) {
                          o.extra["drive"] = "1";
                          return std::string();
                      }};

void answer(std::FILE* out, bool ok, const std::string& error = "", const std::string& dump = "", bool ended = false) {
    eng::JsonWriter w;
    w.beginObject().field("ok", ok);
    w.key("t").fixed(eng::trace::now(), 3);
    if (!error.empty()) w.field("error", eng::redactSecrets(error));
    if (!dump.empty()) w.key("dump").raw(dump);
    if (ended) w.field("ended", true);
    w.endObject();
    std::string line = w.take();
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

}  // namespace

bool driving(const Options& o) { return o.extra.count("drive") != 0; }

int drive(Executor& ex, std::istream& in, std::FILE* out) {
    ParseState state;
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        std::vector<Command> cmds;
        ParseState before = state;
        if (std::string err = parseScriptPart(line, "<drive>", cmds, state, lineNo - 1); !err.empty()) {
            state = before;
            answer(out, false, err);
            continue;
        }
        // A blank line or a comment is answered too, so that every line gets one answer.
        Outcome o = Outcome::Next;
        std::string dump;
        for (const Command& c : cmds) {
            if (c.words.size() == 2 && c.words[0] == "dump" && c.words[1] == "-") {
                dump = dumpRunningScene();
                continue;
            }
            o = c.def->run(ex, c);
            if (o != Outcome::Next) break;
        }
        // A failure the run goes on after (an expect-shot's mismatch) is answered as one too.
        std::string later = o == Outcome::Fail ? std::string() : ex.takeFailure();
        if (!later.empty()) {
            answer(out, false, later);
            if (o == Outcome::Quit || ex.ended()) return 1;
            continue;
        }
        if (o == Outcome::Fail) {
            std::string why = ex.takeFailure();
            answer(out, false, why.empty() ? "<drive>:" + std::to_string(lineNo) + ": " + shown(line) + ": failed" : why);
            continue;
        }
        answer(out, true, "", dump, ex.ended());
        if (o == Outcome::Quit || ex.ended()) return 0;
    }
    return 0;
}

}  // namespace kw
