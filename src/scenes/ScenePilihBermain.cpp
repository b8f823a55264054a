/*
 * Builds one button for each entry of kGames, slides them in with the home button and leaves for
 * the chosen game or the main menu. A game's number serves throughout as its code: chooseGame()
 * checks that a route exists and passes the number to pressButton(), and onLeave() and routeFor()
 * then work from that code, with 0 standing for the menu.
 */
#include "scenes/ScenePilihBermain.h"

#include "engine/Actions.h"
#include "engine/Ease.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "frame/ParviRes.h"
#include "services/ParviAudio.h"

KW_SCENE(ScenePilihBermain);

namespace {

// --- tuning
const eng::Vec2 kBackgroundAt{512, 384};
const eng::Vec2 kHomeStart{-40, 818};
// Up and left of its final place by 110 each way, so the button slides in along a diagonal.
const eng::Vec2 kHomeEnd{70, 708};
constexpr double kSlideTime = 0.5;
constexpr double kHomeDelay = 0.5;

}  // namespace

// --- build

void ScenePilihBermain::buildContent() {
    background = ParviRes::createSprite("BackgroundPilih.jpg");
    if (background) {
        background->setPosition(kBackgroundAt);
        addChild(background);
    }

    for (size_t i = 0; i < kGames.size(); ++i) {
        const minigames::Game& g = kGames[i];
        // The number is copied into the callback, so the press depends on neither the loop's
        // reference nor the button's index.
        auto* button = twoImageButton(g.normalImage, g.pressedImage, [this, n = g.number](eng::Ref*) { chooseGame(n); });
        gameButtons[i] = button;
        if (!button) continue;
        button->setPosition(g.start);
        // Kept out of the layout shift: the slide ends at the absolute kGames[i].end, so shifting
        // the start would bend the path without moving the landing place.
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
    // Checked before pressButton(), so a missing game never starts the closing.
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
    // Going home leaves the music playing. For a game, say code 3, the old music stops first, then
    // the theme starts, and the title sound of game 3 follows below.
    if (goTo != 0) {
        ParviAudio::stopBackgroundMusic();
        ParviAudio::playGameTheme(1, 2);
    }
    // A code that find() does not know gives null, and no title is played.
    if (const minigames::Game* g = minigames::find(goTo)) ParviAudio::playEffect(g->titleSound);
}

// Since 0 is taken by the menu, no game may be numbered 0.
SceneBase::Route ScenePilihBermain::routeFor(int code) const {
    if (code == 0) return {routes::kMenu};
    return {routes::game(code)};
}
