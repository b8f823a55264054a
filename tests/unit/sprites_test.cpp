/*
 * Checks how the engine reads picture headers, caches textures, loads packs of sprite frames, and
 * builds sprites and layers. Small helpers build PNG and JPEG bytes and property lists in memory,
 * and the fixture writes them to a scratch directory that is the sole search path during a test.
 * Tests then load them by relative name and compare sizes, rects and pointers, often counting the
 * trace and log lines a request leaves. The texture and frame caches are reached through
 * getInstance and outlive a test, so they are emptied before and after each one.
 */
#include <filesystem>
#include <fstream>

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "support.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Appends the most significant byte first, as PNG stores integers: 300 is 0x12C and becomes 00 00
// 01 2C. The shift count has to be signed, or the test for sh >= 0 would never end the loop.
void be32(std::string& s, uint32_t v) {
    for (int sh = 24; sh >= 0; sh -= 8) s += static_cast<char>((v >> sh) & 0xFF);
}
// Same byte order in two bytes. Bits above the low 16 are dropped silently, so callers must keep v
// at or below 65535.
void be16(std::string& s, uint32_t v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

// Just the signature and the IHDR chunk: all the core reads.
std::string pngHeader(uint32_t w, uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    // A PNG chunk length counts the body alone, without type or checksum: 4 bytes of width, 4 of
    // height and the 5 below make 13.
    be32(s, 13);
    s += "IHDR";
    be32(s, w);
    be32(s, h);
    // The explicit count keeps the zero bytes. Built from the bare literal, the string would end
    // at the first zero, after two bytes.
    s += std::string("\x08\x06\x00\x00\x00", 5);
    // The checksum field is filled with zeros instead of being computed, so this header suits a
    // reader that does not verify it.
    be32(s, 0);
    return s;
}

// A JPEG whose frame header comes after a metadata segment of `metaBytes` and a fill byte.
std::string jpegHeader(uint16_t w, uint16_t h, size_t metaBytes) {
    std::string s("\xFF\xD8", 2);
    // Appends one marker segment. The stored length includes its own two bytes but not the marker,
    // hence the + 2: a body of 3000 bytes is written as 3002. The field has 16 bits, so a body may
    // hold at most 65533 bytes.
    auto segment = [&s](uint8_t marker, const std::string& body) {
        s += '\xFF';
        s += static_cast<char>(marker);
        be16(s, static_cast<uint32_t>(body.size() + 2));
        s += body;
    };
    segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    // The filler pushes the frame header away from the start of the file. With 3000 bytes the fill
    // byte lands at offset 2 + 18 + 3004 = 3024, so a reader has to step from segment to segment
    // by length to get there.
    segment(0xE1, std::string(metaBytes, 'x'));
    s += '\xFF';  // fill byte before the marker
    std::string sof("\x08", 1);
    // JPEG puts the height before the width, the reverse of PNG. The test uses unequal sides, 64
    // by 48, so a mix-up shows.
    be16(sof, h);
    be16(sof, w);
    sof += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    segment(0xC0, sof);
    segment(0xDA, std::string("\x03\x01\x00\x02\x11\x03\x11\x00\x3f\x00", 10));
    s += "\x12\x34\xFF\xD9";
    return s;
}

// One frame of a generated pack. The geometry stays as text because format2 pastes it into the XML
// unchanged, which lets a test choose the exact spelling.
struct PackFrame {
    // Goes into the XML without escaping, so a name with & or < would make the property list
    // malformed.
    std::string name;
    std::string rect;  // "{{x,y},{w,h}}"
    bool rotated = false;
    std::string offset = "{0,0}";
    // Has no default: left unset, it is written as an empty string element, so the tests here
    // spell it out.
    std::string sourceSize;
};

// A pack in the layout most packers write (format 2).
std::string format2(const std::vector<PackFrame>& frames, const std::string& sheet) {
    // The sheet name goes under both texture keys of the metadata. The size of {256,256} and the
    // sourceColorRect are fixed fillers that ignore the real picture and frame, so a test must not
    // draw conclusions from them.
    std::string s = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>frames</key>
	<dict>
)";
    for (auto& f : frames) {
        s += "\t\t<key>" + f.name + "</key>\n\t\t<dict>\n";
        s += "\t\t\t<key>frame</key>\n\t\t\t<string>" + f.rect + "</string>\n";
        s += "\t\t\t<key>offset</key>\n\t\t\t<string>" + f.offset + "</string>\n";
        // The std::string wrapper is needed: without it the first + would try to add two character
        // pointers, which does not compile.
        s += std::string("\t\t\t<key>rotated</key>\n\t\t\t") + (f.rotated ? "<true/>" : "<false/>") + "\n";
        s += "\t\t\t<key>sourceColorRect</key>\n\t\t\t<string>{{0,0},{1,1}}</string>\n";
        s += "\t\t\t<key>sourceSize</key>\n\t\t\t<string>" + f.sourceSize + "</string>\n";
        s += "\t\t</dict>\n";
    }
    s += R"(	</dict>
	<key>metadata</key>
	<dict>
		<key>format</key>
		<integer>2</integer>
		<key>realTextureFileName</key>
		<string>)" + sheet + R"(</string>
		<key>size</key>
		<string>{256,256}</string>
		<key>textureFileName</key>
		<string>)" + sheet + R"(</string>
	</dict>
</dict>
</plist>
)";
    return s;
}

// Fixture that gives a test its own directory and empty caches. File names are appended to dir
// with plain +, so dir has to end with a separator.
class SpritesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir = freshTestDir("sprites");
        // The old paths must be saved before the next line replaces them, or TearDown would put
        // back this test's directory instead.
        oldPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({dir});
        clearCaches();
    }
    // Undoes SetUp, with the base class last because SetUp ran it first. The error_code form of
    // remove_all reports trouble through ec instead of throwing a filesystem error, so a directory
    // that cannot be deleted does not fail the test.
    void TearDown() override {
        clearCaches();
        FileUtils::getInstance()->setSearchPaths(oldPaths);
        std::error_code ec;
        fs::remove_all(dir, ec);
        EngineTest::TearDown();
    }
    // A cached frame leads to its texture, so both caches are emptied together. Tests that reuse
    // one file name for several cases also call this between them, or a pack remembered from one
    // case could answer for the next.
    static void clearCaches() {
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        TextureCache::getInstance()->removeAllTextures();
    }
    // Creates the parent directories first, so a name such as "tpack/A.png" needs no preparation,
    // and replaces a file that is already there. Binary mode stops Windows from turning the line
    // feeds in the PNG signature into two bytes. The temporary stream closes at the end of its
    // statement, so the data can be read back at once.
    void write(const std::string& name, const std::string& data) const {
        fs::create_directories(fs::path(dir + name).parent_path());
        std::ofstream(dir + name, std::ios::binary) << data;
    }
    static SpriteFrameCache* frames() { return SpriteFrameCache::getInstance(); }

    std::string dir;
    std::vector<std::string> oldPaths;
};

// --- pictures

TEST_F(SpritesTest, PictureSizesComeFromTheFileHeaders) {
    write("a.png", pngHeader(300, 200));
    write("b.jpg", jpegHeader(64, 48, 3000));
    write("wide.png", pngHeader(4096, 1));
    write("text.png", "this is not a picture at all");
    // Twenty bytes are the signature (8), the chunk length and type (8) and the width (4), so the
    // cut falls just before the height.
    write("short.png", pngHeader(10, 10).substr(0, 20));
    // A start-of-scan marker with no frame header before it: the reader has to give up here, since
    // the size should have come earlier.
    write("noframe.jpg", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6));
    write("empty.png", "");
    // Format and size are compared only when ok is true, so the values in the failing rows are
    // fillers. The row "absent.png" has no file written for it and covers a failed open.
    struct Case {
        const char* file;
        bool ok;
        ImageFormat format;
        int w, h;
    } cases[] = {
        {"a.png", true, ImageFormat::PNG, 300, 200},   {"b.jpg", true, ImageFormat::JPEG, 64, 48},
        {"wide.png", true, ImageFormat::PNG, 4096, 1}, {"text.png", false, ImageFormat::UNKNOWN, 0, 0},
        {"short.png", false, ImageFormat::UNKNOWN, 0, 0}, {"noframe.jpg", false, ImageFormat::UNKNOWN, 0, 0},
        {"empty.png", false, ImageFormat::UNKNOWN, 0, 0}, {"absent.png", false, ImageFormat::UNKNOWN, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        ImageInfo info;
        std::string error;
        EXPECT_EQ(readImageInfo(dir + c.file, info, &error), c.ok);
        if (c.ok) {
            EXPECT_EQ(info.format, c.format);
            EXPECT_EQ(info.width, c.w);
            EXPECT_EQ(info.height, c.h);
        } else {
            // A failed read must also say why, not just return false.
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST_F(SpritesTest, TextureCacheLoadsOncePerFileAndTracesEveryRequest) {
    auto& trace = captureTrace();
    write("pics/Ball.png", pngHeader(40, 30));
    auto* cache = TextureCache::getInstance();
    Texture2D* a = cache->addImage("pics/Ball.png");
    ASSERT_NE(a, nullptr);
    // The texture keeps two names: the full path it was found at, and the name as it was asked
    // for.
    EXPECT_EQ(a->getPath(), dir + "pics/Ball.png");
    EXPECT_EQ(a->getName(), "pics/Ball.png");
    EXPECT_EQ(a->getContentSize(), Size(40, 30));
    EXPECT_EQ(cache->addImage(dir + "pics/Ball.png"), a);  // same file by its full path
    EXPECT_EQ(cache->getTextureForKey("pics/Ball.png"), a);
    EXPECT_EQ(cache->getTextureCount(), 1u);
    EXPECT_EQ(countTraced(R"("kind":"file","name":"pics/Ball.png","found":true)"), 1u);
    // Both addImage calls are traced although the second finds the texture in the cache. Just one
    // line carries the short name, because the other request used the full path, and
    // getTextureForKey must add no line of its own.
    EXPECT_EQ(trace.size(), 2u);
    EXPECT_EQ(logLines(), 0u);

    // Misses are not remembered: a picture that arrives later (a download) loads then.
    EXPECT_EQ(cache->addImage("pics/Later.png"), nullptr);
    EXPECT_EQ(countTraced(R"("kind":"file","name":"pics/Later.png","found":false)"), 1u);
    EXPECT_EQ(logLines(), 1u);
    write("pics/Later.png", pngHeader(8, 8));
    EXPECT_NE(cache->addImage("pics/Later.png"), nullptr);

    // A file that exists but cannot be read as a picture is traced as not found, exactly like an
    // absent one.
    write("pics/Broken.png", "garbage");
    EXPECT_EQ(cache->addImage("pics/Broken.png"), nullptr);
    EXPECT_EQ(countTraced(R"("kind":"file","name":"pics/Broken.png","found":false)"), 1u);
    // The trace is not cleared within this test, so the count adds up: one line for the first try
    // at Later.png and one for Broken.png.
    EXPECT_EQ(logLines(), 2u);
}

TEST_F(SpritesTest, UnusedTexturesGoWhileTexturesInUseStay) {
    write("a.png", pngHeader(4, 4));
    write("b.png", pngHeader(4, 4));
    auto* cache = TextureCache::getInstance();
    Sprite* s = Sprite::create("a.png");
    // The scene keeps the sprite alive when frame() drains the pool. Left out of the scene, the
    // sprite would go with the pool and a.png would count as unused too.
    scene->addChild(s);
    cache->addImage("b.png");
    frame();  // drains the pool: only the cache holds b
    cache->removeUnusedTextures();
    EXPECT_NE(cache->getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("b.png"), nullptr);

    // Drops the cache's hold even though a sprite still uses the texture, unlike
    // removeUnusedTextures above.
    cache->removeTextureForKey("a.png");
    EXPECT_EQ(cache->getTextureCount(), 0u);
    EXPECT_EQ(s->getTexture()->getContentSize(), Size(4, 4));  // the sprite still holds it
}

// --- texture packs

TEST_F(SpritesTest, EveryPackFormatGivesFrameRectRotationOffsetAndSourceSize) {
    struct Case {
        const char* label;
        std::string plist;
        const char* frame;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
        const char* sheet;
    };
    // The cases spell the same facts in different ways, so the expected values show what the
    // parser has to normalise. An original width of -34 becomes 34, &amp; in a key becomes a plain
    // &, and "{ 56 , 29 }" is read despite its spaces. In format 3 the name in the CDATA section
    // has to win over Sheet3.pvr.ccz, because Sheet3.png is the picture that gets written.
    std::vector<Case> cases = {
        {"format 0, reals and a negative original width", R"(<?xml version="1.0"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>Star &amp; Moon.png</key><dict>
      <key>x</key><integer>10</integer><key>y</key><integer>20</integer>
      <key>width</key><integer>30</integer><key>height</key><integer>40</integer>
      <key>offsetX</key><real>1.5</real><key>offsetY</key><real>-0.5</real>
      <key>originalWidth</key><integer>-34</integer><key>originalHeight</key><integer>44</integer>
    </dict>
  </dict>
  <key>metadata</key><dict><key>format</key><integer>0</integer>
    <key>textureFileName</key><string>Sheet0.png</string></dict>
</dict></plist>)",
         "Star & Moon.png", Rect(10, 20, 30, 40), false, Vec2(1.5f, -0.5f), Size(34, 44), "Sheet0.png"},
        {"format 1, no rotation key, metadata without a real name", R"(<plist version="1.0"><dict>
  <!-- written by an old packer -->
  <key>frames</key><dict>
    <key>Cloud.png</key><dict>
      <key>frame</key><string>{{1,2},{50,25}}</string>
      <key>offset</key><string>{-2,1}</string>
      <key>sourceSize</key><string>{ 56 , 29 }</string>
    </dict>
  </dict>
  <key>metadata</key><dict><key>format</key><integer>1</integer>
    <key>textureFileName</key><string>Sheet1.png</string></dict>
</dict></plist>)",
         "Cloud.png", Rect(1, 2, 50, 25), false, Vec2(-2, 1), Size(56, 29), "Sheet1.png"},
        {"format 2, rotated, real name preferred",
         format2({{"Ball.png", "{{2,4},{60,40}}", true, "{3,-2}", "{70,50}"}}, "Sheet2.png"), "Ball.png",
         Rect(2, 4, 60, 40), true, Vec2(3, -2), Size(70, 50), "Sheet2.png"},
        {"format 3, aliases, nested metadata, CDATA", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>Hero.png</key><dict>
      <key>aliases</key><array><string>HeroAlias.png</string></array>
      <key>spriteOffset</key><string>{-1,2}</string>
      <key>spriteSize</key><string>{20,30}</string>
      <key>spriteSourceSize</key><string>{24,36}</string>
      <key>spriteTrimmed</key><true/>
      <key>textureRect</key><string>{{5,6},{20,30}}</string>
      <key>textureRotated</key><true/>
    </dict>
  </dict>
  <key>metadata</key><dict>
    <key>format</key><integer>3</integer>
    <key>pixelFormat</key><string>RGBA8888</string>
    <key>premultiplyAlpha</key><false/>
    <key>realTextureFileName</key><string><![CDATA[Sheet3.png]]></string>
    <key>size</key><string>{64,64}</string>
    <key>smartupdate</key><string>$Packer:SmartUpdate:0123abcd$</string>
    <key>target</key><dict><key>name</key><string>x</string><key>list</key><array/></dict>
    <key>textureFileName</key><string>Sheet3.pvr.ccz</string>
    <key>empty</key><string/>
  </dict>
</dict></plist>)",
         "Hero.png", Rect(5, 6, 20, 30), true, Vec2(-1, 2), Size(24, 36), "Sheet3.png"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        // All cases load the same tpack/Pack.plist, so the frames of the previous case must be
        // gone before the file is rewritten.
        clearCaches();
        write(std::string("tpack/") + c.sheet, pngHeader(256, 256));
        write("tpack/Pack.plist", c.plist);
        // Empties the lines captured so far, so the counts below belong to this case alone.
        captureTrace().clear();
        ASSERT_TRUE(frames()->addSpriteFramesWithFile("tpack/Pack.plist"));
        EXPECT_EQ(countTraced(R"("kind":"pack","name":"tpack/Pack.plist","found":true)"), 1u);
        EXPECT_EQ(logLines(), 0u);
        SpriteFrame* f = frames()->getSpriteFrameByName(c.frame);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getName(), c.frame);
        EXPECT_EQ(f->getRect(), c.rect);
        // Rotation does not swap the sides of the rect: {60,40} in the file stays 60 by 40 with
        // the flag set.
        EXPECT_EQ(f->isRotated(), c.rotated);
        EXPECT_EQ(f->getOffset(), c.offset);
        EXPECT_EQ(f->getOriginalSize(), c.original);
        ASSERT_NE(f->getTexture(), nullptr);
        EXPECT_EQ(f->getTexture()->getPath(), dir + "tpack/" + c.sheet);  // next to the property list

        Sprite* s = Sprite::createWithSpriteFrameName(c.frame);
        ASSERT_NE(s, nullptr);
        // The node takes the untrimmed size, not the size of the cut-out: Hero.png measures 24 by
        // 36 although its rect is 20 by 30.
        EXPECT_EQ(s->getContentSize(), c.original);
        EXPECT_EQ(s->getTextureRect(), c.rect);
        EXPECT_EQ(s->isTextureRectRotated(), c.rotated);
        EXPECT_EQ(s->getTexture(), f->getTexture());
    }
    // The alias of format 3 is the same frame.
    EXPECT_EQ(frames()->findSpriteFrame("HeroAlias.png"), frames()->findSpriteFrame("Hero.png"));
}

TEST_F(SpritesTest, AGivenSheetOverridesTheMetadataAndAPackWithoutOneUsesItsOwnName) {
    // Named.png is never written, so the load can succeed only if the sheet passed as second
    // argument takes precedence over the metadata.
    write("tpack/A.plist", format2({{"A1.png", "{{0,0},{10,10}}", false, "{0,0}", "{10,10}"}}, "Named.png"));
    write("tpack/Other.png", pngHeader(32, 32));
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("tpack/A.plist", "tpack/Other.png"));
    EXPECT_EQ(frames()->findSpriteFrame("A1.png")->getTexture()->getPath(), dir + "tpack/Other.png");

    // With no metadata at all, the sheet name has to come from the pack's own name with the
    // extension changed, B.plist to B.png. The frame gives no source size either, so the 5 by 5 of
    // its rect must serve.
    write("tpack/B.plist", R"(<plist><dict><key>frames</key><dict><key>B1.png</key><dict>
        <key>frame</key><string>{{0,0},{5,5}}</string></dict></dict></dict></plist>)");
    write("tpack/B.png", pngHeader(8, 8));
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("tpack/B.plist"));
    SpriteFrame* b = frames()->findSpriteFrame("B1.png");
    EXPECT_EQ(b->getTexture()->getPath(), dir + "tpack/B.png");
    EXPECT_EQ(b->getOriginalSize(), Size(5, 5));  // untrimmed when it says nothing
}

TEST_F(SpritesTest, UnloadingAPackRemovesExactlyItsFrames) {
    write("tpack/A.png", pngHeader(64, 64));
    write("tpack/B.png", pngHeader(64, 64));
    // Shared.png appears in both packs with different rects, 10 by 10 here and 14 by 14 in B, so
    // its rect tells which pack owns the name at the moment.
    write("tpack/A.plist", format2({{"OnlyA.png", "{{0,0},{10,10}}", false, "{0,0}", "{10,10}"},
                                    {"Shared.png", "{{10,0},{10,10}}", false, "{0,0}", "{10,10}"}},
                                   "A.png"));
    write("tpack/B.plist", format2({{"OnlyB.png", "{{0,0},{12,12}}", false, "{0,0}", "{12,12}"},
                                    {"Shared.png", "{{20,0},{14,14}}", false, "{0,0}", "{14,14}"}},
                                   "B.png"));
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("tpack/A.plist"));
    Sprite* fromA = Sprite::createWithSpriteFrameName("OnlyA.png");
    scene->addChild(fromA);
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("tpack/B.plist"));
    // The pack loaded last owns a shared name.
    EXPECT_EQ(frames()->findSpriteFrame("Shared.png")->getRect(), Rect(20, 0, 14, 14));
    // Loading B took Shared.png away from A, so A's list is down to one name. This is why
    // unloading A below must leave Shared.png alone.
    EXPECT_EQ(frames()->getFrameNamesOfFile("tpack/A.plist"), std::vector<std::string>{"OnlyA.png"});

    frames()->removeSpriteFramesFromFile("tpack/A.plist");
    EXPECT_FALSE(frames()->isSpriteFramesWithFileLoaded("tpack/A.plist"));
    EXPECT_TRUE(frames()->isSpriteFramesWithFileLoaded("tpack/B.plist"));
    EXPECT_EQ(frames()->findSpriteFrame("OnlyA.png"), nullptr);
    EXPECT_NE(frames()->findSpriteFrame("OnlyB.png"), nullptr);
    EXPECT_NE(frames()->findSpriteFrame("Shared.png"), nullptr);
    // OnlyB.png and Shared.png remain.
    EXPECT_EQ(frames()->getSpriteFrameCount(), 2u);
    // Drains the pool, so the checks on fromA hold only if the sprite itself keeps its frame
    // alive.
    frame();
    // A sprite built before the unload keeps showing its frame.
    EXPECT_EQ(fromA->getSpriteFrame()->getName(), "OnlyA.png");
    EXPECT_EQ(fromA->getTextureRect(), Rect(0, 0, 10, 10));

    // Unloading again, or a pack never loaded, changes nothing; reloading works.
    frames()->removeSpriteFramesFromFile("tpack/A.plist");
    frames()->removeSpriteFramesFromFile("tpack/Never.plist");
    EXPECT_EQ(frames()->getSpriteFrameCount(), 2u);
    // Loading A again makes it the latest pack, so Shared.png moves back to it with the 10 by 10
    // rect and B keeps just OnlyB.png.
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("tpack/A.plist"));
    EXPECT_NE(frames()->findSpriteFrame("OnlyA.png"), nullptr);
    EXPECT_EQ(frames()->findSpriteFrame("Shared.png")->getRect(), Rect(10, 0, 10, 10));

    // Even after its file has gone, a pack unloads by the name it was loaded with.
    fs::remove(dir + "tpack/B.plist");
    // With the file deleted, the unload can neither reread the list nor find it on the search
    // path; it has to rely on what was recorded at load time. OnlyA.png and Shared.png stay, which
    // gives the count of 2.
    frames()->removeSpriteFramesFromFile("tpack/B.plist");
    EXPECT_EQ(frames()->findSpriteFrame("OnlyB.png"), nullptr);
    EXPECT_EQ(frames()->getSpriteFrameCount(), 2u);
}

TEST_F(SpritesTest, LoadingAPackTwiceKeepsOneCopy) {
    write("tpack/A.png", pngHeader(64, 64));
    write("tpack/A.plist", format2({{"A.png", "{{0,0},{10,10}}", false, "{0,0}", "{10,10}"}}, "A.png"));
    captureTrace();
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("tpack/A.plist"));
    SpriteFrame* first = frames()->findSpriteFrame("A.png");
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("tpack/A.plist"));
    // The same pointer, not merely an equal frame: pointers handed out before the second load stay
    // current. That load still succeeds and is traced, hence two lines below.
    EXPECT_EQ(frames()->findSpriteFrame("A.png"), first);
    EXPECT_EQ(countTraced(R"("kind":"pack","name":"tpack/A.plist","found":true)"), 2u);
}

TEST_F(SpritesTest, ABrokenOrMissingPackLoadsNothingWithOneLogLine) {
    write("tpack/Sheet.png", pngHeader(16, 16));
    const std::string good = format2({{"F.png", "{{0,0},{4,4}}", false, "{0,0}", "{4,4}"}}, "Sheet.png");
    // The logged text is a fragment that has to turn up in the single log line, so each kind of
    // failure must name its own cause.
    struct Case {
        const char* label;
        std::string plist;  // "" → no file at all
        const char* logged;
    } cases[] = {
        {"missing", "", "not found"},
        {"cut short", good.substr(0, good.size() / 2), "line"},
        {"unknown entity", "<plist><dict><key>a&nbsp;</key><string/></dict></plist>", "entity"},
        {"key without value", "<plist><dict><key>frames</key></dict></plist>", "without a value"},
        {"bad number", "<plist><dict><key>n</key><integer>12x</integer></dict></plist>", "bad number"},
        {"not a property list", "frames = {}", "line 1"},
        {"no frames", "<plist><dict><key>metadata</key><dict/></dict></plist>", "no frames"},
        {"unknown format", R"(<plist><dict><key>frames</key><dict/><key>metadata</key><dict>
            <key>format</key><integer>7</integer></dict></dict></plist>)", "format 7"},
        {"missing sheet", format2({{"F.png", "{{0,0},{4,4}}", false, "{0,0}", "{4,4}"}}, "Gone.png"), "Gone.png"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears away the previous case's file, so that a case with an empty plist really has
        // none. Removing a file that does not exist just returns false.
        fs::remove(dir + "tpack/P.plist");
        if (!c.plist.empty()) write("tpack/P.plist", c.plist);
        captureTrace().clear();
        EXPECT_FALSE(frames()->addSpriteFramesWithFile("tpack/P.plist"));
        EXPECT_FALSE(frames()->isSpriteFramesWithFileLoaded("tpack/P.plist"));
        // The last case matters most here: its list is well formed and holds a frame, yet nothing
        // may be registered when the sheet cannot be loaded.
        EXPECT_EQ(frames()->getSpriteFrameCount(), 0u);
        EXPECT_EQ(countTraced(R"("kind":"pack","name":"tpack/P.plist","found":false)"), 1u);
        // An ASSERT, because traceLines.back() in the message below needs at least one line to
        // exist.
        ASSERT_EQ(logLines(), 1u);
        // Counts over the whole trace, so the fragment must not occur in the pack's asset line as
        // well. For Gone.png it also means that the failed sheet may not leave a second line with
        // its name.
        EXPECT_EQ(countTraced(c.logged), 1u) << traceLines.back();
    }
}

TEST_F(SpritesTest, FramesOfUnknownLayoutAreSkippedAndReported) {
    write("tpack/S.png", pngHeader(16, 16));
    // Odd.png has no key that describes a rect, and Bent.png has a size with one number instead of
    // two. Both are dropped while Good.png loads, and the pack as a whole still counts as loaded.
    write("tpack/S.plist", R"(<plist><dict><key>frames</key><dict>
        <key>Good.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string></dict>
        <key>Odd.png</key><dict><key>where</key><string>somewhere</string></dict>
        <key>Bent.png</key><dict><key>frame</key><string>{{0,0},{4}}</string></dict>
      </dict><key>metadata</key><dict><key>textureFileName</key><string>S.png</string></dict></dict></plist>)");
    captureTrace();
    EXPECT_TRUE(frames()->addSpriteFramesWithFile("tpack/S.plist"));
    EXPECT_NE(frames()->findSpriteFrame("Good.png"), nullptr);
    EXPECT_EQ(frames()->getSpriteFrameCount(), 1u);
    // The skipped frames are summed up in one line rather than logged one by one.
    EXPECT_EQ(logLines(), 1u);
    EXPECT_EQ(countTraced("2 frame(s)"), 1u);
}

// --- sprites

TEST_F(SpritesTest, MissingFrameOrFileGivesNullWithOneLogLineAndAFailedAssetTrace) {
    auto& trace = captureTrace();
    // The calls are wrapped in functions so that they run inside the loop, after the trace has
    // been cleared, and not while the table is built.
    struct Case {
        const char* label;
        std::function<Sprite*()> make;
        const char* asset;
    } cases[] = {
        {"frame name", [] { return Sprite::createWithSpriteFrameName("Nope.png"); },
         R"("kind":"frame","name":"Nope.png","found":false)"},
        {"file", [] { return Sprite::create("gfx/Nope.png"); },
         R"("kind":"file","name":"gfx/Nope.png","found":false)"},
        {"file with rect", [] { return Sprite::create("gfx/Nope.png", Rect(0, 0, 1, 1)); },
         R"("kind":"file","name":"gfx/Nope.png","found":false)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        trace.clear();
        EXPECT_EQ(c.make(), nullptr);
        EXPECT_EQ(countTraced(c.asset), 1u);
        EXPECT_EQ(logLines(), 1u);
        // One asset line and one log line, nothing else: log lines land in the same trace, so a
        // failure reported twice would show up here.
        EXPECT_EQ(trace.size(), 2u);
    }
}

TEST_F(SpritesTest, SpriteFromFileOrFrameShowsItsPictureAndDumpsItsName) {
    write("pics/Ball.png", pngHeader(40, 30));
    write("tpack/A.png", pngHeader(128, 128));
    write("tpack/A.plist", format2({{"Trim.png", "{{8,8},{20,10}}", false, "{3,-1}", "{30,16}"},
                                    {"Big.png", "{{40,0},{50,60}}", true, "{0,0}", "{50,60}"}},
                                   "A.png"));
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("tpack/A.plist"));

    Sprite* file = Sprite::create("pics/Ball.png");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getContentSize(), Size(40, 30));
    EXPECT_EQ(file->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(file->getTextureRect(), Rect(0, 0, 40, 30));
    EXPECT_EQ(std::string(file->getTypeName()), "Sprite");
    EXPECT_EQ(describeJson(file), R"({"frame":"pics/Ball.png"})");

    // Trim.png is a 20 by 10 cut-out of a 30 by 16 picture. Centring leaves margins of 5 and 3,
    // and the offset (3,-1) moves the corner to (8,2).
    Sprite* framed = Sprite::createWithSpriteFrameName("Trim.png");
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->getContentSize(), Size(30, 16));
    EXPECT_EQ(describeJson(framed), R"({"frame":"Trim.png"})");
    // The trimmed picture sits centred in the untrimmed box, moved by the frame's offset.
    EXPECT_EQ(framed->getDrawRect(), Rect(8, 2, 20, 10));
    // A flip mirrors the offset within the untrimmed box, not just the pixels: x becomes 5 - 3 = 2
    // and y becomes 3 + 1 = 4.
    framed->setFlippedX(true);
    framed->setFlippedY(true);
    EXPECT_EQ(framed->getDrawRect(), Rect(2, 4, 20, 10));

    // Change of frame: by name, and by frame.
    framed->setSpriteFrame("Big.png");
    EXPECT_EQ(framed->getContentSize(), Size(50, 60));
    EXPECT_TRUE(framed->isTextureRectRotated());
    EXPECT_EQ(describeJson(framed), R"({"frame":"Big.png"})");
    EXPECT_TRUE(framed->isFrameDisplayed(frames()->findSpriteFrame("Big.png")));
    framed->setSpriteFrame(frames()->findSpriteFrame("Trim.png"));
    EXPECT_EQ(framed->getSpriteFrame(), frames()->findSpriteFrame("Trim.png"));

    // A missing name leaves it as it was, with one log line.
    captureTrace();
    framed->setSpriteFrame("Gone.png");
    EXPECT_EQ(logLines(), 1u);
    EXPECT_EQ(describeJson(framed), R"({"frame":"Trim.png"})");
    EXPECT_EQ(framed->getContentSize(), Size(30, 16));

    // Change of picture: the new one is shown whole, and named as asked.
    framed->setTexture("pics/Ball.png");
    EXPECT_EQ(framed->getContentSize(), Size(40, 30));
    EXPECT_FALSE(framed->isTextureRectRotated());
    // The trim offset and the rotation of the earlier frames must not linger. Both flips are still
    // on, but a picture that fills its box has nothing to shift.
    EXPECT_EQ(framed->getDrawRect(), Rect(0, 0, 40, 30));
    EXPECT_EQ(describeJson(framed), R"({"frame":"pics/Ball.png"})");
}

TEST_F(SpritesTest, ACopyFromASpritesFrameShowsTheSamePicture) {
    write("pics/Ball.png", pngHeader(40, 30));
    write("tpack/A.png", pngHeader(128, 128));
    write("tpack/A.plist", format2({{"Trim.png", "{{8,8},{20,10}}", true, "{3,-1}", "{30,16}"}}, "A.png"));
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("tpack/A.plist"));
    // Covers a frame from a pack, trimmed and rotated, and a sprite made straight from a file. The
    // second has no pack entry, so getSpriteFrame must supply a frame that still carries the
    // file's name for the descriptions to match.
    for (Sprite* original : {Sprite::createWithSpriteFrameName("Trim.png"), Sprite::create("pics/Ball.png")}) {
        ASSERT_NE(original, nullptr);
        SpriteFrame* f = original->getSpriteFrame();
        ASSERT_NE(f, nullptr);
        Sprite* copy = Sprite::createWithSpriteFrame(f);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getTexture(), original->getTexture());
        EXPECT_EQ(copy->getTextureRect(), original->getTextureRect());
        EXPECT_EQ(copy->isTextureRectRotated(), original->isTextureRectRotated());
        EXPECT_EQ(copy->getContentSize(), original->getContentSize());
        EXPECT_EQ(copy->getDrawRect(), original->getDrawRect());
        EXPECT_EQ(describeJson(copy), describeJson(original));
    }
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
}

TEST_F(SpritesTest, AnExistingSpriteIsReinitialisedAndKeepsItselfOnFailure) {
    write("pics/Ball.png", pngHeader(40, 30));
    write("tpack/A.png", pngHeader(128, 128));
    write("tpack/A.plist", format2({{"F.png", "{{0,0},{12,14}}", false, "{0,0}", "{12,14}"}}, "A.png"));
    ASSERT_TRUE(frames()->addSpriteFramesWithFile("tpack/A.plist"));
    // A sprite without a picture is valid: it has zero size, no texture or frame, and describes
    // itself with an empty name.
    Sprite* s = Sprite::create();
    EXPECT_EQ(s->getContentSize(), Size(0, 0));
    EXPECT_EQ(s->getTexture(), nullptr);
    EXPECT_EQ(s->getSpriteFrame(), nullptr);
    EXPECT_EQ(describeJson(s), R"({"frame":""})");
    // Set before the init calls, so the check below shows that loading a picture into an existing
    // node leaves its position alone.
    s->setPosition(5, 6);

    EXPECT_TRUE(s->initWithSpriteFrameName("F.png"));
    EXPECT_EQ(s->getContentSize(), Size(12, 14));
    EXPECT_EQ(s->getPosition(), Vec2(5, 6));
    // A failed init must report false before it changes anything: after both failures the sprite
    // still describes itself as F.png.
    EXPECT_FALSE(s->initWithFile("pics/Gone.png"));
    EXPECT_FALSE(s->initWithSpriteFrameName("Gone.png"));
    EXPECT_EQ(describeJson(s), R"({"frame":"F.png"})");
    EXPECT_TRUE(s->initWithFile("pics/Ball.png"));
    EXPECT_EQ(s->getContentSize(), Size(40, 30));
    EXPECT_EQ(describeJson(s), R"({"frame":"pics/Ball.png"})");
}

TEST_F(SpritesTest, TintOpacityAndBlendAreStateARendererReads) {
    write("pics/Ball.png", pngHeader(4, 4));
    Sprite* s = Sprite::create("pics/Ball.png");
    EXPECT_EQ(s->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    s->setBlendFunc(BlendFunc::ADDITIVE);
    // The extra parentheses are required, because the preprocessor does not treat braces as
    // grouping and would split the macro argument at the comma.
    EXPECT_EQ(s->getBlendFunc(), (BlendFunc{blend::SRC_ALPHA, blend::ONE}));

    Node* parent = Node::create();
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    parent->addChild(s);
    s->setColor(Color3B::GRAY);
    parent->setColor(Color3B(255, 0, 255));
    parent->setOpacity(128);
    // The sprite's own colour stays as set; the parent's influence appears in the displayed values
    // alone. They are products scaled by 255: red and blue give 166 * 255 / 255 = 166, green gives
    // 166 * 0 / 255 = 0.
    EXPECT_EQ(s->getColor(), Color3B::GRAY);
    EXPECT_EQ(s->getDisplayedColor(), Color3B(166, 0, 166));
    EXPECT_EQ(s->getDisplayedOpacity(), 128);
}

// --- layers

TEST_F(SpritesTest, LayersFillTheWindowAndArePlacedByTheirCorner) {
    director()->setOpenGLView(GLView::createWithFrameSize("t", Size(1920, 1080)));
    director()->getOpenGLView()->setDesignResolutionSize(1366, 768, ResolutionPolicy::FIXED_HEIGHT);
    // Read back instead of written as 1366 by 768, since the fixed-height policy derives the width
    // from the window's shape: 768 * 1920 / 1080 is about 1365.3.
    Size win = director()->getWinSize();

    Layer* l = Layer::create();
    EXPECT_EQ(l->getContentSize(), win);
    EXPECT_EQ(l->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(l->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(std::string(l->getTypeName()), "Layer");
    l->setPosition(10, 20);
    scene->addChild(l);
    // The position names the lower-left corner although the anchor is the centre. If the anchor
    // counted, the box would start half a window further left and down.
    EXPECT_EQ(l->getBoundingBox(), Rect(10, 20, win.width, win.height));

    // The four-part colour is split: the first three values become the node's colour and the
    // fourth its opacity.
    LayerColor* c = LayerColor::create(Color4B(10, 20, 30, 40), 100, 50);
    EXPECT_EQ(c->getContentSize(), Size(100, 50));
    EXPECT_EQ(c->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(c->getOpacity(), 40);
    EXPECT_EQ(std::string(c->getTypeName()), "LayerColor");
    // Each call changes one side and keeps the other: 100 by 50 becomes 200 by 50, then 200 by 70.
    c->changeWidth(200);
    c->changeHeight(70);
    EXPECT_EQ(c->getContentSize(), Size(200, 70));
    c->changeWidthAndHeight(1, 2);
    EXPECT_EQ(c->getContentSize(), Size(1, 2));
    EXPECT_EQ(LayerColor::create(Color4B(0, 0, 0, 255))->getContentSize(), win);
    // Without arguments the layer is fully transparent but still fills the window, so it has to be
    // given an opacity before it can be seen.
    LayerColor* plain = LayerColor::create();
    EXPECT_EQ(plain->getOpacity(), 0);
    EXPECT_EQ(plain->getContentSize(), win);
}

}  // namespace
