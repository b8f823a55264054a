#include "frame/GlobalVar.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "spine/SkeletonAnimation.h"

eng::Vec2 GlobalVar::relativeSize;
int GlobalVar::language = 0;

namespace {

std::string format(const char* fmt, int a) {
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

std::string format(const char* fmt, int a, int b) {
    char buf[48];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

}  // namespace

// --- labels

// The column is chosen on the signed value, so -5 with 3 digits reads "00-5", as it always has.
void GlobalVar::setLabelWithValue(eng::Label* label, int value, int digits) {
    if (!label) {
        eng::log("GlobalVar::setLabelWithValue: no label for the value %d", value);
        return;
    }
    static const char* const kFormats[4][4] = {
        {"%d", "%d", "%d", "%d"},
        {"0%d", "%d", "%d", "%d"},
        {"00%d", "0%d", "%d", "%d"},
        {"000%d", "00%d", "0%d", "%d"},
    };
    if (digits < 1 || digits > 4) return;
    int column = value <= 9 ? 0 : value <= 99 ? 1 : value <= 999 ? 2 : 3;
    label->setString(format(kFormats[digits - 1][column], value));
}

void GlobalVar::setLabelTimer(eng::Label* label, int seconds) {
    if (!label) {
        eng::log("GlobalVar::setLabelTimer: no label for %d seconds", seconds);
        return;
    }
    int minutes = seconds / 60;
    int rest = seconds % 60;
    const char* fmt = minutes <= 9 ? (rest <= 9 ? "0%d:0%d" : "0%d:%d") : (rest <= 9 ? "%d:0%d" : "%d:%d");
    label->setString(format(fmt, minutes, rest));
}

// --- nodes

void GlobalVar::setAnchor(eng::Node* node, eng::Vec2 anchor) {
    if (!node) {
        eng::log("GlobalVar::setAnchor: no node");
        return;
    }
    eng::Vec2 old = node->getAnchorPoint();
    const eng::Size& size = node->getContentSize();
    eng::Vec2 p = node->getPosition();
    node->setAnchorPoint(anchor);
    node->setPosition(p.x + size.width * (anchor.x - old.x), p.y + size.height * (anchor.y - old.y));
}

void GlobalVar::addChildFromParent(eng::Node* child, eng::Node* parent, bool fromCentre) {
    if (!child || !parent) {
        eng::log("GlobalVar::addChildFromParent: %s missing", child ? "parent" : "child");
        return;
    }
    const eng::Size& ps = parent->getContentSize();
    eng::Vec2 half(ps.width * 0.5f, ps.height * 0.5f);
    eng::Vec2 p = child->getPosition();
    parent->addChild(child);
    if (fromCentre)
        child->setPosition(p + half);
    else
        child->setPosition(p - parent->getPosition() + half);
}

void GlobalVar::addChildFromParent(eng::Node* child, eng::Node* parent, int z) {
    if (!child || !parent) {
        eng::log("GlobalVar::addChildFromParent: %s missing (z %d)", child ? "parent" : "child", z);
        return;
    }
    addChildFromParent(child, parent, true);
    child->setLocalZOrder(z);
}

void GlobalVar::addChildFromParent(eng::Node* child, eng::Node* parent, float dx, float dy) {
    if (!child || !parent) {
        eng::log("GlobalVar::addChildFromParent: %s missing (offset %g, %g)", child ? "parent" : "child",
                 static_cast<double>(dx), static_cast<double>(dy));
        return;
    }
    const eng::Size& ps = parent->getContentSize();
    eng::Vec2 p = child->getPosition();
    parent->addChild(child);
    child->setPosition(p.x + ps.width * 0.5f + dx, p.y + ps.height * 0.5f + dy);
}

void GlobalVar::addChildNodeToButton(eng::Node* node, eng::Node* pressedNode, eng::MenuItemSprite* button,
                                     bool keepPosition, float x, float y) {
    eng::Node* normal = button ? button->getNormalImage() : nullptr;
    eng::Node* pressed = button ? button->getSelectedImage() : nullptr;
    if (!node || !pressedNode || !normal || !pressed) {
        eng::log("GlobalVar::addChildNodeToButton: %s missing",
                 !button ? "button" : !normal ? "normal image" : !pressed ? "pressed image" : "node");
        return;
    }
    // The pressed image is tinted grey; its decorations must darken with it.
    pressed->setCascadeColorEnabled(true);
    normal->addChild(node);
    pressed->addChild(pressedNode);
    const eng::Size& bs = button->getContentSize();
    if (keepPosition) {
        eng::Vec2 shift = eng::Vec2(bs.width * 0.5f, bs.height * 0.5f) - button->getPosition();
        node->setPosition(shift + node->getPosition());
        pressedNode->setPosition(shift + pressedNode->getPosition());
    } else {
        eng::Vec2 at(bs.width * 0.5f + x, bs.height * 0.5f + y);
        node->setPosition(at);
        pressedNode->setPosition(at);
    }
}

void GlobalVar::addChildNodeToButton(eng::Label* label, eng::MenuItemSprite* button, bool keepPosition, float x,
                                     float y) {
    if (!label) {
        eng::log("GlobalVar::addChildNodeToButton: no label");
        return;
    }
    eng::Label* copy = eng::Label::createWithTTF(label->getTTFConfig(), label->getString(),
                                                 label->getHorizontalAlignment());
    if (!copy) {
        eng::log("GlobalVar::addChildNodeToButton: the label \"%s\" could not be copied", label->getString().c_str());
        return;
    }
    copy->setDimensions(label->getDimensions());
    copy->setAlignment(label->getHorizontalAlignment(), label->getVerticalAlignment());
    copy->setColor(label->getColor());
    copy->setTextColor(label->getTextColor());
    if (label->getTTFConfig().outlineSize > 0) copy->enableOutline(label->getOutlineColor());
    copy->setPosition(label->getPosition());
    addChildNodeToButton(label, copy, button, keepPosition, x, y);
}

void GlobalVar::addChildNodeToButton(eng::Sprite* sprite, eng::MenuItemSprite* button, bool keepPosition, float x,
                                     float y) {
    eng::SpriteFrame* frame = sprite ? sprite->getSpriteFrame() : nullptr;
    eng::Sprite* copy = frame ? eng::Sprite::createWithSpriteFrame(frame) : nullptr;
    if (!copy) {
        eng::log("GlobalVar::addChildNodeToButton: %s", sprite ? "the sprite shows nothing to copy" : "no sprite");
        return;
    }
    copy->setScale(sprite->getScaleX(), sprite->getScaleY());
    copy->setPosition(sprite->getPosition());
    copy->setColor(sprite->getColor());
    addChildNodeToButton(sprite, copy, button, keepPosition, x, y);
}

eng::Rect GlobalVar::cloneBoundingBoxWithScale(eng::Node* node, float scale) {
    return cloneBoundingBoxWithScale(node, scale, scale, 0, 0);
}

eng::Rect GlobalVar::cloneBoundingBoxWithScale(eng::Node* node, float sx, float sy, float dx, float dy) {
    if (!node) {
        eng::log("GlobalVar::cloneBoundingBoxWithScale: no node");
        return {};
    }
    const eng::Size& s = node->getContentSize();
    float w = s.width * sx, h = s.height * sy;
    eng::Vec2 c = node->getPosition() + eng::Vec2(dx, dy);
    return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

void GlobalVar::layerCleanup(eng::Node* layer) {
    if (!layer) {
        eng::log("GlobalVar::layerCleanup: no layer");
        return;
    }
    layer->unscheduleAllCallbacks();
    layer->stopAllActions();
    // A child's stopped call-back may drop the child; the copy keeps each one alive meanwhile.
    std::vector<eng::RefPtr<eng::Node>> children(layer->getChildren().begin(), layer->getChildren().end());
    for (auto& child : children) {
        child->stopAllActions();
        child->unscheduleAllCallbacks();
    }
}

void GlobalVar::addSpineAnchor(eng::SkeletonAnimation* skeleton, eng::Vec2 anchor) {
    if (!skeleton) {
        eng::log("GlobalVar::addSpineAnchor: no skeleton");
        return;
    }
    skeleton->setRootBoneSetupPosition(0, 0);
    eng::Size box = skeleton->getSkeletonBounds().size;
    skeleton->setRootBoneSetupPosition(-box.width * anchor.x, -box.height * anchor.y);
}

// --- randomness

void GlobalVar::shuffle(int* values, unsigned count) {
    if (!values || count < 2) return;
    for (unsigned i = 0; i + 1 < count; ++i) {
        auto r = static_cast<unsigned>(std::rand());
        unsigned j = i + r / (2147483647u / (count - i) + 1);
        std::swap(values[i], values[j]);
    }
}

int GlobalVar::getRandom(int low, int high) { return eng::randomInt(low, high); }

std::string GlobalVar::getRandomHuruf(int askedLow, int askedHigh) {
    int low = std::max(askedLow, 0);
    int high = std::min(askedHigh, 25);
    if (high < 0 || low > 25) {
        // The whole range lies beyond one end of the alphabet: that end's letter is the nearest.
        char letter = high < 0 ? 'A' : 'Z';
        eng::log("GlobalVar::getRandomHuruf: range [%d, %d] holds no letter; giving %c", askedLow, askedHigh, letter);
        return std::string(1, letter);
    }
    return std::string(1, static_cast<char>('A' + getRandom(low, high)));
}
