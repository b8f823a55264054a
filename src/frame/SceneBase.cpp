/*
 * Runs a scene from build to departure. init() sets up listeners, menu, content and layout shift
 * in turn, then hands over to the opening, which thaws the scene. A button press stores its code
 * in goTo and starts the closing, which cleans up and replaces the scene by the route of that
 * code. The freeze flag ties the two ends together: it is set during opening and closing, and
 * presses are ignored meanwhile unless they ask otherwise.
 */
#include "frame/SceneBase.h"

#include <vector>

#include "bridge/ParviAnalytics.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "frame/GlobalVar.h"
#include "frame/ParviRes.h"
#include "services/ParviAudio.h"

namespace {
constexpr const char* kMusicKeeperKey = "checkMusic";
constexpr float kMusicKeeperPeriod = 0.5f;
constexpr const char* kTouchSound = "sfx/touch";
}

bool SceneBase::init() {
    if (!eng::Layer::init()) return false;
    if (reportsScreenAtBuild()) reportScreen();

    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    if (hasTouchListener()) {
        auto* touch = eng::EventListenerTouchOneByOne::create();
        // onTouchBegan claims the touch by default, and a claimed touch is then kept from
        // listeners behind this layer.
        touch->setSwallowTouches(true);
        touch->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
        touch->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchMoved(t, e); };
        touch->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
        touch->onTouchCancelled = [this](eng::Touch* t, eng::Event* e) { onTouchCancelled(t, e); };
        dispatcher->addEventListenerWithSceneGraphPriority(touch, this);
    }
    if (hasKeyListener()) {
        auto* keys = eng::EventListenerKeyboard::create();
        keys->onKeyPressed = [this](eng::KeyCode k, eng::Event* e) { onKeyPressed(k, e); };
        keys->onKeyReleased = [this](eng::KeyCode k, eng::Event* e) { onKeyReleased(k, e); };
        dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
    }

    // Reset before buildContent, so content starts from a known state; playOpening sets freeze
    // again before the scene is shown as ready.
    freeze = false;
    goTo = 0;

    // The menu exists before the content so that buildContent can fill it; a scene that wants
    // it at a particular place among its children adds it itself.
    menu = createMenu();
    buildContent();
    // A menu that buildContent has already given a parent is left where it is, since a node can
    // have only one.
    if (menu && !menu->getParent()) addChild(menu, menuZOrder());

    if (hasLayoutShift()) {
        float rx = GlobalVar::relativeSize.x;
        std::vector<eng::Node*> children(getChildren().begin(), getChildren().end());
        // Only direct children move, and menu items follow their menu: with a margin of 100 the
        // menu goes from 0 to 100, and an item at 300 inside it shows at 400.
        for (eng::Node* child : children)
            if (child->getTag() != kNoShiftTag) child->setPositionX(child->getPositionX() + rx);
    }

    afterLayout();
    playOpening();
    return true;
}

// An override with a timed entrance must still reach afterOpening, or the scene stays frozen.
void SceneBase::playOpening() {
    freeze = true;
    afterOpening();
}

void SceneBase::afterOpening() { unfreeze(); }

void SceneBase::playClosing() {
    freeze = true;
    afterClosing();
}

void SceneBase::afterClosing() {
    if (closingCleanup() == Cleanup::Tree)
        GlobalVar::layerCleanup(this);
    else
        stopAllActions();
    // Effects stop before onLeave so that a sound started there survives.
    ParviAudio::stopAllEffects();
    onLeave();
    // Looked up after onLeave, so a goTo changed there still counts. A code without a scene ends
    // here with freeze still set; pressRouted turns such a code away beforehand.
    Route route = routeFor(goTo);
    if (!route.scene) return;
    if (eng::Scene* next = eng::SceneRegistry::create(route.scene)) replaceWith(next, route.fade);
}

void SceneBase::unfreeze() { freeze = false; }

void SceneBase::reportScreen() { ParviAnalytics::logScreen(screenName()); }

void SceneBase::pressButton(int code, bool ignoreFreeze) {
    if (freeze && !ignoreFreeze) return;
    // Stored before the closing starts, because the default closing reads it at once. The closing
    // sets freeze, which makes a second tap do nothing.
    goTo = code;
    playClosing();
    // After the closing on purpose: where the closing is immediate the tap is heard in the fade.
    ParviAudio::playEffect(kTouchSound);
}

void SceneBase::pressRouted(int code, bool ignoreFreeze, const char* staying) {
    if (freeze && !ignoreFreeze) return;
    // Tested before goTo or freeze is touched, so a refused press leaves the scene's state
    // unchanged.
    if (!hasRoute(code)) {
        const char* next = routeFor(code).scene;
        eng::log("%s: %s is not in this build; %s", getTypeName(), next ? next : "(no scene)", staying);
        ParviAudio::playEffect(kTouchSound);
        return;
    }
    pressButton(code, ignoreFreeze);
}

void SceneBase::ButtonHomeCallback(eng::Ref*) { pressButton(0); }

// A null scene changes nothing, and a fade of zero or less cuts straight over.
void SceneBase::replaceWith(eng::Scene* next, float fade) {
    if (!next) return;
    auto* director = eng::Director::getInstance();
    if (fade > 0)
        director->replaceScene(eng::TransitionFade::create(fade, next));
    else
        director->replaceScene(next);
}

eng::Menu* SceneBase::createMenu() {
    eng::Menu* m = eng::Menu::create();
    if (m) m->setPosition(0, 0);
    return m;
}

eng::MenuItemSprite* SceneBase::twoImageButton(const std::string& normal, const std::string& pressed,
                                               eng::MenuItem::Callback callback) const {
    // The normal picture asked for first on every target: arguments are evaluated in an order
    // of the compiler's choosing, which GCC makes right to left on x86-64 and left to right on ARM.
    eng::Sprite* normalImage = ParviRes::createSprite(normal);
    eng::Sprite* pressedImage = ParviRes::createSprite(pressed);
    auto* item = eng::MenuItemSprite::create(normalImage, pressedImage, std::move(callback));
    if (!item) eng::log("%s: button %s could not be built", getTypeName(), normal.c_str());
    return item;
}

eng::MenuItemSprite* SceneBase::addHomeButton(eng::Vec2 pos) {
    homeButton = twoImageButton("ButtonHome1.png", "ButtonHome2.png", [this](eng::Ref* s) { ButtonHomeCallback(s); });
    // The member is already overwritten at this point, so a failed build leaves it null and the
    // back key does nothing.
    if (!homeButton) return nullptr;
    homeButton->setPosition(pos);
    if (menu) menu->addChild(homeButton);
    return homeButton;
}

void SceneBase::onKeyPressed(eng::KeyCode key, eng::Event*) {
    if (key == eng::KeyCode::KEY_BACK) onBackKey();
}

void SceneBase::onBackKey() {
    // Through the button itself, so the back key obeys what the button obeys (freeze, enabled).
    if (homeButton) homeButton->activate();
}

// A scene that wants its music kept going calls this itself; init() does not. The check runs every
// half second, so a silence lasts about that long before the theme is started again.
void SceneBase::startMusicKeeper() {
    schedule([this](float dt) { checkMusic(dt); }, kMusicKeeperPeriod, kMusicKeeperKey);
}

void SceneBase::checkMusic(float) {
    if (!ParviAudio::isBackgroundMusicPlaying()) ParviAudio::playGameTheme(1, 3);
}
