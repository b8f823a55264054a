#include "frame/SceneBase.h"

#include <vector>

#include "bridge/ParviAnalytics.h"
#include "frame/GlobalVar.h"
#include "services/ParviAudio.h"

namespace {
constexpr const char* kMusicKeeperKey = "checkMusic";
}

bool SceneBase::init() {
    if (!eng::Layer::init()) return false;
    ParviAnalytics::logScreen(screenName());

    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    if (hasTouchListener()) {
        auto* touch = eng::EventListenerTouchOneByOne::create();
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

    freeze = false;
    goTo = 0;

    // The menu exists before the content so that buildContent can fill it; a scene that wants
    // it at a particular place among its children adds it itself.
    menu = createMenu();
    buildContent();
    if (menu && !menu->getParent()) addChild(menu, menuZOrder());

    if (hasLayoutShift()) {
        float rx = GlobalVar::relativeSize.x;
        std::vector<eng::Node*> children(getChildren().begin(), getChildren().end());
        for (eng::Node* child : children)
            if (child->getTag() != kNoShiftTag) child->setPositionX(child->getPositionX() + rx);
    }

    playOpening();
    return true;
}

void SceneBase::playOpening() {
    freeze = true;
    afterOpening();
}

void SceneBase::afterOpening() { freeze = false; }

void SceneBase::playClosing() {
    freeze = true;
    afterClosing();
}

void SceneBase::afterClosing() {
    GlobalVar::layerCleanup(this);
    ParviAudio::stopAllEffects();
    onLeave();
    float fade = 0.35f;
    if (eng::Scene* next = routeFor(goTo, fade)) replaceWith(next, fade);
}

void SceneBase::unfreeze() { freeze = false; }

void SceneBase::pressButton(int code) {
    if (freeze) return;
    goTo = code;
    playClosing();
    // After the closing on purpose: where the closing is immediate the tap is heard in the fade.
    ParviAudio::playEffect("sfx/touch");
}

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

void SceneBase::onKeyPressed(eng::KeyCode key, eng::Event*) {
    if (key == eng::KeyCode::KEY_BACK) onBackKey();
}

void SceneBase::startMusicKeeper() {
    schedule([this](float dt) { checkMusic(dt); }, 0.5f, kMusicKeeperKey);
}

void SceneBase::checkMusic(float) {
    if (!ParviAudio::isBackgroundMusicPlaying()) ParviAudio::playGameTheme(1, 3);
}
