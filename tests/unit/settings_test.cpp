/*
 * Runs UserDefault on a fresh folder and checks what the store keeps, logs and writes. The usual
 * path is to set values, call restart() to drop the instance, and read again, so the second read
 * has to come from the file; a getter's default that differs from the stored value then tells a
 * real value from a fallback. Damage is made by writing the file by hand, and failures by a size
 * limit, by something standing in the file's way or by using up descriptors. The fixture redirects
 * the shared FileUtils before the store is used and puts it back afterwards. The last test
 * exercises the FileUtils reader alone.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/FileUtils.h"
#include "engine/UserDefault.h"
#include "support.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Limits the size of files this process writes; a longer write fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // The default action of SIGXFSZ ends the process. Ignored, it lets the write return an
        // error that the code under test can handle.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        // Comes after the limit is lifted, so there is no moment when a long write could meet the
        // default signal action.
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

class SettingsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir = freshTestDir("settings");
        oldWritable = FileUtils::getInstance()->getWritablePath();
        FileUtils::getInstance()->setWritablePath(dir);
        // Drops an instance that may hold values of an earlier test. It comes after the path
        // change, so the next getInstance() works in the new folder.
        UserDefault::reset();
    }
    void TearDown() override {
        UserDefault::reset();
        FileUtils::getInstance()->setWritablePath(oldWritable);
        std::error_code ec;
        // The error_code overload reports a failure instead of throwing, so the base TearDown
        // still runs.
        fs::remove_all(dir, ec);
        EngineTest::TearDown();
    }
    static UserDefault* ud() { return UserDefault::getInstance(); }
    // What the next process would see.
    static void restart() { UserDefault::reset(); }
    // Joins without a separator, so dir has to end in a slash.
    std::string file() const { return dir + UserDefault::kFileName; }
    std::string readFile() const {
        std::ifstream in(file(), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void writeFile(const std::string& data) const {
        std::ofstream out(file(), std::ios::binary | std::ios::trunc);
        out << data;
    }
    std::string dir, oldWritable;
};

TEST_F(SettingsTest, ValuesSurviveARestartWithDefaultsForAbsentKeys) {
    EXPECT_TRUE(ud()->getBoolForKey("MUSIC", true));
    EXPECT_FALSE(ud()->getBoolForKey("MUSIC", false));
    EXPECT_EQ(ud()->getIntegerForKey("lang", 7), 7);

    // Holds what a text format of lines and words could break on: spaces, a newline, a tab,
    // percent signs and bytes above 127. The literal "%20" would come back as a space if percent
    // signs were decoded on reading but not escaped on writing.
    const std::string awkward = "a b%20\n100%\t\xC3\xA9 end";
    ud()->setBoolForKey("MUSIC", false);
    ud()->setBoolForKey("EFFECT", true);
    ud()->setIntegerForKey("lang", -42);
    ud()->setFloatForKey("volume", 0.1f);
    ud()->setStringForKey("name", awkward);
    ud()->setStringForKey("empty", "");
    ud()->setStringForKey("key with spaces\n", "%");
    ud()->setBoolForKey("gone", true);
    ud()->deleteValueForKey("gone");

    restart();
    EXPECT_FALSE(ud()->getBoolForKey("MUSIC", true));
    EXPECT_TRUE(ud()->getBoolForKey("EFFECT", false));
    EXPECT_EQ(ud()->getIntegerForKey("lang", 0), -42);
    // Compared exactly: the stored text must carry enough digits to give back the same float,
    // though 0.1 has no exact binary form.
    EXPECT_EQ(ud()->getFloatForKey("volume", 0), 0.1f);
    EXPECT_EQ(ud()->getStringForKey("name", "x"), awkward);
    // An empty value is still a value. hasKey and the unused default "x" tell it from an absent
    // key.
    EXPECT_TRUE(ud()->hasKey("empty"));
    EXPECT_EQ(ud()->getStringForKey("empty", "x"), "");
    EXPECT_EQ(ud()->getStringForKey("key with spaces\n"), "%");
    EXPECT_FALSE(ud()->hasKey("gone"));
    EXPECT_TRUE(ud()->getBoolForKey("gone", true));
    EXPECT_EQ(ud()->getFilePath(), file());
}

TEST_F(SettingsTest, EveryWriteIsTracedWithItsTypedValue) {
    captureTrace();
    ud()->setBoolForKey("MUSIC", false);
    ud()->setIntegerForKey("lang", 1);
    ud()->setFloatForKey("vol", 0.5f);
    ud()->setStringForKey("who", "Kiki");
    ud()->setBoolForKey("MUSIC", false);  // the same value again is still a write
    ud()->deleteValueForKey("who");
    // Compares order as well as content: the repeated MUSIC write has its own event, and a
    // deletion shows up as a null value.
    EXPECT_EQ(events("settings"), (std::vector<std::string>{
                                    R"({"ev":"settings","key":"MUSIC","value":false})",
                                    R"({"ev":"settings","key":"lang","value":1})",
                                    R"({"ev":"settings","key":"vol","value":0.5})",
                                    R"({"ev":"settings","key":"who","value":"Kiki"})",
                                    R"({"ev":"settings","key":"MUSIC","value":false})",
                                    R"({"ev":"settings","key":"who","value":null})",
                                }));
}

TEST_F(SettingsTest, DamagedFileReadsAsNoValuesWithOneLogLineAndTheNextWriteMendsIt) {
    ud()->setBoolForKey("MUSIC", false);
    ud()->setIntegerForKey("lang", 1);
    const std::string good = readFile();
    ASSERT_FALSE(good.empty());

    std::string flipped = good;
    // Turns "lang" into "long". MUSIC is untouched by this, yet it must be dropped too, because
    // the file is taken whole or not at all.
    flipped[good.find("lang") + 1] = 'o';  // same shape, different key: only the checksum sees it
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end: 3 odd bytes, 7 letters and 2 newlines make 12.
    std::string binary = std::string("\x00\xff\x13garbage\n\n", 12);
    struct Case {
        const char* what;
        std::string data;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"flipped byte", flipped},
        {"binary garbage", binary},
        {"no header", good.substr(good.find('\n') + 1)},
        {"extra line after the end", good + "b MUSIC 1\n"},
    };
    // Every way of cutting the file short.
    for (size_t n = 1; n < good.size(); ++n) cases.push_back({"truncated", good.substr(0, n)});

    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (" + std::to_string(c.data.size()) + " bytes)");
        writeFile(c.data);
        restart();
        // Lines of the case before would otherwise be added to this one's count.
        traceLines.clear();
        captureTrace();
        // Both defaults differ from the stored false and 1, so a value salvaged from the damaged
        // file would fail here.
        EXPECT_TRUE(ud()->getBoolForKey("MUSIC", true));
        EXPECT_EQ(ud()->getIntegerForKey("lang", 0), 0);
        EXPECT_EQ(logLines(), 1u);
        trace::setSink(nullptr);
    }

    // After the last damaged file: a write gives a whole file again.
    ud()->setBoolForKey("EFFECT", false);
    restart();
    EXPECT_FALSE(ud()->getBoolForKey("EFFECT", true));
    // The mended file holds only what was set after the damage; the old MUSIC value is not brought
    // back.
    EXPECT_TRUE(ud()->getBoolForKey("MUSIC", true));
}

TEST_F(SettingsTest, MissingFileReadsAsNoValuesWithOneLogLine) {
    captureTrace();
    EXPECT_TRUE(ud()->getBoolForKey("FirstPlay1", true));
    EXPECT_FALSE(ud()->getBoolForKey("f_st", false));
    EXPECT_EQ(logLines(), 1u);  // loaded once, lazily
    // Reading defaults does not create the file.
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SettingsTest, FailedWriteKeepsTheOldFileAndFlushRetriesIt) {
    ud()->setBoolForKey("MUSIC", true);
    const std::string before = readFile();
    {
        // A file size limit makes the write fail even for root.
        FileSizeLimit limit(8);
        captureTrace();
        // The limit of 8 bytes is shorter than the store's 13-byte header line, so no whole file
        // fits under it.
        ud()->setBoolForKey("MUSIC", false);
        EXPECT_EQ(logLines(), 1u);
        EXPECT_FALSE(ud()->getBoolForKey("MUSIC", true));  // the running game keeps the new value
        // The failed write must not have touched the stored file, not even by truncating it.
        EXPECT_EQ(readFile(), before);
        EXPECT_FALSE(ud()->flush());
    }
    // With the limit gone, flush() still has the unsaved false to write. The read after restart
    // proves that it reached the file.
    EXPECT_TRUE(ud()->flush());
    restart();
    EXPECT_FALSE(ud()->getBoolForKey("MUSIC", true));
}

TEST_F(SettingsTest, WritableDirectoryThatCannotExistNeverCrashes) {
    const std::string plain = dir + "plain-file";
    { std::ofstream(plain) << "x"; }
    // A path below a plain file cannot be created, whatever the user's rights, so this also fails
    // for root.
    FileUtils::getInstance()->setWritablePath(plain + "/sub/");
    restart();
    ud()->setBoolForKey("MUSIC", false);
    EXPECT_FALSE(ud()->getBoolForKey("MUSIC", true));
    EXPECT_FALSE(ud()->flush());
    restart();
    // The value lived only in memory, so a restart loses it and the default comes back.
    EXPECT_TRUE(ud()->getBoolForKey("MUSIC", true));
}

TEST_F(SettingsTest, ValuesReadThroughAnotherTypeConvertOrFallBack) {
    ud()->setBoolForKey("b", true);
    ud()->setIntegerForKey("i", 3);
    ud()->setFloatForKey("f", 2.75f);
    ud()->setStringForKey("s", "word");
    // Numbers and booleans convert into each other: true reads as 1, a nonzero integer as true,
    // and 2.75 as 2 because the fraction is cut off. "word" is no number, so reading it as an
    // integer gives the default 9.
    EXPECT_EQ(ud()->getIntegerForKey("b", 9), 1);
    EXPECT_TRUE(ud()->getBoolForKey("i", false));
    EXPECT_EQ(ud()->getIntegerForKey("f", 0), 2);
    EXPECT_EQ(ud()->getFloatForKey("i", 0), 3.0f);
    EXPECT_EQ(ud()->getIntegerForKey("s", 9), 9);
    EXPECT_TRUE(ud()->getBoolForKey("s", true));
    EXPECT_EQ(ud()->getStringForKey("i"), "3");
}

}  // namespace

TEST_F(SettingsTest, StoredNumbersOutOfRangeReadAsTheDefaultWithOneLogLine) {
    ud()->setIntegerForKey("max", INT_MAX);
    ud()->setIntegerForKey("min", INT_MIN);
    ud()->setFloatForKey("f", 2.5f);
    const std::string saved = readFile();
    // Hand-made values with a valid checksum, as a damaged or edited file could hold them.
    struct Case {
        const char* type;
        const char* text;
        // The two expected results. The reads below pass 7 and 1.0f as defaults, so these numbers
        // in a row mean that the stored text was refused for that type. 2147483648 is one more
        // than INT_MAX: the integer read falls back while the float read accepts it.
        int asInt;
        float asFloat;
    } cases[] = {
        {"i", "1e300", 7, 1.0f},       {"i", "inf", 7, 1.0f},         {"i", "-inf", 7, 1.0f},
        {"i", "nan", 7, 1.0f},         {"i", "2147483648", 7, 2147483648.0f},
        {"i", "9223372036854775807", 7, 9223372036854775807.0f},  {"f", "1e300", 7, 1.0f},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        UserDefault::reset();
        std::string body = std::string("kwsettings 1\n") + c.type + " v " + c.text + "\n";
        // Computes the 32-bit FNV-1a hash of the header and value lines, wrapping as unsigned
        // arithmetic does. It must match the store's own checksum, or the whole file would be
        // refused as damaged and the range check would never be reached.
        uint32_t h = 2166136261u;
        for (unsigned char ch : body) h = (h ^ ch) * 16777619u;
        char end[32];
        std::snprintf(end, sizeof end, "end 1 %08x\n", h);
        writeFile(body + end);
        // captureTrace() returns the captured lines, and clearing them drops those of the previous
        // case.
        captureTrace().clear();
        EXPECT_EQ(ud()->getIntegerForKey("v", 7), c.asInt);
        EXPECT_EQ(ud()->getFloatForKey("v", 1.0f), c.asFloat);
        // How many of the two reads complain depends on the row, so only a minimum is set. The
        // next check then shows that no line of another kind, such as one about damage, was
        // logged.
        EXPECT_GE(logLines(), 1u);
        EXPECT_EQ(countTraced("key v holds"), logLines());
    }
    writeFile(saved);
    restart();
    // The limits themselves are in range and must come back exactly, which guards against a check
    // that is off by one.
    EXPECT_EQ(ud()->getIntegerForKey("max", 0), INT_MAX);
    EXPECT_EQ(ud()->getIntegerForKey("min", 0), INT_MIN);
    EXPECT_EQ(ud()->getFloatForKey("f", 0), 2.5f);
}

TEST_F(SettingsTest, WritesLandWhateverHoldsTheOldFixedTemporaryName) {
    // A folder under this name cannot be opened as a file, so a store that wrote through the fixed
    // name would fail here.
    fs::create_directories(file() + ".tmp");
    captureTrace();
    ud()->setBoolForKey("MUSIC", false);
    EXPECT_TRUE(ud()->flush());
    restart();
    EXPECT_FALSE(ud()->getBoolForKey("MUSIC", true));
    for (auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        // Only the store and the folder planted above may remain; a temporary left behind by the
        // write itself would be reported by name.
        EXPECT_TRUE(name == UserDefault::kFileName || name == std::string(UserDefault::kFileName) + ".tmp") << name;
    }
}

TEST_F(SettingsTest, StaleTemporariesOfKilledWritesGoAtStart) {
    ud()->setBoolForKey("MUSIC", false);
    restart();
    for (const char* stale : {".tmp-a1B2c3", ".tmp-zzzzzz"}) std::ofstream(file() + stale) << "half a wri";
    { std::ofstream(dir + "other.kvs.tmp-1") << "not ours"; }
    // The first read after the restart loads the store, and that is when the leftovers are
    // removed. They are planted after restart() and before this line for that reason.
    EXPECT_FALSE(ud()->getBoolForKey("MUSIC", true));
    EXPECT_FALSE(fs::exists(file() + ".tmp-a1B2c3"));
    EXPECT_FALSE(fs::exists(file() + ".tmp-zzzzzz"));
    // Cleaning goes by the store's own file name, so the temporary of another file in the same
    // folder stays.
    EXPECT_TRUE(fs::exists(dir + "other.kvs.tmp-1"));
    EXPECT_TRUE(fs::exists(file()));
}

TEST_F(SettingsTest, AFolderInThePlaceOfTheStoreIsNamedInTheLog) {
    fs::create_directories(file());
    captureTrace();
    EXPECT_TRUE(ud()->getBoolForKey("MUSIC", true));
    // Stops on a wrong count because the next line's message reads traceLines.back().
    ASSERT_EQ(logLines(), 1u);
    EXPECT_EQ(countTraced("is a folder, not a file"), 1u) << traceLines.back();
    ud()->setBoolForKey("MUSIC", false);
    // The count runs on from the load: one line for the failed read and one for the failed write.
    EXPECT_EQ(logLines(), 2u);
    EXPECT_EQ(countTraced("a folder of that name stands in its place"), 1u) << traceLines.back();
    EXPECT_FALSE(ud()->getBoolForKey("MUSIC", true));  // kept in memory
    // The write must not remove or replace the folder to make room for the file.
    EXPECT_TRUE(fs::is_directory(file()));
}

namespace {

// Runs the test body in another working folder and comes back.
class InFolder {
public:
    // old_ is initialised before the body runs, so it holds the folder from before the change. The
    // destructor returns there even when an assertion leaves the scope early.
    explicit InFolder(const std::string& path) : old_(fs::current_path()) { fs::current_path(path); }
    ~InFolder() { fs::current_path(old_); }

private:
    fs::path old_;
};

}  // namespace

// A relative writable folder and a relative asset folder name the folders they name when set: the
// settings file is never looked for among the assets (where it read as "not a regular file" and
// the next write replaced it), and a pack read through a relative asset folder is found.
TEST_F(SettingsTest, RelativeWritableAndAssetFoldersAreMadeAbsoluteAndTheSettingsSurvive) {
    auto* fu = FileUtils::getInstance();
    // FileUtils is shared, so the search paths are kept here and put back at the end of the test.
    const auto oldPaths = fu->getSearchPaths();
    {
        InFolder here(dir);
        fs::create_directories("kit/tpack");
        std::ofstream("kit/tpack/notes.txt") << "kit";
        fu->setSearchPaths({"kit"});
        fu->setWritablePath("d");
        EXPECT_EQ(fu->getWritablePath(), dir + "d/");
        EXPECT_EQ(fu->getSearchPaths().at(0), dir + "kit/");
        // Created only after it was set as the writable folder, so making the path absolute does
        // not depend on the folder being there.
        fs::create_directories("d");
        restart();
        ud()->setBoolForKey("FirstPlay1", false);
        ud()->setBoolForKey("MUSIC", false);
        restart();
        captureTrace();
        EXPECT_FALSE(ud()->getBoolForKey("FirstPlay1", true));
        EXPECT_FALSE(ud()->getBoolForKey("MUSIC", true));
        EXPECT_EQ(countTraced("not a regular file"), 0u);
        EXPECT_EQ(fu->getStringFromFile("tpack/notes.txt"), "kit");
        // The full path found for a name must itself be readable, without the search folder being
        // put in front a second time.
        EXPECT_EQ(fu->getStringFromFile(fu->fullPathForFilename("tpack/notes.txt")), "kit");
    }
    // From another folder the same files.
    restart();
    // The working folder is the old one again, so a path kept as the relative "d/" would now lead
    // elsewhere and the default true would come back.
    EXPECT_FALSE(ud()->getBoolForKey("MUSIC", true));
    EXPECT_EQ(fu->getStringFromFile("tpack/notes.txt"), "kit");
    fu->setSearchPaths(oldPaths);
    fu->setWritablePath(dir);
}

// With every descriptor taken the reader waits for one to come back rather than failing the
// asset; when none comes back it says why, in the system's words.
TEST_F(SettingsTest, TheFileReaderOutlastsAShortageOfDescriptorsAndNamesTheSystemsReason) {
    auto* fu = FileUtils::getInstance();
    const std::string path = dir + "asset.txt";
    std::ofstream(path) << "whole";
    std::string out, why;
    EXPECT_FALSE(fu->readFile(dir + "missing.txt", out, &why));
    EXPECT_EQ(why, "No such file or directory");
    EXPECT_FALSE(fu->readFile(dir, out, &why));
    EXPECT_EQ(why, "Is a directory");

    // One comes back a moment later, as a finished transfer gives its socket back. The thread
    // starts and ends while descriptors are there: the sanitizers' checks of it need one.
    std::atomic<int> toGiveBack{-1};
    std::atomic<bool> started{false}, mayEnd{false};
    std::thread giveBack([&] {
        started = true;
        while (toGiveBack.load() < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Gives readFile time to start and find no descriptor free before one is released.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ::close(toGiveBack.load());
        while (!mayEnd) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!started) std::this_thread::yield();
    rlimit old{};
    ::getrlimit(RLIMIT_NOFILE, &old);
    rlimit low = old;
    // Only the soft limit changes, so it can be raised again below. A low number also keeps the
    // loop that uses up the descriptors short.
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> held;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
    // Saved at once, since a later call may overwrite errno.
    const int exhausted = errno;
    toGiveBack = held.back();
    // The helper thread now closes this descriptor. Left in held, it would be closed a second time
    // in the loop below.
    held.pop_back();
    const bool read = fu->readFile(path, out, &why);
    // Copied because the second read reuses out and why. The checks wait until the limit is
    // restored and the thread has been joined.
    const std::string readWhy = why, readOut = out;
    // None comes back: a failure that names the shortage.
    int extra = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Once the first read is done, the descriptor given back is free again. Taking it fills the
    // table, so the second read has nothing to wait for.
    if (extra >= 0) held.push_back(extra);
    const bool readAgain = fu->readFile(path, out, &why);
    for (int fd : held) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    // The thread may end only now, with descriptors available again.
    mayEnd = true;
    giveBack.join();
    // Proves that the loop stopped at the descriptor limit and not on another error; otherwise the
    // two reads would say nothing about a shortage.
    ASSERT_EQ(exhausted, EMFILE);
    EXPECT_TRUE(read) << readWhy;
    EXPECT_EQ(readOut, "whole");
    EXPECT_FALSE(readAgain);
    EXPECT_EQ(why, "Too many open files");
}
