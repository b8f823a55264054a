/*
 * Turns picture names into sprites, buttons and particle textures, with the shared mode deciding
 * where a name is looked up. Buttons are assembled from loadImage and pressedCopy, which go
 * through createSprite unless the caller asks for a direct file. In mode 1 the pack holding a
 * frame has to be loaded before a sprite or particle texture asks for it by name. Changing mode
 * affects later lookups only; sprites already made keep their picture.
 */
#include "frame/ParviRes.h"

#include "engine/FileUtils.h"
#include "engine/Particles.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "engine/Trace.h"

int ParviRes::mode = 1;

namespace {

std::string packBase(const std::string& name) { return "tpack/" + name; }

// The one picture every sprite shows in preview mode.
std::string previewPicture() {
    // A trailing slash is dropped so that the join below yields exactly one, whether or not the
    // path came with it.
    std::string dir = eng::FileUtils::getInstance()->getWritablePath();
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir + "/SceneRead/BGScene.png";
}

// A non-zero direct takes the name as a file path as it stands, without the "gfx/" prefix and
// whatever the mode.
eng::Sprite* loadImage(const std::string& name, int direct) {
    return direct ? eng::Sprite::create(name) : ParviRes::createSprite(name);
}

// The pressed copy: the same picture, smaller and grey, shrunk towards the chosen edge or corner.
eng::Sprite* pressedCopy(const std::string& image, int position, int direct) {
    eng::Sprite* pressed = loadImage(image, direct);
    if (!pressed) return nullptr;
    pressed->setScale(0.9f);
    pressed->setColor(eng::Color3B::GRAY);
    // The offset is worked out from the content size, which setScale leaves unchanged, so scaling
    // first does not disturb it.
    pressed->setPosition(ParviRes::getButtonPosition(pressed, position));
    return pressed;
}

}  // namespace

void ParviRes::loadTexturePack(const std::string& name) {
    // Packs matter to frame lookups only, so the other modes skip them. Unloading makes the same
    // test: a pack loaded in mode 1 is released only if mode is 1 again by then.
    if (mode != 1) return;
    std::string base = packBase(name);
    eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(base + ".plist", base + ".png");
}

void ParviRes::unloadTexturePack(const std::string& name) {
    if (mode != 1) return;
    eng::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(packBase(name) + ".plist");
}

eng::Sprite* ParviRes::createSprite(const std::string& name) {
    switch (mode) {
        case 0: return eng::Sprite::create("gfx/" + name);
        case 1: return eng::Sprite::createWithSpriteFrameName(name);
        case 2: return eng::Sprite::create(previewPicture());
        // An unknown mode gives null, which callers must be ready for.
        default:
            eng::log("ParviRes::createSprite: no image source for mode %d (asked for %s)", mode, name.c_str());
            return nullptr;
    }
}

// Gives an existing sprite a new picture by the same mode rules as createSprite. An unknown mode
// leaves the sprite as it was, without a log line.
void ParviRes::initSprite(eng::Sprite* sprite, const std::string& name) {
    if (!sprite) {
        eng::log("ParviRes::initSprite: no sprite for %s", name.c_str());
        return;
    }
    switch (mode) {
        case 0: sprite->initWithFile("gfx/" + name); break;
        case 1: sprite->initWithSpriteFrameName(name); break;
        case 2: sprite->initWithFile(previewPicture()); break;
        default: break;
    }
}

eng::MenuItemSprite* ParviRes::createButton(const std::string& image, int position, int direct) {
    return createButton(image, nullptr, position, direct);
}

eng::MenuItemSprite* ParviRes::createButton(const std::string& image, eng::MenuItem::Callback callback,
                                            int position, int direct) {
    eng::Sprite* normal = loadImage(image, direct);
    eng::Sprite* pressed = pressedCopy(image, position, direct);
    // No disabled image is given here, unlike initButton's short form, which reuses the normal
    // picture for that state.
    return eng::MenuItemSprite::create(normal, pressed, nullptr, std::move(callback));
}

eng::MenuItemSprite* ParviRes::createButton(const std::string& image, const std::string& disabledImage,
                                            eng::MenuItem::Callback callback, int position, int direct) {
    eng::Sprite* normal = loadImage(image, direct);
    eng::Sprite* pressed = pressedCopy(image, position, direct);
    // The disabled picture stays at full size and colour; only the pressed one is shrunk and
    // tinted.
    eng::Sprite* disabled = loadImage(disabledImage, direct);
    return eng::MenuItemSprite::create(normal, pressed, disabled, std::move(callback));
}

void ParviRes::initButton(eng::MenuItemSprite* button, const std::string& image, eng::MenuItem::Callback callback,
                          int position, int direct) {
    // The same name serves as normal and disabled picture, so the disabled state looks like the
    // normal one.
    initButton(button, image, image, std::move(callback), position, direct);
}

void ParviRes::initButton(eng::MenuItemSprite* button, const std::string& image, const std::string& disabledImage,
                          eng::MenuItem::Callback callback, int position, int direct) {
    if (!button) {
        eng::log("ParviRes::initButton: no button for %s", image.c_str());
        return;
    }
    eng::Sprite* normal = loadImage(image, direct);
    eng::Sprite* pressed = pressedCopy(image, position, direct);
    eng::Sprite* disabled = loadImage(disabledImage, direct);
    button->initWithNormalSprite(normal, pressed, disabled, std::move(callback));
}

// Shares out the tenth of the size that the pressed copy loses; the 0.9 here must match the scale
// in pressedCopy. For a 200 x 100 picture the slack is 20 x 10: position 0 gives (10, 5), which
// centres the copy, 2 gives (20, 10), the far corner, and 6 gives (0, 0). Any value outside 0 to 7
// gives (0, 10). A null sprite gives a zero offset.
eng::Vec2 ParviRes::getButtonPosition(eng::Sprite* sprite, int position) {
    if (!sprite) return {};
    const eng::Size& s = sprite->getContentSize();
    float dw = s.width - s.width * 0.9f;
    float dh = s.height - s.height * 0.9f;
    switch (position) {
        case 0: return {dw * 0.5f, dh * 0.5f};
        case 1: return {dw * 0.5f, dh};
        case 2: return {dw, dh};
        case 3: return {dw, dh * 0.5f};
        case 4: return {dw, 0};
        case 5: return {dw * 0.5f, 0};
        case 6: return {0, 0};
        case 7: return {0, dh * 0.5f};
        default: return {0, dh};
    }
}

void ParviRes::setParticleTexture(eng::ParticleSystem* particle, int kind, const std::string& name) {
    if (!particle) {
        eng::log("ParviRes::setParticleTexture: no particle system for %s", name.c_str());
        return;
    }
    // Kinds name the engine's eleven ready-made systems; they all take a texture the same way.
    if (kind < 0 || kind > 10) return;
    // Mode 2 matches neither branch, so the system keeps the texture it has; so does a picture or
    // frame that is not found.
    if (mode == 0) {
        if (auto* tex = eng::TextureCache::getInstance()->addImage("gfx/" + name, "ParviRes::setParticleTexture"))
            particle->setTexture(tex);
    } else if (mode == 1) {
        // The frame's own rectangle, so the particles show that picture and not the whole sheet.
        if (auto* frame = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name, "ParviRes::setParticleTexture"))
            particle->setTextureWithRect(frame->getTexture(), frame->getRect());
    }
}
