/*
 * Turns touches into item callbacks. A menu registers one swallowing listener, hit-tests its
 * children from front to back, and holds the pressed item in selectedItem_ while tracking_ marks a
 * touch in progress. Items carry the enabled and selected flags; the sprite and toggle kinds
 * extend those setters to switch images or to forward to sub-items. A touch that ends on its item
 * goes through activate() to the stored callback, and since that callback may remove the item or
 * the menu, both are retained around the call.
 */
#include "engine/Menu.h"

#include "engine/Director.h"
#include "engine/Json.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"

namespace eng {

// --- MenuItem

MenuItem* MenuItem::create() { return makeAutoreleased<MenuItem>(); }

MenuItem* MenuItem::create(Callback callback) {
    return makeAutoreleasedWith<MenuItem>([&](MenuItem& item) { return item.initWithCallback(std::move(callback)); });
}

bool MenuItem::init() { return initWithCallback(nullptr); }

bool MenuItem::initWithCallback(Callback callback) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    callback_ = std::move(callback);
    return true;
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may remove this item, or replace its own callback.
    RefPtr<MenuItem> keep(this);
    Callback cb = callback_;
    cb(this);
}

void MenuItem::selected() { selected_ = true; }
void MenuItem::unselected() { selected_ = false; }
void MenuItem::setEnabled(bool enabled) { enabled_ = enabled; }

void MenuItem::describe(JsonWriter& w) const {
    w.field("enabled", enabled_);
    w.field("selected", selected_);
}

// --- MenuItemSprite

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled) {
    // The explicit fourth argument picks the overload that builds the item; with three node
    // arguments this would call itself.
    return create(normal, selected, disabled, nullptr);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Callback callback) {
    return create(normal, selected, nullptr, std::move(callback));
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Callback callback) {
    return makeAutoreleasedWith<MenuItemSprite>([&](MenuItemSprite& item) {
        return item.initWithNormalSprite(normal, selected, disabled, std::move(callback));
    });
}

// A missing image (a picture that was not there, already reported) leaves its state without
// one rather than failing the whole item.
bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled, Callback callback) {
    if (!MenuItem::initWithCallback(std::move(callback))) return false;
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

// Puts an image into one state's slot, passed by reference. The slots do not retain: the child
// list owns the images, so an image has to stay a child as long as a slot names it. Null empties
// the slot, and an image that belongs to another parent is refused with the slot unchanged.
void MenuItemSprite::replaceImage(Node*& slot, Node* image, const char* which) {
    if (image == slot) return;
    if (image && image->getParent() && image->getParent() != this) {
        log("MenuItemSprite: the %s image already has a parent; not used", which);
        return;
    }
    // The slot is overwritten before the sharing test further down, so that test sees only the
    // other uses of the old image. With one node as both normal and selected, replacing the
    // selected image leaves that node a child, because normal_ still names it.
    Node* old = slot;
    slot = image;
    if (image) {
        if (!image->getParent()) addChild(image);
        image->setAnchorPoint(Vec2(0, 0));
    }
    // The same node may serve two states.
    if (old && old != normal_ && old != selectedImage_ && old != disabled_) removeChild(old, true);
    updateImagesVisibility();
}

void MenuItemSprite::setNormalImage(Node* image) {
    replaceImage(normal_, image, "normal");
    // Measures normal_ and not the argument, because a refused image leaves the previous one in
    // place.
    setContentSize(normal_ ? normal_->getContentSize() : Size());
}

void MenuItemSprite::setSelectedImage(Node* image) { replaceImage(selectedImage_, image, "selected"); }
void MenuItemSprite::setDisabledImage(Node* image) { replaceImage(disabled_, image, "disabled"); }

void MenuItemSprite::updateImagesVisibility() {
    Node* shown;
    if (enabled_)
        shown = selected_ && selectedImage_ ? selectedImage_ : normal_;
    else
        shown = disabled_ ? disabled_ : normal_;
    // Everything is hidden first and the chosen image shown last. As one node may fill several
    // slots, hiding the unchosen slots afterwards could hide the chosen node too.
    for (Node* img : {normal_, selectedImage_, disabled_})
        if (img) img->setVisible(false);
    if (shown) shown->setVisible(true);
}

void MenuItemSprite::selected() {
    // The base call stores the flag that updateImagesVisibility() reads, so it goes first here and
    // in the two overrides below.
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// --- MenuItemImage

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled) {
    return create(normal, selected, disabled, nullptr);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected, Callback callback) {
    return create(normal, selected, "", std::move(callback));
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, Callback callback) {
    return makeAutoreleasedWith<MenuItemImage>([&](MenuItemImage& item) {
        return item.initWithNormalImage(normal, selected, disabled, std::move(callback));
    });
}

bool MenuItemImage::initWithNormalImage(const std::string& normal, const std::string& selected,
                                        const std::string& disabled, Callback callback) {
    auto load = [](const std::string& file) -> Node* { return file.empty() ? nullptr : Sprite::create(file); };
    return initWithNormalSprite(load(normal), load(selected), load(disabled), std::move(callback));
}

// --- MenuItemToggle

MenuItemToggle* MenuItemToggle::create(MenuItem* item) { return createWithCallback(nullptr, std::vector{item}); }

MenuItemToggle* MenuItemToggle::createWithCallback(Callback callback, const std::vector<MenuItem*>& items) {
    return makeAutoreleasedWith<MenuItemToggle>(
        [&](MenuItemToggle& t) { return t.initWithCallback(std::move(callback), items); });
}

bool MenuItemToggle::initWithCallback(Callback callback, const std::vector<MenuItem*>& items) {
    if (!MenuItem::initWithCallback(std::move(callback))) return false;
    // Indexes count only the items kept: a, null, b gives b index 1.
    for (MenuItem* item : items)
        if (item) subItems_.emplace_back(item);
    index_ = 0;
    show(index_);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item) {
    if (!item) return;
    subItems_.emplace_back(item);
    // Shows the item at once only if nothing is on display, as in a toggle created empty;
    // otherwise it waits for its index to be chosen.
    if (!shown_) show(index_);
}

void MenuItemToggle::show(unsigned index) {
    // Only the shown item is a child; subItems_ retains the rest, so the removed one survives.
    // Without cleanup it also keeps its actions and schedules, paused until it is shown again.
    if (shown_) removeChild(shown_, false);
    // Cleared before the early returns, so that a failed show leaves no pointer to a node that is
    // no longer a child.
    shown_ = nullptr;
    if (index >= subItems_.size()) return;
    MenuItem* item = subItems_[index].get();
    if (item->getParent()) {
        log("MenuItemToggle: item %u already has a parent; not shown", index);
        return;
    }
    addChild(item);
    setContentSize(item->getContentSize());
    // Comes after setContentSize(), which updates size_. An 80 by 40 item goes to (40, 20), and
    // with the centre anchor that items get at init it covers the toggle exactly when unscaled.
    item->setPosition(size_.width * 0.5f, size_.height * 0.5f);
    shown_ = item;
}

void MenuItemToggle::setSelectedIndex(unsigned index) {
    if (index >= subItems_.size()) {
        log("MenuItemToggle::setSelectedIndex: index %u out of %zu items", index, subItems_.size());
        return;
    }
    // Testing shown_ as well lets the same index be tried again after its item could not be shown.
    if (index == index_ && shown_) return;
    index_ = index;
    show(index_);
}

void MenuItemToggle::activate() {
    if (!enabled_) return;
    // Moves on before the callback runs, so the callback reads the new index. With three items,
    // index 2 goes to (2 + 1) % 3 = 0; the empty check prevents a modulo by zero.
    if (!subItems_.empty()) setSelectedIndex((index_ + 1) % static_cast<unsigned>(subItems_.size()));
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    if (shown_) shown_->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (shown_) shown_->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    // Reaches the hidden sub-items too, so that a later switch shows one in the matching state.
    for (auto& item : subItems_) item->setEnabled(enabled);
}

void MenuItemToggle::describe(JsonWriter& w) const {
    MenuItem::describe(w);
    w.field("index", index_);
}

// --- Menu

Menu* Menu::create() { return createWithArray({}); }

Menu* Menu::createWithItem(MenuItem* item) { return createWithArray(std::vector{item}); }

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    return makeAutoreleasedWith<Menu>([&](Menu& m) { return m.initWithArray(items); });
}

bool Menu::init() { return initWithArray({}); }

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    setPosition(Vec2());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    // Keeps a repeated init from registering a second listener. The handlers capture a plain this,
    // which avoids a reference cycle, and Node's destructor asks the dispatcher to remove the
    // listeners of this target.
    if (!listener_) {
        listener_ = EventListenerTouchOneByOne::create();
        listener_->setSwallowTouches(true);
        listener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        listener_->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        listener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        listener_->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_.get(), this);
    }
    for (MenuItem* item : items)
        if (item) addChild(item);
    return true;
}

bool Menu::takesTouches() const {
    if (!enabled_) return false;
    // Hiding an ancestor does not change the menu's own visible flag, so the whole chain up to the
    // root is checked.
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

MenuItem* Menu::getItemAt(const Vec2& worldPoint) const {
    // children_ runs from back to front, so the reverse walk meets the front-most item first.
    // Children that are not menu items are passed over.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // The box encloses the transformed item, so a rotated item also takes touches just outside
        // its edges: a 100 by 100 item turned by 45 degrees answers within a box about 141 wide.
        Rect box = item->getNodeToWorldTransform().applyRect(Rect(Vec2(), item->getContentSize()));
        if (box.containsPoint(worldPoint)) return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    // One touch at a time: a second finger is refused until the first ends or is cancelled.
    if (tracking_ || !takesTouches()) return false;
    MenuItem* item = getItemAt(touch->getLocation());
    if (!item) return false;
    tracking_ = true;
    selectedItem_ = item;
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    if (!tracking_) return;
    MenuItem* item = getItemAt(touch->getLocation());
    // The selection follows the finger. Sliding off every item leaves it null with tracking_ still
    // set, so sliding back on, or onto a neighbour, selects again.
    if (item == selectedItem_.get()) return;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = item;
    if (item) item->selected();
}

void Menu::onTouchEnded(Touch* touch, Event*) {
    if (!tracking_) return;
    RefPtr<Menu> keep(this);
    // The state is cleared before any item code runs. If the callback takes the menu off the
    // stage, onExit() then finds no touch in progress and has nothing to undo.
    RefPtr<MenuItem> item = std::move(selectedItem_);
    selectedItem_ = nullptr;
    tracking_ = false;
    if (!item) return;
    // Released before activation, so the callback sees an unpressed item, and a toggle releases
    // its shown sub-item before switching to the next.
    item->unselected();
    // A menu disabled or hidden while the finger was down no longer activates.
    if (takesTouches() && getItemAt(touch->getLocation()) == item.get()) item->activate();
}

void Menu::onTouchCancelled(Touch*, Event*) { dropSelection(); }

// Ends a press without activating the item, for a cancelled touch or a menu leaving the stage.
void Menu::dropSelection() {
    if (!tracking_) return;
    tracking_ = false;
    RefPtr<MenuItem> item = std::move(selectedItem_);
    selectedItem_ = nullptr;
    if (item) item->unselected();
}

void Menu::onExit() {
    // A tracking_ flag left set here would make the menu refuse new touches after it comes back.
    dropSelection();
    Layer::onExit();
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    // Starting at -padding cancels the one gap too many that the loop adds. Heights 40 and 20 with
    // padding 5 make 65, so y starts at 32.5 and the centres land at 12.5 and -22.5.
    float height = -padding;
    for (Node* c : children_) height += c->getContentSize().height * c->getScaleY() + padding;
    float y = height * 0.5f;
    for (Node* c : children_) {
        float h = c->getContentSize().height * c->getScaleY();
        // Placing by the middle assumes the centre anchor that items get at init.
        c->setPosition(0, y - h * 0.5f);
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    // The same scheme from left to right: widths 40 and 20 with padding 5 make 65, x starts at
    // -32.5 and the centres land at -12.5 and 22.5.
    float width = -padding;
    for (Node* c : children_) width += c->getContentSize().width * c->getScaleX() + padding;
    float x = -width * 0.5f;
    for (Node* c : children_) {
        float w = c->getContentSize().width * c->getScaleX();
        c->setPosition(x + w * 0.5f, 0);
        x += w + padding;
    }
}

}  // namespace eng
