// The testers' tools for playing by what is shown: taps and drags by name, the live driver, `until`
// after play again, the monkey that stays, and the dump's marks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "sim/harness.h"

namespace {

using sim::num;
using sim::str;

// One window shape to play at: name labels the failures, window goes to --window as it stands.
struct Shape {
    const char* name;
    const char* window;
};
// 640/480 is 1.33, 854/480 about 1.78 and 1040/480 about 2.17, which is 19.5/9.
constexpr Shape kShapes[] = {{"4:3", "640x480"}, {"16:9", "854x480"}, {"19.5:9", "1040x480"}};

// A file that cannot be opened comes back as an empty string, so callers check for text they
// expect before relying on it.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search resumes after the text just put in, so a replacement that contains the searched text
// is not replaced again. The searched text must not be empty: it would match at every position.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// --- taps and drags by what is shown

TEST(ShownNames, TheDemoScriptAndTheReadmesExamplesPlayAtThreeScreenShapes) {
    if (!KW_RUNNER_DRAWS) GTEST_SKIP() << "the demo script takes screenshots, and the runner is built without the renderer";
    const std::string demo = slurp(std::string(KW_SOURCE_DIR) + "/scripts/demo.script");
    // This also catches a demo script that could not be read, which would otherwise play as an
    // empty script and pass.
    ASSERT_NE(demo.find("tap-on "), std::string::npos);
    // The README's examples are its ```script blocks; a first line "# --start NAME" names the scene.
    const std::string readme = slurp(std::string(KW_SOURCE_DIR) + "/README.md");
    std::vector<std::string> examples;
    for (size_t at = readme.find("```script\n"); at != std::string::npos; at = readme.find("```script\n", at)) {
        // Ten characters is the opening fence with its line end: three backticks, "script" and the
        // newline. The example then starts at its first line, where the --start comment is looked
        // for.
        at += 10;
        size_t end = readme.find("```", at);
        ASSERT_NE(end, std::string::npos);
        examples.push_back(readme.substr(at, end - at));
    }
    ASSERT_FALSE(examples.empty()) << "README.md has no ```script example";
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        sim::TempDir out;
        // @OUT@ stands in the demo for the folder it writes to. Each shape gets a folder of its
        // own, so one run cannot lean on another's pictures.
        sim::Result r = sim::run({{"--window", shape.window}, replaced(demo, "@OUT@", out.path())});
        ASSERT_EQ(r.status, 0) << r.err.substr(0, 1500);
        EXPECT_NE(r.find("scene", "name", "SceneBermain06MatchThree"), nullptr);
        for (const std::string& script : examples) {
            SCOPED_TRACE(script.substr(0, 80));
            std::smatch m;
            std::vector<std::string> args = {"--window", shape.window};
            // An example without that first line runs with no --start at all.
            if (std::regex_search(script, m, std::regex("^# --start (\\S+)"))) args.insert(args.end(), {"--start", m[1]});
            sim::Result ex = sim::run({args, script});
            EXPECT_EQ(ex.status, 0) << ex.err.substr(0, 1500);
        }
    }
}

TEST(ShownNames, AMissingHiddenOrTooRareNameIsAnErrorNamingWhatIsShown) {
    struct Case {
        const char* what;
        const char* script;
        // The exit status tells when a command failed: 1 is a command that went wrong while
        // playing, such as a name not on screen; 2 is a script that is refused, such as N of 0 or
        // a tap-on between down and up.
        int status;
        std::vector<std::string> mustSay;
    };
    const std::vector<Case> cases = {
        {"unknown", "wait 2.5\ntap-on Nope.png\n", 1, {"script.txt:2: tap-on Nope.png", "nothing is named \"Nope.png\"", "shown: ", "ButtonPlay1.png"}},
        // the pressed picture of a button is there, not shown
        {"hidden", "wait 2.5\ntap-on ButtonPlay2.png\n", 1, {"\"ButtonPlay2.png\" is there but hidden", "ButtonPlay1.png"}},
        {"not that many", "wait 2.5\ntap-on ButtonPlay1.png 2\n", 1, {"is shown 1 time(s), not 2"}},
        {"drag-on unknown", "wait 2.5\ndrag-on Nope 10 10 0.2\n", 1, {"nothing is named \"Nope\""}},
        {"until-shown gives up", "until-shown Nope 0.5\n", 1, {"timed out: nothing is named \"Nope\"", "ButtonPlay1.png"}},
        {"N from 1", "tap-on ButtonPlay1.png 0\n", 2, {"N must be a whole number from 1"}},
        {"with a touch down", "down 1 1\ntap-on ButtonPlay1.png\n", 2, {"while a touch is down"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Result r = sim::run({{"--start", "SceneMenu"}, c.script});
        EXPECT_EQ(r.status, c.status) << r.err.substr(0, 600);
        for (const std::string& s : c.mustSay) EXPECT_NE(r.err.find(s), std::string::npos) << s << "\n" << r.err.substr(0, 1500);
    }
    // The n-th match in draw order: a picture the board shows three times or more, by its third.
    sim::Result board = sim::run({{"--start", "SceneBermain06MatchThree"}, "wait 1.5\ndump b.json\n"});
    ASSERT_EQ(board.status, 0) << board.err;
    auto dump = board.json("b.json");
    std::map<std::string, int> counts;
    // A std::function rather than auto, because the lambda calls itself through the captured name.
    // Nodes without a picture have an empty frame and are not counted, but their children are
    // still visited.
    std::function<void(const rapidjson::Value&)> count = [&](const rapidjson::Value& n) {
        if (n["visible"].GetBool() && !str(n, "frame").empty()) ++counts[str(n, "frame")];
        for (auto& c : n["children"].GetArray()) count(c);
    };
    count(dump["root"]);
    std::string common;
    // Any picture with three or more matches will do. The map is sorted by name and there is no
    // break, so the last such name is taken, the same one for the same board.
    for (auto& [name, n] : counts)
        if (n >= 3) common = name;
    ASSERT_FALSE(common.empty());
    // Same start and same wait as the dump run, since the name was chosen from that run's board.
    sim::Result third = sim::run({{"--start", "SceneBermain06MatchThree"}, "wait 1.5\ntap-on " + common + " 3\n"});
    EXPECT_EQ(third.status, 0) << third.err.substr(0, 600);
}

// --- until after play again

TEST(Until, AfterPlayAgainItWaitsForTheNewRoundAndAMisspeltSceneIsRefusedWhenRead) {
    // The round ends by its clock; play again builds a new match three over the old one.
    sim::Result r = sim::run({{"--start", "SceneBermain06MatchThree"},
                              "until-shown ButtonPlayAgain1.png 200\nwait 1\ntap-on ButtonPlayAgain1.png\n"
                              "until SceneBermain06MatchThree 3\nbackground\n"});
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 800);
    std::vector<double> rounds;
    for (auto* e : r.events("scene"))
        if (str(*e, "name") == "SceneBermain06MatchThree") rounds.push_back(num(*e, "t"));
    // One scene event is for the start and one for play again. A single event would mean that the
    // tap never restarted the round.
    ASSERT_EQ(rounds.size(), 2u) << r.traceText.substr(0, 400);
    // The background command pauses the effects, so the last pause marks when until let the script
    // go on. Had until been content with the old round, which has the same scene name, the pause
    // would come before the second scene event.
    auto paused = sim::sounds(r, "pauseAllEffects");
    ASSERT_FALSE(paused.empty());
    // the background came once the new round was running, not at the tap
    EXPECT_GE(num(*paused.back(), "t"), rounds[1]);

    // The bad line is the second one. The empty trace checked below shows that the valid wait
    // before it was not played either: the whole script is read before anything runs.
    sim::Result typo = sim::run({{"--start", "SceneMenu"}, "wait 1\nuntil SceneMnu 3\n"});
    EXPECT_EQ(typo.status, 2);
    EXPECT_NE(typo.err.find("script.txt:2: until SceneMnu 3: unknown scene \"SceneMnu\" (known: "), std::string::npos)
        << typo.err;
    EXPECT_NE(typo.err.find("SceneMenu"), std::string::npos);
    EXPECT_TRUE(typo.trace.empty());
}

// --- the dump's marks

TEST(DumpMarks, TheFrozenStateAndTheNodesThatTakeTouchesAreShown) {
    sim::Result r = sim::run({{"--start", "SceneMenu"}, "wait 0.5\ndump early.json\nwait 2.5\ndump late.json\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The dumps are taken at 0.5 and at 3 seconds, on either side of the moment the menu stops
    // being frozen.
    auto early = r.json("early.json"), late = r.json("late.json");
    EXPECT_TRUE(early["frozen"].GetBool());
    EXPECT_FALSE(late["frozen"].GetBool());
    const rapidjson::Value* layer = sim::gameLayer(late, "SceneMenu");
    ASSERT_NE(layer, nullptr);
    // HasMember comes first because RapidJSON's operator[] asserts on a missing member, and nodes
    // that take no touches do not carry the mark at all.
    EXPECT_TRUE(layer->HasMember("touches") && (*layer)["touches"].GetBool());
    // a picture has no listener of its own
    const auto* background = sim::findNode(late["root"], [](const rapidjson::Value& n) { return str(n, "frame") == "BackgroundMenu.jpg"; });
    ASSERT_NE(background, nullptr);
    EXPECT_FALSE(background->HasMember("touches"));
}

// --- the live driver

class Driven {
public:
    // Starts the runner as a child with a pipe to its standard input and one from its standard
    // output. args is taken by value because the argv built below points into its strings.
    explicit Driven(std::vector<std::string> args) {
        // Named from the child's side: the test writes to in[1] and reads from out[0].
        int in[2], out[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        pid_ = ::fork();
        // The child must not get back into the test program, or the tests would go on in two
        // processes. It either becomes the runner or leaves through _exit with 127.
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 2);
            ::close(in[1]);
            ::close(out[0]);
            std::vector<char*> argv = {const_cast<char*>(KW_RUNNER), const_cast<char*>("--headless"),
                                       const_cast<char*>("--drive")};
            for (auto& a : args) argv.push_back(a.data());
            // execv finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            ::execv(KW_RUNNER, argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The child's ends are closed in this process by now. If out[1] were still open here,
        // reading from_ would block after the runner had gone instead of reaching the end of file.
        to_ = ::fdopen(in[1], "w");
        from_ = ::fdopen(out[0], "r");
    }
    // Also runs when an ASSERT leaves the test early. The input is closed before the wait, since a
    // runner still waiting for a command would otherwise keep waitpid from returning.
    ~Driven() {
        if (to_) std::fclose(to_);
        if (from_) std::fclose(from_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    // Sends one line and reads its answer: the next command is written only once it is in.
    rapidjson::Document ask(const std::string& line) {
        std::fputs((line + "\n").c_str(), to_);
        // A stream on a pipe is buffered. Unflushed, the command would stay in this process while
        // both sides waited for each other.
        std::fflush(to_);
        std::string answer;
        // c is an int so that EOF differs from every byte. If the runner has died, the answer is
        // empty or cut short and the parse check below reports it with the command.
        for (int c; (c = std::fgetc(from_)) != EOF && c != '\n';) answer.push_back(static_cast<char>(c));
        rapidjson::Document d;
        // Parse copies the strings into the document, so it can be returned after answer is gone.
        d.Parse(answer.c_str());
        EXPECT_FALSE(d.HasParseError()) << line << " -> " << answer.substr(0, 300);
        return d;
    }
    // Ends the input, waits, and returns the exit status, or -1 if a signal ended the runner.
    // Clearing to_ and pid_ keeps the destructor from closing or waiting a second time. Call it
    // once, with no ask after it.
    int finish() {
        std::fclose(to_);
        to_ = nullptr;
        int st = 0;
        ::waitpid(pid_, &st, 0);
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

private:
    pid_t pid_ = -1;
    std::FILE* to_ = nullptr;
    std::FILE* from_ = nullptr;
};

TEST(Drive, ALineAtATimeEachAnsweredSoAProgramPlaysByLooking) {
    Driven game({"--start", "SceneMenu"});
    auto a = game.ask("wait 2.5");
    ASSERT_TRUE(a.IsObject());
    EXPECT_TRUE(a["ok"].GetBool());
    // An exact comparison: t counts game time, not the time the process took.
    EXPECT_EQ(a["t"].GetDouble(), 2.5);
    // It looks, finds the play button in the dump, and taps its centre.
    auto d = game.ask("dump -");
    // With "-" the dump comes inside the answer instead of in a file.
    ASSERT_TRUE(d.IsObject() && d.HasMember("dump"));
    EXPECT_EQ(str(d["dump"], "scene"), "SceneMenu");
    const auto* play = sim::findNode(d["dump"]["root"], [](const rapidjson::Value& n) { return str(n, "frame") == "ButtonPlay1.png"; });
    ASSERT_NE(play, nullptr);
    sim::Pt c = sim::centreOf(*play);
    EXPECT_TRUE(game.ask("tap " + sim::fmt(c.x) + " " + sim::fmt(c.y))["ok"].GetBool());
    auto until = game.ask("until ScenePilihBermain 2");
    EXPECT_TRUE(until["ok"].GetBool());
    EXPECT_GT(until["t"].GetDouble(), 2.5);
    // Errors name the command and the run goes on.
    for (const char* bad : {"bogus 1", "up 1 1", "tap-on Nope", "until ScenePilihBermain 0x"}) {
        SCOPED_TRACE(bad);
        auto e = game.ask(bad);
        EXPECT_FALSE(e["ok"].GetBool());
        EXPECT_NE(str(e, "error").find(bad), std::string::npos) << str(e, "error");
    }
    // A comment is answered too. If it were skipped silently, ask would wait forever for its line.
    EXPECT_TRUE(game.ask("# a comment")["ok"].GetBool());
    EXPECT_TRUE(game.ask("quit")["ok"].GetBool());
    // The refused commands above leave no mark on the exit status.
    EXPECT_EQ(game.finish(), 0);

    // Standard output is the driver's: the trace goes to a file or nowhere.
    EXPECT_EQ(sim::run({{"--drive", "--trace", "-"}, ""}).status, 2);
}

// --- the monkey that stays

TEST(Monkey, StayKeepsItToItsSceneAndAFailureReplaysToTheSameCheck) {
    sim::Result r = sim::run({{"--start", "SceneBermain05InsectAttack"}, "monkey 120 1 stay\n"});
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 600);
    auto summary = r.events("monkey");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(num(*summary[0], "played"), 120);
    // One frame of 1/60 second is allowed for, so at least about 119.98 of the 120 seconds must be
    // in the scene.
    EXPECT_GE(num(*summary[0], "inScene"), 120 - 1.0 / 60);
    // Without at least one rebuild the test would prove little: a monkey that never found an exit
    // stays in its scene anyway.
    EXPECT_GT(num(*summary[0], "rebuilds"), 0) << "the monkey never found a way out in two minutes";
    for (auto* e : r.events("scene")) EXPECT_EQ(str(*e, "name"), "SceneBermain05InsectAttack");

    // The order is seconds, seed, stay; the seed may be left out, as the run below does, but
    // nothing may follow stay.
    for (const char* bad : {"monkey 5 stay 1\n", "monkey 5 1 go\n", "monkey 5 1 stay now\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(sim::run({{"--start", "SceneDemo"}, bad}).status, 2);
    }
    EXPECT_EQ(sim::run({{"--start", "SceneDemo"}, "monkey 0.5 stay\nmonkey-check live-nodes 0.5\n"}).status, 0);
    EXPECT_EQ(sim::run({{"--start", "SceneDemo"}, "monkey-check leaks\n"}).status, 2);

    // The failure script names the bounds it broke under and ends in the broken check.
    sim::Result broke = sim::run({{"--start", "SceneMenu", "--monkey-max-nodes", "20"}, "wait 1\nmonkey 30 4\n"});
    ASSERT_EQ(broke.status, 1);
    std::string script = broke.file("monkey-failure.script");
    std::smatch m;
    // Captures the options between --headless and --script from the replay line, to be used as the
    // second run's arguments.
    ASSERT_TRUE(std::regex_search(script, m, std::regex("replay: kiwadorin --headless (.*) --script ")));
    EXPECT_NE(m[1].str().find("--monkey-max-nodes 20"), std::string::npos) << m[1];
    // The last 24 characters are the check line with its newline: 12 for monkey-check, a blank, 10
    // for live-nodes and the line end.
    EXPECT_EQ(script.substr(script.size() - 24), "monkey-check live-nodes\n");
    std::vector<std::string> args;
    std::istringstream words(m[1].str());
    // Splits at blanks and knows no quotes, so it suits options whose values contain none.
    for (std::string w; words >> w;) args.push_back(w);
    sim::Result again = sim::run({args, script});
    EXPECT_EQ(again.status, 1) << again.err.substr(0, 400);
    // The message must come from the monkey-check line itself, so the replayed inputs alone have
    // led to the same break.
    EXPECT_NE(again.err.find("monkey-check live-nodes: check live-nodes broke"), std::string::npos) << again.err.substr(0, 600);
}

// --- the README's list of scenes

TEST(Readme, ItsListOfScenesIsTheOneListScenesPrints) {
    const std::string readme = slurp(std::string(KW_SOURCE_DIR) + "/README.md");
    size_t from = readme.find("Scenes the runner knows");
    ASSERT_NE(from, std::string::npos);
    // The blank line is searched for from the first bullet on, because one may also stand between
    // the heading and the list.
    size_t to = readme.find("\n\n", readme.find("\n- ", from));
    std::vector<std::string> listed;
    const std::string block = readme.substr(from, to - from);
    std::regex name("`(Scene[A-Za-z0-9]+)`");
    for (std::sregex_iterator it(block.begin(), block.end(), name), end; it != end; ++it) listed.push_back((*it)[1]);
    // Sorted, so the README may list the scenes in its own order. Nothing is merged: a scene named
    // twice stays twice and breaks the equality.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, sim::registeredScenes());
}

// --- comments

TEST(RunnerScript, AHashInsideAWordIsNoComment) {
    // web-nav's address keeps its fragment: with no web view shown the command fails naming it
    sim::Result r = sim::run({{"--start", "SceneDemo"}, "wait 0.1 # a comment after a blank\n"
                                                       "web-nav intent://scan/#Intent;scheme=zxing;end\n"});
    // Status 1 and not 2: the line was accepted when read and failed only when played.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("web-nav intent://scan/#Intent;scheme=zxing;end: no web view is shown"), std::string::npos) << r.err;
    // Each hash here starts a word: at the line's start, after an indent and after a tab. Read as
    // a command, "wait 0.1 tap" would have a word too many.
    EXPECT_EQ(sim::run({{"--start", "SceneDemo"}, "#wait 0.1 tap\n\t# indented\nwait 0.1\t# tabbed\n"}).status, 0);
}

}  // namespace
