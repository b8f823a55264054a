/*
 * Builds the settings page, slides and grows its parts into place, and passes link presses on to
 * the host through GlobalVar. buildContent stores the nodes it creates in the scene's fields.
 * playOpening reads those same fields, moves the nodes to their starting state and animates them
 * back, so it needs buildContent to have run. The link callbacks first pass through answerPress,
 * which drops the press while the scene is frozen; the back button goes through pressRouted and
 * routeFor instead.
 */
#include "scenes/SceneSetting.h"

#include "bridge/ParviAds.h"
#include "bridge/ParviAnalytics.h"
#include "engine/Actions.h"
#include "engine/Ease.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "frame/GlobalVar.h"
#include "frame/Layout.h"
#include "frame/ParviRes.h"
#include "scenes/ScenePieces.h"
#include "services/ParviAudio.h"

KW_SCENE(SceneSetting);

namespace {

// --- tuning (content-frame positions; the layout shift adds the margin)
const eng::Vec2 kBackgroundAt{512, 384};
const eng::Vec2 kThanksAt{772, 316};
const eng::Vec2 kTitleAt{777.777f, 577.777f};
constexpr float kTitleScale = 0.777f;
const eng::Vec2 kBackAt{511, 57};

// One row per link button: its two pictures, its resting height and the seconds it waits before
// sliding in.
struct Link {
    const char* normal;
    const char* pressed;
    float y;
    double slideDelay;
};
// Rate, more, mail, Facebook, Twitter.
constexpr std::array<Link, SceneSetting::kLinks> kLinkButtons = {{
    {"ButtonRate1s.png", "ButtonRate2s.png", 586, 0.0},
    {"ButtonMore1s.png", "ButtonMore2s.png", 485, 0.1},
    {"ButtonMail1s.png", "ButtonMail2s.png", 384, 0.2},
    {"ButtonFacebook1s.png", "ButtonFacebook2s.png", 284, 0.3},
    {"ButtonTwitter1s.png", "ButtonTwitter2s.png", 183, 0.4},
}};
constexpr float kLinkX = 69;
// 500 units left of kLinkX, so each button covers the same distance and only its delay differs.
constexpr float kLinkStartX = -431;
constexpr double kLinkSlide = 1.0;

constexpr const char* kMarkerFile = "internal/AdColor.png";
constexpr float kMarkerScale = 0.65f;

constexpr double kGrowTime = 0.5;
constexpr double kThanksGrowDelay = 0.55;
constexpr double kBackGrowDelay = 0.6;

constexpr const char* kVersionFont = "fonts/Dimbo.ttf";
constexpr float kVersionFontSize = 20;
constexpr int kVersionOutline = 2;

constexpr const char* kTouchSound = "sfx/touch";

eng::Sprite* placedSprite(const std::string& name, eng::Vec2 at) {
    return scenes::placedPicture("SceneSetting", name, at);
}

// The marker meets the button's top-left corner on the normal image; the copy on the pressed
// image keeps the corner-centred place.
void addLinkMarker(eng::MenuItemSprite* button) {
    if (!button) return;
    eng::Sprite* marker = eng::Sprite::create(kMarkerFile);
    if (!marker) {
        eng::log("SceneSetting: link marker %s is missing", kMarkerFile);
        return;
    }
    // Scaled before it is measured below, because the bounding box includes the node's own scale.
    marker->setScale(kMarkerScale);
    const eng::Size b = button->getBoundingBox().size;
    GlobalVar::addChildNodeToButton(marker, button, false, -b.width / 2, b.height / 2);
    const eng::Size m = marker->getBoundingBox().size;
    // Moves the marker right and down by half its scaled size, which turns a centre on the corner
    // into a top-left corner on the corner. A marker 40 wide is 26 wide at 0.65, so it moves 13 to
    // the right.
    marker->setPosition(marker->getPosition() + eng::Vec2(m.width / 2, -m.height / 2));
}

}  // namespace

// --- build

void SceneSetting::buildContent() {
    ParviAds::hideBanner();

    background = placedSprite("BackgroundSetting.jpg", kBackgroundAt);
    thanksPanel = placedSprite("Thanks.png", kThanksAt);
    title = placedSprite("Title.png", kTitleAt);
    if (title) title->setScale(kTitleScale);
    // The order of adding is the order of stacking, so the background must come first. A picture
    // that could not be made is left out.
    for (eng::Sprite* s : {background, thanksPanel, title})
        if (s) addChild(s);

    backButton = twoImageButton("ButtonBacktoMenu1.png", "ButtonBacktoMenu2.png",
                                [this](eng::Ref* s) { ButtonBacktoMenuCallback(s); });
    if (backButton) backButton->setPosition(kBackAt);
    using Callback = void (SceneSetting::*)(eng::Ref*);
    // Must keep the order of kLinkButtons: one index picks the pictures, the height and the
    // callback.
    static constexpr std::array<Callback, kLinks> kCallbacks = {
        &SceneSetting::ButtonRateCallback,     &SceneSetting::ButtonMoreCallback,
        &SceneSetting::ButtonMailCallback,     &SceneSetting::ButtonFacebookCallback,
        &SceneSetting::ButtonTwitterCallback,
    };
    for (size_t i = 0; i < kLinks; ++i) {
        // Captured by value, since this local is gone when the button is pressed. The callbacks
        // are virtual, so a call through the pointer still reaches an override.
        Callback cb = kCallbacks[i];
        auto* b = twoImageButton(kLinkButtons[i].normal, kLinkButtons[i].pressed,
                                 [this, cb](eng::Ref* s) { (this->*cb)(s); });
        // Stored even when null, so that index i keeps meaning the same link in playOpening.
        linkButtons[i] = b;
        if (!b) continue;
        b->setPosition(kLinkX, kLinkButtons[i].y);
        addLinkMarker(b);
    }

    menu->addChild(backButton);
    for (eng::MenuItemSprite* b : linkButtons) menu->addChild(b);
    homeButton = backButton;
}

void SceneSetting::afterLayout() {
    // Placed in window coordinates after the shift: the bottom-right corner at any width.
    versionLabel = eng::Label::createWithTTF("v" + GlobalVar::jniGetVersion(), kVersionFont, kVersionFontSize,
                                             eng::Size(0, 0), eng::TextHAlignment::CENTER);
    if (!versionLabel) {
        eng::log("SceneSetting: the version label could not be laid out");
        return;
    }
    versionLabel->enableOutline(eng::Color4B(0, 0, 0, 255), kVersionOutline);
    const eng::Size s = versionLabel->getContentSize();
    // The position is that of the label's centre. Half the width brings its right side to the
    // edge, and half the height more leaves a gap there; its bottom rests on the window's lower
    // edge. A label of 60 by 24 sits 42 left of the edge at height 12, with a gap of 12.
    versionLabel->setPosition(layout::fromRightEdge(1024) - s.width / 2 - s.height / 2, s.height / 2);
    addChild(versionLabel);
}

// --- opening

void SceneSetting::playOpening() {
    freeze = true;
    // Only x changes; the height set in buildContent is also the height the slide ends at, so the
    // movement is level.
    for (eng::MenuItemSprite* b : linkButtons)
        if (b) b->setPositionX(kLinkStartX);
    // The casts give both list elements one type, which the braced list needs.
    for (eng::Node* n : {static_cast<eng::Node*>(thanksPanel), static_cast<eng::Node*>(backButton)})
        if (n) n->setScale(0);

    scenes::growIn(thanksPanel, kThanksGrowDelay, kGrowTime);
    scenes::growIn(backButton, kBackGrowDelay, kGrowTime);
    for (size_t i = 0; i < kLinks; ++i) {
        eng::MenuItemSprite* b = linkButtons[i];
        if (!b) continue;
        // The ease carries each button a little past kLinkX and back. The last one waits 0.4 s and
        // comes to rest at 1.4 s.
        b->runAction(eng::Sequence::create(
            eng::DelayTime::create(kLinkButtons[i].slideDelay),
            eng::EaseBackOut::create(eng::MoveTo::create(kLinkSlide, eng::Vec2(kLinkX, kLinkButtons[i].y)))));
    }
    // The buttons answer while they are still sliding in.
    afterOpening();
}

// --- play rules

bool SceneSetting::answerPress() {
    // A frozen press makes no sound, and the callers do nothing further on false. An accepted
    // press does not set freeze, so the next one is answered too.
    if (freeze) return false;
    ParviAudio::playEffect(kTouchSound);
    return true;
}

// The host opens its page or app over the game; the page stays as it is.
void SceneSetting::ButtonRateCallback(eng::Ref*) {
    if (answerPress()) GlobalVar::jniShowRate();
}

void SceneSetting::ButtonMoreCallback(eng::Ref*) {
    if (answerPress()) GlobalVar::jniShowMore();
}

void SceneSetting::ButtonMailCallback(eng::Ref*) {
    if (answerPress()) GlobalVar::jniShowMail();
}

void SceneSetting::ButtonFacebookCallback(eng::Ref*) {
    if (!answerPress()) return;
    GlobalVar::jniShowFB();
    // Logged only for a press that was accepted, after the host has been called.
    ParviAnalytics::logAction("Button", "Facebook");
}

void SceneSetting::ButtonTwitterCallback(eng::Ref*) {
    if (!answerPress()) return;
    GlobalVar::jniShowTwitter();
    ParviAnalytics::logAction("Button", "Twitter");
}

// --- closing

void SceneSetting::ButtonBacktoMenuCallback(eng::Ref*) { pressRouted(kToMenu); }

// Any code other than kToMenu gives an empty route.
SceneBase::Route SceneSetting::routeFor(int code) const {
    if (code == kToMenu) return {routes::kMenu};
    return {};
}
