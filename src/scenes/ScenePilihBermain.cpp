#include "scenes/ScenePilihBermain.h"

#include "engine/Actions.h"
#include "engine/Ease.h"
#include "engine/SceneRegistry.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "frame/ParviRes.h"
#include "services/ParviAudio.h"

KW_SCENE(ScenePilihBermain);

const std::array<ScenePilihBermain::Game, 6> ScenePilihBermain::kGames = {{
    {"ButtonBermain01MagicGarden1.png", "ButtonBermain01MagicGarden2.png", "SceneBermain01MagicGarden",
     "sfx/title_bermain_magic_garden", {1282, 507}, {232, 507}, 0.1f},
    {"ButtonBermain02MagicWaterPark1.png", "ButtonBermain02MagicWaterPark2.png", "SceneBermain02WaterPark",
     "sfx/title_bermain_magic_water_park", {1209, 507}, {509, 507}, 0.3f},
    {"ButtonBermain03MagicField1.png", "ButtonBermain03MagicField2.png", "SceneBermain03MagicField",
     "sfx/title_bermain_magic_field", {1232, 507}, {782, 507}, 0.5f},
    {"ButtonBermain04QualityControl1.png", "ButtonBermain04QualityControl2.png", "SceneBermain04QualityControl",
     "sfx/title_bermain_quality_control", {-218, 262}, {232, 262}, 0.5f},
    {"ButtonBermain05InsectAttack1.png", "ButtonBermain05InsectAttack2.png", "SceneBermain05InsectAttack",
     "sfx/title_bermain_insect_attack", {-191, 262}, {509, 262}, 0.3f},
    {"ButtonBermain06MatchThree1.png", "ButtonBermain06MatchThree2.png", "SceneBermain06MatchThree",
     "sfx/title_bermain_match_three", {-268, 262}, {782, 262}, 0.1f},
}};

namespace {

const eng::Vec2 kHomeStart{-40, 818};
const eng::Vec2 kHomeEnd{70, 708};

// A plain two-image button: its own pressed picture, not the grey copy.
eng::MenuItemSprite* twoImageButton(const char* normal, const char* pressed, eng::MenuItem::Callback callback) {
    auto* item = eng::MenuItemSprite::create(ParviRes::createSprite(normal), ParviRes::createSprite(pressed),
                                             std::move(callback));
    if (!item) eng::log("ScenePilihBermain: button %s could not be built", normal);
    return item;
}

}  // namespace

bool ScenePilihBermain::hasRoute(int code) {
    if (code == 0) return eng::SceneRegistry::has(kMenuScene);
    if (code >= 1 && code <= 6) return eng::SceneRegistry::has(kGames[static_cast<size_t>(code - 1)].sceneName);
    return false;
}

void ScenePilihBermain::buildContent() {
    background = ParviRes::createSprite("BackgroundPilih.jpg");
    if (background) {
        background->setPosition(512, 384);
        addChild(background);
    }

    using Callback = void (ScenePilihBermain::*)(eng::Ref*);
    static constexpr Callback kCallbacks[6] = {
        &ScenePilihBermain::ButtonBermain01MagicGardenCallback,
        &ScenePilihBermain::ButtonBermain02MagicWaterParkCallback,
        &ScenePilihBermain::ButtonBermain03MagicFieldCallback,
        &ScenePilihBermain::ButtonBermain04QualityControlCallback,
        &ScenePilihBermain::ButtonBermain05InsectAttackCallback,
        &ScenePilihBermain::ButtonBermain06MatchThreeCallback,
    };
    for (size_t i = 0; i < kGames.size(); ++i) {
        const Game& g = kGames[i];
        Callback cb = kCallbacks[i];
        auto* button = twoImageButton(g.normalImage, g.pressedImage, [this, cb](eng::Ref* s) { (this->*cb)(s); });
        gameButtons[i] = button;
        if (!button) continue;
        button->setPosition(g.start);
        button->setTag(kNoShiftTag);
        menu->addChild(button);
    }
    homeButton = twoImageButton("ButtonHome1.png", "ButtonHome2.png", [this](eng::Ref* s) { ButtonHomeCallback(s); });
    if (homeButton) {
        homeButton->setPosition(kHomeStart);
        menu->addChild(homeButton);
    }
}

void ScenePilihBermain::playOpening() {
    freeze = true;
    ParviAudio::playEffect("sfx/title_pilih_bermain");
    for (size_t i = 0; i < kGames.size(); ++i) {
        if (!gameButtons[i]) continue;
        gameButtons[i]->runAction(eng::Sequence::create(eng::DelayTime::create(kGames[i].delay),
                                                        eng::EaseBackOut::create(eng::MoveTo::create(0.5, kGames[i].end))));
    }
    if (homeButton)
        homeButton->runAction(
            eng::Sequence::create(eng::DelayTime::create(0.5), eng::EaseBackOut::create(eng::MoveTo::create(0.5, kHomeEnd))));
    // The buttons answer while they are still sliding in.
    afterOpening();
}

void ScenePilihBermain::chooseGame(int n) {
    if (freeze) return;
    if (!hasRoute(n)) {
        // A game that is not in this build answers its press and leaves the selection as it was.
        eng::log("ScenePilihBermain: game %d (%s) is not in this build", n, kGames[static_cast<size_t>(n - 1)].sceneName);
        ParviAudio::playEffect("sfx/touch");
        return;
    }
    pressButton(n);
}

void ScenePilihBermain::ButtonBermain01MagicGardenCallback(eng::Ref*) { chooseGame(1); }
void ScenePilihBermain::ButtonBermain02MagicWaterParkCallback(eng::Ref*) { chooseGame(2); }
void ScenePilihBermain::ButtonBermain03MagicFieldCallback(eng::Ref*) { chooseGame(3); }
void ScenePilihBermain::ButtonBermain04QualityControlCallback(eng::Ref*) { chooseGame(4); }
void ScenePilihBermain::ButtonBermain05InsectAttackCallback(eng::Ref*) { chooseGame(5); }
void ScenePilihBermain::ButtonBermain06MatchThreeCallback(eng::Ref*) { chooseGame(6); }

void ScenePilihBermain::ButtonHomeCallback(eng::Ref*) {
    if (freeze) return;
    if (!hasRoute(0)) {
        // Without a main menu in the build there is nowhere to go: closing would leave us frozen.
        eng::log("ScenePilihBermain: home asked for %s, which is not in this build", kMenuScene);
        return;
    }
    pressButton(0);
}

void ScenePilihBermain::onBackKey() { ButtonHomeCallback(homeButton); }

void ScenePilihBermain::onLeave() {
    if (goTo != 0) {
        ParviAudio::stopBackgroundMusic();
        ParviAudio::playGameTheme(1, 2);
    }
    if (goTo >= 1 && goTo <= 6) ParviAudio::playEffect(kGames[static_cast<size_t>(goTo - 1)].titleSound);
}

eng::Scene* ScenePilihBermain::routeFor(int code, float& fade) {
    fade = 0.35f;
    if (!hasRoute(code)) return nullptr;
    return eng::SceneRegistry::create(code == 0 ? kMenuScene : kGames[static_cast<size_t>(code - 1)].sceneName);
}
