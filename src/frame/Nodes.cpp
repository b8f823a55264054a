/*
 * Places children from their parent's box, decorates button images in pairs, copies sprites,
 * brings a layer to a stop and moves a skeleton's root bone. The functions are independent and
 * keep no state between calls. Those that place a node in a parent take its current position as
 * input and overwrite it, so the caller sets that position first.
 */
#include "frame/Nodes.h"

#include <vector>

#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "spine/SkeletonAnimation.h"

namespace nodes {

void addChildFromParent(eng::Node& child, eng::Node& parent, bool fromCentre) {
    const eng::Size& ps = parent.getContentSize();
    eng::Vec2 half(ps.width * 0.5f, ps.height * 0.5f);
    eng::Vec2 p = child.getPosition();
    parent.addChild(&child);
    // Subtracting the parent's position turns outer coordinates into local ones: a child at (300,
    // 200) under a 100 x 60 parent at (250, 180) lands at (100, 50).
    if (fromCentre)
        child.setPosition(p + half);
    else
        child.setPosition(p - parent.getPosition() + half);
}

void addChildFromParent(eng::Node& child, eng::Node& parent, float dx, float dy) {
    const eng::Size& ps = parent.getContentSize();
    eng::Vec2 p = child.getPosition();
    parent.addChild(&child);
    child.setPosition(p.x + ps.width * 0.5f + dx, p.y + ps.height * 0.5f + dy);
}

void addChildNodeToButton(eng::Node& node, eng::Node& pressedNode, eng::MenuItemSprite& button, bool keepPosition,
                          float x, float y) {
    eng::Node* normal = button.getNormalImage();
    eng::Node* pressed = button.getSelectedImage();
    // The pressed image is tinted grey; its decorations must darken with it.
    pressed->setCascadeColorEnabled(true);
    normal->addChild(&node);
    pressed->addChild(&pressedNode);
    const eng::Size& bs = button.getContentSize();
    if (keepPosition) {
        // With an 80 x 40 button at (400, 100) the shift is (-360, -80), so a node at (410, 100)
        // goes to (50, 20), ten points right of the centre.
        eng::Vec2 shift = eng::Vec2(bs.width * 0.5f, bs.height * 0.5f) - button.getPosition();
        node.setPosition(shift + node.getPosition());
        pressedNode.setPosition(shift + pressedNode.getPosition());
    } else {
        eng::Vec2 at(bs.width * 0.5f + x, bs.height * 0.5f + y);
        node.setPosition(at);
        pressedNode.setPosition(at);
    }
}

eng::Sprite* copyOf(const eng::Sprite& sprite) {
    // Anchor, rotation and opacity are not carried over to the copy.
    eng::SpriteFrame* frame = sprite.getSpriteFrame();
    eng::Sprite* copy = frame ? eng::Sprite::createWithSpriteFrame(frame) : nullptr;
    if (!copy) return nullptr;
    copy->setScale(sprite.getScaleX(), sprite.getScaleY());
    copy->setPosition(sprite.getPosition());
    copy->setColor(sprite.getColor());
    return copy;
}

void stopLayer(eng::Node& layer) {
    layer.unscheduleAllCallbacks();
    layer.stopAllActions();
    // A child's stopped call-back may drop the child; the copy keeps each one alive meanwhile.
    std::vector<eng::RefPtr<eng::Node>> children(layer.getChildren().begin(), layer.getChildren().end());
    for (auto& child : children) {
        child->stopAllActions();
        child->unscheduleAllCallbacks();
    }
}

void anchorSkeleton(eng::SkeletonAnimation& skeleton, eng::Vec2 anchor) {
    // The box is measured with the root at zero, and only its size is used: 200 x 300 with anchor
    // (0.5, 1) puts the root at (-100, -300).
    skeleton.setRootBoneSetupPosition(0, 0);
    eng::Size box = skeleton.getSkeletonBounds().size;
    skeleton.setRootBoneSetupPosition(-box.width * anchor.x, -box.height * anchor.y);
}

}  // namespace nodes
