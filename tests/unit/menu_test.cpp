/*
 * Drives menus and their items with synthetic touches sent straight to the director's event
 * dispatcher, then checks what came of them. The results are read from callback counters, the
 * selected and visible state of the item images, and a listener below the menu that counts touches
 * nobody claimed. Touch tests put the menu into the scene before touching it, while the remaining
 * ones call the item or menu directly. Later cases cover toggles, pictures loaded from disk, menus
 * removed during a touch, colour cascading and alignment.
 */
#include <filesystem>
#include <fstream>

#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "support.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

class MenuTest : public EngineTest {
protected:
    // The touch helpers share id 0, so a down, some moves and an up form the sequence of one
    // finger.
    static EventDispatcher* input() { return director()->getEventDispatcher(); }
    static void down(float x, float y) { input()->touchBegan(0, Vec2(x, y)); }
    static void move(float x, float y) { input()->touchMoved(0, Vec2(x, y)); }
    static void up(float x, float y) { input()->touchEnded(0, Vec2(x, y)); }
    static void tap(float x, float y) {
        down(x, y);
        up(x, y);
    }
    // A bare node with a size stands in for a picture, so these tests need no texture or file.
    static Node* image(float w, float h) {
        Node* n = Node::create();
        n->setContentSize(Size(w, h));
        return n;
    }
    // A 100 × 50 button centred at (x, y) that counts its activations.
    MenuItemSprite* button(float x, float y, int* hits) {
        // The item is placed by its centre, so a button at (200, 200) covers x 150 to 250 and y
        // 175 to 225. The callback keeps the `hits` pointer, so the counter must outlive every
        // activation of the item.
        auto* item = MenuItemSprite::create(image(100, 50), image(90, 45), image(100, 50),
                                            [hits](Ref*) { ++*hits; });
        item->setPosition(x, y);
        return item;
    }
    // A listener under everything that counts the touches that reach it.
    int* catchAllBelow() {
        auto* l = EventListenerTouchOneByOne::create();
        // Counting happens when a touch begins, so one tap adds one however many moves follow.
        l->onTouchBegan = [this](Touch*, Event*) {
            ++below;
            return true;
        };
        // The tests rely on priority 1 being served after the menu: a touch the menu claims must
        // leave `below` unchanged.
        input()->addEventListenerWithFixedPriority(l, 1);
        return &below;
    }
    int below = 0;
};

TEST_F(MenuTest, MenuIsAWindowLayerAtTheOrigin) {
    Menu* m = Menu::create();
    EXPECT_EQ(m->getPosition(), Vec2(0, 0));
    EXPECT_EQ(m->getContentSize(), director()->getWinSize());
    EXPECT_TRUE(m->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(m->isEnabled());
    EXPECT_EQ(std::string(m->getTypeName()), "Menu");
    int hits = 0;
    // A null entry is skipped and does not end the list: the button after it is still added,
    // giving two children.
    Menu* two = Menu::create(button(0, 0, &hits), nullptr, button(0, 0, &hits));
    EXPECT_EQ(two->getChildrenCount(), 2u);
}

TEST_F(MenuTest, PressAndReleaseActivateOnlyWhenTheTouchEndsOnTheSelectedItem) {
    struct Step {
        char kind;  // d(own), m(ove), u(p), c(ancel)
        float x, y;
    };
    // `activations` belongs to the button at (200, 200) and `otherActivations` to the one at (500,
    // 200). `claimed` says whether the menu takes the touch when it begins, which also fixes what
    // the listener below must count.
    struct Case {
        const char* label;
        std::vector<Step> steps;
        int activations, otherActivations;
        bool claimed;
    } cases[] = {
        {"tap inside", {{'d', 200, 200}, {'u', 210, 190}}, 1, 0, true},
        {"released outside", {{'d', 200, 200}, {'u', 400, 200}}, 0, 0, true},
        {"out and back in", {{'d', 200, 200}, {'m', 400, 200}, {'m', 240, 220}, {'u', 240, 220}}, 1, 0, true},
        {"slides onto the other button", {{'d', 200, 200}, {'m', 500, 200}, {'u', 500, 200}}, 0, 1, true},
        {"ends on the other button unseen", {{'d', 200, 200}, {'u', 500, 200}}, 0, 0, true},
        {"began outside, ends inside", {{'d', 50, 50}, {'m', 200, 200}, {'u', 200, 200}}, 0, 0, false},
        {"cancelled", {{'d', 200, 200}, {'c', 0, 0}}, 0, 0, true},
        {"on the edge", {{'d', 250, 225}, {'u', 150, 175}}, 1, 0, true},
    };
    // The edge case presses the corner (250, 225) and releases on the opposite corner (150, 175),
    // so the borders count as inside. In the "unseen" case no move reports the finger over the
    // second button, so the first is still the selected one at release and neither fires.
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears what the previous case left behind, above all its catch-all listener, which would
        // otherwise stay registered beside the new one.
        director()->getEventDispatcher()->removeAllEventListeners();
        scene->removeAllChildren();
        below = 0;
        int hits = 0, otherHits = 0;
        MenuItemSprite* item = button(200, 200, &hits);
        MenuItemSprite* other = button(500, 200, &otherHits);
        Menu* menu = Menu::create(item, other);
        scene->addChild(menu);
        catchAllBelow();
        for (auto& s : c.steps) {
            switch (s.kind) {
                case 'd':
                    down(s.x, s.y);
                    if (c.claimed) {
                        EXPECT_TRUE(item->isSelected());
                        EXPECT_TRUE(item->getSelectedImage()->isVisible());
                        EXPECT_FALSE(item->getNormalImage()->isVisible());
                    }
                    break;
                case 'm': move(s.x, s.y); break;
                case 'u': up(s.x, s.y); break;
                // Cancelling needs just the touch id, so the coordinates in a 'c' step are
                // ignored.
                case 'c': input()->touchCancelled(0); break;
            }
        }
        EXPECT_EQ(hits, c.activations);
        EXPECT_EQ(otherHits, c.otherActivations);
        EXPECT_EQ(below, c.claimed ? 0 : 1);  // a claimed touch is swallowed
        // Whatever path the touch took, both buttons must end unselected and the menu must hold no
        // selected item.
        EXPECT_FALSE(item->isSelected());
        EXPECT_FALSE(other->isSelected());
        EXPECT_TRUE(item->getNormalImage()->isVisible());
        EXPECT_FALSE(item->getSelectedImage()->isVisible());
        EXPECT_EQ(menu->getSelectedItem(), nullptr);
    }
}

TEST_F(MenuTest, SelectionFollowsTheFinger) {
    int a = 0, b = 0;
    MenuItemSprite* left = button(200, 200, &a);
    MenuItemSprite* right = button(500, 200, &b);
    scene->addChild(Menu::create(left, right));
    down(200, 200);
    EXPECT_TRUE(left->isSelected());
    move(500, 200);
    EXPECT_FALSE(left->isSelected());
    EXPECT_TRUE(right->isSelected());
    EXPECT_TRUE(right->getSelectedImage()->isVisible());
    // This point is outside both buttons. The selection is dropped but the menu keeps the touch,
    // so moving back to (500, 210) selects the right button again and the release activates it.
    move(700, 700);
    EXPECT_FALSE(right->isSelected());
    move(500, 210);
    up(500, 210);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST_F(MenuTest, DisabledItemsDisabledMenusAndHiddenMenusDoNothing) {
    catchAllBelow();
    int hits = 0;
    MenuItemSprite* item = button(200, 200, &hits);
    Node* holder = Node::create();
    Menu* menu = Menu::create(item);
    holder->addChild(menu);
    scene->addChild(holder);

    item->setEnabled(false);
    tap(200, 200);
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(below, 1);  // not claimed: the touch goes on
    EXPECT_TRUE(item->getDisabledImage()->isVisible());
    EXPECT_FALSE(item->getNormalImage()->isVisible());
    item->activate();  // a disabled item ignores a direct activation too
    EXPECT_EQ(hits, 0);
    item->setEnabled(true);

    menu->setEnabled(false);
    // A disabled menu lets the touch through just as a disabled item does, so the count below
    // rises from 1 to 2.
    tap(200, 200);
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(below, 2);
    menu->setEnabled(true);

    // Three taps follow, with the menu, its parent and then the item hidden. Each one must pass
    // through, taking `below` from 2 to 5.
    menu->setVisible(false);
    tap(200, 200);
    menu->setVisible(true);
    holder->setVisible(false);  // a hidden ancestor hides the menu
    tap(200, 200);
    holder->setVisible(true);
    item->setVisible(false);
    tap(200, 200);
    item->setVisible(true);
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(below, 5);

    // With everything restored the same tap works, which shows that the earlier zeros came from
    // the disabled and hidden states and not from a wrong position.
    tap(200, 200);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(below, 5);

    // Disabled while the finger is down: the release does nothing.
    down(200, 200);
    menu->setEnabled(false);
    up(200, 200);
    EXPECT_EQ(hits, 1);
    EXPECT_FALSE(item->isSelected());
}

TEST_F(MenuTest, TheFrontMostEnabledItemUnderTheFingerTakesTheTouch) {
    int back = 0, front = 0, later = 0;
    MenuItemSprite* b = button(200, 200, &back);
    MenuItemSprite* f = button(220, 200, &front);
    Menu* menu = Menu::create();
    // The front button is added first, so z order and not insertion order has to decide. The
    // buttons span x 170 to 270 and 150 to 250, and the taps at x = 210 hit both.
    menu->addChild(f, 2);
    menu->addChild(b, 1);
    scene->addChild(menu);
    tap(210, 200);
    EXPECT_EQ(front, 1);
    // A disabled item does not shield what lies behind it: the same tap now reaches the back
    // button.
    f->setEnabled(false);
    tap(210, 200);
    EXPECT_EQ(back, 1);
    // Equal z: the later child is in front.
    MenuItemSprite* l = button(200, 200, &later);
    // `f` is still disabled, so this tap is decided between `b` and `l`, which share the same box
    // and z.
    menu->addChild(l, 1);
    tap(210, 200);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(back, 1);
}

TEST_F(MenuTest, ItemsAreHitInWorldSpace) {
    int hits = 0;
    MenuItemSprite* item = button(50, 25, &hits);  // local box (0, 0)–(100, 50)
    Menu* menu = Menu::create(item);
    Node* parent = Node::create();
    parent->setPosition(300, 100);
    parent->setScale(2);
    parent->addChild(menu);
    scene->addChild(parent);
    tap(100, 50);  // where it would be without the parent
    EXPECT_EQ(hits, 0);
    // Undoing the parent's offset and scale gives ((480 - 300) / 2, (180 - 100) / 2) = (90, 40),
    // inside the local box. The earlier tap at (100, 50) maps to (-100, -25), outside it.
    tap(480, 180);  // world box (300, 100)–(500, 200)
    EXPECT_EQ(hits, 1);
}

TEST_F(MenuTest, ASpriteItemShowsTheImageOfItsState) {
    Node* normal = image(200, 100);
    Node* pressed = image(180, 90);
    pressed->setPosition(10, 5);
    pressed->setScale(0.9f);
    auto* item = MenuItemSprite::create(normal, pressed);
    EXPECT_EQ(item->getContentSize(), Size(200, 100));
    EXPECT_EQ(item->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(pressed->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(pressed->getPosition(), Vec2(10, 5));  // as its creator placed it
    EXPECT_EQ(normal->getParent(), item);
    EXPECT_EQ(pressed->getParent(), item);

    struct State {
        bool enabled, selected;
        Node* shown;
    } states[] = {{true, false, normal}, {true, true, pressed}, {false, false, normal}, {false, true, normal}};
    // No disabled image is set yet, so both disabled rows fall back to the normal image, even when
    // the item is selected.
    for (auto& s : states) {
        item->setEnabled(s.enabled);
        s.selected ? item->selected() : item->unselected();
        for (Node* img : {normal, pressed}) EXPECT_EQ(img->isVisible(), img == s.shown);
    }

    Node* disabled = image(200, 100);
    item->setDisabledImage(disabled);
    item->setEnabled(false);
    EXPECT_TRUE(disabled->isVisible());
    EXPECT_FALSE(normal->isVisible());
    item->setEnabled(true);
    // The last row of the table left the item selected, so this is needed before the normal image
    // can be expected back.
    item->unselected();
    EXPECT_FALSE(disabled->isVisible());
    EXPECT_TRUE(normal->isVisible());

    // Replacing an image drops the old one; the normal one sets the item's size.
    Node* bigger = image(300, 120);
    item->setNormalImage(bigger);
    EXPECT_EQ(normal->getParent(), nullptr);
    EXPECT_EQ(item->getContentSize(), Size(300, 120));
    // The three children are the new normal image, the pressed one and the disabled one.
    EXPECT_EQ(item->getChildrenCount(), 3u);

    // A missing image leaves its state without one.
    auto* bare = MenuItemSprite::create(nullptr, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getContentSize(), Size(0, 0));
    // Passes if it returns: selecting must cope with both images being null.
    bare->selected();
}

TEST_F(MenuTest, ColourAndOpacityCascadeFromMenuToItemImages) {
    int hits = 0;
    MenuItemSprite* item = button(200, 200, &hits);
    item->getSelectedImage()->setColor(Color3B::GRAY);  // the grey pressed copy
    Menu* menu = Menu::create(item);
    scene->addChild(menu);

    menu->setOpacity(128);
    for (Node* img : {item->getNormalImage(), item->getSelectedImage(), item->getDisabledImage()})
        EXPECT_EQ(img->getDisplayedOpacity(), 128);
    item->setOpacity(128);
    // Opacities multiply along the chain: 128 × 128 / 255 is about 64.
    EXPECT_EQ(item->getNormalImage()->getDisplayedOpacity(), 64);

    item->setColor(Color3B(255, 0, 128));
    EXPECT_EQ(item->getNormalImage()->getDisplayedColor(), Color3B(255, 0, 128));
    // The pressed image's own grey is multiplied in per channel. With grey at 166, 255 gives 166,
    // 0 stays 0 and 128 × 166 / 255 gives 83.
    EXPECT_EQ(item->getSelectedImage()->getDisplayedColor(), Color3B(166, 0, 83));
    menu->setColor(Color3B(0, 255, 255));
    // Menu (0, 255, 255) times item (255, 0, 128) leaves (0, 0, 128).
    EXPECT_EQ(item->getNormalImage()->getDisplayedColor(), Color3B(0, 0, 128));

    // An image added later takes the item's look at once.
    Node* late = image(100, 50);
    item->setDisabledImage(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 64);
    EXPECT_EQ(late->getDisplayedColor(), Color3B(0, 0, 128));
}

TEST_F(MenuTest, ToggleMovesToTheNextStateThenCallsBack) {
    std::vector<unsigned> seen;
    MenuItemSprite* on = MenuItemSprite::create(image(80, 80), image(80, 80));
    MenuItemSprite* off = MenuItemSprite::create(image(90, 70), image(90, 70));
    // Declared before the item is created because the callback captures it by reference and reads
    // it later, once the assignment has been made.
    MenuItemToggle* toggle = nullptr;
    toggle = MenuItemToggle::createWithCallback([&](Ref* sender) {
        EXPECT_EQ(sender, toggle);
        seen.push_back(toggle->getSelectedIndex());
    }, on, off);
    ASSERT_NE(toggle, nullptr);
    toggle->setPosition(300, 300);
    scene->addChild(Menu::create(toggle));
    EXPECT_EQ(toggle->getSelectedItem(), on);
    EXPECT_EQ(on->getParent(), toggle);
    // The state not shown is no child of the toggle; activation swaps which one is attached.
    EXPECT_EQ(off->getParent(), nullptr);
    EXPECT_EQ(describeJson(toggle), R"({"enabled":true,"selected":false,"index":0})");

    down(300, 300);
    EXPECT_TRUE(on->isSelected());  // the shown state shows its pressed image
    EXPECT_TRUE(on->getSelectedImage()->isVisible());
    EXPECT_EQ(describeJson(toggle), R"({"enabled":true,"selected":true,"index":0})");
    up(300, 300);
    // The callback saw 1, the new index, so the toggle advances before it calls back.
    EXPECT_EQ(seen, std::vector<unsigned>{1});
    EXPECT_EQ(toggle->getSelectedItem(), off);
    EXPECT_EQ(off->getParent(), toggle);
    EXPECT_EQ(on->getParent(), nullptr);
    EXPECT_FALSE(on->isSelected());
    EXPECT_EQ(toggle->getContentSize(), Size(90, 70));
    // The shown state sits at the middle of the toggle, which has taken its size: (90 / 2, 70 /
    // 2).
    EXPECT_EQ(off->getPosition(), Vec2(45, 35));
    tap(300, 300);
    // From the last state the index wraps round to 0.
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 0}));

    // Set from the settings without calling back; out of range is refused with one log line.
    captureTrace();
    toggle->setSelectedIndex(1);
    toggle->setSelectedIndex(5);
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    EXPECT_EQ(traceLines.size(), 1u);
    EXPECT_EQ(seen.size(), 2u);

    toggle->setEnabled(false);
    // Disabling must reach both states, including the detached one.
    EXPECT_FALSE(off->isEnabled());
    EXPECT_FALSE(on->isEnabled());
    tap(300, 300);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(describeJson(toggle), R"({"enabled":false,"selected":false,"index":1})");
}

TEST_F(MenuTest, ACallbackMayRemoveItsOwnMenu) {
    int hits = 0;
    Menu* menu = nullptr;
    auto* item = MenuItemSprite::create(image(100, 50), image(100, 50), [&](Ref*) {
        ++hits;
        // The menu leaves the scene while its own item is still inside the callback, so the
        // release handling has to survive losing the menu.
        menu->removeFromParent();  // nothing else holds it now
    });
    item->setPosition(200, 200);
    menu = Menu::create(item);
    scene->addChild(menu);
    frame();
    tap(200, 200);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    tap(200, 200);
    EXPECT_EQ(hits, 1);
}

TEST_F(MenuTest, AMenuLeavingTheStageDropsItsPress) {
    int hits = 0;
    MenuItemSprite* item = button(200, 200, &hits);
    Menu* menu = Menu::create(item);
    scene->addChild(menu);
    down(200, 200);
    // This reference keeps the menu alive between leaving the scene and being added again; it is
    // given back once the scene holds the menu.
    menu->retain();
    menu->removeFromParent();
    EXPECT_FALSE(item->isSelected());
    scene->addChild(menu);
    menu->release();
    // The finger comes up over the item, but the press was dropped on removal, so nothing fires.
    // The full tap afterwards shows that the menu listens again.
    up(200, 200);
    EXPECT_EQ(hits, 0);
    tap(200, 200);
    EXPECT_EQ(hits, 1);
}

TEST_F(MenuTest, ImageItemLoadsItsPicturesFromFiles) {
    std::string dir = freshTestDir("menu");
    // A PNG signature and header chunk are all the core reads.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x78\0\0\0\x3c\x08\x06\0\0\0\0\0\0\0", 33);
    // Binary mode matters: a text stream may translate the line-ending bytes in the signature.
    std::ofstream(dir + "Home1.png", std::ios::binary) << png;
    std::ofstream(dir + "Home2.png", std::ios::binary) << png;
    // The search paths belong to a shared instance, so the old ones are kept and put back at the
    // end.
    auto old = FileUtils::getInstance()->getSearchPaths();
    FileUtils::getInstance()->setSearchPaths({dir});
    auto& trace = captureTrace();

    auto* item = MenuItemImage::create("Home1.png", "Home2.png", [](Ref*) {});
    ASSERT_NE(item, nullptr);
    // The size comes from the header of the normal picture: 0x78 by 0x3c is 120 by 60.
    EXPECT_EQ(item->getContentSize(), Size(120, 60));
    EXPECT_EQ(static_cast<Sprite*>(item->getSelectedImage())->getResourceName(), "Home2.png");
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_EQ(std::string(item->getTypeName()), "MenuItemImage");
    EXPECT_EQ(trace.size(), 2u);

    trace.clear();
    // A pressed picture that cannot be found does not fail the item; it is created without that
    // image and one line is logged.
    auto* half = MenuItemImage::create("Home1.png", "Gone.png", "");
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->getSelectedImage(), nullptr);
    EXPECT_EQ(logLines(), 1u);

    FileUtils::getInstance()->setSearchPaths(old);
    // The texture cache is shared too, so it is emptied to keep these pictures from reaching later
    // tests.
    TextureCache::getInstance()->removeAllTextures();
    fs::remove_all(dir);
}

TEST_F(MenuTest, AlignmentLinesItemsUpAboutTheOrigin) {
    int hits = 0;
    MenuItemSprite* a = button(0, 0, &hits);
    MenuItemSprite* b = button(0, 0, &hits);
    Menu* menu = Menu::create(a, b);
    menu->alignItemsVerticallyWithPadding(10);
    // The column is 50 + 10 + 50 = 110 high, so its top is at 55 and the first item's centre at 55
    // - 25 = 30. The first item goes on top.
    EXPECT_EQ(a->getPosition(), Vec2(0, 30));
    EXPECT_EQ(b->getPosition(), Vec2(0, -30));
    menu->alignItemsHorizontallyWithPadding(20);
    // The row is 100 + 20 + 100 = 220 wide, starting at -110, so the first centre is at -60. The y
    // values from the vertical pass are reset to 0.
    EXPECT_EQ(a->getPosition(), Vec2(-60, 0));
    EXPECT_EQ(b->getPosition(), Vec2(60, 0));
}

}  // namespace
