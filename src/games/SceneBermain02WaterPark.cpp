/*
 * Adds lightning to the brewing play, while sun requests stay with the base class. A touch on a
 * cloud takes hold of it and starts a per-frame update, which drags the cloud until it overlaps
 * the other. That overlap answers the request and starts the merge, whose action sequence swaps in
 * the thunder cloud and then strikes the creature. Once merged, a hold leads straight to a strike.
 * The held cloud, its touch id and its point tie the touch handlers to the update, and most later
 * steps check first that the round is not closing.
 */
#include "games/SceneBermain02WaterPark.h"

#include <algorithm>

#include "engine/Actions.h"
#include "engine/Ease.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "frame/GlobalVar.h"
#include "frame/Layout.h"
#include "frame/ParviRes.h"
#include "games/GameHelpers.h"
#include "services/ParviAudio.h"
#include "spine/SkeletonAnimation.h"

KW_SCENE(SceneBermain02WaterPark);

namespace {

using eng::Vec2;

// --- the water park's data
constexpr int kCreatures = 5;
constexpr int kFirstCreature = 11;
// One position for each of the kCreatures, so the count and this list change together.
const std::vector<Vec2> kCreatureAt = {{220, 546}, {604, 540}, {419, 297}, {798, 327}, {651, 159}};
const Vec2 kChosenSpot{745, 317};
const Vec2 kForegroundAt{512, 306};
const Vec2 kPotAt{743, 261};
const Vec2 kSunAt{931, 631};
constexpr double kAfterOpening = 0.7;
constexpr double kClosingStep = 0.1;
constexpr double kClosingDelay = 1.0;

// --- the clouds (content frame)
const Vec2 kCloudAt[2] = {{301, 622}, {560, 626}};
constexpr float kCloudAway = 800;
constexpr float kSunAway = 400;
constexpr double kCloudInTime = 2.0;
constexpr double kSunInTime = 1.0;
constexpr float kHoldMinX = 300, kHoldMaxX = 600;  // plus the margin

// --- the merge (times from its start)
constexpr double kMergeStep = 0.75;
// With kSettle the first cloud moves 250 - 200 + 150 - 130 = 70 in total, and the second moves
// -70.
constexpr float kPush[3] = {250, -200, 150};  // the first cloud's; the second goes the other way
constexpr float kSettle = -130;
constexpr float kMergedScale = 1.25f;
constexpr double kThunderSettleTime = 1.0;
constexpr int kThunderZ = 10;
// Longer than kThunderSettleTime, so the thunder cloud has finished shrinking back to scale 1
// before it sets off.
constexpr double kStrikeAfterSwap = 1.5;
constexpr uint8_t kGlowSteps[3] = {100, 180, 255};
constexpr double kGlowHold = 1.0, kGlowOut = 1.0;
constexpr float kGlowRaise = 50;

// --- strikes
constexpr double kStrikeDelay = 0.5;  // later requests: from the touch's frame
constexpr double kNeedOutTime = 1.0;
constexpr double kToCreatureTime = 1.0;
const Vec2 kStrikeOffset{0, 75};
constexpr double kThunderBackTime = 0.75;

// --- growth
constexpr double kSwapJumpTime = 1.0;
constexpr float kSwapJumpHeight = 100;
constexpr double kReanchorDelay = 0.75;
const Vec2 kChildAnchor{0, -0.15f};
const Vec2 kMonsterAnchor{0, -0.25f};

constexpr const char* kGlowImage = "SceneBermain01MagicGarden/PartikelGlowRamuanMasak.png";
constexpr const char* kHoldKey = "cloudHold";

using games::call;
using games::sound;
// The ease overshoots and comes back, but still ends exactly dx away, so the pushes add up without
// drift.
eng::FiniteTimeAction* push(float dx) {
    return eng::EaseBackOut::create(eng::MoveBy::create(kMergeStep, Vec2(dx, 0)));
}
eng::FiniteTimeAction* settle(float dx) {
    return eng::Spawn::create(eng::EaseBounceOut::create(eng::MoveBy::create(kMergeStep, Vec2(dx, 0))),
                              eng::ScaleTo::create(kMergeStep, kMergedScale));
}

}  // namespace

BrewingConfig SceneBermain02WaterPark::waterParkConfig() {
    BrewingConfig c;
    c.rules.creatureCount = kCreatures;
    c.rules.ingredientState = false;
    c.firstCreature = kFirstCreature;
    c.creaturePositions = kCreatureAt;
    c.chosenSpot = kChosenSpot;
    c.background = "BackgroundBermain1.jpg";
    c.foreground = "SceneBermain02WaterPark/ForegroundBermain2.png";
    c.foregroundPosition = kForegroundAt;
    c.pot = "PotAir.png";
    c.potPosition = kPotAt;
    c.sunPosition = kSunAt;
    c.needBubbles[0] = "ButuhPetir";
    c.needBubbles[1] = "ButuhMatahari";
    c.recordsPlayAgain = false;  // the hand-over to the result panel is left alone
    c.afterOpeningDelay = kAfterOpening;
    c.homeStartsBeyondMargin = true;
    c.closingStep = kClosingStep;
    c.closingDelay = kClosingDelay;
    c.refuseTouchesWhileFrozen = true;
    c.scrollButtonsScroll = false;
    c.potOverResponders = true;
    c.cellClicksFirst = true;
    return c;
}

SceneBermain02WaterPark::SceneBermain02WaterPark() : BrewingScene(waterParkConfig()) {}

SceneBermain02WaterPark::~SceneBermain02WaterPark() {
    // The clouds' handlers hold this scene.
    for (auto* c : clouds)
        if (c) c->setTrackEndListener(nullptr);
}

// Every kind but sun gets the first cloud. The swap reloads that same node, so the answer holds
// before and after the merge; it is null when the cloud failed to load.
eng::Node* SceneBermain02WaterPark::responderFor(int kind) const {
    return kind == BrewingRound::kSun ? static_cast<eng::Node*>(sun) : static_cast<eng::Node*>(clouds[0]);
}

// ------------------------------------------------------------------------------------------
// Build

void SceneBermain02WaterPark::buildContent() {
    // No cloud is held until a finger takes one; zero would be the first cloud.
    heldCloud = -1;
    heldTouch_ = -1;
    cloudsMerged = false;
    updating_ = false;
    // Cleared before the base class builds, because clearing later would drop any pointers
    // buildResponders had stored by then.
    clouds = {};
    BrewingScene::buildContent();
}

void SceneBermain02WaterPark::buildResponders() {
    for (size_t i = 0; i < clouds.size(); ++i) {
        auto* c = games::skeleton("spine/Awan");
        if (!c) {
            eng::log("%s: cloud %zu missing; lightning cannot be answered", getTypeName(), i);
            // The slot stays null, so users of the array test it; holdUpdate gives up when either
            // cloud is missing, because a merge needs both.
            continue;
        }
        c->setPosition(kCloudAt[i]);
        c->setAnimation(0, "AwanIdle", true);
        addChild(c);
        clouds[i] = c;
    }
    thunderData_ = games::keepSkeleton("spine/AwanPetir");
}

void SceneBermain02WaterPark::hideResponders() {
    // Moves by the same distances that showResponders travels back, so the two must run as a pair:
    // the first cloud goes from 301 to -499 and returns to 301. A second hide without a show would
    // leave everything off its place.
    if (sun) sun->setPositionX(sun->getPositionX() + kSunAway);
    for (auto* c : clouds)
        if (c) c->setPositionX(c->getPositionX() - kCloudAway);
}

void SceneBermain02WaterPark::showResponders() {
    if (sun) sun->runAction(eng::MoveBy::create(kSunInTime, Vec2(-kSunAway, 0)));
    for (auto* c : clouds)
        if (c) c->runAction(eng::MoveBy::create(kCloudInTime, Vec2(kCloudAway, 0)));
}

// ------------------------------------------------------------------------------------------
// Touches

void SceneBermain02WaterPark::onTouchMoved(eng::Touch* touch, eng::Event* event) {
    BrewingScene::onTouchMoved(touch, event);
    if (round.closing()) return;
    Vec2 p = convertToNodeSpace(touch->getLocation());
    // A held cloud follows only the finger that took it.
    if (heldCloud >= 0 && touch->getID() != heldTouch_) return;
    touchPoint = p;
    // The update reads this point and not touchPoint, and the return above keeps other fingers
    // from writing it.
    if (heldCloud >= 0) holdPoint_ = p;
}

void SceneBermain02WaterPark::touchFinished(eng::Touch* touch, bool cancelled) {
    BrewingScene::touchFinished(touch, cancelled);
    // A cancelled touch lets go just as a lifted one does. This also matters after the update has
    // stopped itself, because heldCloud stays set until here.
    if (heldCloud >= 0 && touch->getID() == heldTouch_) letGo();
}

bool SceneBermain02WaterPark::weatherTouch(Vec2 point, int touchId) {
    // kRain is the round's name for the request that lightning answers here; anything else goes to
    // the base class.
    if (round.weatherNeed != BrewingRound::kRain) return BrewingScene::weatherTouch(point, touchId);
    if (heldCloud >= 0) return false;
    // Any touch in a lightning request ends the first-play hints, before it is tested.
    endFirstPlay();
    for (size_t i = 0; i < clouds.size(); ++i)
        // The hidden second cloud keeps its box.
        if (clouds[i] && clouds[i]->getBoundingBox().containsPoint(point)) {
            takeCloud(static_cast<int>(i), point, touchId);
            break;
        }
    return false;  // answered by the update, not by the touch
}

// Only records the hold and starts the update. The starting point is stored too, so the update has
// a valid position even if the finger never moves.
void SceneBermain02WaterPark::takeCloud(int index, Vec2 point, int touchId) {
    ParviAudio::playEffect("sfx/touch");
    heldCloud = index;
    heldTouch_ = touchId;
    holdPoint_ = point;
    updating_ = true;
    schedule([this](float dt) { holdUpdate(dt); }, kHoldKey);
}

void SceneBermain02WaterPark::letGo() {
    unschedule(kHoldKey);
    updating_ = false;
    heldCloud = -1;
    heldTouch_ = -1;
}

void SceneBermain02WaterPark::holdUpdate(float) {
    // Ends the update but leaves heldCloud set, so weatherTouch refuses a new hold until this
    // finger lifts.
    auto stop = [this] {
        unschedule(kHoldKey);
        updating_ = false;
    };
    // Only an open lightning request answers; one touch answers one request.
    if (heldCloud < 0 || round.closing() || round.state() != BrewingRound::kRequest ||
        round.weatherNeed != BrewingRound::kRain || !clouds[0] || !clouds[1]) {
        stop();
        return;
    }
    // Which cloud was touched no longer matters once they are merged. The update stops before the
    // round is asked, so a refused answer is not tried again on the next frame.
    if (cloudsMerged) {
        stop();
        if (round.answer(BrewingRound::kRain)) strike(kStrikeDelay);
        return;
    }
    eng::SkeletonAnimation* held = clouds[static_cast<size_t>(heldCloud)];
    eng::SkeletonAnimation* other = clouds[static_cast<size_t>(1 - heldCloud)];
    // Only x follows the finger, and only within the range: with no margin, a finger at 720 holds
    // the cloud at 600.
    float x = std::clamp(holdPoint_.x, layout::content(kHoldMinX), layout::content(kHoldMaxX));
    holdPoint_.x = x;
    touchPoint.x = x;
    held->setPositionX(x);
    // Noted on each frame before the overlap test, so it ends up as the first cloud's place before
    // the merge pushes it about, whichever cloud was held. Strikes hand it to the responder
    // handler as the cloud's home.
    thunderHome = clouds[0]->getPosition();
    if (!held->getBoundingBox().intersectsRect(other->getBoundingBox())) return;
    stop();
    // If the round refuses, the clouds stay separate and a new touch can try again.
    if (!round.answer(BrewingRound::kRain)) return;
    cloudsMerged = true;
    merge();
}

// ------------------------------------------------------------------------------------------
// The merge and the strikes

void SceneBermain02WaterPark::merge() {
    // Each cloud gets its own glow, invisible at first. After one step of waiting and three of
    // fading in, it is full at 4 x 0.75 = 3 seconds, just as the cloud's four moves end; it then
    // holds for one second and fades for another.
    for (auto* c : clouds) {
        eng::Sprite* glow = ParviRes::createSprite(kGlowImage);
        if (!glow) continue;
        glow->setPosition(0, 0);
        GlobalVar::addChildFromParent(glow, c, 0.0f, kGlowRaise);
        glow->setOpacity(0);
        glow->runAction(eng::Sequence::create(
            {eng::DelayTime::create(kMergeStep), eng::FadeTo::create(kMergeStep, kGlowSteps[0]),
             eng::FadeTo::create(kMergeStep, kGlowSteps[1]), eng::FadeTo::create(kMergeStep, kGlowSteps[2]),
             eng::DelayTime::create(kGlowHold), eng::FadeOut::create(kGlowOut), eng::RemoveSelf::create()}));
    }
    // The first cloud carries the sounds and the follow-up for both. The swap must come before the
    // strike, which plays an animation of the thunder skeleton.
    clouds[0]->runAction(eng::Sequence::create(
        {sound("sfx/cringShort"), push(kPush[0]), sound("sfx/cringShort"), push(kPush[1]), sound("sfx/cringShort"),
         push(kPush[2]), sound("sfx/transform"), settle(kSettle), call([this] { thunderSwap(); }),
         call([this] { strike(kStrikeAfterSwap); })}));
    // The same four steps mirrored, so both clouds finish together. It is hidden and not removed,
    // because holdUpdate still requires both pointers.
    clouds[1]->runAction(eng::Sequence::create(
        {push(-kPush[0]), push(-kPush[1]), push(-kPush[2]), settle(-kSettle), eng::Hide::create()}));
}

void SceneBermain02WaterPark::thunderSwap() {
    if (round.closing()) return;
    eng::SkeletonAnimation* t = clouds[0];
    ParviAudio::playEffect("sfx/awanBerubah");
    // Reloading in place keeps the node, so pointers to the first cloud stay valid. The idle loop
    // is set only when the reload succeeds.
    if (t->reload("spine/AwanPetir.json", "spine/AwanPetir.atlas", 1)) t->setAnimation(0, "AwanPetirIdle", true);
    // The kept skeleton data has served its purpose, as the swap happens once.
    thunderData_ = nullptr;
    // Starts from the size the merge ended at, so the bounce down to 1 begins without a jump in
    // scale.
    t->setScale(kMergedScale);
    t->runAction(eng::EaseBounceOut::create(eng::ScaleTo::create(kThunderSettleTime, 1)));
    t->setLocalZOrder(kThunderZ);
}

// Serves the first strike, 1.5 seconds after the swap, and later ones, 0.5 seconds after the
// update sees the hold. The flight adds one second to either.
void SceneBermain02WaterPark::strike(double delay) {
    if (round.closing()) return;
    eng::SkeletonAnimation* t = clouds[0];
    eng::SkeletonAnimation* c = chosen();
    installResponderHandler(t, thunderHome, kThunderBackTime);
    t->setLocalZOrder(kThunderZ);
    // The bubble fades on its own; the cloud does not wait for it.
    t->runAction(eng::Sequence::create(
        {eng::DelayTime::create(delay), call([this] { fadeNeed(); }),
         eng::MoveTo::create(kToCreatureTime, (c ? c->getPosition() : t->getPosition()) + kStrikeOffset), call([t] {
             ParviAudio::playEffect("sfx/listrik");
             // Track 1 lets the idle loop on track 0 carry on underneath.
             t->addAnimation(1, "AwanPetirSambar", false);
         })}));
}

void SceneBermain02WaterPark::fadeNeed() {
    eng::Node* need = getChildByTag(kNeedTag);
    if (!need) return;
    // Drops the tag before the fade, so that during that second a lookup by tag cannot find the
    // old bubble or mistake it for a new one.
    need->setTag(eng::Node::INVALID_TAG);
    need->runAction(eng::Sequence::create(eng::FadeOut::create(kNeedOutTime), eng::RemoveSelf::create()));
}

// ------------------------------------------------------------------------------------------
// Growth

void SceneBermain02WaterPark::afterSwap(int stage) {
    eng::SkeletonAnimation* c = chosen();
    if (!c) return;
    // A jump of zero distance: the creature rises 100 and lands where it stood.
    c->runAction(eng::JumpBy::create(kSwapJumpTime, Vec2(0, 0), kSwapJumpHeight, 1));
    Vec2 anchor = stage == BrewingRound::kChild ? kChildAnchor : kMonsterAnchor;
    // Fires while the one-second jump is still under way. Leaving may begin during the wait, so
    // closing is checked when it fires.
    after(kReanchorDelay, [this, c, anchor] {
        if (!round.closing()) GlobalVar::addSpineAnchor(c, anchor);
    });
}
