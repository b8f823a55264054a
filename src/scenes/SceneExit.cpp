/*
 * Builds the exit dialog, slides its pieces in and turns its buttons into route codes, which
 * routeFor maps to scenes. buildContent puts the pictures at their resting places; playOpening
 * then moves pictures and buttons to their starts and lets them slide, with input open from the
 * first frame. Close and later always go through a route. Review does so only when links out are
 * gated: the rating request is then held in linkgate while the gate scene is asked for, and
 * otherwise goes straight to the host.
 */
#include "scenes/SceneExit.h"

#include "bridge/ParviAnalytics.h"
#include "engine/Actions.h"
#include "engine/Ease.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "frame/GlobalVar.h"
#include "frame/Layout.h"
#include "frame/ParviRes.h"
#include "promo/LinkGate.h"
#include "scenes/ScenePieces.h"
#include "services/ParviAudio.h"

KW_SCENE(SceneExit);

namespace {

// --- tuning (x in the content frame; the scene adds the margin itself)
constexpr float kCentreX = 512;
constexpr float kBackgroundY = 384;
constexpr float kPanelY = 384;
constexpr float kTextY = 346;
constexpr float kTitleY = 511;
constexpr float kTitleScale = 0.75f;
constexpr float kCloseX = 850;

// Entrance: each slides from its start to its place.
constexpr float kPanelStartY = 884;
constexpr double kPanelSlide = 0.5;
constexpr float kTextStartY = 646;
constexpr double kTextSlide = 0.5;
constexpr float kTitleStartY = 1011;
constexpr double kTitleDelay = 0.1;
constexpr double kTitleSlide = 1.0;
// Later settles in the window's top-left corner, this far in, with no layout offset.
constexpr float kLaterMargin = 20;
constexpr float kLaterDrop = 200;
constexpr double kLaterDelay = 0.2;
constexpr double kLaterSlide = 1.0;
constexpr float kReviewStartY = -79;
constexpr float kReviewY = 221;
constexpr double kReviewDelay = 0.2;
constexpr double kReviewSlide = 1.0;
constexpr float kCloseStartY = 925;
constexpr float kCloseY = 625;
constexpr double kCloseSlide = 0.5;

constexpr const char* kMarkerFile = "internal/AdColor.png";
constexpr float kMarkerScale = 0.65f;
constexpr int kMarkerZ = 100;

constexpr const char* kTouchSound = "sfx/touch";

float cx(float x) { return layout::content(x); }

eng::Sprite* placedSprite(const std::string& name, eng::Vec2 at) {
    return scenes::placedPicture("SceneExit", name, at);
}

// Makes a new marker at each call, because the button's normal and pressed images each need a copy
// of their own.
eng::Sprite* marker() {
    eng::Sprite* m = eng::Sprite::create(kMarkerFile);
    if (!m) return nullptr;
    m->setScale(kMarkerScale);
    m->setLocalZOrder(kMarkerZ);
    return m;
}

// Puts node at `from`, then after `delay` slides it to `to`, eased or not.
void slide(eng::Node* node, eng::Vec2 from, double delay, double time, eng::Vec2 to, bool eased = true) {
    // Pictures and buttons may be null when their image is missing; the entrance then runs without
    // them.
    if (!node) return;
    node->setPosition(from);
    eng::ActionInterval* move = eng::MoveTo::create(time, to);
    // This easing runs a little past the target and settles back, so a piece briefly overshoots
    // its resting place.
    if (eased) move = eng::EaseBackOut::create(move);
    node->runAction(eng::Sequence::create(eng::DelayTime::create(delay), move));
}

}  // namespace

// --- build

void SceneExit::buildContent() {
    background = placedSprite("BackgroundMenu.jpg", {cx(kCentreX), kBackgroundY});
    panel = placedSprite("PanelDialog.png", {cx(kCentreX), kPanelY});
    text = placedSprite("TextExit.png", {cx(kCentreX), kTextY});
    title = placedSprite("Title.png", {cx(kCentreX), kTitleY});
    if (title) title->setScale(kTitleScale);
    // Children of equal z-order are drawn in the order they were added, so the background has to
    // come first and the panel before the text and title.
    for (eng::Sprite* s : {background, panel, text, title})
        if (s) addChild(s);

    closeButton = twoImageButton("ButtonClose1.png", "ButtonClose2.png", [this](eng::Ref* s) { ButtonCloseCallback(s); });
    laterButton = twoImageButton("ButtonLater1.png", "ButtonLater2.png", [this](eng::Ref* s) { ButtonLaterCallback(s); });
    reviewButton =
        twoImageButton("ButtonReview1.png", "ButtonReview2.png", [this](eng::Ref* s) { ButtonReviewCallback(s); });
    if (reviewButton) {
        // The marker meets the button's top-right corner on the normal image; the copy on the
        // pressed image keeps the corner-centred place.
        eng::Sprite* onNormal = marker();
        eng::Sprite* onPressed = marker();
        if (onNormal && onPressed) {
            const eng::Size b = reviewButton->getContentSize();
            GlobalVar::addChildNodeToButton(onNormal, onPressed, reviewButton, false, b.width / 2, b.height / 2);
            // The bounding box includes the marker's 0.65 scale, which the content size would not.
            // A picture 100 points wide counts as 65 here and moves left by 32.5, which brings its
            // edge, not its centre, to the button's corner.
            const eng::Size m = onNormal->getBoundingBox().size;
            onNormal->setPosition(onNormal->getPosition() - eng::Vec2(m.width / 2, m.height / 2));
        } else {
            eng::log("SceneExit: review marker %s is missing", kMarkerFile);
        }
        // With both cascades on, a tint or fade set on the button also reaches its children.
        reviewButton->setCascadeColorEnabled(true);
        reviewButton->setCascadeOpacityEnabled(true);
    }
    for (eng::MenuItemSprite* b : {closeButton, laterButton, reviewButton}) menu->addChild(b);
    // The base's back key presses homeButton, so this makes the back key do what close does.
    homeButton = closeButton;
}

// --- opening

void SceneExit::playOpening() {
    freeze = true;
    // The panel and text arrive after 0.5 seconds, the title after 0.1 + 1.0 = 1.1, and later and
    // review last, after 0.2 + 1.0 = 1.2.
    slide(panel, {cx(kCentreX), kPanelStartY}, 0, kPanelSlide, {cx(kCentreX), kPanelY});
    slide(text, {cx(kCentreX), kTextStartY}, 0, kTextSlide, {cx(kCentreX), kTextY});
    slide(title, {cx(kCentreX), kTitleStartY}, kTitleDelay, kTitleSlide, {cx(kCentreX), kTitleY});
    if (laterButton) {
        const eng::Size s = laterButton->getContentSize();
        // The position is the button's centre, hence the half sizes. A button of 100 by 80 rests
        // at x 50 + 20 = 70 and y 768 - 40 - 20 = 708, and starts 200 higher, at 908.
        const eng::Vec2 corner{s.width / 2 + kLaterMargin, 768 - s.height / 2 - kLaterMargin};
        slide(laterButton, corner + eng::Vec2(0, kLaterDrop), kLaterDelay, kLaterSlide, corner);
    }
    slide(reviewButton, {cx(kCentreX), kReviewStartY}, kReviewDelay, kReviewSlide, {cx(kCentreX), kReviewY});
    slide(closeButton, {cx(kCloseX), kCloseStartY}, 0, kCloseSlide, {cx(kCloseX), kCloseY}, false);
    // The buttons answer while they are still sliding in.
    afterOpening();
}

// --- play rules

void SceneExit::ButtonReviewCallback(eng::Ref*) {
    // Checked here because the ungated path below calls the host directly, without any route
    // press.
    if (freeze) return;
    if (linkgate::kOn) {
        if (!hasRoute(kToGate)) {
            // The store's rating page is a way out: without the gate it stays closed.
            eng::log("SceneExit: %s is not in this build; review stays closed", routes::kParentalGate);
            ParviAudio::playEffect(kTouchSound);
            return;
        }
        // The link is held before the press so that it is in place when the route is taken. The
        // function captures nothing of this scene, so it stays valid after the scene is gone.
        linkgate::hold({getTypeName(), linkgate::Comeback::Plain, nullptr, 0, [] { GlobalVar::jniShowRate(); }});
        pressButton(kToGate);
        linkgate::drop();
        return;
    }
    ParviAudio::playEffect(kTouchSound);
    GlobalVar::jniShowRate();
}

void SceneExit::ButtonLaterCallback(eng::Ref*) { pressButton(kToBye); }

void SceneExit::ButtonCloseCallback(eng::Ref*) { pressRouted(kToMenu); }

// --- closing

SceneBase::Route SceneExit::routeFor(int code) const {
    if (code == kToMenu) return {routes::kMenu};
    // A cut: the goodbye screen comes at once.
    if (code == kToBye) return {routes::kBye, 0};
    // Like the menu, the gate names no fade and takes Route's default; only the goodbye screen
    // sets its own.
    if (code == kToGate) return {routes::kParentalGate};
    return {};
}
