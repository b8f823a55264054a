// The layout globals and the interface language, and GlobalVar's helpers as the scenes call
// them: each checks what it is handed, logs what is missing and hands the work to the file of
// its subject (labels, node helpers, the layout, the random source). The host wrappers are in
// bridge/GlobalVarHost.cpp.
#include "frame/GlobalVar.h"

#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "frame/Labels.h"
#include "frame/Layout.h"
#include "frame/Nodes.h"
#include "frame/RandomSource.h"
#include "spine/SkeletonAnimation.h"

eng::Vec2 GlobalVar::relativeSize;
// Indonesian holds until something assigns another value.
int GlobalVar::language = 0;

// --- labels

void GlobalVar::setLabelWithValue(eng::Label* label, int value, int digits) {
    if (!label) {
        eng::log("GlobalVar::setLabelWithValue: no label for the value %d", value);
        return;
    }
    // With digits outside 1 to 4 padded returns nothing and the label keeps its old text; value 7
    // with digits 3 shows 007.
    if (auto text = labels::padded(value, digits)) label->setString(*text);
}

void GlobalVar::setLabelTimer(eng::Label* label, int seconds) {
    if (!label) {
        eng::log("GlobalVar::setLabelTimer: no label for %d seconds", seconds);
        return;
    }
    label->setString(labels::minutesSeconds(seconds));
}

// --- nodes

void GlobalVar::setAnchor(eng::Node* node, eng::Vec2 anchor) {
    if (!node) {
        eng::log("GlobalVar::setAnchor: no node");
        return;
    }
    layout::setAnchorInPlace(*node, anchor);
}

void GlobalVar::addChildFromParent(eng::Node* child, eng::Node* parent, bool fromCentre) {
    if (!child || !parent) {
        // When both are null the message names only the child.
        eng::log("GlobalVar::addChildFromParent: %s missing", child ? "parent" : "child");
        return;
    }
    nodes::addChildFromParent(*child, *parent, fromCentre);
}

// An int third argument selects this overload and a bool the one above, so passing 1 in place of
// true sets a z order of 1 and not the fromCentre flag.
void GlobalVar::addChildFromParent(eng::Node* child, eng::Node* parent, int z) {
    if (!child || !parent) {
        eng::log("GlobalVar::addChildFromParent: %s missing (z %d)", child ? "parent" : "child", z);
        return;
    }
    // This form always passes true for fromCentre; the z order is set afterwards, replacing
    // whatever order the child had before.
    nodes::addChildFromParent(*child, *parent, true);
    child->setLocalZOrder(z);
}

void GlobalVar::addChildFromParent(eng::Node* child, eng::Node* parent, float dx, float dy) {
    if (!child || !parent) {
        eng::log("GlobalVar::addChildFromParent: %s missing (offset %g, %g)", child ? "parent" : "child",
                 static_cast<double>(dx), static_cast<double>(dy));
        return;
    }
    nodes::addChildFromParent(*child, *parent, dx, dy);
}

void GlobalVar::addChildNodeToButton(eng::Node* node, eng::Node* pressedNode, eng::MenuItemSprite* button,
                                     bool keepPosition, float x, float y) {
    // A null button leaves both images null, so the single test below covers the button, either
    // image and either node before anything is dereferenced.
    eng::Node* normal = button ? button->getNormalImage() : nullptr;
    eng::Node* pressed = button ? button->getSelectedImage() : nullptr;
    if (!node || !pressedNode || !normal || !pressed) {
        // Names the first thing missing in the order button, normal image, pressed image; "node"
        // stands for either of the two nodes.
        eng::log("GlobalVar::addChildNodeToButton: %s missing",
                 !button ? "button" : !normal ? "normal image" : !pressed ? "pressed image" : "node");
        return;
    }
    nodes::addChildNodeToButton(*node, *pressedNode, *button, keepPosition, x, y);
}

void GlobalVar::addChildNodeToButton(eng::Label* label, eng::MenuItemSprite* button, bool keepPosition, float x,
                                     float y) {
    if (!label) {
        eng::log("GlobalVar::addChildNodeToButton: no label");
        return;
    }
    // The button has a normal and a pressed image, so the label needs a twin: the original is
    // passed on as node and the copy as pressedNode.
    eng::Label* copy = labels::copyOf(*label);
    if (!copy) {
        eng::log("GlobalVar::addChildNodeToButton: the label \"%s\" could not be copied", label->getString().c_str());
        return;
    }
    // Two node arguments before the button select the first overload, which checks the button and
    // its images; this one need not.
    addChildNodeToButton(label, copy, button, keepPosition, x, y);
}

void GlobalVar::addChildNodeToButton(eng::Sprite* sprite, eng::MenuItemSprite* button, bool keepPosition, float x,
                                     float y) {
    // A null sprite and a failed copy both end as a null copy, so one test stops both and the
    // message tells them apart.
    eng::Sprite* copy = sprite ? nodes::copyOf(*sprite) : nullptr;
    if (!copy) {
        eng::log("GlobalVar::addChildNodeToButton: %s", sprite ? "the sprite shows nothing to copy" : "no sprite");
        return;
    }
    addChildNodeToButton(sprite, copy, button, keepPosition, x, y);
}

eng::Rect GlobalVar::cloneBoundingBoxWithScale(eng::Node* node, float scale) {
    // One scale serves both axes with no offset; the null check is left to the overload called
    // here.
    return cloneBoundingBoxWithScale(node, scale, scale, 0, 0);
}

eng::Rect GlobalVar::cloneBoundingBoxWithScale(eng::Node* node, float sx, float sy, float dx, float dy) {
    if (!node) {
        eng::log("GlobalVar::cloneBoundingBoxWithScale: no node");
        // Callers get a default-constructed Rect for a null node, with the log line as the only
        // sign of it.
        return {};
    }
    return layout::scaledBox(*node, sx, sy, dx, dy);
}

void GlobalVar::layerCleanup(eng::Node* layer) {
    if (!layer) {
        eng::log("GlobalVar::layerCleanup: no layer");
        return;
    }
    nodes::stopLayer(*layer);
}

void GlobalVar::addSpineAnchor(eng::SkeletonAnimation* skeleton, eng::Vec2 anchor) {
    if (!skeleton) {
        eng::log("GlobalVar::addSpineAnchor: no skeleton");
        return;
    }
    nodes::anchorSkeleton(*skeleton, anchor);
}

// --- randomness

void GlobalVar::shuffle(int* values, unsigned count) { shuffleWithRand(values, count); }

// A RandomSource is made for each call, so GlobalVar itself keeps no generator between draws.
int GlobalVar::getRandom(int low, int high) { return RandomSource()(low, high); }

std::string GlobalVar::getRandomHuruf(int low, int high) {
    // Drawn before the range test because the log line quotes the letter, which is returned either
    // way.
    std::string letter = RandomSource().letter(low, high);
    // Letters are numbered 0 to 25 and only a range wholly outside them is logged: [26, 30] is,
    // while [-3, 4] overlaps and passes silently.
    if (high < 0 || low > 25)
        eng::log("GlobalVar::getRandomHuruf: range [%d, %d] holds no letter; giving %s", low, high, letter.c_str());
    return letter;
}
