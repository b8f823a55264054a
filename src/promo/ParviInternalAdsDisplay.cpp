// The drawing side of the house-ads service: the main menu's side panel (more games, store) and
// the exit dialog built from the exit unit's picture.
#include <algorithm>
#include <string>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Ease.h"
#include "engine/Layer.h"
#include "engine/SceneRegistry.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "frame/GlobalVar.h"
#include "frame/ParviRes.h"
#include "frame/Routes.h"
#include "promo/LinkGate.h"
#include "promo/ParviInternalAds.h"
#include "promo/SceneMore.h"
#include "promo/SceneTokoParvi.h"
#include "services/ParviAudio.h"

namespace {

// --- names
constexpr const char* kPanelName = "LAYER_MORE";
constexpr const char* kExitName = "LAYER_EXIT";
constexpr const char* kUsedName = "LAYER_USED";
constexpr const char* kMenuName = "MENU";
constexpr const char* kCloseName = "CLOSE";
// hideExitAds tells the shade from the other children of the exit layer by this tag: the shade
// fades where it is, the rest slides away.
constexpr int kShadeTag = 5;
// The tag on a store item records which kind of picture it shows, and swapItem reads it to choose
// the next one.
constexpr int kItemBajuTag = 1;
constexpr int kItemBukuTag = 2;
constexpr int kBadgeZ = 100;
constexpr int kExitZ = 99;

// --- pictures (loose files, never texture-pack frames)
constexpr const char* kMoreGamesA = "internal/MoreButton/PanelMoreGamesA.png";
constexpr const char* kMoreGamesB = "internal/MoreButton/PanelMoreGamesB.png";
constexpr const char* kIconMore[3] = {"internal/MoreButton/IconMore1.png", "internal/MoreButton/IconMore2.png",
                                      "internal/MoreButton/IconMore3.png"};
constexpr const char* kPanelToko = "internal/StoreButton/PanelToko.png";
constexpr const char* kItemBajuA = "internal/StoreButton/ItemBajuA.png";
constexpr const char* kItemBajuB = "internal/StoreButton/ItemBajuB.png";
constexpr const char* kItemBukuA = "internal/StoreButton/ItemBukuA.png";
constexpr const char* kItemBukuB = "internal/StoreButton/ItemBukuB.png";
// Index 0 is the ID picture and 1 the EN one; addTokoFront picks 1 only when GlobalVar::language
// is 1, so any other value shows ID.
constexpr const char* kTokoFront[2] = {"internal/StoreButton/ID_PanelTokoDepan.png",
                                       "internal/StoreButton/EN_PanelTokoDepan.png"};
constexpr const char* kAdBadge = "internal/AdColor.png";
constexpr const char* kButtonExit = "internal/ExitDialog/ButtonExit.png";
constexpr const char* kButtonInstall = "internal/ExitDialog/ButtonInstall.png";
constexpr const char* kTouch = "sfx/touch";

// --- side panel
constexpr float kSmallPanelScale = 0.7f;
constexpr float kBadgeScale = 0.65f;
constexpr eng::Vec2 kStoreBadgeAt{0, 35};
constexpr float kMoreGamesDelay = 0.15f;
constexpr float kStoreDelay = 0.17f;
constexpr float kPopTime = 0.5f;
constexpr float kIconWidth = 100;
constexpr eng::Vec2 kIconAt{-2, 23};
constexpr float kIconPeriod = 1.0f;
constexpr float kItemTilt = 15;
constexpr float kItemWiggle = 5;
constexpr float kItemWiggleTime = 0.25f;
constexpr eng::Vec2 kTokoFrontAt{0, -25};
constexpr float kTokoFrontScale = 1.05f;
constexpr float kTokoFrontTime = 0.35f;

// --- exit dialog
constexpr float kDialogWidth = 723;
constexpr float kDialogHeight = 547;
// The dialog starts here and moves down by kDrop, so its centre comes to rest at 1152 - 768 = 384.
// At 547 high it then covers y 110.5 to 657.5, and kDialogButtonsY (242) lies inside that. Change
// these values together.
constexpr float kDialogStartY = 1152;
constexpr float kDrop = 768;
constexpr float kDialogDelay = 0.15f;
constexpr float kDialogDropTime = 0.25f;
constexpr float kShadeOpacity = 125;
constexpr float kShadeTime = 0.35f;
// Measured down from kDialogStartY, not from the resting dialog: 1152 - 718 = 434, which is 50
// above the dialog's final centre.
constexpr float kUnitPictureDrop = 718;
constexpr float kUnitPictureScale = 0.8f;
constexpr float kButtonsDelay = 0.25f;
constexpr float kButtonsPopTime = 0.25f;
constexpr float kCloseInset = 25;
constexpr float kDialogButtonsY = 242;
constexpr float kDialogButtonsDx = 120;
constexpr float kHideTime = 0.35f;
constexpr float kByeFade = 0.2f;

using Callback = eng::MenuItem::Callback;

eng::Size window() { return eng::Director::getInstance()->getWinSize(); }

// A button of a loose picture with its grey pressed copy; logged when the picture is missing.
eng::MenuItemSprite* looseButton(const std::string& image, Callback callback, int position) {
    // createButton can give null, and the null is passed on after logging, so each caller has to
    // test the result before using it.
    auto* button = ParviRes::createButton(image, std::move(callback), position, 1);
    if (!button) eng::log("ParviInternalAds: button %s could not be built", image.c_str());
    return button;
}

// Puts `sprite` on both images of `button` at (dx, dy) from its centre; the normal image's copy
// is `sprite` itself. Both copies get z-order z.
void decorate(eng::MenuItemSprite* button, eng::Sprite* sprite, eng::Vec2 at, int z = 0) {
    if (!button || !sprite) return;
    // From here on the node tree holds the sprite, so callers may go on to scale, turn or animate
    // it through the pointer they already have.
    GlobalVar::addChildNodeToButton(sprite, button, false, at.x, at.y);
    // With z 0 the copies keep the order addChildNodeToButton gave them.
    if (z == 0) return;
    for (eng::Node* image : {button->getNormalImage(), button->getSelectedImage()}) {
        if (!image || image->getChildren().empty()) continue;
        // The copy just added is taken to be the last child of each image, so this has to follow
        // the adding directly; with another child added in between, the wrong node would be moved.
        image->reorderChild(image->getChildren().back(), z);
    }
}

eng::Sprite* badge() {
    eng::Sprite* s = eng::Sprite::create(kAdBadge);
    if (s) s->setScale(kBadgeScale);
    return s;
}

eng::Size scaledSize(const eng::Node* n) {
    const eng::Size& s = n->getContentSize();
    return {s.width * n->getScaleX(), s.height * n->getScaleY()};
}

eng::FiniteTimeAction* popTo(float delay, float time, float scale) {
    // ScaleTo starts from the scale the node has when the delay ends, so callers set scale 0
    // first; otherwise the node would stand at full size during the delay and there would be no
    // pop.
    return eng::Sequence::create(eng::DelayTime::create(delay),
                                 eng::EaseBackOut::create(eng::ScaleTo::create(time, scale)));
}

// A press that leaves the app, when links out pass the parental gate: the scene gives way to the
// gate, which does the press's work once it is passed. Without the gate in the build the link
// stays closed and the scene stays usable.
void gatePress(eng::Node* layer, linkgate::Press press) {
    // Tested before anything is stopped or cleaned up, because after layerCleanup the menu could
    // not simply carry on.
    if (!linkgate::available()) {
        ParviAudio::playEffect(kTouch);
        eng::log("ParviInternalAds: %s is not in this build; the link stays closed", routes::kParentalGate);
        return;
    }
    // Running effects are stopped before the touch sound starts; the other way round the touch
    // sound would be cut off as well.
    ParviAudio::stopAllEffects();
    ParviAudio::playEffect(kTouch);
    GlobalVar::layerCleanup(layer);
    // Callers leave `from` null and it is filled in here. This must come before the move below,
    // which hands the whole press to the gate.
    press.from = linkgate::sceneOf(layer);
    linkgate::openGate(std::move(press), routes::kSceneFade);
}

// The more-games and store taps: leave the menu for one of the web pages.
void openPage(eng::Node* layer, const char* name, eng::Scene* (*page)()) {
    // With the gate on, `page` is not called here: the press carries the route name and the fade
    // time, and no work of its own. Without it, the page scene is built and faded in directly.
    if (linkgate::kOn)
        return gatePress(layer, {nullptr, linkgate::Comeback::Plain, name, WebPageScene::kPageFade, nullptr});
    ParviAudio::stopAllEffects();
    ParviAudio::playEffect(kTouch);
    GlobalVar::layerCleanup(layer);
    eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(WebPageScene::kPageFade, page()));
}

// Swaps a store item between its clothes and its book picture, keeping where and how it stands.
void swapItem(eng::Node* node, const char* baju, const char* buku) {
    auto* sprite = dynamic_cast<eng::Sprite*>(node);
    if (!sprite) return;
    // Position, rotation and anchor are saved before the picture changes and put back after it, so
    // an item keeps its foot point and tilt whatever setTexture does to them. Scale is not saved;
    // the swaps run while it is 0.
    eng::Vec2 position = sprite->getPosition();
    float rotation = sprite->getRotation();
    eng::Vec2 anchor = sprite->getAnchorPoint();
    if (sprite->getTag() == kItemBajuTag) {
        sprite->setTexture(buku);
        sprite->setTag(kItemBukuTag);
    } else {
        sprite->setTexture(baju);
        sprite->setTag(kItemBajuTag);
    }
    sprite->setAnchorPoint(anchor);
    sprite->setPosition(position);
    sprite->setRotation(rotation);
}

eng::Sprite* storeItem(eng::MenuItemSprite* store, const char* first, float tilt) {
    eng::Sprite* item = eng::Sprite::create(first);
    if (!item) return nullptr;
    // Hung on the button first and set up afterwards; the anchor at the middle of the lower edge
    // makes the item grow and tilt from its foot.
    decorate(store, item, {0, 0});
    GlobalVar::setAnchor(item, {0.5f, 0});
    item->setScale(0);
    // The first picture has to be one of the Baju pictures, as this tag makes the first swap go to
    // the Buku one.
    item->setTag(kItemBajuTag);
    item->setRotation(tilt);
    return item;
}

eng::FiniteTimeAction* wiggle(float first) {
    // The four turns add up to zero, so the item is back at its own tilt after each round and does
    // not drift under RepeatForever. They take 4 x 0.25 = 1 second.
    return eng::Sequence::create(eng::RotateBy::create(kItemWiggleTime, first),
                                 eng::RotateBy::create(kItemWiggleTime, -first),
                                 eng::RotateBy::create(kItemWiggleTime, first),
                                 eng::RotateBy::create(kItemWiggleTime, -first));
}

eng::FiniteTimeAction* swapping(const char* baju, const char* buku) {
    return eng::CallFuncN::create([baju, buku](eng::Node* n) { swapItem(n, baju, buku); });
}

void animateStoreItems(eng::MenuItemSprite* store) {
    // One round lasts 0.5 + 1 + 1 + 1 + 0.5 + 0.5 = 4.5 seconds, with the swap at its end while
    // the scale is 0, so the change of picture is not seen. This item shows ItemBajuB once, then
    // ItemBukuA and ItemBajuA in turn.
    if (eng::Sprite* x1 = storeItem(store, kItemBajuB, -kItemTilt)) {
        x1->runAction(eng::RepeatForever::create(eng::Sequence::create(
            eng::EaseBackOut::create(eng::ScaleTo::create(kPopTime, 1)), eng::DelayTime::create(1),
            wiggle(-kItemWiggle), eng::DelayTime::create(1), eng::EaseBackIn::create(eng::ScaleTo::create(kPopTime, 0)),
            eng::DelayTime::create(0.5), swapping(kItemBajuA, kItemBukuA))));
    }
    // Also 4.5 seconds a round (0.5 + 0.5 + 0.5 + 1 + 1.5 + 0.5), so the two items stay in step:
    // both wiggle from 1.5 to 2.5 seconds, in opposite directions, and this one appears and leaves
    // half a second after the other. A change to one sum needs the same change in the other.
    if (eng::Sprite* x2 = storeItem(store, kItemBajuA, kItemTilt)) {
        x2->runAction(eng::RepeatForever::create(eng::Sequence::create(
            eng::DelayTime::create(0.5), eng::EaseBackOut::create(eng::ScaleTo::create(kPopTime, 1)),
            eng::DelayTime::create(0.5), wiggle(kItemWiggle), eng::DelayTime::create(1.5),
            eng::EaseBackIn::create(eng::ScaleTo::create(kPopTime, 0)), swapping(kItemBajuB, kItemBukuB))));
    }
}

void animateIcon(eng::MenuItemSprite* more) {
    eng::Sprite* icon = eng::Sprite::create(kIconMore[0]);
    // The width is a divisor below, so a picture without one is given up here.
    if (!icon || icon->getContentSize().width <= 0) return;
    // Worked out from the first picture only and kept for all three: a 200 wide picture gives 0.5.
    // The other two need the same width to appear at the same size.
    icon->setScale(kIconWidth / icon->getContentSize().width);
    decorate(more, icon, kIconAt);
    auto show = [](const char* file) {
        return eng::CallFuncN::create([file](eng::Node* n) {
            if (auto* s = dynamic_cast<eng::Sprite*>(n)) s->setTexture(file);
        });
    };
    // Each picture stays for one second, and the last step returns to the first one, so the loop
    // of three seconds joins up without a jump.
    icon->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::DelayTime::create(kIconPeriod), show(kIconMore[1]), eng::DelayTime::create(kIconPeriod),
                              show(kIconMore[2]), eng::DelayTime::create(kIconPeriod), show(kIconMore[0]))));
}

void addTokoFront(eng::MenuItemSprite* store) {
    eng::Sprite* front = eng::Sprite::create(kTokoFront[GlobalVar::language == 1 ? 1 : 0]);
    if (!front) return;
    decorate(store, front, kTokoFrontAt);
    front->runAction(eng::RepeatForever::create(eng::Sequence::create(
        eng::ScaleTo::create(kTokoFrontTime, kTokoFrontScale), eng::ScaleTo::create(kTokoFrontTime, 1))));
}

}  // namespace

void ParviInternalAds::addSideAds(eng::Node* layer, eng::Vec2 storePosition, int zOrder, int type) {
    if (!layer) {
        eng::log("ParviInternalAds::addSideAds: no layer");
        return;
    }
    // Asking is what counts a display: each icon unit with a picture is reported once per build.
    for (const AdsStruct& unit : std::vector<AdsStruct>(adsVector))
        if (unit.kind == kKindIcon) isAdLoaded(unit.idUnit);

    // Types 1 and 2 shrink only the more-games button; the store button pops to full size for
    // every type.
    const float g = type == 1 || type == 2 ? kSmallPanelScale : 1.0f;
    const eng::Size win = window();
    auto* panel = eng::Layer::create();
    panel->setName(kPanelName);
    // Undoes the layer's own x offset, so x 0 in the panel is the window's left edge even when the
    // layer is shifted.
    panel->setPositionX(-layer->getPositionX());
    layer->addChild(panel, zOrder);
    auto* menu = eng::Menu::create();
    menu->setPosition(0, 0);
    panel->addChild(menu);

    // Type 2 takes its own picture from the start: swapping the images later would drop the
    // badge and the icon put on the first ones.
    const bool bottom = type == 2;
    auto* more = looseButton(bottom ? kMoreGamesB : kMoreGamesA,
                             [layer](eng::Ref*) { openPage(layer, routes::kMoreApps, &SceneMore::scene); }, bottom ? 6 : 8);
    auto* store = looseButton(kPanelToko, [layer](eng::Ref*) { openPage(layer, routes::kStore, &SceneTokoParvi::scene); }, 0);

    if (more) {
        more->setCascadeColorEnabled(true);
        more->setCascadeOpacityEnabled(true);
        const eng::Size s = more->getContentSize();
        if (eng::Sprite* b = badge()) {
            // Lower-right corner on the button's lower-right corner.
            eng::Size bs = scaledSize(b);
            // Offsets count from the button's centre. For a 200 x 100 button and a badge of 26 x
            // 13 after scaling, this gives x 100 - 13 = 87 and y -50 + 6.5 = -43.5.
            decorate(more, b, {s.width * 0.5f - bs.width * 0.5f, -s.height * 0.5f + bs.height * 0.5f}, kBadgeZ);
        }
        // Half the scaled size keeps the button flush with the window's edge once it has popped.
        // In a window 768 high, a picture 200 high at 0.7 has its centre at 70 for type 2 and at
        // 768 - 70 = 698 for type 1.
        float y = bottom ? s.height * 0.5f * g : win.height - s.height * 0.5f * g;
        more->setPosition(s.width * 0.5f * g, y);
        more->setScale(0);
        menu->addChild(more);
        more->runAction(popTo(kMoreGamesDelay, kPopTime, g));
        animateIcon(more);
    }
    if (store) {
        store->setCascadeColorEnabled(true);
        store->setCascadeOpacityEnabled(true);
        if (eng::Sprite* b = badge()) decorate(store, b, kStoreBadgeAt, kBadgeZ);
        // storePosition is given in the layer's coordinates, and the panel is shifted by minus the
        // layer's x, so that x is added back. With the layer at 100 and a store x of 300, the
        // button gets 400 in the panel, which is 300 in the layer again.
        store->setPosition(storePosition.x + layer->getPositionX(), storePosition.y);
        store->setScale(0);
        menu->addChild(store);
        store->runAction(popTo(kStoreDelay, kPopTime, 1));
        animateStoreItems(store);
        // Added after the items, so that at equal z-order the front is drawn over them.
        addTokoFront(store);
    }
}

void ParviInternalAds::setSideAdsVisible(eng::Node* layer, bool visible) {
    if (!layer) return;
    // Found by name, so a layer that never got side ads is simply left alone.
    if (eng::Node* panel = layer->getChildByName(kPanelName)) panel->setVisible(visible);
}

void ParviInternalAds::showExitAds(eng::Node* layer, eng::MenuItem::Callback onClose, eng::Sprite* dialog,
                                   eng::MenuItemSprite* closeButton) {
    if (!layer) {
        eng::log("ParviInternalAds::showExitAds: no layer");
        return;
    }
    // The request flag is used up and the showing flag set only once a layer is known; hideExitAds
    // clears the second one again.
    shouldShowExitAds = false;
    isShowingExitAds = true;
    const eng::Size win = window();
    const float cx = win.width * 0.5f;

    auto* exitLayer = eng::Layer::create();
    exitLayer->setName(kExitName);
    exitLayer->setPositionX(-layer->getPositionX());
    layer->addChild(exitLayer, kExitZ);

    auto* shade = eng::LayerColor::create(eng::Color4B(0, 0, 0, 255), win.width, win.height);
    shade->setOpacity(0);
    shade->setTag(kShadeTag);
    // The shade is made with full alpha, set to 0 and faded to 125 of 255, so the scene behind
    // ends up about half dark.
    shade->runAction(eng::FadeTo::create(kShadeTime, static_cast<uint8_t>(kShadeOpacity)));
    exitLayer->addChild(shade);

    if (dialog) {
        const eng::Size ds = dialog->getContentSize();
        // Width and height are scaled separately, so the picture always fills 723 x 547 and its
        // proportions may change. The size test keeps an empty picture from dividing by zero.
        if (ds.width > 0 && ds.height > 0) dialog->setScale(kDialogWidth / ds.width, kDialogHeight / ds.height);
        dialog->setPosition(cx, kDialogStartY);
        dialog->runAction(eng::Sequence::create(
            eng::DelayTime::create(kDialogDelay),
            eng::EaseSineOut::create(eng::MoveBy::create(kDialogDropTime, eng::Vec2(0, -kDrop)))));
        exitLayer->addChild(dialog);
    } else {
        eng::log("ParviInternalAds::showExitAds: no dialog picture; the dialog shows its buttons only");
    }

    auto* menu = eng::Menu::create();
    // hideExitAds reaches the close button through this name and kCloseName, so both have to stay
    // set.
    menu->setName(kMenuName);
    menu->setPosition(0, 0);
    exitLayer->addChild(menu, 1);

    // The unit's picture opens the same link as install, so both pass the gate when links out do.
    auto install = [layer](eng::Ref*) {
        if (linkgate::kOn)
            return gatePress(layer, {nullptr, linkgate::Comeback::ExitDialog, nullptr, 0,
                                     [] { ParviInternalAds::openAd(exitUnit()); }});
        ParviAudio::playEffect(kTouch);
        ParviInternalAds::openAd(exitUnit());
    };
    // The click handler looks up exitUnit() when it is pressed, while the picture is chosen now.
    // The work given to the gate captures nothing, so it does not depend on this layer still being
    // there.
    if (auto* picture = looseButton(getAdImagePath(exitUnit()), install, 0)) {
        picture->setPosition(cx, kDialogStartY - kUnitPictureDrop);
        picture->setScale(0);
        // The picture is the button: one larger than the dialog would catch taps all over the
        // screen, so it is shown smaller then, never larger than the dialog.
        const eng::Size ps = picture->getContentSize();
        float scale = kUnitPictureScale;
        // The smallest of the three wins: a 1000 x 1000 picture gets min(0.8, 0.723, 0.547) =
        // 0.547, while a 500 x 500 one keeps 0.8 and is shown 400 wide.
        if (ps.width > 0 && ps.height > 0) scale = std::min({scale, kDialogWidth / ps.width, kDialogHeight / ps.height});
        picture->runAction(popTo(kButtonsDelay, kButtonsPopTime, scale));
        menu->addChild(picture);
    }

    if (closeButton) {
        // A ready-made button may still hang in the caller's tree.
        eng::RefPtr<eng::MenuItemSprite> keep(closeButton);
        // `keep` holds the button while it has no parent; without it, leaving the old tree could
        // free it before the new menu takes it. Passing false leaves its actions and callbacks in
        // place.
        if (closeButton->getParent()) closeButton->removeFromParentAndCleanup(false);
        closeButton->setName(kCloseName);
        closeButton->setCallback(std::move(onClose));
        // Set in from the dialog's upper-right corner by 25 each way. In a window 768 high, y is
        // 384 + 273.5 - 25 = 632.5, and x is 336.5 right of the middle.
        closeButton->setPosition(cx + kDialogWidth * 0.5f - kCloseInset, win.height * 0.5f + kDialogHeight * 0.5f - kCloseInset);
        closeButton->setScale(0);
        closeButton->runAction(popTo(kButtonsDelay, kButtonsPopTime, 1));
        menu->addChild(closeButton);
    } else {
        eng::log("ParviInternalAds::showExitAds: no close button; back still closes the dialog");
    }

    // The route is checked first, so that without it the music, the layer and the dialog stay as
    // they are.
    auto* exitButton = looseButton(kButtonExit, [layer](eng::Ref*) {
        if (!eng::SceneRegistry::has(routes::kBye)) {
            ParviAudio::playEffect(kTouch);
            eng::log("ParviInternalAds: exit pressed, but %s is not in this build; the dialog stays", routes::kBye);
            return;
        }
        GlobalVar::layerCleanup(layer);
        ParviAudio::stopAllEffects();
        ParviAudio::stopBackgroundMusic();
        ParviAudio::playEffect(kTouch);
        if (eng::Scene* bye = eng::SceneRegistry::create(routes::kBye))
            eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(kByeFade, bye));
    }, 0);
    auto* installButton = looseButton(kButtonInstall, install, 0);
    if (installButton) {
        installButton->setCascadeColorEnabled(true);
        installButton->setCascadeOpacityEnabled(true);
        if (eng::Sprite* b = badge()) {
            // Upper-right corner on the button's upper-right corner.
            const eng::Size s = installButton->getContentSize();
            eng::Size bs = scaledSize(b);
            decorate(installButton, b, {s.width * 0.5f - bs.width * 0.5f, s.height * 0.5f - bs.height * 0.5f}, kBadgeZ);
        }
    }
    eng::MenuItemSprite* order[2] = {exitButton, installButton};
    for (int i = 0; i < 2; ++i) {
        eng::MenuItemSprite* button = order[i];
        if (!button) continue;
        // The place depends on the index, exit at 120 left of the middle and install at 120 right,
        // so a button that could not be built leaves a gap and the other does not move.
        button->setPosition(cx + (i == 0 ? -kDialogButtonsDx : kDialogButtonsDx), kDialogButtonsY);
        button->setScale(0);
        button->runAction(popTo(kButtonsDelay, kButtonsPopTime, 1));
        menu->addChild(button);
    }
}

void ParviInternalAds::showExitAds(eng::Node* layer, eng::MenuItem::Callback onClose, const std::string& dialogImage,
                                   const std::string& closeImage) {
    eng::Sprite* dialog = ParviRes::createSprite(dialogImage);
    // Built without the close action; the other overload sets onClose on it. Either part may be
    // null there, and the logs below add the file path that overload does not know.
    eng::MenuItemSprite* close = ParviRes::createButton(closeImage, 0, 0);
    if (!dialog) eng::log("ParviInternalAds::showExitAds: no dialog picture %s", dialogImage.c_str());
    if (!close) eng::log("ParviInternalAds::showExitAds: no close button %s", closeImage.c_str());
    showExitAds(layer, std::move(onClose), dialog, close);
}

void ParviInternalAds::hideExitAds(eng::Node* layer) {
    if (!layer) return;
    // Holds the layer for the whole function, so it stays valid even if the close callback takes
    // it out of the tree.
    eng::RefPtr<eng::Node> exitLayer(layer->getChildByName(kExitName));
    if (!exitLayer) return;
    // Renamed before the close callback runs: a callback that hides the dialog itself then
    // finds nothing, instead of coming back here for ever.
    exitLayer->setName(kUsedName);
    // Cleared before the callback runs, so the callback already sees the dialog as closed.
    // Activating the button runs the same callback as a tap: a tap whose callback calls
    // hideExitAds runs it a second time from here, nested in the first, so it must bear that.
    isShowingExitAds = false;
    if (eng::Node* menu = exitLayer->getChildByName(kMenuName))
        if (auto* close = dynamic_cast<eng::MenuItem*>(menu->getChildByName(kCloseName))) close->activate();
    // Works on a copy of the child list. The dialog and the menu, with all its buttons, go up by
    // 768 while the shade fades.
    for (eng::Node* child : std::vector<eng::Node*>(exitLayer->getChildren())) {
        if (child->getTag() == kShadeTag)
            child->runAction(eng::FadeOut::create(kHideTime));
        else
            child->runAction(eng::MoveBy::create(kHideTime, eng::Vec2(0, kDrop)));
    }
    // The wait equals the length of the moves, so the layer goes when they end. Until then it
    // carries the used name and cannot be mistaken for a new dialog.
    exitLayer->runAction(eng::Sequence::create(eng::DelayTime::create(kHideTime), eng::RemoveSelf::create()));
}
