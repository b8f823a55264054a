/*
 * Drives the engine core through a running scene and simulated frames: node lifetime, child order,
 * transforms, cascading, scheduling, touches, scene changes, random draws and file access. The
 * EngineTest tests build nodes, hang them into the fixture's scene and step time with frame() or
 * frames(n), where 60 frames make one second, so delays can be checked to the exact frame.
 * TouchNode writes what it hears into a log owned by the test, which turns delivery order into a
 * plain list comparison. FilesTest adds a temporary folder and puts the shared FileUtils settings
 * back afterwards.
 */
#include <sys/resource.h>

#include <csignal>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/Random.h"
#include "engine/Scheduler.h"
#include "support.h"

using namespace eng;

// Both probes start out owned by the autorelease pool, which lets go at the end of the frame. That
// was the last reference to a, while b is still held by the scene through addChild, so b dies
// inside removeFromParent, with no further frame needed.
TEST_F(EngineTest, AutoreleasedNodeIsFreedAtFrameEndUnlessRetained) {
    struct Probe : Node {
        // Points at a flag on the test's stack, which outlives the node. It must be set before the
        // node can be destroyed, because the destructor writes through it.
        bool* gone;
        ~Probe() override { *gone = true; }
    };
    bool goneA = false, goneB = false;
    auto* a = new Probe();
    a->gone = &goneA;
    a->autorelease();
    auto* b = new Probe();
    b->gone = &goneB;
    b->autorelease();
    scene->addChild(b);
    frame();
    EXPECT_TRUE(goneA);
    EXPECT_FALSE(goneB);
    b->removeFromParent();
    EXPECT_TRUE(goneB);
}

TEST_F(EngineTest, EqualZKeepsArrivalOrderAndReorderMovesToEnd) {
    auto* a = Node::create();
    auto* b = Node::create();
    auto* c = Node::create();
    scene->addChild(a, 1);
    scene->addChild(b, 0);
    scene->addChild(c, 1);
    ASSERT_EQ(scene->getChildrenCount(), 3u);
    // Insertion sorts by z and keeps arrival order among equals: a(1), b(0), c(1) gives b, a, c.
    EXPECT_EQ(scene->getChildren()[0], b);
    EXPECT_EQ(scene->getChildren()[1], a);
    EXPECT_EQ(scene->getChildren()[2], c);
    a->setLocalZOrder(1);  // re-setting z moves it behind its equals
    EXPECT_EQ(scene->getChildren()[2], a);
}

TEST_F(EngineTest, WorldSpaceFollowsParentsTransform) {
    auto* parent = Node::create();
    parent->setContentSize(Size(100, 50));
    parent->setAnchorPoint(Vec2(0.5f, 0.5f));
    parent->setPosition(200, 200);
    parent->setScale(2);
    auto* child = Node::create();
    child->setPosition(10, 10);
    parent->addChild(child);
    scene->addChild(parent);
    // The anchor lies at (50, 25) in the parent, which doubles to (100, 50), so the parent's
    // origin is at (100, 150) in the scene. The child's (10, 10) doubles to (20, 20) and lands on
    // (120, 170).
    Vec2 w = child->convertToWorldSpace(Vec2());
    EXPECT_FLOAT_EQ(w.x, 200 - 100 + 20);
    EXPECT_FLOAT_EQ(w.y, 200 - 50 + 20);
    Vec2 back = child->convertToNodeSpace(w);
    EXPECT_NEAR(back.x, 0, 1e-4);
    Rect box = parent->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 100);
    EXPECT_FLOAT_EQ(box.size.width, 200);
    // With a negative scale the box runs from 300 down to 100. It has to be turned round so that
    // its origin is still the smaller x and its width stays positive.
    parent->setScaleX(-2);  // mirrored: same box
    EXPECT_FLOAT_EQ(parent->getBoundingBox().origin.x, 100);
}

TEST_F(EngineTest, OpacityAndColourCascadeOnlyWhenEnabled) {
    auto* parent = Node::create();
    auto* child = Node::create();
    parent->addChild(child);
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    parent->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(100, 200, 50));
    child->setColor(Color3B(255, 128, 255));
    // Channels multiply as fractions of 255: 100 * 255 / 255 = 100, 200 * 128 / 255 = 100.4 cut to
    // 100, and 50 * 255 / 255 = 50.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(100, 100, 50));
}

TEST_F(EngineTest, SchedulesOnANodeOffStageWaitForItToEnter) {
    auto* n = Node::create();
    int calls = 0;
    n->schedule([&](float) { ++calls; }, 0.5f, "tick");
    // Without a parent the node belongs to the autorelease pool alone and would be freed at the
    // first frame end. The extra reference is given back after the scene has taken its own.
    n->retain();
    frames(60);
    EXPECT_EQ(calls, 0);
    scene->addChild(n);
    n->release();
    // The 0.5 s interval counts from entering the stage, not from the schedule call: the 60 frames
    // spent off stage add nothing, and the first tick comes on the 30th frame after addChild.
    frames(29);
    EXPECT_EQ(calls, 0);
    frame();
    EXPECT_EQ(calls, 1);
    frames(30);
    EXPECT_EQ(calls, 2);
}

TEST_F(EngineTest, ScheduleRepeatDelayAndOnce) {
    auto* n = Node::create();
    scene->addChild(n);
    std::vector<unsigned> at;
    // The arguments are interval 1 s, repeat 2, delay 0.5 s. The first call comes after the delay,
    // at frame 30, and the repeat count adds two more at 90 and 150, three in total. Running on to
    // frame 400 would reveal a fourth.
    n->schedule([&](float) { at.push_back(director()->getTotalFrames()); }, 1.0f, 2, 0.5f, "r");
    int once = 0;
    n->scheduleOnce([&](float) { ++once; }, 0.25f, "o");
    frames(400);
    EXPECT_EQ(at, (std::vector<unsigned>{30, 90, 150}));
    EXPECT_EQ(once, 1);
}

TEST_F(EngineTest, APausedNodeStaysPausedWhenItSchedulesOrRunsMore) {
    auto* n = Node::create();
    scene->addChild(n);
    // The trailing underscore keeps the counter from hiding the fixture's frames(), which is
    // called further down.
    int ticks = 0, later = 0, frames_ = 0;
    n->schedule([&](float) { ++ticks; }, "tick");
    n->pause();
    // What is added to a node after pause() has to take over the paused state, otherwise a new
    // schedule, action or update would run on while the older ones stand still.
    n->schedule([&](float) { ++later; }, "later");
    n->scheduleOnce([&](float) { ++later; }, 0.1f, "once");
    n->runAction(MoveBy::create(0.1, Vec2(10, 0)));
    struct Updater : Node {
        int* count;
        void update(float) override { ++*count; }
    };
    auto* u = new Updater();
    u->autorelease();
    u->count = &frames_;
    scene->addChild(u);
    u->pause();
    u->scheduleUpdate();
    frames(30);
    EXPECT_EQ(ticks + later + frames_, 0);
    EXPECT_EQ(n->getPositionX(), 0.0f);

    n->resume();
    u->resume();
    frames(30);
    EXPECT_EQ(ticks, 30);
    // The per-frame schedule gives 30 calls and the single delayed one adds 1. Its 0.1 s start
    // counting at resume, like the 0.1 s move, which has ended well within the 30 frames.
    EXPECT_EQ(later, 31);
    EXPECT_EQ(frames_, 30);
    EXPECT_EQ(n->getPositionX(), 10.0f);
}

TEST_F(EngineTest, RunOnMainThreadQueueRunsPostsFromOtherThreadsAtNextFrame) {
    int value = 0;
    std::thread t([&] { director()->getScheduler()->performFunctionInMainThread([&] { value = 42; }); });
    // Joining first guarantees that the post is already queued and that reading value races with
    // nobody. It is still 0 because the queue is emptied during a frame, on the thread that runs
    // it.
    t.join();
    EXPECT_EQ(value, 0);
    frame();
    EXPECT_EQ(value, 42);
}

namespace {
// A node with a touch listener of its own that writes "name:began" and "name:ended" to a shared
// log. The log must outlive the node. No callback is set for moves or cancels, so these leave no
// trace in the log.
struct TouchNode : Node {
    std::vector<std::string>* log;
    // Read when a touch begins, so a test can change a node's answer between two touches.
    bool claim = true;
    static TouchNode* make(std::vector<std::string>* log, const std::string& name, bool swallow) {
        auto* n = new TouchNode();
        // The pool owns the new node at first, so the caller has to add it to a parent before the
        // next frame ends.
        n->autorelease();
        n->log = log;
        n->setName(name);
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The return value decides whether this touch is claimed. A listener that answers false
        // hears nothing more of it, and its swallow setting has no effect for that touch.
        l->onTouchBegan = [n](Touch*, Event*) { n->log->push_back(n->getName() + ":began"); return n->claim; };
        l->onTouchEnded = [n](Touch*, Event*) { n->log->push_back(n->getName() + ":ended"); };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, n);
        return n;
    }
};
}  // namespace

TEST_F(EngineTest, TouchGoesFrontMostFirstAndSwallowingStopsIt) {
    std::vector<std::string> log;
    auto* back = TouchNode::make(&log, "back", true);
    auto* front = TouchNode::make(&log, "front", false);
    auto* top = TouchNode::make(&log, "top", true);
    scene->addChild(back, 0);
    scene->addChild(front, 0);
    scene->addChild(top, 5);
    // top swallows but does not claim, so the touch passes on. front claims without swallowing, so
    // back, added earlier at the same z and therefore behind it, is still asked. The end then
    // reaches the two claimers, front before back.
    top->claim = false;
    auto* d = director()->getEventDispatcher();
    d->touchBegan(1, Vec2(10, 10));
    d->touchEnded(1, Vec2(10, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"top:began", "front:began", "back:began", "front:ended", "back:ended"}));
}

TEST_F(EngineTest, TouchOrderFollowsDrawOrderThroughNestedNodes) {
    // drawn: b, c, behind (under its parent), a, over; the front-most hears first
    std::vector<std::string> log;
    auto* a = TouchNode::make(&log, "a", false);
    auto* behind = TouchNode::make(&log, "behind", false);
    auto* over = TouchNode::make(&log, "over", false);
    auto* b = TouchNode::make(&log, "b", false);
    auto* c = TouchNode::make(&log, "c", false);
    // With no claims and no swallowing, a touch visits all five nodes and no ended entries follow,
    // so the log is purely the order of asking.
    for (auto* n : {a, behind, over, b, c}) n->claim = false;
    a->addChild(over, 0);
    a->addChild(behind, -1);
    scene->addChild(a, 1);
    scene->addChild(b, 0);
    scene->addChild(c, 0);
    auto* d = director()->getEventDispatcher();
    d->touchBegan(1, Vec2(10, 10));
    d->touchEnded(1, Vec2(10, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"over:began", "a:began", "behind:began", "c:began", "b:began"}));

    // a change of z-order counts from the next touch on
    log.clear();
    // b moves from z 0 to above a's z 1. The children of a stay grouped with their parent, so b
    // comes before over, a and behind alike.
    b->setLocalZOrder(2);
    d->touchBegan(2, Vec2(10, 10));
    d->touchEnded(2, Vec2(10, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"b:began", "over:began", "a:began", "behind:began", "c:began"}));
}

// Two fingers at once, as on a phone: each touch is offered and claimed on its own, and its
// moves and end go only to whoever claimed that touch. The report names who took each phase.
TEST_F(EngineTest, EachFingerIsClaimedOnItsOwnAndReportedWithItsTakers) {
    std::vector<std::string> log;
    auto* left = TouchNode::make(&log, "left", true);
    auto* right = TouchNode::make(&log, "right", true);
    scene->addChild(left, 0);
    scene->addChild(right, 1);
    auto* d = director()->getEventDispatcher();
    std::vector<std::string> reports;
    // Builds one line per phase: phase number, touch id, then the names of the takers run
    // together. As used here, 0 is began, 1 moved, 2 ended and 3 cancelled.
    d->setTouchReport([&](EventDispatcher::Phase phase, const Touch& t, const std::vector<EventListener*>& takers) {
        std::string who;
        for (auto* l : takers) who += l->getAssociatedNode()->getName();
        reports.push_back(std::to_string(static_cast<int>(phase)) + " " + std::to_string(t.getID()) + " " + who);
    });
    // "right" is front-most; it takes only touches on the right half.
    right->claim = false;
    d->touchBegan(3, Vec2(10, 10));  // to left
    right->claim = true;
    d->touchBegan(4, Vec2(900, 10));  // to right
    d->touchMoved(3, Vec2(12, 10));
    d->touchEnded(4, Vec2(900, 10));
    d->touchCancelled(3);
    // The report function refers to the local vector, so it is taken out before that vector goes
    // away.
    d->setTouchReport(nullptr);
    // left has no "ended" entry because its touch was cancelled. Its move and cancel show up in
    // the reports alone, as TouchNode listens to neither.
    EXPECT_EQ(log, (std::vector<std::string>{"right:began", "left:began", "right:began", "right:ended"}));
    EXPECT_TRUE(!d->isTouchDown(3) && !d->isTouchDown(4));
    EXPECT_EQ(reports, (std::vector<std::string>{"0 3 left", "0 4 right", "1 3 left", "2 4 right", "3 3 left"}));
}

TEST_F(EngineTest, FadeBringsSceneInAtStartBlocksTouchesAndReleasesOldAtEnd) {
    std::vector<std::string> log;
    auto* next = Scene::create();
    auto* toucher = TouchNode::make(&log, "n", true);
    next->addChild(toucher);
    std::vector<std::string> shown;
    director()->onSceneShown = [&](Scene* s) { shown.push_back(s == next ? "next" : "other"); };
    bool oldGone = false;
    struct Probe : Node {
        bool* gone;
        ~Probe() override { *gone = true; }
    };
    auto* p = new Probe();
    p->gone = &oldGone;
    p->autorelease();
    scene->addChild(p);
    director()->replaceScene(TransitionFade::create(0.5f, next));
    // The first frame after replaceScene puts the new scene on stage. It is running from here on,
    // while the old one is kept until the fade is over.
    frame();
    EXPECT_TRUE(next->isRunning());
    EXPECT_TRUE(director()->isInTransition());
    director()->getEventDispatcher()->touchBegan(1, Vec2());
    EXPECT_TRUE(log.empty());
    // That makes 30 frames since replaceScene, one of which started the transition. The 0.5 s fade
    // therefore completes on the 31st, which reports the scene as shown and frees the old content.
    frames(29);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(oldGone);
    frame();
    EXPECT_EQ(shown, std::vector<std::string>{"next"});
    EXPECT_TRUE(oldGone);
    EXPECT_EQ(director()->getRunningScene(), next);
    // The fixture's pointer has to follow the running scene, since the transition let go of the
    // old one.
    scene = next;
    director()->getEventDispatcher()->touchBegan(2, Vec2());
    EXPECT_EQ(log, std::vector<std::string>{"n:began"});
}

TEST(RandomEngine, SameSeedGivesSameDraws) {
    RandomEngine::seed(7);
    std::vector<int> a;
    for (int i = 0; i < 20; ++i) a.push_back(randomInt(1, 6));
    // A float drawn after twenty integers checks that both kinds of draw continue the same
    // sequence. Exact comparison is right here, as equal state gives equal bits.
    float fa = random01();
    RandomEngine::seed(7);
    std::vector<int> b;
    for (int i = 0; i < 20; ++i) b.push_back(randomInt(1, 6));
    EXPECT_EQ(a, b);
    EXPECT_EQ(fa, random01());
    for (int v : a) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 6);
    }
}

namespace {
// Gives a test an empty folder of its own. Search paths and writable path live in the shared
// FileUtils instance, so they are saved before and restored after, or later tests would look in a
// deleted folder.
class FilesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kw-files-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        auto* fu = FileUtils::getInstance();
        oldPaths = fu->getSearchPaths();
        oldWritable = fu->getWritablePath();
    }
    void TearDown() override {
        auto* fu = FileUtils::getInstance();
        fu->setSearchPaths(oldPaths);
        fu->setWritablePath(oldWritable);
        // With an error code, a failed clean-up does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        EngineTest::TearDown();
    }
    // Writes around FileUtils on purpose, so its lookup does not learn of the file. The temporary
    // stream closes at the end of the statement, which flushes the text before a test reads it
    // back.
    void put(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(root + "/" + rel).parent_path());
        std::ofstream(root + "/" + rel, std::ios::binary) << text;
    }
    std::string root, oldWritable;
    std::vector<std::string> oldPaths;
};
}  // namespace

TEST_F(FilesTest, SearchPathsAreTriedInOrder) {
    put("a/both.txt", "from a");
    put("b/both.txt", "from b!");
    put("b/sub/only-b.txt", "b");
    auto* fu = FileUtils::getInstance();
    fu->setSearchPaths({root + "/a", root + "/b/"});
    EXPECT_EQ(fu->getStringFromFile("both.txt"), "from a");
    EXPECT_EQ(fu->getFileSize("both.txt"), 6);
    EXPECT_EQ(fu->fullPathForFilename("sub/only-b.txt"), root + "/b/sub/only-b.txt");
    EXPECT_EQ(fu->fullPathForFilename(root + "/b/both.txt"), root + "/b/both.txt");
    // The flag puts the path in front of those already set, so b now wins over a although it was
    // listed before as well.
    fu->addSearchPath(root + "/b", true);
    EXPECT_EQ(fu->getStringFromFile("both.txt"), "from b!");
    // a folder is not a file, and what no path holds is missing
    for (const char* missing : {"sub", "nowhere.txt", ""}) {
        SCOPED_TRACE(missing);
        EXPECT_FALSE(fu->isFileExist(missing));
        EXPECT_EQ(fu->getFileSize(missing), -1);
        EXPECT_EQ(fu->getStringFromFile(missing), "");
    }
}

// A name found once is not looked for again, so the lookup must forget what the process itself
// changes: the search paths, and files it writes, renames or removes.
TEST_F(FilesTest, AFoundNameIsLookedForAgainAfterTheSearchPathsOrTheFilesChange) {
    auto* fu = FileUtils::getInstance();
    fu->setSearchPaths({root + "/a", root + "/b"});
    put("b/f.txt", "b");
    ASSERT_EQ(fu->fullPathForFilename("f.txt"), root + "/b/f.txt");
    put("a/f.txt", "a");  // written behind the lookup's back: still the one found
    EXPECT_EQ(fu->fullPathForFilename("f.txt"), root + "/b/f.txt");
    // Setting the very same paths again still has to drop remembered names, which is how the file
    // put into a gets noticed.
    fu->setSearchPaths({root + "/a", root + "/b"});
    EXPECT_EQ(fu->fullPathForFilename("f.txt"), root + "/a/f.txt");
    EXPECT_TRUE(fu->removeFile(root + "/a/f.txt"));
    EXPECT_EQ(fu->fullPathForFilename("f.txt"), root + "/b/f.txt");
    EXPECT_TRUE(fu->renameFile(root + "/b/f.txt", root + "/b/g.txt"));
    EXPECT_EQ(fu->fullPathForFilename("f.txt"), "");
    EXPECT_EQ(fu->fullPathForFilename("g.txt"), root + "/b/g.txt");
    // The name g.txt was found in b a moment ago. Writing through FileUtils has to forget that,
    // because the new file sits in an earlier search path.
    ASSERT_TRUE(fu->writeStringToFile("new", root + "/a/g.txt"));
    EXPECT_EQ(fu->getStringFromFile("g.txt"), "new");
    EXPECT_TRUE(fu->removeDirectory(root + "/a"));
    EXPECT_EQ(fu->getStringFromFile("g.txt"), "b");
    put("c/g.txt", "c");
    fu->addSearchPath(root + "/c", true);
    EXPECT_EQ(fu->getStringFromFile("g.txt"), "c");
}

TEST_F(FilesTest, WritesReplaceWholeFilesAndFoldersGoWithTheirContent) {
    auto* fu = FileUtils::getInstance();
    fu->setWritablePath(root + "/w");
    EXPECT_EQ(fu->getWritablePath(), root + "/w/");

    const std::string file = fu->getWritablePath() + "deep/er/f.bin";
    // The explicit length keeps the zero byte and what follows it. Built from the literal alone,
    // the string would end after "a".
    const std::string bytes("a\0b\n", 4);
    // The longer text goes first, so a write that did not replace the whole file would leave its
    // tail behind the four new bytes. The missing folders deep/er are made on the way.
    ASSERT_TRUE(fu->writeStringToFile("an older, longer content", file));
    ASSERT_TRUE(fu->writeStringToFile(bytes, file));
    EXPECT_EQ(fu->getStringFromFile(file), bytes);
    EXPECT_EQ(fu->listFiles(fu->getWritablePath() + "deep/er"), std::vector<std::string>{file});  // no temporary left

    // a write that cannot finish (past a file size limit, which holds even for root) keeps the
    // old file and says so once
    rlimit oldLimit{};
    ::getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    // Lowering just the soft limit lets the process raise it again afterwards. One byte is too
    // little for the three bytes of "new".
    small.rlim_cur = 1;
    // Passing the limit raises SIGXFSZ, which by default ends the process. When it is ignored, the
    // write call fails with an error instead, and that is the path under test.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    captureTrace();
    EXPECT_FALSE(fu->writeStringToFile("new", file));
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(fu->getStringFromFile(file), bytes);
    EXPECT_EQ(traceLines.size(), 1u);
    trace::setSink(nullptr);
    EXPECT_EQ(fu->listFiles(fu->getWritablePath() + "deep/er"), std::vector<std::string>{file});

    ASSERT_TRUE(fu->createDirectory(root + "/w/x/y/z"));
    EXPECT_TRUE(fu->isDirectoryExist(root + "/w/x/y"));
    EXPECT_TRUE(fu->removeDirectory(root + "/w"));
    EXPECT_FALSE(fu->isDirectoryExist(root + "/w"));
}
