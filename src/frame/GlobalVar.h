// Layout globals, the interface language, and the helpers and host wrappers (those whose names
// begin with jni) as the scenes call them. The helpers' work is done where its subject lives:
// frame/Labels.h, frame/Nodes.h, frame/Layout.h and frame/RandomSource.h; the host wrappers are
// in bridge/GlobalVarHost.cpp.
#pragma once

#include <string>

#include "engine/Types.h"

namespace eng {
class Node;
class Label;
class Sprite;
class MenuItemSprite;
class SkeletonAnimation;
}  // namespace eng

class GlobalVar {
public:
    // Left/bottom margin of the 1024 x 768 content area inside the window; written at start-up.
    static eng::Vec2 relativeSize;
    // 0 Indonesian, 1 English.
    static int language;

    // --- labels
    static void setLabelWithValue(eng::Label* label, int value, int digits);
    static void setLabelTimer(eng::Label* label, int seconds);

    // --- nodes
    static void setAnchor(eng::Node* node, eng::Vec2 anchor);
    static void addChildFromParent(eng::Node* child, eng::Node* parent, bool fromCentre);
    static void addChildFromParent(eng::Node* child, eng::Node* parent, int z);
    static void addChildFromParent(eng::Node* child, eng::Node* parent, float dx, float dy);
    static void addChildNodeToButton(eng::Node* node, eng::Node* pressedNode, eng::MenuItemSprite* button,
                                     bool keepPosition, float x, float y);
    static void addChildNodeToButton(eng::Label* label, eng::MenuItemSprite* button, bool keepPosition, float x,
                                     float y);
    static void addChildNodeToButton(eng::Sprite* sprite, eng::MenuItemSprite* button, bool keepPosition, float x,
                                     float y);
    static eng::Rect cloneBoundingBoxWithScale(eng::Node* node, float scale);
    static eng::Rect cloneBoundingBoxWithScale(eng::Node* node, float sx, float sy, float dx, float dy);
    static void layerCleanup(eng::Node* layer);
    static void addSpineAnchor(eng::SkeletonAnimation* skeleton, eng::Vec2 anchor);

    // --- randomness
    // Each draw in a statement of its own wherever its order against another draw, a traced
    // look-up, a sound or a host call could differ: C++ leaves the order of function arguments
    // and of an operator's operands open, and gcc and clang pick differently.
    static void shuffle(int* values, unsigned count);  // the platform's rand()
    static int getRandom(int low, int high);            // the engine's random engine
    static std::string getRandomHuruf(int low, int high);

    // --- host wrappers
    static void jniShowMail();
    static void jniShowRate();
    static void jniShowMore();
    static void jniExitApp();
    static bool jniIsTablet();
    static void jniCopyScreenshot(const std::string& name);
    static void jniShowUrl(const std::string& url);
    static void jniShowFB();
    static void jniShowInstagram();
    static void jniShowTwitter();
    static void jniShowGooglePlus();
    static void jniOpenOtherApps(const std::string& packageName);
    static void jniDisplayToast(const std::string& text, int n);
    static bool jniHasInternet();
    static std::string jniGetUUID();
    static std::string jniGetCountry();
    static std::string jniGetStringFromURL(const std::string& url);
    static std::string jniGetName();
    static std::string jniGetPackageName();
    static std::string jniGetVersion();
};
