// Hostile numbers and shapes in the files the engine reads: each reader refuses what it cannot
// use, with one log line naming the file and the field, and never hands it on.
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/FileUtils.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "engine/UserDefault.h"
#include "spine/SkeletonData.h"
#include "support.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// A valid page with one region. It is the default atlas, so an error in a JSON case comes from the
// JSON and not from here.
constexpr const char* kAtlas = "Body.png\nsize: 64,64\nbody\n  bounds: 0,0,32,32\n";

// Gives the parser's message when the document is refused and an empty string when it is accepted,
// so one helper serves both the refusals and the controls that compare with "".
std::string parseError(const std::string& json, const std::string& atlas = kAtlas) {
    std::string error;
    SkeletonData* d = SkeletonData::parse(json, atlas, error);
    return d ? "" : error;
}

// The signature, then the IHDR chunk up to its size fields. The length of 16 is given because the
// literal holds zero bytes: built from a plain char pointer, the string would end after the eighth
// byte. No pixel data follows the header.
std::string pngHeader(uint32_t w, uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores numbers with the high byte first: a width of 16 becomes the bytes 0, 0, 0, 16.
    for (uint32_t v : {w, h})
        for (int sh = 24; sh >= 0; sh -= 8) s += static_cast<char>((v >> sh) & 0xFF);
    // Again an explicit length, as seven of the nine bytes are zero and would otherwise be lost.
    return s + std::string("\x08\x06\0\0\0\0\0\0\0", 9);
}

// A parsed skeleton is autoreleased: the engine fixture drains the pool that holds it.
class SkeletonReaderLimits : public EngineTest {};

}  // namespace

// --- skeleton JSON and atlas

TEST_F(SkeletonReaderLimits, NumbersOutOfRangeRefuseTheFileNamingTheField) {
    // Each document is well formed apart from one number. 1e39 is above the largest float, about
    // 3.4e38, while 3e38 still fits in one and must be refused all the same, so the limit is
    // tighter than the type's own range. The field is the path the message has to contain, with
    // the bone, skin or animation name in it.
    struct Case {
        const char* json;
        const char* field;
    } cases[] = {
        {R"({"skeleton":{"width":1e39},"bones":[{"name":"root"}]})", "skeleton.width"},
        {R"({"skeleton":{"x":-1e300},"bones":[{"name":"root"}]})", "skeleton.x"},
        {R"({"bones":[{"name":"root","y":3e38}]})", "bones.root.y"},
        {R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],
             "skins":{"default":{"s":{"a":{"width":1e39}}}}})", "skins.default.s.a.width"},
        {R"({"bones":[{"name":"root"}],"animations":{"run":{"bones":{"root":{"rotate":[{"time":1e300}]}}}}})",
         "animations.run"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.field);
        std::string error = parseError(c.json);
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
    }
    // The control: 16777216, which is 2 to the 24th, and a negative fraction pass, so the limit
    // does not catch large but usable numbers.
    EXPECT_EQ(parseError(R"({"skeleton":{"width":16777216},"bones":[{"name":"root","x":-5.5}]})"), "");
}

TEST_F(SkeletonReaderLimits, ADocumentNestedFarDeeperThanTheStackParsesAndIsWalked) {
    // 200 000 levels under an animation: both the parse and the walk for key times would
    // have recursed once per level.
    constexpr size_t depth = 200000;
    // The only time key sits inside the innermost bracket. A duration of 2 can therefore come only
    // from a walk that reached the bottom, not from one that gave up on the way.
    std::string json = R"({"bones":[{"name":"root"}],"animations":{"deep":{"events":)" + std::string(depth, '[') +
                       R"({"time":2})" + std::string(depth, ']') + "}}}";
    std::string error;
    SkeletonData* d = SkeletonData::parse(json, kAtlas, error);
    ASSERT_NE(d, nullptr) << error;
    ASSERT_NE(d->findAnimation("deep"), nullptr);
    EXPECT_FLOAT_EQ(d->findAnimation("deep")->duration, 2);

    EXPECT_NE(parseError(std::string(depth, '[')), "");  // cut short: an error, not a crash
}

TEST_F(SkeletonReaderLimits, AtlasNumbersMustBeFiniteAndInRange) {
    // The values cover a number that fits a float but is too large, text that number parsers
    // accept as nan or inf, one beyond float, and a large negative one. The bad number comes first
    // in some pairs and second in others, so both have to be checked.
    for (const char* value : {"3e38,3e38", "nan,8", "8,inf", "1e39,1", "-1e10,4"}) {
        SCOPED_TRACE(value);
        // Fresh for each value, so a message left by the previous one cannot satisfy the checks.
        Atlas atlas;
        std::string error;
        EXPECT_FALSE(parseAtlas(std::string("p.png\nsize: ") + value + "\n", atlas, error));
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_NE(error.find("'size'"), std::string::npos) << error;
    }
    Atlas atlas;
    std::string error;
    // 2147483648 is one more than a 32-bit int can hold; converting it unchecked would be
    // undefined or wrap to a negative width.
    EXPECT_FALSE(parseAtlas("p.png\nsize: 8,8\nr\n  bounds: 0,0,2147483648,4\n", atlas, error));
    EXPECT_NE(error.find("'bounds'"), std::string::npos) << error;
    // The same atlas object is used again after the refusal. Region 0 must be the new one with
    // width 4096, so nothing of the refused text may be left in front of it.
    ASSERT_TRUE(parseAtlas("p.png\nsize: 4096,4096\nr\n  bounds: 0,0,4096,16\n", atlas, error)) << error;
    EXPECT_EQ(atlas.regions.at(0).width, 4096);
}

// --- texture packs

class PackReaderLimits : public EngineTest {
protected:
    // Four pictures at different distances from the pack: beside it, in a subfolder, one level up
    // but still under the search path, and outside the search path altogether. All of them exist,
    // so a refusal cannot be put down to a missing file. Names are appended to dir without a
    // separator, so dir has to end in a slash.
    void SetUp() override {
        EngineTest::SetUp();
        dir = freshTestDir("packs");
        // FileUtils is shared by the whole process; the old paths are kept to be put back in
        // TearDown.
        oldPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({dir + "kit/"});
        write("kit/tpack/Sheet.png", pngHeader(16, 16));
        write("kit/tpack/sub/Deep.png", pngHeader(16, 16));
        write("kit/Outside.png", pngHeader(16, 16));
        write("Elsewhere.png", pngHeader(16, 16));
    }
    void TearDown() override {
        // The caches are shared too. Emptied here, they cannot offer this test's frames and
        // textures to the next one after the files are gone.
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        TextureCache::getInstance()->removeAllTextures();
        FileUtils::getInstance()->setSearchPaths(oldPaths);
        // With an error code remove_all reports a failure instead of throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
        EngineTest::TearDown();
    }
    void write(const std::string& name, const std::string& data) const {
        fs::create_directories(fs::path(dir + name).parent_path());
        // Binary, so that line-end bytes in a PNG signature are written as they are. The temporary
        // stream closes at the end of the statement, which puts the data on disk before a reader
        // opens it.
        std::ofstream(dir + name, std::ios::binary) << data;
    }
    // A pack with a single frame, F.png. Both arguments go in as raw XML, so a case can choose
    // which keys describe the frame.
    static std::string pack(const std::string& frame, const std::string& meta) {
        return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict><key>F.png</key><dict>" +
               frame + "</dict></dict><key>metadata</key><dict>" + meta + "</dict></dict></plist>\n";
    }
    // Every call overwrites the same plist. The frames of the previous load go first and the trace
    // is cleared, so what a test counts afterwards belongs to this load alone.
    bool load(const std::string& plist) {
        write("kit/tpack/P.plist", plist);
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        captureTrace().clear();
        return SpriteFrameCache::getInstance()->addSpriteFramesWithFile("tpack/P.plist");
    }
    std::string dir;
    std::vector<std::string> oldPaths;
};

TEST_F(PackReaderLimits, NumbersOutOfRangeRefuseThePackNamingFrameAndField) {
    // A sheet that exists, so the number is the only reason left to refuse.
    const std::string sheet = "<key>textureFileName</key><string>Sheet.png</string>";
    // The cases go through three ways of writing a frame: frame with sourceSize, textureRect with
    // spriteOffset, and separate x, y, width and height. The format number belongs to the whole
    // pack, so its message names no field of a frame.
    struct Case {
        std::string frame;
        std::string meta;
        const char* logged;
    } cases[] = {
        {"<key>frame</key><string>{{0,0},{4,4}}</string>", "<key>format</key><real>nan</real>" + sheet,
         "format nan"},
        {"<key>frame</key><string>{{0,0},{4,4}}</string>", "<key>format</key><real>1e300</real>" + sheet,
         "format 1e300"},
        {"<key>frame</key><string>{{0,0},{1e39,4}}</string>", sheet, "field frame"},
        {"<key>frame</key><string>{{0,0},{4,4}}</string><key>sourceSize</key><string>{nan,4}</string>", sheet,
         "field sourceSize"},
        {"<key>textureRect</key><string>{{0,0},{4,4}}</string><key>spriteOffset</key><string>{inf,0}</string>",
         sheet, "field spriteOffset"},
        {"<key>x</key><real>1e300</real><key>y</key><integer>0</integer><key>width</key><integer>4</integer>"
         "<key>height</key><integer>4</integer>",
         sheet, "field x"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.logged);
        EXPECT_FALSE(load(pack(c.frame, c.meta)));
        // One bad number refuses the whole pack; no frame may stay behind in the cache.
        EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameCount(), 0u);
        ASSERT_EQ(logLines(), 1u);
        EXPECT_EQ(countTraced(c.logged), 1u) << traceLines.back();
        EXPECT_EQ(countTraced("tpack/P.plist"), 2u);  // the asset event and the log line
    }
}

TEST_F(PackReaderLimits, TheSheetStaysInsideThePacksFolder) {
    const std::string frame = "<key>frame</key><string>{{0,0},{4,4}}</string>";
    // A backslash is an ordinary character in a Linux file name, yet it must count as a separator
    // here, or the third name would pass as a file in the pack's own folder.
    for (const char* sheet : {"../Outside.png", "sub/../../Outside.png", "..\\Outside.png", "/etc/hostname"}) {
        SCOPED_TRACE(sheet);
        // The absolute entry only marks its case. It is swapped for the full path of
        // Elsewhere.png, which exists on every machine the test runs on.
        std::string abs = sheet[0] == '/' ? dir + "Elsewhere.png" : sheet;
        EXPECT_FALSE(load(pack(frame, "<key>textureFileName</key><string>" + abs + "</string>")));
        ASSERT_EQ(logLines(), 1u);
        EXPECT_EQ(countTraced("outside its own folder"), 1u) << traceLines.back();
    }
    EXPECT_TRUE(load(pack(frame, "<key>textureFileName</key><string>sub/Deep.png</string>")));
    // Going down into a subfolder is allowed, and the name is resolved from the pack's folder:
    // from the search path it would have been kit/sub/Deep.png.
    EXPECT_EQ(SpriteFrameCache::getInstance()->findSpriteFrame("F.png")->getTexture()->getPath(),
              dir + "kit/tpack/sub/Deep.png");
}

TEST_F(PackReaderLimits, XmlFeaturesOfPackersStillRead) {
    // A byte-order mark, a doctype, comments, CDATA and references, as packers and hand edits
    // leave them.
    std::string plist = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\">\n"
                        "<plist version=\"1.0\"><!-- made by hand --><dict><key>frames</key><dict>"
                        "<key>A&amp;B&#233;.png</key><dict><key>frame</key><string><![CDATA[{{1,2},{3,4}}]]></string>"
                        "</dict></dict><key>metadata</key><dict><key>textureFileName</key><string>Sheet.png</string>"
                        "</dict></dict></plist>";
    ASSERT_TRUE(load(plist)) << (traceLines.empty() ? "" : traceLines.back());
    // The key reads A&amp;B&#233;.png in the file. Code point 233 is the two bytes C3 A9 in UTF-8,
    // so the reference has to be encoded and not cut to one byte.
    SpriteFrame* f = SpriteFrameCache::getInstance()->findSpriteFrame("A&B\xC3\xA9.png");
    ASSERT_NE(f, nullptr);
    // The four numbers stand inside a CDATA section, so they arrive only if its text counts as the
    // string's content.
    EXPECT_EQ(f->getRect(), Rect(1, 2, 3, 4));
}

// --- files

TEST(AssetLookup, ANameMissingFromTheSearchPathsIsNotTakenFromTheCurrentFolder) {
    // The process id keeps test runs at the same time out of each other's folder.
    fs::path here = fs::temp_directory_path() / ("kw-cwd-" + std::to_string(::getpid()));
    fs::create_directories(here / "assets");
    std::ofstream(here / "Stray.png") << pngHeader(4, 4);
    std::ofstream(here / "assets" / "Kit.png") << pngHeader(4, 4);
    auto old = fs::current_path();
    auto oldPaths = FileUtils::getInstance()->getSearchPaths();
    fs::current_path(here);
    FileUtils::getInstance()->setSearchPaths({(here / "assets").string()});
    // Stray.png does exist in the current folder, so a plain open of the name would succeed. The
    // empty result shows the lookup does not fall back on that.
    EXPECT_EQ(FileUtils::getInstance()->fullPathForFilename("Stray.png"), "");
    EXPECT_EQ(FileUtils::getInstance()->fullPathForFilename("Kit.png"), (here / "assets" / "Kit.png").string());
    FileUtils::getInstance()->setSearchPaths(oldPaths);
    // Leaves the folder before deleting it. No fixture stands behind this test, so it restores the
    // process-wide state itself, and it uses EXPECT so that a failure above still gets here.
    fs::current_path(old);
    fs::remove_all(here);
}
