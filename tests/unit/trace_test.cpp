// The trace and the log: every line is valid UTF-8 and JSON, and shows no secret, whatever made it.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cctype>
#include <string>

#include "engine/Trace.h"
#include "support.h"

namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

// The trace line parsed with UTF-8 checked; a line that is not valid JSON or UTF-8 fails.
rapidjson::Document parseStrict(const std::string& line) {
    rapidjson::Document d;
    d.Parse<rapidjson::kParseValidateEncodingFlag>(line.c_str(), line.size());
    EXPECT_FALSE(d.HasParseError()) << rapidjson::GetParseError_En(d.GetParseError()) << " at "
                                    << d.GetErrorOffset() << " in " << line;
    return d;
}

TEST(Utf8, InvalidPartsReadAsOneReplacementEach) {
    struct Case {
        const char* what;
        std::string in, out;
    };
    const Case cases[] = {
        {"ascii", "plain text", "plain text"},
        {"valid mix", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a replacement character is kept", "a" + kFFFD + "b", "a" + kFFFD + "b"},
        {"stray continuation", "a\x80z", "a" + kFFFD + "z"},
        {"byte never in UTF-8", "a\xFFz", "a" + kFFFD + "z"},
        {"lead at the end", "ab\xC3", "ab" + kFFFD},
        {"three-byte form cut short", "a\xE2\x82z", "a" + kFFFD + "z"},
        {"four-byte form cut short twice", "\xF0\x9F\x98\xF0\x9F", kFFFD + kFFFD},
        {"overlong slash", "\xC0\xAF", kFFFD + kFFFD},
        {"overlong three-byte", "\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},
        {"surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
        {"past U+10FFFF", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
        {"NUL stays", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(eng::utf8Valid(c.in), c.out) << c.what;
}

TEST(Utf8, CutPointNeverSplitsACharacter) {
    const std::string e2 = "\xC3\xA9", e3 = "\xE2\x82\xAC", e4 = "\xF0\x9F\x98\x80";
    EXPECT_EQ(eng::utf8CutPoint("abcdef", 4), 4u);
    EXPECT_EQ(eng::utf8CutPoint("abc", 10), 3u);
    for (const std::string& ch : {e2, e3, e4}) {
        std::string s = "ab" + ch + "cd";
        SCOPED_TRACE(ch.size());
        EXPECT_EQ(eng::utf8CutPoint(s, 2), 2u);
        for (size_t inside = 3; inside < 2 + ch.size(); ++inside) EXPECT_EQ(eng::utf8CutPoint(s, inside), 2u);
        EXPECT_EQ(eng::utf8CutPoint(s, 2 + ch.size()), 2 + ch.size());
    }
}

class TraceTest : public EngineTest {};

TEST_F(TraceTest, ALongLogLineIsCutAtACharacterBoundary) {
    auto& lines = captureTrace();
    const std::string chars[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (const auto& ch : chars) {
        // k bytes of the character before the limit: 0 (it starts right at it) up to all but one
        for (size_t k = 0; k < ch.size(); ++k) {
            SCOPED_TRACE(ch.size() * 10 + k);
            lines.clear();
            std::string text = std::string(eng::kMaxLogBytes - k, 'x') + ch + "tail";
            eng::log("%s", text.c_str());
            ASSERT_EQ(lines.size(), 1u);
            auto d = parseStrict(lines[0]);
            EXPECT_EQ(std::string(d["text"].GetString()), std::string(eng::kMaxLogBytes - k, 'x'));
        }
    }
    // a line within the limit is kept whole
    lines.clear();
    const std::string whole = std::string(eng::kMaxLogBytes - 4, 'x') + chars[2];
    eng::log("%s", whole.c_str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::string(parseStrict(lines[0])["text"].GetString()), whole);
}

TEST_F(TraceTest, InvalidBytesReachTheTraceAsReplacementCharacters) {
    auto& lines = captureTrace();
    eng::log("asset %s not found", "pic\xFF\xC3.png");
    eng::TraceEvent("asset").field("name", std::string_view("a\xE2\x82")).field("ok", false);
    eng::TraceEvent("raw").rawField("v", "\"\xC0\xAF\"");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::string(parseStrict(lines[0])["text"].GetString()), "asset pic" + kFFFD + kFFFD + ".png not found");
    EXPECT_EQ(std::string(parseStrict(lines[1])["name"].GetString()), "a" + kFFFD);
    EXPECT_EQ(std::string(parseStrict(lines[2])["v"].GetString()), kFFFD + kFFFD);
}

TEST_F(TraceTest, EveryLogAndTraceLinePassesTheSecretFilter) {
    eng::addSecretQueryKey("key");
    eng::addSecretQueryKey("token");
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"script.txt:3: web-nav http://s.example/nothing?key=5e0d2b9a&platform=android: no web view is shown",
         "script.txt:3: web-nav http://s.example/nothing?key=***&platform=android: no web view is shown"},
        {"body key=abc&x=1", "body key=***&x=1"},
        {"quoted \"https://s.example/?token=t1\" and 'key=k2'", "quoted \"https://s.example/?token=***\" and 'key=***'"},
        {"monkey=1 keyring=2 key_=3", "monkey=1 keyring=2 key_=3"},
        {"login ftp://ann:hunter2@files.example/x and https://h.example/a@b", "login ftp://ann:***@files.example/x and https://h.example/a@b"},
        {"already key=*** hidden", "already key=*** hidden"},
        {"no secret here", "no secret here"},
    };
    for (const auto& c : cases) EXPECT_EQ(eng::redactSecrets(c.in), c.out) << c.in;

    // log lines and trace lines of any kind, the whole line
    auto& lines = captureTrace();
    eng::log("%s", cases[0].in);
    eng::TraceEvent("web").field("op", "navigate").field("url", "http://s.example/?key=5e0d2b9a");
    eng::TraceEvent("raw").rawField("what", "\"token=t1\"");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::string(parseStrict(lines[0])["text"].GetString()), cases[0].out);
    EXPECT_EQ(std::string(parseStrict(lines[1])["url"].GetString()), "http://s.example/?key=***");
    EXPECT_EQ(std::string(parseStrict(lines[2])["what"].GetString()), "token=***");
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("5e0d2b9a"), std::string::npos) << l;
        EXPECT_EQ(l.find("t1"), std::string::npos) << l;
    }

    // a line cut between a password and its @ still hides the password
    lines.clear();
    eng::log("%s ftp://ann:hunter2hunter2hunter2@files.example/x", std::string(eng::kMaxLogBytes - 30, 'p').c_str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("hunter2"), std::string::npos) << lines[0];
}

TEST_F(TraceTest, ARegisteredSecretValueIsHiddenUnderAnyNameInAnyCaseAndInPaths) {
    const std::string key = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    eng::addSecretValue(key);
    std::string upper = key;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"https://c.example/api/app_open?KEY=" + key + "&platform=android",
         "https://c.example/api/app_open?KEY=***&platform=android"},
        {"https://c.example/v/" + key + "/x", "https://c.example/v/***/x"},
        {"web-nav http://s.example/?apikey=" + upper, "web-nav http://s.example/?apikey=***"},
        {key + key, "******"},
        {"short values are not taken: 0f1e", "short values are not taken: 0f1e"},
    };
    for (const auto& c : cases) EXPECT_EQ(eng::redactSecrets(c.in), c.out) << c.in;
    eng::addSecretValue("abc");  // too short to be told from ordinary text
    EXPECT_EQ(eng::redactSecrets("abc"), "abc");

    // A value met under a secret parameter is hidden where it shows up next without one.
    eng::addSecretQueryKey("key");
    const std::string other = "77aa77aa77aa";
    EXPECT_EQ(eng::redactSecrets("?key=" + other), "?key=***");
    EXPECT_EQ(eng::redactSecrets("/path/" + other + "/x"), "/path/***/x");

    auto& lines = captureTrace();
    eng::log("GET /v/%s failed", key.c_str());
    eng::TraceEvent("web").field("op", "navigate").field("url", "http://s.example/" + upper);
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& l : lines) {
        EXPECT_EQ(l.find(key), std::string::npos) << l;
        EXPECT_EQ(l.find(upper), std::string::npos) << l;
    }
}

}  // namespace
