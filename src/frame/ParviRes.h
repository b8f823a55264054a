// Image names to sprites, two-state buttons, texture packs and particle textures.
#pragma once

#include <string>

#include "engine/Menu.h"
#include "engine/Types.h"

namespace eng {
class Sprite;
class ParticleSystem;
}  // namespace eng

class ParviRes {
public:
    // 0 loose files under "gfx/", 1 sprite frames from texture packs, 2 preview picture.
    static int mode;

    static void loadTexturePack(const std::string& name);
    static void unloadTexturePack(const std::string& name);

    static eng::Sprite* createSprite(const std::string& name);
    static void initSprite(eng::Sprite* sprite, const std::string& name);

    static eng::MenuItemSprite* createButton(const std::string& image, int position, int direct);
    static eng::MenuItemSprite* createButton(const std::string& image, eng::MenuItem::Callback callback, int position,
                                             int direct);
    static eng::MenuItemSprite* createButton(const std::string& image, const std::string& disabledImage,
                                             eng::MenuItem::Callback callback, int position, int direct);
    static void initButton(eng::MenuItemSprite* button, const std::string& image, eng::MenuItem::Callback callback,
                           int position, int direct);
    static void initButton(eng::MenuItemSprite* button, const std::string& image, const std::string& disabledImage,
                           eng::MenuItem::Callback callback, int position, int direct);
    // Offset of the pressed copy inside the normal image's box.
    static eng::Vec2 getButtonPosition(eng::Sprite* sprite, int position);

    static void setParticleTexture(eng::ParticleSystem* particle, int kind, const std::string& name);
};
