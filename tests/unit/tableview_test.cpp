// Table view: fill order, cell reuse, content offset, drag scrolling and taps.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/TableView.h"
#include "support.h"

using namespace eng;

namespace {

class ListSource : public TableViewDataSource, public TableViewDelegate {
public:
    ssize_t count = 16;
    int created = 0;
    int asked = 0;
    int scrolled = 0;
    std::vector<ssize_t> touched;

    Size cellSizeForTable(TableView*) override { return Size(100, 100); }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
        ++asked;
        TableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = TableViewCell::create();
            auto* icon = Node::create();
            icon->setTag(1);
            icon->setPosition(65, 30);
            cell->addChild(icon);
            ++created;
        }
        cell->getChildByTag(1)->setName("Bahan" + std::to_string(idx + 1));
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return count; }
    void tableCellTouched(TableView*, TableViewCell* cell) override { touched.push_back(cell->getIdx()); }
    void scrollViewDidScroll(ScrollView*) override { ++scrolled; }
};

}  // namespace

class TableViewTest : public EngineTest {
protected:
    using Order = TableView::VerticalFillOrder;

    TableView* makeList(Order order) {
        auto* t = TableView::create(&source, Size(130, 450));
        t->setDirection(ScrollView::Direction::VERTICAL);
        t->setVerticalFillOrder(order);
        t->setPosition(2, 82);
        t->setDelegate(&source);
        t->reloadData();
        scene->addChild(t);
        return t;
    }
    static std::vector<ssize_t> visible(const TableView* t) {
        std::vector<ssize_t> v;
        for (auto* c : t->getVisibleCells()) v.push_back(c->getIdx());
        return v;
    }
    static std::vector<ssize_t> range(ssize_t a, ssize_t b) {
        std::vector<ssize_t> v;
        for (ssize_t i = a; i <= b; ++i) v.push_back(i);
        return v;
    }
    static EventDispatcher* input() { return director()->getEventDispatcher(); }
    // A finger from a to b, one move a frame, released at b.
    static void drag(Vec2 a, Vec2 b, int steps, const std::function<void()>& eachStep = nullptr) {
        input()->touchBegan(0, a);
        for (int i = 1; i <= steps; ++i) {
            frame();
            input()->touchMoved(0, a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps)));
            if (eachStep) eachStep();
        }
        frame();
        input()->touchEnded(0, b);
    }
    static void tap(Vec2 p, Vec2 wobble = Vec2()) {
        input()->touchBegan(0, p);
        frame();
        if (wobble.length() > 0) input()->touchMoved(0, p + wobble);
        frame();
        input()->touchEnded(0, p + wobble);
        frame();
    }

    ListSource source;
};

TEST_F(TableViewTest, FillOrderDecidesWhereCellZeroSits) {
    struct Case {
        Order order;
        bool setOffsetZero;
        std::vector<ssize_t> shown;
        ssize_t probe;
        float probeWorldY;
    } cases[] = {
        // bottom-up: cell 0 at the bottom of the view at offset (0, 0)
        {Order::BOTTOM_UP, false, range(0, 4), 0, 82},
        {Order::BOTTOM_UP, true, range(0, 4), 4, 482},
        // top-down opens at cell 0, at the top of the view
        {Order::TOP_DOWN, false, range(0, 4), 0, 82 + 350},
        // and at offset (0, 0) shows its end: the highest cells, the last at the bottom
        {Order::TOP_DOWN, true, range(11, 15), 15, 82},
    };
    for (auto& c : cases) {
        TableView* t = makeList(c.order);
        if (c.setOffsetZero) t->setContentOffset(Vec2(0, 0));
        EXPECT_EQ(t->minContainerOffset(), Vec2(0, -1150));
        EXPECT_EQ(visible(t), c.shown) << "order " << static_cast<int>(c.order);
        TableViewCell* cell = t->cellAtIndex(c.probe);
        ASSERT_NE(cell, nullptr);
        EXPECT_FLOAT_EQ(cell->convertToWorldSpace(Vec2()).y, c.probeWorldY) << "order " << static_cast<int>(c.order);
        EXPECT_EQ(cell->getChildByTag(1)->getName(), "Bahan" + std::to_string(c.probe + 1));
        EXPECT_EQ(t->cellAtIndex(10), nullptr) << "cells out of view do not exist";
        t->removeFromParent();
    }
}

TEST_F(TableViewTest, ScrollingThroughAHundredCellsReusesAFewNodes) {
    source.count = 100;
    TableView* t = makeList(Order::BOTTOM_UP);
    std::set<ssize_t> seen;
    for (float y = 0; y >= -9550; y -= 37) {
        t->setContentOffset(Vec2(0, y));
        frame();
        auto first = static_cast<ssize_t>(std::floor(-y / 100));
        auto last = std::min<ssize_t>(99, static_cast<ssize_t>(std::ceil((-y + 450) / 100)) - 1);
        ASSERT_EQ(visible(t), range(first, last)) << "offset " << y;
        for (auto* c : t->getVisibleCells()) {
            EXPECT_EQ(c->getPosition(), t->offsetFromIndex(c->getIdx()));
            EXPECT_EQ(c->getChildByTag(1)->getName(), "Bahan" + std::to_string(c->getIdx() + 1));
            seen.insert(c->getIdx());
        }
        EXPECT_LE(t->getContainer()->getChildrenCount(), 6u);
    }
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_LE(source.created, 7);
    EXPECT_EQ(source.asked, 100) << "a one-way pass asks for every cell once";
}

TEST_F(TableViewTest, DragScrollsWithinTheLimits) {
    TableView* t = makeList(Order::BOTTOM_UP);
    t->setContentOffset(Vec2(0, 0));
    // finger down by 300 pulls the content down: higher cells come into view
    drag(Vec2(60, 450), Vec2(60, 150), 20);
    EXPECT_NEAR(t->getContentOffset().y, -300, 1);
    EXPECT_EQ(t->getContentOffset().x, 0) << "a vertical list never moves sideways";
    frames(120);
    float y = t->getContentOffset().y;
    EXPECT_LE(y, -300) << "a released drag glides on";
    EXPECT_GE(y, -1150);
    EXPECT_EQ(visible(t).front(), static_cast<ssize_t>(std::floor(-y / 100)));

    // past the end it gives, then settles back at the limit
    t->setContentOffset(Vec2(0, 0));
    drag(Vec2(60, 150), Vec2(60, 350), 10);
    EXPECT_GT(t->getContentOffset().y, 100);
    frames(60);
    EXPECT_FLOAT_EQ(t->getContentOffset().y, 0);

    // without bounce the offset never leaves the limits, even while dragging
    t->setBounceable(false);
    drag(Vec2(60, 150), Vec2(60, 350), 10, [t] { EXPECT_LE(t->getContentOffset().y, 0); });
    frames(60);
    EXPECT_FLOAT_EQ(t->getContentOffset().y, 0);
    EXPECT_GT(source.scrolled, 20) << "the delegate hears every scroll";
}

TEST_F(TableViewTest, OnlyATouchThatBeginsInsideTheViewScrolls) {
    TableView* t = makeList(Order::BOTTOM_UP);
    drag(Vec2(300, 450), Vec2(60, 150), 10);  // begins right of the list
    frames(30);
    EXPECT_EQ(t->getContentOffset(), Vec2(0, 0));
    t->setVisible(false);
    drag(Vec2(60, 450), Vec2(60, 150), 10);
    frames(30);
    EXPECT_EQ(t->getContentOffset(), Vec2(0, 0)) << "a hidden list does not scroll";
}

TEST_F(TableViewTest, ATapTouchesTheCellUnderItADragDoesNot) {
    TableView* t = makeList(Order::BOTTOM_UP);
    t->setContentOffset(Vec2(0, -30));
    // cell 2 spans container y 200..300, i.e. world 82 + 170 .. 82 + 270
    tap(Vec2(60, 82 + 220));
    tap(Vec2(60, 82 + 220), Vec2(3, -4));  // a wobble is still a tap
    EXPECT_EQ(source.touched, (std::vector<ssize_t>{2, 2}));
    drag(Vec2(60, 82 + 220), Vec2(60, 82 + 120), 10);
    frames(60);
    EXPECT_EQ(source.touched.size(), 2u) << "a drag is no tap";

    source.touched.clear();
    TableView* top = makeList(Order::TOP_DOWN);
    top->setPosition(400, 82);
    top->setContentOffset(Vec2(0, 0));
    tap(Vec2(460, 82 + 50));
    EXPECT_EQ(source.touched, (std::vector<ssize_t>{15}));
}

TEST_F(TableViewTest, TheListDoesNotSwallowTheTouchFromTheLayerBehind) {
    makeList(Order::BOTTOM_UP);
    int layerTouches = 0;
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [&](Touch*, Event*) { ++layerTouches; return true; };
    input()->addEventListenerWithSceneGraphPriority(l, scene);
    tap(Vec2(60, 100));
    EXPECT_EQ(layerTouches, 1);
    EXPECT_EQ(source.touched.size(), 1u);
}

TEST_F(TableViewTest, AnimatedOffsetMovesThereInAShortWhileAndIsNotHeldToTheLimits) {
    TableView* t = makeList(Order::TOP_DOWN);
    t->setContentOffset(Vec2(0, 0));
    t->setContentOffset(Vec2(0, -90), true);
    EXPECT_EQ(t->getContentOffset(), Vec2(0, 0));
    frames(4);
    float mid = t->getContentOffset().y;
    EXPECT_LT(mid, -10);
    EXPECT_GT(mid, -80);
    frames(5);  // 0.15 s
    EXPECT_FLOAT_EQ(t->getContentOffset().y, -90);
    EXPECT_FALSE(t->isAnimatingOffset());

    // a press beyond the list's own end stays there
    t->setContentOffset(Vec2(0, -1280), true);
    frames(30);
    EXPECT_FLOAT_EQ(t->getContentOffset().y, -1280);
    t->setContentOffset(Vec2(0, 50), true);
    frames(30);
    EXPECT_FLOAT_EQ(t->getContentOffset().y, 50);
    EXPECT_TRUE(visible(t).empty() || visible(t).back() == 15);
}

TEST_F(TableViewTest, DumpListsTheVisibleCellsAndTheOffset) {
    TableView* t = makeList(Order::BOTTOM_UP);
    t->setContentOffset(Vec2(0, -150));
    std::vector<Node*> kids = t->getDumpChildren();
    ASSERT_EQ(kids.size(), 5u);  // cells 1..5
    EXPECT_STREQ(kids[0]->getTypeName(), "TableViewCell");
    EXPECT_EQ(static_cast<TableViewCell*>(kids[0])->getIdx(), 1);
    std::string dump = describeJson(t);
    EXPECT_NE(dump.find("\"offset\":[0,-150]"), std::string::npos) << dump;
    EXPECT_STREQ(t->getTypeName(), "TableView");
}

TEST_F(TableViewTest, ReloadAndUpdateAskTheDataSourceAgain) {
    TableView* t = makeList(Order::BOTTOM_UP);
    int before = source.asked;
    t->updateCellAtIndex(2);
    EXPECT_EQ(source.asked, before + 1);
    t->updateCellAtIndex(12);  // out of view: asked when it scrolls in
    EXPECT_EQ(source.asked, before + 1);
    EXPECT_EQ(visible(t), range(0, 4));

    source.count = 3;
    t->reloadData();
    EXPECT_EQ(visible(t), range(0, 2));
    EXPECT_EQ(t->minContainerOffset().y, 150) << "content shorter than the view";
    source.count = 0;
    t->reloadData();
    EXPECT_TRUE(visible(t).empty());
    tap(Vec2(60, 100));
    EXPECT_TRUE(source.touched.empty());
}
