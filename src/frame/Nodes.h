// Node helpers the scenes build with: adding a child at a place worked out from its parent,
// decorating both images of a two-image button, stopping what runs in a layer, re-centring a
// skeleton's drawing.
#pragma once

#include "engine/Types.h"

namespace eng {
class Node;
class Sprite;
class MenuItemSprite;
class SkeletonAnimation;
}  // namespace eng

namespace nodes {

// Adds child to parent. fromCentre: its position was an offset from the parent's centre.
// Otherwise it was in the parent's own parent's space, with the parent anchored at its centre,
// and the child stays where it was on screen.
void addChildFromParent(eng::Node& child, eng::Node& parent, bool fromCentre);
// Adds child to parent at its old position + half the parent's content size + (dx, dy).
void addChildFromParent(eng::Node& child, eng::Node& parent, float dx, float dy);

// Puts node on the button's normal image and pressedNode on its pressed image, whose grey tint
// then reaches it. keepPosition: both keep their place taken in the button's parent's space;
// otherwise both go to the button's centre + (x, y). The button has both images.
void addChildNodeToButton(eng::Node& node, eng::Node& pressedNode, eng::MenuItemSprite& button, bool keepPosition,
                          float x, float y);

// A new sprite of the same frame, scale, position and colour; null when it shows no frame.
eng::Sprite* copyOf(const eng::Sprite& sprite);

// Stops every scheduled callback and action of the layer and of its direct children; the
// grandchildren keep running.
void stopLayer(eng::Node& layer);

// Moves the skeleton's drawing by its box size times -anchor, wherever the box lay before.
void anchorSkeleton(eng::SkeletonAnimation& skeleton, eng::Vec2 anchor);

}  // namespace nodes
