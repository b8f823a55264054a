/*
 * Checks how skeleton JSON and atlas text become shared SkeletonData, and how SkeletonAnimation
 * nodes play, pose, reload and dump it. The fixture writes the sample texts into a directory of
 * its own, puts that on the search path and undoes both afterwards. The playback tests mostly take
 * a node from staged(), whose listener stores each track end with the director's frame count, then
 * step the stage with frame() or frames() and compare. Their expected counts rest on sixty frames
 * to a second, so a 0.7 s animation ends on frame 42.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/FileUtils.h"
#include "engine/Json.h"
#include "spine/SkeletonAnimation.h"
#include "support.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Skins in the 3.8+ array form; one attachment is a mesh whose size only the atlas knows.
const char* kArraySkinJson = R"({
  "skeleton": {"hash": "h", "spine": "4.1.17", "x": -50, "y": -10, "width": 100, "height": 200},
  "bones": [{"name": "root", "x": 3, "y": 4}, {"name": "body", "parent": "root", "x": 5, "y": 20}],
  "slots": [{"name": "body", "bone": "body", "attachment": "body"}, {"name": "TungkuAir0", "bone": "root"}],
  "skins": [{"name": "default", "attachments": {
      "body": {"body": {"x": 1, "width": 80, "height": 150}},
      "TungkuAir0": {"TungkuAir1": {"width": 30, "height": 20},
                     "TungkuAir2": {"type": "mesh", "path": "air2", "uvs": [0, 1], "vertices": [0, 1]}}}},
    {"name": "alt", "attachments": {"body": {"other": {"width": 1, "height": 1}}}}],
  "animations": {
    "Idle": {"bones": {"body": {"rotate": [{"value": 0}, {"time": 1, "value": 10}]}}},
    "Klik": {"slots": {"body": {"attachment": [{"name": "body"}, {"time": 0.5, "name": "body"}]}}}
  }
})";

// The same skeleton with skins in the object form of exports before 3.8.
const char* kObjectSkinJson = R"({
  "skeleton": {"hash": "h", "spine": "3.6.53", "x": -50, "y": -10, "width": 100, "height": 200},
  "bones": [{"name": "root", "x": 3, "y": 4}, {"name": "body", "parent": "root", "x": 5, "y": 20}],
  "slots": [{"name": "body", "bone": "body", "attachment": "body"}, {"name": "TungkuAir0", "bone": "root"}],
  "skins": {
    "default": {"body": {"body": {"x": 1, "width": 80, "height": 150}},
                "TungkuAir0": {"TungkuAir1": {"width": 30, "height": 20},
                               "TungkuAir2": {"type": "mesh", "path": "air2", "uvs": [0, 1], "vertices": [0, 1]}}},
    "alt": {"body": {"other": {"width": 1, "height": 1}}}
  },
  "animations": {
    "Idle": {"bones": {"body": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 10}]}}},
    "Klik": {"slots": {"body": {"attachment": [{"time": 0, "name": "body"}, {"time": 0.5, "name": "body"}]}}}
  }
})";

// Newer spelling: bounds holds x, y, width and height in one line, and offsets holds the stripped
// margins and the original size. The leading blank line, the indented keys of air2 and the missing
// space in "64,64" are there to be tolerated. air2 has no offsets line, so its original size has
// to fall back to 40 × 30.
const char* kNewAtlas =
    "\n"
    "a.png\n"
    "size: 256, 128\n"
    "format: RGBA8888\n"
    "filter: Linear, Linear\n"
    "repeat: none\n"
    "pma: true\n"
    "body\n"
    "bounds: 2, 4, 80, 150\n"
    "offsets: 1, 2, 84, 154\n"
    "rotate: 90\n"
    "air2\n"
    "  index: 3\n"
    "  bounds: 100, 4, 40, 30\n"
    "\n"
    "b.png\n"
    "size: 64,64\n"
    "TungkuAir1\n"
    "bounds: 0,0,30,20\n";

// Older spelling of the same pages and regions, with separate xy, size, orig and offset lines and
// a boolean rotate. The CRLF line ends must not leak into names or values, and with no pma line
// the flag has to read as false.
const char* kOldAtlas =
    "\r\n"
    "a.png\r\n"
    "size: 256,128\r\n"
    "format: RGBA4444\r\n"
    "filter: Nearest,Nearest\r\n"
    "repeat: xy\r\n"
    "body\r\n"
    "  rotate: true\r\n"
    "  xy: 2, 4\r\n"
    "  size: 80, 150\r\n"
    "  orig: 84, 154\r\n"
    "  offset: 1, 2\r\n"
    "  index: -1\r\n"
    "air2\r\n"
    "  rotate: false\r\n"
    "  xy: 100, 4\r\n"
    "  size: 40, 30\r\n"
    "  orig: 40, 30\r\n"
    "  offset: 0, 0\r\n"
    "  index: 3\r\n"
    "\r\n"
    "b.png\r\n"
    "size: 64,64\r\n"
    "TungkuAir1\r\n"
    "  xy: 0, 0\r\n"
    "  size: 30, 20\r\n";

// Timelines of every kind; each animation's latest key is its name's number in tenths.
const char* kTimelinesJson = R"({
  "skeleton": {"width": 10, "height": 10},
  "bones": [{"name": "root"}],
  "slots": [{"name": "s", "bone": "root", "attachment": "a"}],
  "skins": [{"name": "default", "attachments": {"s": {"a": {"width": 1, "height": 1}}}}],
  "events": {"step": {"int": 1}},
  "animations": {
    "Bones": {"bones": {"root": {"rotate": [{"value": 1}, {"time": 0.4, "value": 2}],
                                 "translate": [{"time": 1.2, "x": 1, "curve": [2.5, 0, 3.5, 1]}]}}},
    "Slots": {"slots": {"s": {"attachment": [{"name": "a"}, {"time": 0.7, "name": null}],
                              "rgba": [{"time": 0.2, "color": "ffffffff"}]}}},
    "Deform": {"deform": {"default": {"s": {"a": [{"time": 0.3}, {"time": 1.6, "vertices": [1, 2]}]}}}},
    "AttachmentsDeform": {"attachments": {"default": {"s": {"a": {"deform": [{}, {"time": 0.9}]}}}}},
    "Events": {"events": [{"time": 0.1, "name": "step"}, {"time": 2.5, "name": "step"}]},
    "DrawOrder": {"drawOrder": [{"time": 0.8, "offsets": [{"slot": "s", "offset": 0}]}]},
    "NoTime": {"bones": {"root": {"rotate": [{"value": 5}]}}},
    "Empty": {}
  }
})";

// One page with the single region that the attachment "a" in the timelines skeleton needs.
const char* kSmallAtlas = "small.png\nsize: 8, 8\na\nbounds: 0, 0, 1, 1\n";

// Counts trace lines by their event tag, so lines of other kinds in the same capture do not
// disturb a check for exactly one log.
size_t countLogs(const std::vector<std::string>& lines) {
    size_t n = 0;
    for (auto& l : lines)
        if (l.find("\"ev\":\"log\"") != std::string::npos) ++n;
    return n;
}

// Copies the matching lines, so the result stays as it is when the captured trace grows or is
// cleared later.
std::vector<std::string> assetLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (auto& l : lines)
        if (l.find("\"ev\":\"asset\"") != std::string::npos) out.push_back(l);
    return out;
}

// Each test gets its own directory, search path entry and list of ends. The process id and the
// test name are both part of the directory name, so tests running at the same time in separate
// processes do not overwrite each other's files.
class SpineTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir = fs::temp_directory_path() /
              ("kw-spine-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so files left by an earlier run that did not reach TearDown
        // could still be here.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Must be read before the test directory is added, or TearDown would put that directory
        // back on the path after deleting it.
        savedPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(dir.string(), true);
        write("a.json", kArraySkinJson);
        write("a.atlas", kNewAtlas);
        write("o.json", kObjectSkinJson);
        write("o.atlas", kOldAtlas);
        write("t.json", kTimelinesJson);
        write("t.atlas", kSmallAtlas);
    }
    // Restores the saved search paths before the directory goes, so the shared FileUtils does not
    // keep pointing at a deleted place.
    void TearDown() override {
        EngineTest::TearDown();
        FileUtils::getInstance()->setSearchPaths(savedPaths);
        fs::remove_all(dir);
    }
    // Makes parent directories first, so names such as "bad/syntax.json" work. Binary mode keeps
    // the CRLF of the old atlas exactly as written, and the temporary stream closes at the end of
    // the statement, so the file is complete on return.
    void write(const std::string& name, const std::string& text) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // A skeleton on stage whose listener records (track, frame).
    SkeletonAnimation* staged(const char* json = "t.json", const char* atlas = "t.atlas") {
        auto* s = SkeletonAnimation::createWithJsonFile(json, atlas);
        EXPECT_NE(s, nullptr);
        scene->addChild(s);
        // The lambda writes to the fixture's list, so several nodes staged in one test report into
        // the same place. The frame is the director's running total; tests subtract a start value
        // to get a count of their own.
        s->setTrackEndListener([this](int track) { ends.push_back({track, director()->getTotalFrames()}); });
        return s;
    }

    fs::path dir;
    std::vector<std::string> savedPaths;
    // Pairs of track and total frame count in the order the listener was called, which some tests
    // compare as well as the number of calls.
    std::vector<std::pair<int, unsigned>> ends;
};

}  // namespace

// The third pairing joins array skins with the old atlas, which shows that the two formats are
// read independently. Format and pma are the only expected values that differ between cases, and
// they follow the atlas, not the JSON.
TEST_F(SpineTest, ReadsBothSkinFormsAndBothAtlasSpellings) {
    struct Case {
        const char* json;
        const char* atlas;
        const char* format;
        bool pma;
    };
    for (Case c : {Case{"a.json", "a.atlas", "RGBA8888", true}, Case{"o.json", "o.atlas", "RGBA4444", false},
                   Case{"a.json", "o.atlas", "RGBA4444", false}}) {
        SCOPED_TRACE(std::string(c.json) + " + " + c.atlas);
        std::string error;
        RefPtr<SkeletonData> d = SkeletonData::load(c.json, c.atlas, error);
        ASSERT_TRUE(d) << error;
        EXPECT_EQ(d->getX(), -50);
        EXPECT_EQ(d->getY(), -10);
        EXPECT_EQ(d->getWidth(), 100);
        EXPECT_EQ(d->getHeight(), 200);
        ASSERT_EQ(d->getBones().size(), 2u);
        EXPECT_EQ(d->getRootBone().name, "root");
        EXPECT_EQ(d->getRootBone().x, 3);
        EXPECT_EQ(d->getRootBone().y, 4);
        // Parents are held as indices into the bone list, so 0 is the root.
        EXPECT_EQ(d->getBones()[1].parent, 0);

        ASSERT_EQ(d->getSlots().size(), 2u);
        EXPECT_EQ(d->getSlots()[0].attachment, "body");
        // A slot without an attachment key reads as an empty name.
        EXPECT_EQ(d->getSlots()[1].attachment, "");

        ASSERT_EQ(d->getSkins().size(), 2u);
        const AttachmentData* body = d->findAttachment(0, "body");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->type, "region");
        EXPECT_EQ(body->width, 80);
        EXPECT_EQ(body->height, 150);
        const AttachmentData* mesh = d->findAttachment(1, "TungkuAir2");
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->type, "mesh");
        EXPECT_EQ(mesh->path, "air2");
        EXPECT_EQ(mesh->width, 40);  // from the atlas region
        EXPECT_EQ(mesh->height, 30);
        EXPECT_NE(d->findAttachment(1, "TungkuAir1"), nullptr);
        EXPECT_EQ(d->findAttachment(0, "other"), nullptr) << "only the default skin is searched";
        // Skins other than the default stay reachable, but have to be looked up by name first.
        EXPECT_NE(d->findSkin("alt")->find(0, "other"), nullptr);

        ASSERT_NE(d->findAnimation("Idle"), nullptr);
        // Idle has keys at 0 and 1 s and Klik at 0 and 0.5 s. The array form leaves out the first
        // time and the object form writes it as 0; both must give the same duration.
        EXPECT_FLOAT_EQ(d->findAnimation("Idle")->duration, 1.0f);
        EXPECT_FLOAT_EQ(d->findAnimation("Klik")->duration, 0.5f);

        const Atlas& a = d->getAtlas();
        ASSERT_EQ(a.pages.size(), 2u);
        EXPECT_EQ(a.pages[0].name, "a.png");
        EXPECT_EQ(a.pages[0].width, 256);
        EXPECT_EQ(a.pages[0].height, 128);
        EXPECT_EQ(a.pages[0].format, c.format);
        EXPECT_EQ(a.pages[0].pma, c.pma);
        EXPECT_EQ(a.pages[1].name, "b.png");
        EXPECT_EQ(a.pages[1].width, 64);
        ASSERT_EQ(a.regions.size(), 3u);
        const AtlasRegion* r = a.findRegion("body");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->page, 0);
        EXPECT_EQ(r->x, 2);
        EXPECT_EQ(r->y, 4);
        EXPECT_EQ(r->width, 80);
        EXPECT_EQ(r->height, 150);
        EXPECT_EQ(r->offsetX, 1);
        EXPECT_EQ(r->offsetY, 2);
        EXPECT_EQ(r->originalWidth, 84);
        EXPECT_EQ(r->originalHeight, 154);
        // The new atlas says 90 and the old one says true; both have to end up as 90 degrees.
        EXPECT_EQ(r->degrees, 90);
        const AtlasRegion* r2 = a.findRegion("air2");
        ASSERT_NE(r2, nullptr);
        EXPECT_EQ(r2->index, 3);
        // The new atlas has no rotate line for this region and the old one says false; both mean
        // 0.
        EXPECT_EQ(r2->degrees, 0);
        EXPECT_EQ(r2->originalWidth, 40) << "without offsets the original size is the packed one";
        const AtlasRegion* r3 = a.findRegion("TungkuAir1");
        ASSERT_NE(r3, nullptr);
        // The blank line between the blocks starts a new page, and regions that follow belong to
        // it.
        EXPECT_EQ(r3->page, 1);
        EXPECT_EQ(r3->width, 30);
    }
}

// The duration is the largest key time over all timelines, wherever they are nested. In Slots the
// attachment key at 0.7 s beats the colour key at 0.2 s, and in Bones the curve numbers 2.5 and
// 3.5 must not be taken for times, so 1.2 s stands. A key without a time counts as 0, so NoTime
// has the same duration as Empty.
TEST_F(SpineTest, AnimationLastsUntilItsLatestKeyOfAnyTimeline) {
    std::string error;
    RefPtr<SkeletonData> d = SkeletonData::load("t.json", "t.atlas", error);
    ASSERT_TRUE(d) << error;
    struct Case {
        const char* name;
        float duration;
    };
    for (Case c : {Case{"Bones", 1.2f}, Case{"Slots", 0.7f}, Case{"Deform", 1.6f}, Case{"AttachmentsDeform", 0.9f},
                   Case{"Events", 2.5f}, Case{"DrawOrder", 0.8f}, Case{"NoTime", 0}, Case{"Empty", 0}}) {
        const AnimationData* a = d->findAnimation(c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_FLOAT_EQ(a->duration, c.duration) << c.name;
    }
}

// Each broken input must give a null node, exactly one log line with the JSON name and the reason,
// and exactly one asset line saying it was not found. Whether the JSON or the atlas is at fault
// makes no difference to that shape.
TEST_F(SpineTest, MissingOrInvalidFilesGiveNullWithOneLogLine) {
    write("bad/syntax.json", "{\"bones\": [");
    write("bad/nobones.json", R"({"skeleton": {"width": 1}, "bones": []})");
    write("bad/slotbone.json", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "nope"}]})");
    write("bad/skinslot.json", R"({"bones": [{"name": "root"}], "skins": {"default": {"ghost": {"a": {}}}}})");
    write("bad/array.json", "[1, 2]");
    write("bad/empty.atlas", "\n\n");
    write("bad/bounds.atlas", "p.png\nsize: 8, 8\nr\nbounds: 1, 2, x, 4\n");
    write("bad/nopage.atlas", "size: 8, 8\n");
    struct Case {
        const char* json;
        const char* atlas;
        const char* reason;
    };
    for (Case c : {Case{"missing.json", "t.atlas", "json file not found"},
                   Case{"t.json", "missing.atlas", "atlas file not found"},
                   Case{"bad/syntax.json", "t.atlas", "json not valid"},
                   Case{"bad/nobones.json", "t.atlas", "no bones"},
                   Case{"bad/slotbone.json", "t.atlas", "unknown bone 'nope'"},
                   Case{"bad/skinslot.json", "t.atlas", "unknown slot 'ghost'"},
                   Case{"bad/array.json", "t.atlas", "not an object"},
                   Case{"t.json", "bad/empty.atlas", "no page"},
                   Case{"t.json", "bad/bounds.atlas", "line 4"},
                   Case{"t.json", "bad/nopage.atlas", "line 1"}}) {
        SCOPED_TRACE(std::string(c.json) + " + " + c.atlas);
        auto& lines = captureTrace();
        // The capture carries over from one case to the next, so without clearing it the exact
        // counts below would include earlier failures.
        lines.clear();
        EXPECT_EQ(SkeletonAnimation::createWithJsonFile(c.json, c.atlas), nullptr);
        ASSERT_EQ(countLogs(lines), 1u);
        std::string logLine;
        for (auto& l : lines)
            if (l.find("\"ev\":\"log\"") != std::string::npos) logLine = l;
        // The log names the JSON file even when the atlas is what failed, because the JSON name
        // identifies the skeleton.
        EXPECT_NE(logLine.find(c.json), std::string::npos) << logLine;
        EXPECT_NE(logLine.find(c.reason), std::string::npos) << logLine;
        auto assets = assetLines(lines);
        ASSERT_EQ(assets.size(), 1u);
        EXPECT_NE(assets[0].find("\"kind\":\"skeleton\""), std::string::npos);
        EXPECT_NE(assets[0].find("\"name\":" + jsonQuote(c.json)), std::string::npos) << assets[0];
        EXPECT_NE(assets[0].find("\"found\":false"), std::string::npos);
    }
    EXPECT_EQ(SkeletonAnimation::createWithData(nullptr), nullptr);
    // None of the failed loads may leave an entry in the cache.
    EXPECT_EQ(SkeletonData::cachedCount(), 0u);
}

// Data is shared per pair of files, whatever the node's scale, and lives as long as some node uses
// it. Two pairs are loaded here, so the cache holds 2 entries for four nodes.
TEST_F(SpineTest, NodesOfTheSameFilesShareOneData) {
    auto& lines = captureTrace();
    auto* a = SkeletonAnimation::createWithJsonFile("a.json", "a.atlas");
    auto* b = SkeletonAnimation::createWithJsonFile("a.json", "a.atlas", 0.5f);
    auto* c = SkeletonAnimation::createWithJsonFile("o.json", "o.atlas");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->getSkeletonData(), b->getSkeletonData());
    EXPECT_NE(a->getSkeletonData(), c->getSkeletonData());
    EXPECT_EQ(SkeletonData::cachedCount(), 2u);
    auto* d = SkeletonAnimation::createWithData(b->getSkeletonData(), 0.5f);
    EXPECT_EQ(d->getSkeletonData(), a->getSkeletonData());
    EXPECT_EQ(d->getJsonFile(), "a.json");
    // The node made from data alone has the same scale of 0.5 as b, so both boxes must be equal.
    EXPECT_EQ(d->getBoundingBox(), b->getBoundingBox());
    auto assets = assetLines(lines);
    // Three creations by file name give three asset lines, the one served from the cache included;
    // creation from data gives none.
    ASSERT_EQ(assets.size(), 3u);
    for (auto& l : assets) EXPECT_NE(l.find("\"found\":true"), std::string::npos) << l;

    scene->addChild(a);
    frame();  // b, c and d were not kept
    EXPECT_EQ(SkeletonData::cachedCount(), 1u);
    // The remaining reference belongs to the node, so the cache itself does not own the data. If
    // it did, the count would be 2 and the entry would outlive the last node.
    EXPECT_EQ(a->getSkeletonData()->getReferenceCount(), 1u);
    // The parent was the last owner, so this destroys the node and, with it, its data; a must not
    // be used afterwards.
    a->removeFromParent();
    EXPECT_EQ(SkeletonData::cachedCount(), 0u);
}

// A queued loop takes over in the very frame in which the one-shot ends, with one listener call.
// Track 0 loops throughout and must neither be disturbed nor report an end.
TEST_F(SpineTest, OneShotThenQueuedLoopEndsOnceOnTheRightFrame) {
    auto* s = staged();
    s->setAnimation(0, "Bones", true);  // 1.2 s idle on track 0 stays throughout
    ASSERT_TRUE(s->setAnimation(1, "Slots", false));  // 0.7 s = 42 frames
    ASSERT_TRUE(s->addAnimation(1, "Bones", true));
    unsigned start = director()->getTotalFrames();
    frames(41);
    EXPECT_TRUE(ends.empty()) << "a frame early";
    EXPECT_EQ(s->getCurrent(1)->animation, "Slots");
    frame();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], std::make_pair(1, start + 42));
    ASSERT_NE(s->getCurrent(1), nullptr);
    EXPECT_EQ(s->getCurrent(1)->animation, "Bones");
    EXPECT_TRUE(s->getCurrent(1)->loop);
    // 42 frames are exactly 0.7 s, so nothing is left over to carry into the next entry.
    EXPECT_NEAR(s->getCurrent(1)->time, 0, 1e-4);
    frames(600);
    EXPECT_EQ(ends.size(), 1u) << "loops never end by themselves";
    EXPECT_EQ(s->getCurrent(0)->animation, "Bones");
    // 600 frames are 10 s, far beyond the 1.2 s of one cycle: the entry's time keeps growing and
    // is not wrapped at the loop.
    EXPECT_NEAR(s->getCurrent(1)->time, 10.0, 1e-3);
}

// The listener hears of entries that were running, not of ones still queued or waiting for their
// delay. Replacing and clearing both report inside the call itself, without a frame passing.
TEST_F(SpineTest, ReplacingOrClearingEndsTheRunningEntryOnly) {
    auto* s = staged();
    s->setAnimation(0, "Bones", true);
    s->addAnimation(0, "Slots", false);  // queued: dropped without a call
    ASSERT_TRUE(s->setAnimation(0, "Deform", false));
    EXPECT_EQ(ends.size(), 1u) << "the replaced loop ends at once";
    EXPECT_TRUE(s->getQueued(0).empty());
    EXPECT_FALSE(s->setAnimation(0, "Nope", true));
    EXPECT_EQ(s->getCurrent(0)->animation, "Deform") << "an unknown name leaves the track alone";
    s->clearTrack(0);
    EXPECT_EQ(ends.size(), 2u);
    EXPECT_EQ(s->getCurrent(0), nullptr);
    // Clearing a track that is already empty, or one that was not used before, changes nothing and
    // calls nobody.
    s->clearTrack(0);
    s->clearTrack(5);
    EXPECT_EQ(ends.size(), 2u);

    s->setAnimation(2, "Bones", true);
    s->setAnimation(1, "Bones", false);
    s->addAnimation(3, "Bones", false, 5);  // waiting, not running
    ends.clear();
    s->clearTracks();
    std::vector<int> tracks;
    for (auto& e : ends) tracks.push_back(e.first);
    // The tracks were filled as 2, 1, 3 but report in ascending order, and track 3 is absent
    // because its entry was still waiting.
    EXPECT_EQ(tracks, (std::vector<int>{1, 2}));
    EXPECT_TRUE(s->getTrackIndices().empty());
    // 400 frames are about 6.7 s. Had track 3 kept its entry, it would have started at 5 s and
    // ended at 6.2 s, adding a third end.
    frames(400);
    EXPECT_EQ(ends.size(), 2u);
}

// Tracks made below, between and above the others, and the lowest leaving by itself or by a
// clear while others run: each keeps its own entry and clock, in ascending order.
TEST_F(SpineTest, TracksMadeInAnyOrderStayAscendingAndKeepTheirOwnClocks) {
    auto* s = staged();
    auto indices = [&] { return s->getTrackIndices(); };
    // Turns a track without a running entry into "-" and -1, so a lookup can be compared without a
    // null check.
    auto at = [&](int track) -> std::pair<std::string, double> {
        const auto* e = s->getCurrent(track);
        return e ? std::make_pair(e->animation, e->time) : std::make_pair(std::string("-"), -1.0);
    };
    s->setAnimation(2, "Bones", true);
    s->setAnimation(0, "Slots", false);       // 0.7 s: ends by itself at frame 42
    s->addAnimation(1, "Deform", true, 0.5);  // waits 0.5 s
    s->setAnimation(3, "Bones", false);       // 1.2 s
    // Track 1 is listed although its entry is still waiting; a queue alone is enough to make a
    // track exist.
    EXPECT_EQ(indices(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(s->getQueued(1), (std::vector<std::string>{"Deform"}));
    frames(42);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].first, 0);
    EXPECT_EQ(indices(), (std::vector<int>{1, 2, 3})) << "the lowest track left";
    EXPECT_EQ(at(1).first, "Deform");
    // Track 1 started 0.5 s in, so after 0.7 s it has run for 0.2 s, while tracks 2 and 3 have run
    // the whole time.
    EXPECT_NEAR(at(1).second, 0.2, 1e-4);
    EXPECT_NEAR(at(2).second, 0.7, 1e-4);
    EXPECT_NEAR(at(3).second, 0.7, 1e-4);

    s->clearTrack(2);
    s->setAnimation(0, "Slots", true);
    EXPECT_EQ(indices(), (std::vector<int>{0, 1, 3}));
    // Six frames add 0.1 s to each track: the new loop on track 0 goes from 0 to 0.1, track 1 from
    // 0.2 to 0.3 and track 3 from 0.7 to 0.8.
    frames(6);
    EXPECT_NEAR(at(0).second, 0.1, 1e-4);
    EXPECT_NEAR(at(1).second, 0.3, 1e-4);
    EXPECT_NEAR(at(3).second, 0.8, 1e-4);
    s->clearTrack(0);
    EXPECT_EQ(indices(), (std::vector<int>{1, 3}));
    EXPECT_EQ(at(1).first, "Deform");
    EXPECT_EQ(at(3).first, "Bones");
    // 24 frames are 0.4 s, which takes track 3 from 0.8 s to its full 1.2 s.
    frames(24);  // track 3's one-shot ends
    EXPECT_EQ(indices(), (std::vector<int>{1}));
    EXPECT_NEAR(at(1).second, 0.7, 1e-4);
    std::vector<int> ended;
    for (auto& e : ends) ended.push_back(e.first);
    // In order: track 0 finishing by itself, track 2 cleared, the new loop on track 0 cleared,
    // track 3 finishing.
    EXPECT_EQ(ended, (std::vector<int>{0, 2, 0, 3}));
}

// With no delay the next entry waits for the end of a one-shot or of the loop cycle in progress. A
// positive delay counts from the start of the entry before it, not from the moment of adding: in
// the last case 0.5 s gives frame 30, although the entry was added at frame 10.
TEST_F(SpineTest, QueuedEntriesStartByTheDelayRule) {
    // Frames at which the first entry ends and the second starts.
    struct Case {
        const char* first;
        bool firstLoops;
        int framesBeforeAdd;
        float delay;
        unsigned switchFrame;
    };
    // Frame numbers are seconds times 60: 0.3 s is 18 and one cycle of Bones, 1.2 s, is 72. Adding
    // at frame 80 falls into the second cycle, so the switch moves to 144.
    for (Case c : {Case{"Slots", false, 0, 0, 42},   // one-shot: at its end
                   Case{"Slots", false, 0, 0.3f, 18},  // delay from its start, cutting it short
                   Case{"Slots", false, 0, 1.0f, 60},  // one-shot ends at 0.7 s, the next waits to 1 s
                   Case{"Bones", true, 10, 0, 72},    // loop: at the end of the cycle in progress
                   Case{"Bones", true, 80, 0, 144},   // ... which may be the second cycle
                   Case{"Bones", true, 10, 0.5f, 30}}) {
        SCOPED_TRACE(std::string(c.first) + " delay " + std::to_string(c.delay));
        ends.clear();
        auto* s = staged();
        unsigned start = director()->getTotalFrames();
        s->setAnimation(1, c.first, c.firstLoops);
        frames(c.framesBeforeAdd);
        s->addAnimation(1, "Deform", false, c.delay);
        unsigned started = 0;
        // The bound stops the loop if the entry never starts; started then stays 0 and the
        // comparison below fails. The latest switch expected is frame 144, well inside 300.
        for (int i = 0; i < 300 && !started; ++i) {
            frame();
            const auto* cur = s->getCurrent(1);
            if (cur && cur->animation == "Deform") started = director()->getTotalFrames() - start;
        }
        EXPECT_EQ(started, c.switchFrame);
        ASSERT_FALSE(ends.empty());
        // A loop ends when it is replaced, a one-shot at the switch or at its own end, whichever
        // comes first. With a delay of 1 s the first entry ends at frame 42 and the track has
        // nothing running until frame 60.
        EXPECT_EQ(ends[0].second - start, std::min(c.switchFrame, c.firstLoops ? c.switchFrame : 42u));
        // Takes the node off the stage, so its Deform entry does not go on to report an end into
        // the next case's list.
        s->removeFromParent();
    }
}

TEST_F(SpineTest, AddOnAnEmptyTrackStartsNowOrAfterTheDelay) {
    auto* s = staged();
    s->addAnimation(1, "Slots", false);
    ASSERT_NE(s->getCurrent(1), nullptr);
    frames(42);
    EXPECT_EQ(ends.size(), 1u);
    EXPECT_EQ(s->getCurrent(1), nullptr);
    s->addAnimation(1, "Slots", false, 0.5f);  // a finished track counts as empty
    EXPECT_EQ(s->getCurrent(1), nullptr);
    frames(30);
    ASSERT_NE(s->getCurrent(1), nullptr);
    frames(41);
    EXPECT_EQ(ends.size(), 1u);
    frame();
    EXPECT_EQ(ends.size(), 2u);
}

TEST_F(SpineTest, TimeScaleAndStageDecideHowFastTimeRuns) {
    auto* s = staged();
    s->setTimeScale(2);
    EXPECT_EQ(s->getTimeScale(), 2);
    unsigned start = director()->getTotalFrames();
    s->setAnimation(1, "Slots", false);
    frames(30);
    ASSERT_EQ(ends.size(), 1u);
    // At double speed a frame is worth 1/30 s, so 0.7 s takes 21 frames; the remaining 9 of the 30
    // must not add another end.
    EXPECT_EQ(ends[0].second - start, 21u);

    s->setTimeScale(0);
    s->setAnimation(1, "Slots", false);
    // At a scale of 0 the entry stays in place and its clock stands still.
    frames(100);
    EXPECT_EQ(ends.size(), 1u);

    s->setTimeScale(1);
    frames(6);
    // Keeps the node alive while it has no parent. The matching release comes after the scene has
    // taken it back.
    s->retain();
    s->removeFromParent();  // with cleanup: entering again schedules the update anew
    frames(100);
    EXPECT_NEAR(s->getCurrent(1)->time, 0.1, 1e-4) << "off stage nothing runs";
    scene->addChild(s);
    s->release();
    // The 6 frames before removal and these 35 make 41, so the next one completes the 0.7 s. The
    // 100 frames off stage do not count.
    frames(35);
    EXPECT_EQ(ends.size(), 1u);
    frame();
    EXPECT_EQ(ends.size(), 2u);
}

// The listener calls back into the node that is in the middle of updating. The first call refills
// its own track and replaces the loop on track 0, which brings the second call. Both tracks then
// run Slots from the same frame, so they end together in calls 3 and 4.
TEST_F(SpineTest, ListenerMayChangeTracksOrRemoveTheNode) {
    auto* s = staged();
    int calls = 0;
    // Replaces the listener set by staged(), so the fixture's list is not used here.
    s->setTrackEndListener([&](int track) {
        ++calls;
        if (calls == 1) {
            // queue again, and replace another track from inside the call
            s->addAnimation(track, "Slots", false);
            s->setAnimation(0, "Slots", false);
        } else if (calls == 3) {
            s->removeFromParent();  // the last owner goes away inside the call
        }
    });
    s->setAnimation(0, "Bones", true);
    s->setAnimation(1, "Slots", false);
    frames(42);
    EXPECT_EQ(calls, 2) << "track 1's end, then track 0's replaced loop";
    EXPECT_EQ(s->getCurrent(1)->animation, "Slots");
    frames(42);  // both one-shots end in the same frame: the first call removes the node
    EXPECT_EQ(calls, 4) << "ends already under way are still delivered";
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // Runs the stage on after the node is gone, to show that nothing still scheduled reaches for
    // it.
    frames(10);
}

TEST_F(SpineTest, AttachmentsByNameNoneOrUnknown) {
    auto* s = SkeletonAnimation::createWithJsonFile("a.json", "a.atlas");
    ASSERT_NE(s, nullptr);
    auto& lines = captureTrace();
    EXPECT_EQ(s->getAttachment("body"), "body");
    EXPECT_EQ(s->getAttachment("TungkuAir0"), "");
    EXPECT_TRUE(s->setAttachment("TungkuAir0", "TungkuAir1"));
    EXPECT_EQ(s->getAttachment("TungkuAir0"), "TungkuAir1");
    // Null hides the attachment and counts as success without a log; the empty string further down
    // does the same.
    EXPECT_TRUE(s->setAttachment("body", nullptr));
    EXPECT_EQ(s->getAttachment("body"), "");
    EXPECT_TRUE(s->setAttachment("TungkuAir0", std::string("TungkuAir2")));
    EXPECT_EQ(countLogs(lines), 0u);

    // An unknown slot, an unknown attachment and one that is only in another skin each return
    // false, add one log line and leave the slot as it was.
    EXPECT_FALSE(s->setAttachment("ghost", "TungkuAir1"));
    EXPECT_EQ(countLogs(lines), 1u);
    EXPECT_FALSE(s->setAttachment("TungkuAir0", "TungkuAir9"));
    EXPECT_EQ(countLogs(lines), 2u);
    EXPECT_FALSE(s->setAttachment("body", "other")) << "only in the alt skin";
    EXPECT_EQ(countLogs(lines), 3u);
    EXPECT_EQ(s->getAttachment("TungkuAir0"), "TungkuAir2");

    rapidjson::Document doc;
    doc.Parse(describeJson(s).c_str());
    ASSERT_FALSE(doc.HasParseError()) << describeJson(s);
    auto& att = doc["skeleton"]["attachments"];
    // A hidden slot still appears in the dump, as null and not as an empty string.
    EXPECT_TRUE(att["body"].IsNull());
    EXPECT_STREQ(att["TungkuAir0"].GetString(), "TungkuAir2");

    EXPECT_TRUE(s->setAttachment("TungkuAir0", ""));
    EXPECT_EQ(s->getAttachment("TungkuAir0"), "");
    s->setAttachment("TungkuAir0", "TungkuAir1");
    // Returns both slots to what the file sets: body is shown again and TungkuAir0, which has no
    // setup attachment, is emptied.
    s->setToSetupPose();
    EXPECT_EQ(s->getAttachment("body"), "body");
    EXPECT_EQ(s->getAttachment("TungkuAir0"), "");
}

// Compares the four numbers separately within a thousandth, as the boxes come out of float
// transforms; the label tells which step of a test failed.
void expectRect(const Rect& got, const Rect& want, const char* what) {
    EXPECT_NEAR(got.origin.x, want.origin.x, 1e-3) << what;
    EXPECT_NEAR(got.origin.y, want.origin.y, 1e-3) << what;
    EXPECT_NEAR(got.size.width, want.size.width, 1e-3) << what;
    EXPECT_NEAR(got.size.height, want.size.height, 1e-3) << what;
}

TEST_F(SpineTest, BoundingBoxIsThePosedAttachmentsFollowingNodeTransformAndRootBone) {
    // The body region: 80 × 150 of an 84 × 154 original, stripped 1 left and 2 below, drawn
    // 80 × 150 at x 1 on the body bone, (5, 20) from the root at (3, 4).
    const float px = 80.0f / 84, py = 150.0f / 154;
    // The centre is root plus bone plus attachment offset: 3 + 5 + 1 = 9 and 4 + 20 + 0 = 24. The
    // original reaches 42 px to the left of it and 77 py below; taking off the stripped 1 and 2
    // leaves 41 and 75. Only the packed part counts for the size, so the width is 80 px, about
    // 76.2, and not 80.
    const Rect local(9 - 41 * px, 24 - 75 * py, 80 * px, 150 * py);
    auto* s = SkeletonAnimation::createWithJsonFile("a.json", "a.atlas");
    ASSERT_NE(s, nullptr);
    scene->addChild(s);
    EXPECT_EQ(s->getRootBoneSetupPosition(), Vec2(3, 4));
    expectRect(s->getBoundingBox(), local, "setup");
    s->setPosition(100, 50);
    expectRect(s->getBoundingBox(), Rect(local.origin + Vec2(100, 50), local.size), "moved");
    // A negative x scale mirrors the box, so its old right edge becomes the left one; the width
    // must still come out positive.
    s->setScale(-1, 0.5f);
    expectRect(s->getBoundingBox(),
               Rect(100 - local.getMaxX(), 50 + local.getMinY() / 2, local.size.width, local.size.height / 2), "scaled");
    s->setScale(1);

    // Re-centring as scenes do: root at (0, 0), measure, then move by a fraction of the size.
    s->setRootBoneSetupPosition(0, 0);
    Rect box = s->getBoundingBox();
    // Moving the root from (3, 4) to the origin shifts the box by that much: 100 - 3 = 97 and 50 -
    // 4 = 46.
    expectRect(box, Rect(local.origin + Vec2(97, 46), local.size), "root at 0");
    // The second factor is negative twice over, so the root moves left by half the width and up by
    // a quarter of the height.
    s->setRootBoneSetupPosition(-box.size.width * 0.5f, -box.size.height * -0.25f);
    expectRect(s->getBoundingBox(),
               Rect(local.origin + Vec2(97 - box.size.width * 0.5f, 46 + box.size.height * 0.25f), local.size), "shifted");
    s->setToSetupPose();
    EXPECT_EQ(s->getRootBoneSetupPosition(), Vec2(-box.size.width * 0.5f, box.size.height * 0.25f))
        << "the node's setup position stays";

    auto* half = SkeletonAnimation::createWithJsonFile("a.json", "a.atlas", 0.5f);
    // The scale given at creation applies to the bones too, so the root at (3, 4) becomes (1.5,
    // 2). The data shared with the first node is untouched by that node's own root setting.
    EXPECT_EQ(half->getRootBoneSetupPosition(), Vec2(1.5f, 2));
    expectRect(half->getBoundingBox(), Rect(local.origin * 0.5f, Size(local.size.width / 2, local.size.height / 2)), "half scale");

    // Nothing shown: an empty box at the root.
    half->setAttachment("body", nullptr);
    expectRect(half->getBoundingBox(), Rect(1.5f, 2, 0, 0), "empty");
}

// A reload swaps the skeleton inside the same node, so everything that belongs to the node stays:
// parent, z-order, position, time scale and listener. Running entries end and queued ones are
// dropped, as they belong to the old data. A failed reload must leave all of it as it was.
TEST_F(SpineTest, ReloadKeepsPlaceListenerAndParentAndEndsTracks) {
    auto* parent = Node::create();
    scene->addChild(parent);
    auto* s = SkeletonAnimation::createWithJsonFile("t.json", "t.atlas");
    ASSERT_NE(s, nullptr);
    parent->addChild(s, 7);
    s->setPosition(30, 40);
    s->setTimeScale(3);
    std::vector<int> heard;
    s->setTrackEndListener([&](int track) {
        heard.push_back(track);
        // Starts on the new skeleton: the listener hears of the end once the swap is done.
        if (heard.size() == 1) {
            // Idle exists in the new file but not in the old one, so this can succeed only if the
            // swap is complete before the listener is called.
            EXPECT_TRUE(s->setAnimation(0, "Idle", true));
        }
    });
    s->setAnimation(1, "Events", false);
    s->addAnimation(1, "Bones", false);
    // Five frames at time scale 3 are 0.25 s, so Events, 2.5 s long, is still running when the
    // reload comes.
    frames(5);

    auto& lines = captureTrace();
    EXPECT_FALSE(s->reload("missing.json", "a.atlas"));
    EXPECT_EQ(countLogs(lines), 1u);
    EXPECT_EQ(s->getJsonFile(), "t.json");
    EXPECT_EQ(s->getCurrent(1)->animation, "Events") << "a failed reload changes nothing";

    ASSERT_TRUE(s->reload("a.json", "a.atlas", 0.5f));
    // One call for the running Events entry; the queued Bones entry goes without one.
    EXPECT_EQ(heard, (std::vector<int>{1}));
    EXPECT_EQ(s->getParent(), parent);
    EXPECT_EQ(s->getLocalZOrder(), 7);
    EXPECT_EQ(s->getPosition(), Vec2(30, 40));
    EXPECT_EQ(s->getTimeScale(), 3);
    EXPECT_EQ(s->getJsonFile(), "a.json");
    EXPECT_EQ(s->getSkeletonScale(), 0.5f);
    EXPECT_EQ(s->getCurrent(1), nullptr);
    EXPECT_TRUE(s->getQueued(1).empty());
    EXPECT_EQ(s->getCurrent(0)->animation, "Idle");
    EXPECT_EQ(s->getAttachment("body"), "body");
    // The file's bounds of -50, -10, 100 and 200, halved by the new scale.
    EXPECT_EQ(s->getSkeletonBounds(), Rect(-25, -5, 50, 100));
    // A node built directly from the new files, with the same animation and position, serves as
    // the reference; neither has advanced a frame since Idle was set.
    auto* fresh = SkeletonAnimation::createWithJsonFile("a.json", "a.atlas", 0.5f);
    fresh->setAnimation(0, "Idle", true);
    fresh->setPosition(30, 40);
    expectRect(s->getBoundingBox(), fresh->getBoundingBox(), "as a node made of the new files");

    s->setAnimation(1, "Klik", false);  // 0.5 s at time scale 3: 10 frames
    frames(10);
    // Klik's end is reported on track 1. Idle loops on track 0 and adds nothing.
    EXPECT_EQ(heard, (std::vector<int>{1, 1}));
}

TEST_F(SpineTest, DumpShowsFilesTracksAndAttachments) {
    auto* s = staged("a.json", "a.atlas");
    s->setTimeScale(1.5f);
    s->setAnimation(0, "Idle", true);
    s->setAnimation(1, "Klik", false);
    s->addAnimation(1, "Idle", false);
    frames(6);
    std::string text = describeJson(s);
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    ASSERT_FALSE(doc.HasParseError()) << text;
    auto& sk = doc["skeleton"];
    EXPECT_STREQ(sk["json"].GetString(), "a.json");
    EXPECT_STREQ(sk["atlas"].GetString(), "a.atlas");
    EXPECT_DOUBLE_EQ(sk["timeScale"].GetDouble(), 1.5);
    ASSERT_EQ(sk["tracks"].Size(), 2u);
    auto& t0 = sk["tracks"][0];
    EXPECT_EQ(t0["track"].GetInt(), 0);
    EXPECT_STREQ(t0["animation"].GetString(), "Idle");
    EXPECT_TRUE(t0["loop"].GetBool());
    // Six frames at a time scale of 1.5 are 0.15 s. Klik lasts 0.5 s, so it is still current and
    // the Idle added behind it is still queued.
    EXPECT_NEAR(t0["time"].GetDouble(), 0.15, 1e-3);
    auto& t1 = sk["tracks"][1];
    EXPECT_EQ(t1["track"].GetInt(), 1);
    EXPECT_STREQ(t1["animation"].GetString(), "Klik");
    EXPECT_FALSE(t1["loop"].GetBool());
    ASSERT_TRUE(t1.HasMember("queued"));
    EXPECT_STREQ(t1["queued"][0].GetString(), "Idle");
    // The queued member is left out when a track has nothing waiting, so readers of the dump must
    // test for it.
    EXPECT_FALSE(t0.HasMember("queued"));
    EXPECT_STREQ(sk["attachments"]["body"].GetString(), "body");
    EXPECT_TRUE(sk["attachments"]["TungkuAir0"].IsNull());
    EXPECT_STREQ(s->getTypeName(), "Skeleton");
}

// The kit's skeletons are what the scenes load: each must parse with this reader and carry the
// animations the scenes play, with every slot showing an attachment in the setup pose.
TEST_F(SpineTest, KitSkeletonsParseAndCarryTheAnimationsTheScenesPlay) {
    struct Case {
        const char* base;
        std::vector<const char*> animations;
    };
    // Paths come without an extension, because the JSON and the atlas share one base name.
    const Case cases[] = {
        {"spine/Awan", {"AwanIdle", "AwanKlik"}},
        {"spine/Matahari", {"MatahariIdle", "MatahariKlik"}},
        {"spine/Pirun", {"PirunIdle", "PirunKlik1", "PirunKlik2"}},
        {"spine/Rilo", {"RiloIdle", "RiloKlik1", "RiloKlik2"}},
        {"spine/Monster/Anak6", {"Anak6Idle", "Anak6Klik"}},
        {"spine/Monster/Anak7", {"Anak7Idle", "Anak7Klik"}},
        {"spine/Monster/Anak11", {"Anak11Idle", "Anak11Klik"}},
        {"spine/Monster/Anak13", {"Anak13Idle", "Anak13Klik"}},
        {"spine/Monster/Monster9", {"Monster9Idle", "Monster9Klik"}},
        {"spine/Monster/Anak14", {"Anak14Idle", "Anak14Klik"}},
        {"spine/bye", {"Bye"}},
    };
    // Replaces the whole list, so the sample files of the fixture are out of reach and only the
    // kit's directory is searched. TearDown puts the saved list back.
    FileUtils::getInstance()->setSearchPaths({KW_ASSETS_DIR});
    auto& lines = captureTrace();
    for (auto& c : cases) {
        SCOPED_TRACE(c.base);
        std::string json = std::string(c.base) + ".json", atlas = std::string(c.base) + ".atlas";
        auto* s = SkeletonAnimation::createWithJsonFile(json, atlas, 0.5f);
        ASSERT_NE(s, nullptr);
        for (const char* a : c.animations) {
            EXPECT_GT(s->getAnimationDuration(a), 0) << a;
            // Each call replaces the animation set before it on track 1; the names are checked
            // here, and no frames are run.
            EXPECT_TRUE(s->setAnimation(1, a, false)) << a;
        }
        EXPECT_FALSE(s->getSkeletonBounds().size.width <= 0 || s->getSkeletonBounds().size.height <= 0);
        const SkeletonData* data = s->getSkeletonData();
        ASSERT_FALSE(data->getSlots().empty());
        for (auto& slot : data->getSlots()) {
            EXPECT_NE(s->getAttachment(slot.name), "") << slot.name;
            auto* att = data->findAttachment(data->findSlot(slot.name), slot.attachment);
            ASSERT_NE(att, nullptr) << slot.name;
            // An attachment's region goes by its path when it has one and by its own name
            // otherwise, as with TungkuAir2 and "air2" in the samples.
            EXPECT_NE(data->getAtlas().findRegion(att->path.empty() ? att->name : att->path), nullptr)
                << slot.name << " has no atlas region";
        }
    }
    // Done after the loop because the capture is not cleared between skeletons, so it covers the
    // asset lines of all of them.
    for (auto& l : assetLines(lines)) EXPECT_NE(l.find("\"found\":true"), std::string::npos) << l;
}
