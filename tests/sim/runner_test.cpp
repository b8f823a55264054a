// The runner's public interface: options, script language, exit statuses, trace and dump.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "sim/harness.h"

namespace {

using sim::num;
using sim::str;

// One rejected command line or script. `what` only labels failures; each text in `mustSay` is
// looked for on its own in the error output, so their order and the wording between them stay
// free.
struct BadInput {
    const char* what;
    std::vector<std::string> args;
    std::string script;
    std::vector<std::string> mustSay;
};

// Two kinds of input share the table: script mistakes, which must be reported with file, line
// number and the offending line, and option mistakes, which must name the option and, where one
// was given, its value.
TEST(RunnerErrors, BadScriptLinesAndOptionsExit2NamingThem) {
    // Line numbers count comment and blank lines too: `frobnicate 3` follows `# intro` and an
    // empty line, so it is reported at 3. The touch cases depend on the lines before them, such as
    // a second `down` while the same finger is still held. The seed 4294967296 is 2^32, one more
    // than 32 unsigned bits can hold.
    const std::vector<BadInput> cases = {
        {"missing argument", {}, "wait 1\ntap 10\n", {"script.txt:2:", "tap 10", "Y"}},
        {"unknown command", {}, "# intro\n\nfrobnicate 3\n", {"script.txt:3:", "frobnicate 3", "unknown command"}},
        {"negative seconds", {}, "wait -1\n", {"script.txt:1:", "wait -1"}},
        {"not a number", {}, "wait 1 # fine\n  frames 2x  \n", {"script.txt:2:", "frames 2x"}},
        {"hexadecimal", {}, "tap 0x10 5\n", {"script.txt:1:", "tap 0x10 5"}},
        {"too many arguments", {}, "quit now\n", {"script.txt:1:", "quit now", "too many"}},
        {"unknown key", {}, "key home\n", {"script.txt:1:", "key home", "back"}},
        {"up without down", {}, "wait 1\nup 1 2\n", {"script.txt:2:", "up 1 2"}},
        {"move without down", {}, "move 1 2\n", {"script.txt:1:", "move 1 2"}},
        {"tap while down", {}, "down 1 2\ntap 3 4\n", {"script.txt:2:", "tap 3 4"}},
        {"second down", {}, "down 1 2\ndown 3 4\n", {"script.txt:2:", "down 3 4"}},
        {"second down of one finger", {}, "down 1 2 3\ndown 3 4 0\ndown 5 6 3\n", {"script.txt:3:", "down 5 6 3", "finger 3"}},
        {"finger out of range", {}, "down 1 2 5\n", {"script.txt:1:", "down 1 2 5", "0 to 4"}},
        {"finger not a digit", {}, "down 1 2 x\n", {"script.txt:1:", "down 1 2 x", "ID"}},
        {"lifting another finger", {}, "down 1 2 1\nup 1 2\n", {"script.txt:2:", "up 1 2", "without a touch"}},
        {"cancel of a finger not down", {}, "down 1 2\ncancel 2\n", {"script.txt:2:", "cancel 2", "finger 2"}},
        {"until without time", {}, "until SceneDemo\n", {"script.txt:1:", "until SceneDemo", "S"}},
        {"screenshot without a file", {}, "wait 1\nshot\n", {"script.txt:2:", "shot", "FILE"}},
        {"host event", {}, "host onResume\n", {"script.txt:1:", "host onResume", "unknown host event"}},
        {"unknown option", {"--bogus"}, "", {"--bogus"}},
        {"option without value", {"--seed"}, "", {"--seed", "N"}},
        {"bad seed", {"--seed", "abc"}, "", {"--seed", "abc"}},
        {"seed too big", {"--seed", "4294967296"}, "", {"--seed", "4294967296"}},
        {"bad window", {"--window", "1920"}, "", {"--window", "1920", "WxH"}},
        {"zero window", {"--window", "0x768"}, "", {"--window", "0x768"}},
        {"flag with value", {"--tablet=yes"}, "", {"--tablet"}},
        {"stray argument", {"script.txt"}, "", {"script.txt"}},
        {"missing script", {"--script", "nowhere.txt"}, "", {"--script", "nowhere.txt"}},
        {"missing assets", {"--assets", "/nowhere/at/all"}, "", {"--assets", "/nowhere/at/all"}},
        // under a plain file: no folder can be made there, not even by root
        {"data folder that cannot be made", {"--data", "/dev/null/data"}, "", {"--data", "/dev/null/data"}},
        {"trace that cannot be written", {"--trace", "/dev/null/t.jsonl"}, "", {"--trace", "/dev/null/t.jsonl"}},
    };
    for (const auto& c : cases) {
        // The checks in this loop don't stop the test, so one run shows every failing case, and
        // this label tells them apart.
        SCOPED_TRACE(c.what);
        auto r = sim::run({c.args, c.script});
        EXPECT_EQ(r.status, 2);
        for (const auto& s : c.mustSay) EXPECT_NE(r.err.find(s), std::string::npos) << "stderr: " << r.err;
        // nothing ran: the script is checked before the first scene is built
        EXPECT_TRUE(r.trace.empty()) << r.traceText;
    }
}

TEST(RunnerScript, LinesOfOnlyWhiteSpaceAreBlank) {
    // a form feed, a vertical tab, Windows blank lines, and blanks around a command
    const std::string script = "\f\n\v\n\r\r\n \t\f\v\r\n\fwait\v0.25\r\r\n\r\n# end\f\r\nuntil SceneDemo2 0\r\n";
    auto r = sim::run({{"--start", "SceneDemo"}, script});
    // both commands ran: the until gave up a quarter second in
    EXPECT_EQ(r.status, 1) << r.err;
    // The number 8 also proves that blank lines are skipped without being dropped from the count,
    // and that a lone carriage return doesn't start a new line.
    EXPECT_NE(r.err.find("script.txt:8: until SceneDemo2 0"), std::string::npos) << r.err;
    auto logs = r.events("log");
    ASSERT_FALSE(logs.empty());
    // A limit of 0 adds no time, so the last log entry stands at the 0.25 s of the `wait`.
    EXPECT_DOUBLE_EQ(num(*logs.back(), "t"), 0.25);
}

// A wrong scene name counts as bad input, hence status 2 and not the 1 of a script that fails
// while running.
TEST(RunnerErrors, UnknownStartSceneListsTheKnownOnes) {
    auto r = sim::run({{"--start", "SceneNope"}});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("SceneNope"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("SceneDemo"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("SceneDemo2"), std::string::npos) << r.err;
}

// Help is a successful run: status 0, with the text on standard output, where the errors of the
// other tests go to standard error.
TEST(RunnerErrors, HelpListsEveryOptionAndCommand) {
    auto r = sim::run({{"--help"}});
    EXPECT_EQ(r.status, 0);
    // The texts include the placeholder after one space, so renaming an argument or changing the
    // spacing in the help means changing this list too.
    for (const char* opt : {"--headless", "--window WxH", "--seed N", "--script FILE", "--trace FILE",
                            "--assets DIR", "--data DIR", "--start NAME", "--package NAME", "--tablet",
                            "--version TEXT", "--country CC", "--help"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
    for (const char* cmd : {"wait S", "frames N", "tap X Y", "down X Y", "move X Y", "up X Y", "cancel",
                            "drag X1 Y1 X2 Y2 S", "key back", "background", "foreground", "host EVENT",
                            "dump FILE", "shot FILE", "until SCENE S", "quit"})
        EXPECT_NE(r.out.find(cmd), std::string::npos) << cmd;
}

// The script is well formed and fails only as it runs, which gives status 1.
TEST(RunnerErrors, UntilTimeoutExits1NamingTheRunningScene) {
    auto r = sim::run({{"--start", "SceneDemo"}, "wait 0.25\nuntil SceneDemo2 0.5\ndump after.json\n"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("script.txt:2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not SceneDemo2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("running scene is SceneDemo"), std::string::npos) << r.err;
    // it gave up after exactly its half second, and the rest of the script did not run
    auto logs = r.events("log");
    // Stops the test here if the trace holds no log entry, because `back()` on an empty list is
    // undefined.
    ASSERT_FALSE(logs.empty());
    // 0.25 s of `wait` plus the 0.5 s limit make 0.75.
    EXPECT_DOUBLE_EQ(num(*logs.back(), "t"), 0.75);
    EXPECT_FALSE(std::filesystem::exists(r.dir + "/after.json"));
}

TEST(RunnerErrors, ADumpThatCannotBeWrittenExits1AndStopsTheScript) {
    auto r = sim::run({{"--start", "SceneDemo"}, "wait 0.1\ndump /dev/null/d.json\ndump after.json\n"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("script.txt:2: dump /dev/null/d.json"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(r.dir + "/after.json"));
}

// Runs the runner through a shell with `--script -` and no `--trace`, then reads the captured
// output back line by line as the trace.
TEST(RunnerScript, ScriptFromStandardInputAndTraceToStandardOutput) {
    sim::TempDir tmp;
    std::string script = tmp.path() + "/s.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell opens it.
    std::ofstream(script) << "wait 0.5\nquit\nwait 5\n";
    // the harness gives the runner /dev/null as its input, so feed the script by a shell
    std::string cmd = std::string("sh -c '") + KW_RUNNER + " --headless --script - < " + script + " > " +
                      tmp.path() + "/out.txt 2>" + tmp.path() + "/err.txt'";
    // Zero means that the runner ended with status 0, so `quit` is a normal end. The output is
    // worth reading only then.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(tmp.path() + "/out.txt");
    int scenes = 0;
    // Each line must parse as a JSON object of its own, so any other text printed to standard
    // output fails the test.
    for (std::string line; std::getline(in, line);) {
        rapidjson::Document d;
        d.Parse(line.c_str());
        ASSERT_FALSE(d.HasParseError()) << line;
        // `quit` comes at 0.5 s; had the `wait 5` after it run, later events could carry times up
        // to 5.5.
        EXPECT_LE(num(d, "t"), 0.5) << "after quit: " << line;
        scenes += str(d, "ev") == "scene";
    }
    // Just one scene event is expected: the start scene is entered and nothing replaces it within
    // the half second.
    EXPECT_EQ(scenes, 1);
}

}  // namespace
