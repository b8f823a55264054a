/*
 * Shows the result panel over a finished game and handles its two buttons. ShowResult puts all its
 * nodes on the layer in CustomVar::dis and starts their timed actions together, each with its own
 * delay. The buttons then clean up that layer and replace the scene, either with the game
 * selection or with the game numbered replayTo. The state is static and shared with the callbacks,
 * so dis must be set before ShowResult and still point to the live layer when a button is pressed.
 */
#include "services/CustomVar.h"

#include <functional>

#include "bridge/ParviAds.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Ease.h"
#include "engine/Grid.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/Particles.h"
#include "engine/Random.h"
#include "engine/SceneRegistry.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "frame/GlobalVar.h"
#include "frame/ParviRes.h"
#include "frame/Routes.h"
#include "frame/Steps.h"
#include "services/ParviAudio.h"

// A plain pointer that is neither retained nor cleared here. While it is null, ShowResult and the
// menu button only write a log line.
eng::Layer* CustomVar::dis = nullptr;
// Game numbers start at 1; at 0 the play-again button does nothing.
int CustomVar::replayTo = 0;
// Read once, when ShowResult builds the score form, so it must be final before that call.
int CustomVar::score6 = 0;
bool CustomVar::isFirstPlay[2] = {true, true};

namespace {

using namespace eng;

// --- tuning
constexpr float kButtonY = 247;
// 300 below kButtonY, the height at which the buttons come to rest.
constexpr float kStartY = -53;
constexpr float kMenuButtonX = 379, kPlayButtonX = 647;
constexpr double kApplauseDelay = 0.75;
constexpr double kGlitterDelay = 2.3;
constexpr double kMainThemeDelay = 4;
// Games up to this number restart with a cut, the later ones through the panel's fade.
constexpr int kLastReplayWithoutFade = 4;

FiniteTimeAction* call(std::function<void()> fn) { return CallFunc::create(std::move(fn)); }
// The lambda keeps only the pointer, so the name must outlive the action; the callers here pass
// string literals.
FiniteTimeAction* effect(const char* name) {
    return call([name] { ParviAudio::playEffect(name); });
}
FiniteTimeAction* wait(double s) { return DelayTime::create(s); }

// Endless: shrink, spring back, wobble down to rest, pause.
Action* buttonPulse() {
    // One round lasts 3 s: 1 to shrink, 0.5 to spring back, ten wobbles of 0.1 and a pause of 0.5.
    std::vector<FiniteTimeAction*> steps = {ScaleTo::create(1, 0.75f), EaseBackOut::create(ScaleTo::create(0.5, 1))};
    for (float s : {0.91f, 1.08f, 0.93f, 1.06f, 0.95f, 1.04f, 0.97f, 1.02f, 0.99f, 1.0f})
        steps.push_back(ScaleTo::create(0.1, s));
    steps.push_back(wait(0.5));
    return RepeatForever::create(Sequence::create(steps));
}

// Slides up from below the window while growing from nothing, at t = 2.0.
void buttonEntrance(MenuItemSprite* button, float x, bool withSound) {
    if (!button) return;
    std::vector<FiniteTimeAction*> steps = {wait(0.1), wait(1.9)};
    // Asked for on one button only, since both enter at the same moment and the sound would
    // otherwise play twice.
    if (withSound) steps.push_back(effect("sfx/toeng"));
    steps.push_back(Spawn::create(EaseBackOut::create(MoveTo::create(0.5, Vec2(x, kButtonY))),
                                  EaseBackOut::create(ScaleTo::create(0.35, 1))));
    button->runAction(Sequence::create(steps));
    // An action of its own because an endless action has no duration and cannot be a step of a
    // sequence.
    button->runAction(buttonPulse());
}

// Only the height changes, to 0.8 and back in 2.48 s; the width is held at 1.
Action* squash() {
    return RepeatForever::create(Sequence::create(ScaleTo::create(1.24, 1, 0.8f), ScaleTo::create(1.24, 1, 1)));
}

// A round takes 5 s: 2 to tilt, 2 to come back, 1 to hop. The jump has no offset, so the node
// lands where it took off.
Action* swayAndHop(float degrees) {
    return RepeatForever::create(Sequence::create(RotateTo::create(2, degrees), RotateTo::create(2, 0),
                                                  JumpBy::create(1, Vec2(0, 0), 25, 1)));
}

// Returns null and adds nothing when the picture cannot be made, so callers must check before
// animating.
Sprite* addSprite(Node* parent, const char* image, Vec2 at, int z) {
    Sprite* s = ParviRes::createSprite(image);
    if (!s) return nullptr;
    s->setPosition(at);
    parent->addChild(s, z);
    return s;
}

void glitter(Layer* layer) {
    ParviAudio::playEffect("sfx/cringLong");
    for (int i = 0; i < 7; ++i) {
        auto* p = ParticleSnow::create();
        if (!p) continue;
        ParviRes::setParticleTexture(p, 8, "PartikelKilau.png");
        p->setSpeed(static_cast<float>(randomInt(200, 250)));
        p->setScale(1.5f);
        p->setPosition(320, 1200);
        // With a variance equal to the mean, particles live anywhere from 0 to 15 s.
        p->setLife(7.5f);
        p->setLifeVar(7.5f);
        p->setStartColor(Color4F(0.5f, 0.5f, 0.5f, 0.75f));
        p->setStartColorVar(Color4F(0.5f, 0.5f, 0.5f, 0.75f));
        p->setEndColor(Color4F(2.2f, 2.2f, 2.2f, 0.75f));
        p->setEndColorVar(Color4F(2.2f, 2.2f, 2.2f, 0.75f));
        p->setBlendAdditive(true);
        // Above the panel at 20 and the score panel at 21, so the glitter falls in front of both.
        layer->addChild(p, 25);
    }
}

// The panel's buttons are reachable only while the panel is up, and the panel lives on dis.
bool panelLayer(const char* where) {
    if (CustomVar::dis) return true;
    log("CustomVar::%s: no layer to leave (CustomVar::dis is null)", where);
    return false;
}

}  // namespace

// Seconds from the call: applause at 0.75, panel fading in from 1, title and buttons from 2,
// ornaments from 2.1 to 2.3, glitter at 2.3, score panel at 3, menu theme at 4. The delays are
// separate numbers in separate actions, so moving one does not move the others.
void CustomVar::ShowResult(bool withScore) {
    Layer* layer = dis;
    if (!layer) {
        log("CustomVar::ShowResult: no layer to show the result on (CustomVar::dis is null)");
        return;
    }
    // The side margin of the window; it is added to x only, the heights are used as they stand.
    const float rx = GlobalVar::relativeSize.x;

    ParviAudio::stopBackgroundMusic();
    steps::after(layer, kApplauseDelay, [] { ParviAudio::playEffect("sfx/applauseSorak"); });

    // --- nodes, in the order they are stacked
    Sprite* overlay = addSprite(layer, "trans.png", Vec2(rx + 512, 384), 20);
    Sprite* overlay2 = nullptr;
    if (overlay) {
        // Shares the first overlay's frame. It is added without a z order and so gets 0, below the
        // nodes placed at 20.
        overlay2 = Sprite::createWithSpriteFrame(overlay->getSpriteFrame());
        if (overlay2) {
            overlay2->setPosition(overlay->getPosition());
            layer->addChild(overlay2);
        }
    }

    // Grid effects distort whatever hangs under their NodeGrid. Panel and title have one each, so
    // the shuffle of the one does not touch the waves of the other.
    auto* panelGrid = NodeGrid::create();
    layer->addChild(panelGrid, 20);
    Sprite* panel = addSprite(panelGrid, "PanelDialog.png", Vec2(rx + 512, 384), 0);

    auto* titleGrid = NodeGrid::create();
    layer->addChild(titleGrid, 20);
    Sprite* title = addSprite(titleGrid, "Result/TextGoodJob.png", Vec2(rx + 512, 713), 0);

    Sprite* left = addSprite(layer, "Result/Hiasan1.png", Vec2(rx + 289, 845), 20);
    Sprite* middle = addSprite(layer, "Result/Hiasan2.png", Vec2(rx + 523, 891), 20);
    Sprite* right = addSprite(layer, "Result/Hiasan3.png", Vec2(rx + 758, 839), 20);

    // Each picture in a statement of its own, so that they are asked for in this order on every
    // target (GCC evaluates arguments right to left on x86-64, left to right on ARM).
    Sprite* menuNormal = ParviRes::createSprite("ButtonMenu1.png");
    Sprite* menuPressed = ParviRes::createSprite("ButtonMenu2.png");
    // The callbacks are static members and carry no object, which is why dis and replayTo are
    // static too.
    auto* menuButton = MenuItemSprite::create(menuNormal, menuPressed, &CustomVar::ButtonMenuCallback);
    Sprite* againNormal = ParviRes::createSprite("ButtonPlayAgain1.png");
    Sprite* againPressed = ParviRes::createSprite("ButtonPlayAgain2.png");
    auto* playButton = MenuItemSprite::create(againNormal, againPressed, &CustomVar::ButtonPlayAgainCallback);
    for (auto [button, x] : {std::pair{menuButton, rx + kMenuButtonX}, std::pair{playButton, rx + kPlayButtonX}}) {
        if (!button) continue;
        button->setPosition(x, kStartY);
        button->setScale(0);
    }
    auto* resultMenu = Menu::create(menuButton, playButton);
    // Puts the menu's origin on the layer's, so that button positions are layer coordinates.
    resultMenu->setPosition(0, 0);
    layer->addChild(resultMenu, 20);

    // --- the score form moves the title and the side ornaments up to make room for the score
    float titleY = 413, leftY = 545, rightY = 539;
    // Resting heights of the plain form. With a score the title rests at 563 instead of 413, the
    // side ornaments at 410 and 404, and the middle one is hidden.
    if (withScore) {
        if (middle) middle->setVisible(false);
        titleY += 150;
        leftY = 410;
        rightY = 404;
        if (Sprite* scorePanel = addSprite(layer, "Result/PanelResultScore.png", Vec2(rx + 512, 384), 21)) {
            scorePanel->setScale(0);
            scorePanel->runAction(Sequence::create(wait(3), EaseBackOut::create(ScaleTo::create(0.5, 1))));
            if (Label* label = Label::createWithTTF("999", "fonts/Dimbo.ttf", 40, Size(150, 150),
                                                    TextHAlignment::CENTER, TextVAlignment::CENTER)) {
                // Replaces the text the label was created with.
                GlobalVar::setLabelWithValue(label, score6, 4);
                label->setColor(Color3B(233, 222, 11));
                // As a child of the score panel the label grows from nothing along with it.
                GlobalVar::addChildFromParent(label, scorePanel, 41.0f, 0.0f);
            }
        }
    }

    // --- buttons
    buttonEntrance(menuButton, rx + kMenuButtonX, true);
    buttonEntrance(playButton, rx + kPlayButtonX, false);

    // --- overlays and panel
    for (Sprite* o : {overlay, overlay2}) {
        if (!o) continue;
        o->setOpacity(0);
        o->runAction(FadeIn::create(1));
    }
    if (panel) {
        panel->setOpacity(0);
        panel->runAction(Sequence::create(wait(1), FadeIn::create(0.65)));
    }
    // The tiles scatter during the first second, while the panel is still transparent, and the
    // reverse puts them back during the next. The panel fades in from 1 to 1.65 s, so it is seen
    // assembling itself. Using the reverse of the same action brings each tile back to its own
    // place.
    auto* breakUp = ShuffleTiles::create(1, Size(50, 50), static_cast<unsigned>(randomInt(0, 99999)));
    panelGrid->runAction(Sequence::create(breakUp, breakUp->reverse()));
    // Starts half a second after the shuffle has ended at 2 s, as a node grid carries one grid
    // effect at a time. The endless waves are started from a call because they cannot be a step of
    // the sequence. The captured grid is the node running this action, so it exists when the call
    // comes.
    panelGrid->runAction(Sequence::create(wait(2.5), call([panelGrid] {
        panelGrid->runAction(RepeatForever::create(Waves3D::create(30, Size(10, 10), 7, 10)));
    })));

    // --- title
    if (title) {
        title->setOpacity(0);
        // The title starts 300 above its plain resting height and is fully visible halfway through
        // its slide.
        title->runAction(Sequence::create(
            wait(0.1), wait(1.9), effect("sfx/good_job"),
            Spawn::create(EaseBackOut::create(MoveTo::create(1, Vec2(rx + 512, titleY))), FadeIn::create(0.5))));
    }
    titleGrid->runAction(RepeatForever::create(Waves3D::create(2, Size(10, 10), 5, 25)));

    // --- ornaments
    const float winW = Director::getInstance()->getWinSize().width;
    if (left) {
        left->setOpacity(0);
        // Two control points, then the end. They pull the flight down towards the lower left of
        // the window before it rises to the resting place; the curve does not pass through them.
        BezierConfig path{Vec2(0, 200), Vec2(200, 50), Vec2(rx + 289, leftY)};
        left->runAction(Sequence::create(wait(2.1), effect("sfx/drag"),
                                         Spawn::create(BezierTo::create(0.6, path), FadeIn::create(0.5))));
        // Runs beside the flight: the first hop comes after 4 s of swaying, when the flight has
        // long ended at 2.7 s.
        left->runAction(swayAndHop(10));
        left->runAction(squash());
    }
    if (middle) {
        middle->setOpacity(0);
        middle->runAction(Sequence::create(
            wait(2.2), Spawn::create(EaseBounceOut::create(MoveTo::create(0.5, Vec2(rx + 523, 591))), FadeIn::create(0.5))));
        middle->runAction(RepeatForever::create(Sequence::create(wait(0.5), JumpBy::create(1, Vec2(0, 0), 25, 1))));
        middle->runAction(squash());
    }
    if (right) {
        right->setOpacity(0);
        // Mirrors the left path from the window's right edge, hence the real window width. It
        // starts 0.2 s after the left one, which also spaces the two drag sounds.
        BezierConfig path{Vec2(winW, 200), Vec2(winW - 200, 50), Vec2(rx + 758, rightY)};
        right->runAction(Sequence::create(wait(2.3), effect("sfx/drag"),
                                          Spawn::create(BezierTo::create(0.6, path), FadeIn::create(0.5))));
        right->runAction(swayAndHop(-10));
        right->runAction(squash());
    }

    // --- glitter, then the menu theme once the applause is over
    steps::after(layer, kGlitterDelay, [layer] { glitter(layer); });
    steps::after(layer, kMainThemeDelay, [] { ParviAudio::playMainTheme(); });
}

void CustomVar::ButtonMenuCallback(eng::Ref*) {
    if (!panelLayer("ButtonMenuCallback")) return;
    // Checked before anything is stopped or cleaned up, so that the panel stays usable when there
    // is nowhere to go.
    if (!routes::available(routes::kGameSelection)) {
        log("CustomVar::ButtonMenuCallback: the game selection %s is not in this build", routes::kGameSelection);
        return;
    }
    GlobalVar::layerCleanup(dis);
    // Must come before the touch sound, which it would otherwise cut off.
    ParviAudio::stopAllEffects();
    ParviAudio::playEffect("sfx/touch");
    ParviAds::showInterstitial(true);
    // Stopped first so that the menu theme starts again from its beginning.
    ParviAudio::stopBackgroundMusic();
    ParviAudio::playMainTheme();
    if (Scene* next = SceneRegistry::create(routes::kGameSelection))
        Director::getInstance()->replaceScene(TransitionFade::create(routes::kPanelFade, next));
}

void CustomVar::ButtonPlayAgainCallback(eng::Ref*) {
    if (replayTo < 1) return;
    if (!panelLayer("ButtonPlayAgainCallback")) return;
    // Null for a number that has no game.
    const char* game = routes::game(replayTo);
    const bool known = game != nullptr;
    if (known && !routes::available(game)) {
        log("CustomVar::ButtonPlayAgainCallback: game %d (%s) is not in this build", replayTo, game);
        return;
    }
    GlobalVar::layerCleanup(dis);
    ParviAudio::stopAllEffects();
    ParviAudio::playEffect("sfx/touch");
    ParviAds::showInterstitial(true);
    ParviAudio::playGameTheme(1, 3);
    if (!known) return;
    Scene* next = SceneRegistry::create(game);
    if (!next) return;
    // Game 4 is replaced at once, game 5 through the fade.
    if (replayTo <= kLastReplayWithoutFade)
        Director::getInstance()->replaceScene(next);
    else
        Director::getInstance()->replaceScene(TransitionFade::create(routes::kPanelFade, next));
}
