#include "scenes/ScenePilihBermain.h"

#include "engine/Actions.h"
#include "engine/Ease.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "frame/ParviRes.h"
#include "services/ParviAudio.h"

KW_SCENE(ScenePilihBermain);

const std::array<ScenePilihBermain::Game, routes::kGameCount> ScenePilihBermain::kGames = {{
    {"ButtonBermain01MagicGarden1.png", "ButtonBermain01MagicGarden2.png", "sfx/title_bermain_magic_garden",
     {1282, 507}, {232, 507}, 0.1f},
    {"ButtonBermain02MagicWaterPark1.png", "ButtonBermain02MagicWaterPark2.png", "sfx/title_bermain_magic_water_park",
     {1209, 507}, {509, 507}, 0.3f},
    {"ButtonBermain03MagicField1.png", "ButtonBermain03MagicField2.png", "sfx/title_bermain_magic_field",
     {1232, 507}, {782, 507}, 0.5f},
    {"ButtonBermain04QualityControl1.png", "ButtonBermain04QualityControl2.png", "sfx/title_bermain_quality_control",
     {-218, 262}, {232, 262}, 0.5f},
    {"ButtonBermain05InsectAttack1.png", "ButtonBermain05InsectAttack2.png", "sfx/title_bermain_insect_attack",
     {-191, 262}, {509, 262}, 0.3f},
    {"ButtonBermain06MatchThree1.png", "ButtonBermain06MatchThree2.png", "sfx/title_bermain_match_three",
     {-268, 262}, {782, 262}, 0.1f},
}};

namespace {

// --- tuning
const eng::Vec2 kBackgroundAt{512, 384};
const eng::Vec2 kHomeStart{-40, 818};
const eng::Vec2 kHomeEnd{70, 708};
constexpr double kSlideTime = 0.5;
constexpr double kHomeDelay = 0.5;

const ScenePilihBermain::Game& gameOf(int n) { return ScenePilihBermain::kGames[static_cast<size_t>(n - 1)]; }

}  // namespace

// --- build

void ScenePilihBermain::buildContent() {
    background = ParviRes::createSprite("BackgroundPilih.jpg");
    if (background) {
        background->setPosition(kBackgroundAt);
        addChild(background);
    }

    using Callback = void (ScenePilihBermain::*)(eng::Ref*);
    static constexpr Callback kCallbacks[routes::kGameCount] = {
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
    addHomeButton(kHomeStart);
}

// --- opening

void ScenePilihBermain::playOpening() {
    freeze = true;
    ParviAudio::playEffect("sfx/title_pilih_bermain");
    for (size_t i = 0; i < kGames.size(); ++i) {
        if (!gameButtons[i]) continue;
        gameButtons[i]->runAction(
            eng::Sequence::create(eng::DelayTime::create(kGames[i].delay),
                                  eng::EaseBackOut::create(eng::MoveTo::create(kSlideTime, kGames[i].end))));
    }
    if (homeButton)
        homeButton->runAction(eng::Sequence::create(eng::DelayTime::create(kHomeDelay),
                                                    eng::EaseBackOut::create(eng::MoveTo::create(kSlideTime, kHomeEnd))));
    // The buttons answer while they are still sliding in.
    afterOpening();
}

// --- play rules

void ScenePilihBermain::chooseGame(int n) {
    if (freeze) return;
    if (!hasRoute(n)) {
        // A game that is not in this build answers its press and leaves the selection as it was.
        eng::log("ScenePilihBermain: game %d (%s) is not in this build", n, routes::game(n));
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
        eng::log("ScenePilihBermain: home asked for %s, which is not in this build", routes::kMenu);
        return;
    }
    pressButton(0);
}

// --- closing

void ScenePilihBermain::onLeave() {
    if (goTo != 0) {
        ParviAudio::stopBackgroundMusic();
        ParviAudio::playGameTheme(1, 2);
    }
    if (goTo >= 1 && goTo <= routes::kGameCount) ParviAudio::playEffect(gameOf(goTo).titleSound);
}

SceneBase::Route ScenePilihBermain::routeFor(int code) const {
    if (code == 0) return {routes::kMenu};
    return {routes::game(code)};
}
