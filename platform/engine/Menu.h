// Menus and menu items.
//
// A menu takes touches for its items: an item is selected when a touch begins on it and
// activated (its callback runs) when that touch ends on it. Colour and opacity cascade from
// the menu to its items and from an item to its images.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/EventDispatcher.h"
#include "engine/Layer.h"

namespace eng {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref* sender)>;

    static MenuItem* create();
    static MenuItem* create(Callback callback);
    bool init() override;
    bool initWithCallback(Callback callback);

    // Runs the callback when enabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }

    // The bounding box in the parent's space.
    Rect rect() const { return getBoundingBox(); }

    const char* getTypeName() const override { return "MenuItem"; }
    void describe(JsonWriter& w) const override;

protected:
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// An item shown by images (any nodes): normal, selected (pressed) and disabled. The images
// become children anchored at their lower-left corner, at the position their creator gave
// them; the item is as large as its normal image.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr);
    static MenuItemSprite* create(Node* normal, Node* selected, Callback callback);
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, Callback callback);
    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, Callback callback);

    Node* getNormalImage() const { return normal_; }
    Node* getSelectedImage() const { return selectedImage_; }
    Node* getDisabledImage() const { return disabled_; }
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    const char* getTypeName() const override { return "MenuItemSprite"; }

protected:
    // Shows the image of the current state: pressed while selected (when there is one),
    // disabled while disabled (the normal one when there is none), else the normal one.
    void updateImagesVisibility();

private:
    void replaceImage(Node*& slot, Node* image, const char* which);

    Node* normal_ = nullptr;
    Node* selectedImage_ = nullptr;
    Node* disabled_ = nullptr;
};

// A sprite item built from picture files; an empty name means no such image.
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const std::string& disabled = "");
    static MenuItemImage* create(const std::string& normal, const std::string& selected, Callback callback);
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const std::string& disabled, Callback callback);
    bool initWithNormalImage(const std::string& normal, const std::string& selected, const std::string& disabled,
                             Callback callback);

    const char* getTypeName() const override { return "MenuItemImage"; }
};

// Shows one of several items; activating it moves to the next, then runs the callback.
class MenuItemToggle : public MenuItem {
public:
    static MenuItemToggle* create(MenuItem* item);
    static MenuItemToggle* createWithCallback(Callback callback, const std::vector<MenuItem*>& items);
    template <class... Items>
        requires(std::is_convertible_v<Items, MenuItem*> && ...)
    static MenuItemToggle* createWithCallback(Callback callback, Items... items) {
        return createWithCallback(std::move(callback), std::vector<MenuItem*>{static_cast<MenuItem*>(items)...});
    }
    bool initWithCallback(Callback callback, const std::vector<MenuItem*>& items);

    void addSubItem(MenuItem* item);
    const std::vector<RefPtr<MenuItem>>& getSubItems() const { return subItems_; }
    unsigned getSelectedIndex() const { return index_; }
    void setSelectedIndex(unsigned index);
    MenuItem* getSelectedItem() const { return index_ < subItems_.size() ? subItems_[index_].get() : nullptr; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    const char* getTypeName() const override { return "MenuItemToggle"; }
    void describe(JsonWriter& w) const override;

private:
    void show(unsigned index);
    std::vector<RefPtr<MenuItem>> subItems_;
    unsigned index_ = 0;
    MenuItem* shown_ = nullptr;  // the child now shown
};

// At (0, 0), window-sized and placed by its corner like a layer. Null items are skipped.
class Menu : public Layer {
public:
    static Menu* create();
    template <class... Items>
        requires(sizeof...(Items) > 0 && (std::is_convertible_v<Items, MenuItem*> && ...))
    static Menu* create(Items... items) {
        return createWithArray(std::vector<MenuItem*>{static_cast<MenuItem*>(items)...});
    }
    static Menu* createWithItem(MenuItem* item);
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    bool init() override;
    bool initWithArray(const std::vector<MenuItem*>& items);

    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    // The item a touch is on: the front-most enabled, visible item whose world bounding box
    // holds the point.
    MenuItem* getItemAt(const Vec2& worldPoint) const;
    // The item a touch in progress has selected.
    MenuItem* getSelectedItem() const { return selectedItem_.get(); }
    EventListenerTouchOneByOne* getTouchListener() const { return listener_.get(); }

    // Lines the items up about the menu's origin.
    void alignItemsVertically() { alignItemsVerticallyWithPadding(5); }
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally() { alignItemsHorizontallyWithPadding(5); }
    void alignItemsHorizontallyWithPadding(float padding);

    void onExit() override;

    const char* getTypeName() const override { return "Menu"; }

private:
    bool onTouchBegan(Touch* touch, Event* event);
    void onTouchMoved(Touch* touch, Event* event);
    void onTouchEnded(Touch* touch, Event* event);
    void onTouchCancelled(Touch* touch, Event* event);
    bool takesTouches() const;
    void dropSelection();

    bool enabled_ = true;
    bool tracking_ = false;
    RefPtr<MenuItem> selectedItem_;
    RefPtr<EventListenerTouchOneByOne> listener_;
};

}  // namespace eng
