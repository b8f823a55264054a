/*
 * Puts one brewing play on screen, from choosing a creature through ingredients, cooking and
 * pouring to its growth. The round member decides whether a touch counts, while this code shows
 * the result and uses timed actions to start the next stage. Control passes from chooseCreature
 * through showPanel, deliverIngredient, cook, showPotion and tuangPotion to morph, then around
 * generateRequest and the responders' track ends until morph runs again and leads to theEnd.
 * buildContent places things at rest and then moves them out of sight, so the later relative moves
 * must mirror those shifts. Delayed callbacks mostly test round.closing() first, because they may
 * fire after closing has begun.
 */
#include "games/BrewingScene.h"

#include <algorithm>
#include <functional>

#include "bridge/ParviAds.h"
#include "engine/Actions.h"
#include "engine/Ease.h"
#include "engine/Random.h"
#include "engine/SceneRegistry.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "engine/UserDefault.h"
#include "frame/GlobalVar.h"
#include "frame/Layout.h"
#include "frame/ParviRes.h"
#include "games/GameHelpers.h"
#include "services/CustomVar.h"
#include "services/ParviAudio.h"
#include "spine/SkeletonAnimation.h"

namespace {

using eng::Vec2;

// --- layout (content frame; "fixed" ones are placed by layout::fromLeftEdge, so they keep their
// distance from the window's left edge)
const Vec2 kIngredientPanelAt{71, 10};
const Vec2 kRecipePanelAt{774, 77};
const Vec2 kPlusOffset{78, 4};
const Vec2 kCloudAt{628, 637};  // fixed
const Vec2 kCookGlowAt{405.7928f, 337.4113f};  // fixed
constexpr float kCookGlowScale = 1.5f;
constexpr float kRecipeItemX[3] = {621, 776, 936};  // plus the margin, added after the shift
constexpr float kRecipeItemY = 81;
// This is already the hidden place, so buildContent does not shift the list as it does the panel.
// The 300 that showPanel adds brings x from -298 to 2.
const Vec2 kListAt{-298, 82};  // fixed
const Vec2 kRippleAt{411.1173f, 292.1526f};   // fixed
const Vec2 kTungkuAt{408.4551f, 133.7462f};   // fixed
const Vec2 kGentongAt{409.7874f, 125.7583f};  // fixed
const Vec2 kHomeAt{70, 708};                  // fixed
const Vec2 kHomeStart{-40, 818};
const Vec2 kUpAt{66, 565};
const Vec2 kDownAt{66, 53};
const Vec2 kPlayAgainAt{1280, 60};  // plus the margin, in the scene menu

// --- hiding and showing the play area
constexpr float kSlideRise = 500;
constexpr float kPanelSlide = 300;
constexpr float kRecipeDrop = 250;
constexpr float kSunAway = 400;
constexpr float kCloudAway = 800;
constexpr double kSlideTime = 1.0;
constexpr double kResponderInDelay = 1.0;
constexpr double kSunInTime = 1.0;
constexpr double kCloudInTime = 2.0;
constexpr double kPanelDelay = 1.0;
constexpr double kPanelTime = 0.5;
constexpr double kListHintDelay = 0.5;
// Item i starts to pop in at 0.75 + 0.5 * i seconds, so at 0.75, 1.25 and 1.75, and the last one
// is full size at 2.25.
constexpr double kPopInFirst = 0.75;
constexpr double kPopInStep = 0.5;
constexpr double kPopInTime = 0.5;

// --- opening
constexpr double kHomeDelay = 0.5;
constexpr double kHomeTime = 0.5;
constexpr float kFallHeight = 768;
// The fall of 768 is split in two: 668 straight down, then the remaining 100 with an overshoot.
// playOpening derives the second part by subtraction, so the two always add up to the full height.
constexpr float kFallFirst = 668;
constexpr double kFallBase = 0.2;
constexpr double kFallStep = 0.1;

// --- the choice
constexpr double kChosenJumpDelay = 0.5;
constexpr double kChosenJumpTime = 0.75;
constexpr float kChosenJumpHeight = 75;
constexpr double kOthersShrinkTime = 0.5;

// --- ingredients
constexpr double kFlyTime = 0.75;
constexpr float kFlyHeight = 75;
constexpr float kFlyAboveGentong = 210;
// The shrinking ends at 0.35 + 0.45 = 0.8 seconds, a little after the 0.75 second jump, so it sets
// how long the flying picture lives. The landing at 0.7 falls before both ends.
constexpr double kFlyShrinkDelay = 0.35;
constexpr double kFlyShrinkTime = 0.45;
constexpr double kFlyLandDelay = 0.7;
constexpr float kCheckScale = 0.65f;
constexpr double kHidePanelDelay = 0.75;
constexpr float kScrollStep = 90;
constexpr float kScrollTop = -1280;
constexpr float kScrollBottom = 50;

// --- cooking
constexpr double kGlowInTime = 2.0;
constexpr double kBubblesRun = 4.0;
constexpr double kInnerGlowOutTime = 0.5;
// The outer glow waits 2 seconds, fades in for 2 and out for 2, so it ends at 6 seconds. The inner
// glow takes 2 + 4 + 0.5 and ends at 6.5. cook depends on that order: the cooking state must be
// over before the potion appears.
constexpr double kCookGlowDelay = 2.0;
constexpr double kCookGlowInTime = 2.0;
constexpr double kCookGlowOutTime = 2.0;
constexpr int kBubbleChains = 10;
constexpr float kBubbleDelayMin = 0.1f, kBubbleDelaySpan = 1.4f;

// --- potion
constexpr float kPotionAboveGentong = 200;
constexpr double kPotionInTime = 1.0;
const Vec2 kPourOffset{-40, 80};
constexpr double kPotionToPourTime = 0.3;
constexpr double kPourStep = 0.15;
const Vec2 kHintOffset{50, -50};

// --- growth
constexpr double kGrowJumpTime = 1.0;
constexpr float kGrowJumpHeight = 50;
constexpr double kBlinkTime = 2.0;
constexpr int kBlinks = 10;
constexpr int kCrings = 5;
// Five sounds with four gaps of 0.4 start at 0, 0.4, 0.8, 1.2 and 1.6 seconds, inside the 2 second
// blink they accompany.
constexpr double kCringStep = 0.4;
constexpr double kRequestAfterChild = 1.0;
constexpr double kMonsterGlowDelay = 1.0;
constexpr double kEndAfterMonster = 3.0;
const char* const kGrowthVoices[3] = {"sfx/monster_garden4_wow", "sfx/monster_garden5_wow",
                                      "sfx/monster_garden6_keren"};

// --- requests
const Vec2 kNeedOffset{-50, 110};
constexpr double kNeedDelay = 0.5;
constexpr double kNeedInTime = 0.5;
constexpr double kNeedOutTime = 0.5;
constexpr int kResponderZ = 10;
constexpr double kNextRequestDelay = 1.0;
constexpr double kResponderBackTime = 0.5;
const Vec2 kRainOffset{0, 80};
constexpr double kCloudToCreatureTime = 1.5;
constexpr double kRainJumpTime = 1.0;
constexpr float kRainJumpHeight = 40;
const Vec2 kSunOffset{90, 90};
constexpr double kSunToCreatureTime = 1.0;
constexpr float kSunFast = 5;
constexpr double kSunFastTime = 1.0;

// --- end and closing
constexpr float kPlayAgainScale = 0.8f, kPlayAgainPulse = 0.7f;
constexpr float kPlayAgainSlide = -400;
constexpr double kPlayAgainSlideTime = 1.5, kPlayAgainPulseTime = 1.5;
constexpr float kPlayAgainFade = 0.5f;

// --- hints
const Vec2 kBob{-25, 25};
constexpr double kBobTime = 1.0;
const Vec2 kListHintAt{100, 400};
const Vec2 kListHintMove{0, -272};
constexpr double kListHintWait = 0.55, kListHintMoveTime = 1.2;
// A copy fades in 0.25 seconds and a new one comes every 0.2, so the trail stays short and does
// not pile up nodes.
constexpr float kTrailPeriod = 0.2f;
constexpr uint8_t kTrailOpacity = 200;
constexpr double kTrailFade = 0.25;
constexpr double kPotionHintWait = 0.5, kPotionHintMove = 3.0, kPotionHintRest = 0.75;
constexpr int kHintZ = 5, kListHintZ = 10, kTrailZ = 9;
constexpr const char* kPointer = "spine/point.png";
constexpr const char* kTrailKey = "pointerTrail";

// --- z-orders
constexpr int kMenuZ = 1, kCookGlowZ = 3, kBubbleZ = 3, kNeedZ = 4, kPotionZ = 4, kChosenZ = 1, kFlyZ = 1;

// The garden's folder holds the pouring frames and the glows of every brewing game.
constexpr const char* kPourFrame = "SceneBermain01MagicGarden/Air1Tuang%d.png";
constexpr const char* kCookGlowImage = "SceneBermain01MagicGarden/PartikelGlowRamuanMasak.png";
constexpr const char* kSunGlowImage = "SceneBermain01MagicGarden/PartikelGlowBerubahKarenaSinarMatahari.png";
constexpr const char* kRainGlowImage = "SceneBermain01MagicGarden/PartikelGlowBerubahKarenaHujan.png";

// Indexed by growth stage, so the order must follow kBaby, kChild, kMonster. The words are parts
// of both skeleton file names and animation names.
constexpr const char* kStageNames[3] = {"Bayi", "Anak", "Monster"};

using games::format;

// A uniform real in [lo, hi).
float realIn(float lo, float hi) { return lo + (hi - lo) * eng::random01(); }

using games::call;
using games::wait;
using games::sound;

// Every node under `root`, root included, children before their own children's children.
void forEachNode(eng::Node* root, const std::function<void(eng::Node*)>& fn) {
    if (!root) return;
    fn(root);
    // The child list is copied before the descent, so a callback that adds or removes children
    // does not disturb this loop.
    std::vector<eng::Node*> children(root->getChildren().begin(), root->getChildren().end());
    for (eng::Node* c : children) forEachNode(c, fn);
}

}  // namespace

// Entry potionId - 1 colours the potion: id 1 takes the first entry and id 15 the last. The array
// size is tied to kPotionCount, so a new potion needs a colour here too.
const std::array<eng::Color3B, BrewingRound::kPotionCount> BrewingScene::kPotionColors = {{
    {255, 255, 255}, {102, 51, 51}, {204, 102, 153}, {51, 102, 204},  {175, 110, 49},
    {1, 129, 0},     {255, 0, 0},   {255, 177, 0},   {125, 255, 75},  {153, 51, 102},
    {0, 191, 255},   {255, 138, 184}, {255, 102, 51}, {255, 175, 17}, {140, 81, 231},
}};

// This round is only a starting value; buildContent replaces it with a fresh one made from the
// same rules.
BrewingScene::BrewingScene(BrewingConfig config) : round(config.rules), config_(std::move(config)) {}

BrewingScene::~BrewingScene() {
    // The listeners hold this scene; the creatures may outlive it by a frame in the engine's pool.
    for (auto& c : held_)
        if (c) c->setTrackEndListener(nullptr);
}

// Before a choice `selected` is 0, so this gives the first creature. It is null when the list has
// no entry at that index, which is why callers that can run early test it.
eng::SkeletonAnimation* BrewingScene::chosen() const {
    size_t i = static_cast<size_t>(round.selected);
    return i < creatures.size() ? creatures[i] : nullptr;
}

// Gives the path without an extension, for example "spine/Monster/Anak7" for kChild when
// creatureNumber(i) is 7. swapCreature adds ".json" and ".atlas" itself.
std::string BrewingScene::creatureFile(int stage, int i) const {
    return format((std::string("spine/Monster/") + kStageNames[stage] + "%d").c_str(), creatureNumber(i));
}

// Puts the number between the stage and the action, so kBaby, "Idle" and number 7 give
// "Bayi7Idle". The stage must be that of the skeleton now loaded, as the names differ from one
// stage to the next.
std::string BrewingScene::creatureAnimation(int stage, const char* what, int i) const {
    return format((std::string(kStageNames[stage]) + "%d" + what).c_str(), creatureNumber(i));
}

// ------------------------------------------------------------------------------------------
// Build

void BrewingScene::buildContent() {
    // The fresh round must come before everything below, since the recipe, the creature count and
    // the first-play hints are read from it.
    round = BrewingRound(config_.rules);
    round.firstPlay = CustomVar::isFirstPlay[game().firstPlaySlot];

    // Most pictures may be missing, so these pointers are tested before use throughout. The potion
    // and the recipe items are used without a test and therefore get an empty sprite instead.
    background = ParviRes::createSprite(config_.background);
    foreground = ParviRes::createSprite(config_.foreground);
    ingredientPanel = ParviRes::createSprite("PanelBahan.png");
    recipePanel = ParviRes::createSprite("PanelResep.png");
    pot = ParviRes::createSprite(config_.pot);
    for (auto& p : plusSigns) p = ParviRes::createSprite("Plus.png");
    if (background) background->setPosition(512, 384);
    if (foreground) foreground->setPosition(config_.foregroundPosition);
    if (ingredientPanel) ingredientPanel->setPosition(kIngredientPanelAt);
    if (recipePanel) recipePanel->setPosition(kRecipePanelAt);
    if (pot) pot->setPosition(config_.potPosition);

    sun = games::skeleton("spine/Matahari");
    if (sun) {
        sun->setPosition(config_.sunPosition);
        sun->setAnimation(0, "MatahariIdle", true);
    }
    ripple = games::skeleton("spine/BahanRiak");
    if (ripple) {
        ripple->setVisible(false);
        // Works with the count that splash raises. Two landings close together bring it to 2; the
        // first end lowers it to 1 and the ripple stays, the second lowers it to 0 and hides it.
        ripple->setTrackEndListener([this](int track) {
            // A landing during a splash replaces its entry: only the last splash's end hides it.
            if (track != 0 || splashes <= 0) return;
            if (--splashes == 0) ripple->setVisible(false);
        });
    }

    cookGlow = ParviRes::createSprite(kCookGlowImage);
    if (cookGlow) {
        cookGlow->setScale(kCookGlowScale);
        cookGlow->setOpacity(0);
        cookGlow->setPosition(layout::fromLeftEdge(kCookGlowAt.x), kCookGlowAt.y);
        // The inner glow is a child with its own opacity and timeline. It is found again by tag in
        // cook, where its sequence carries the bubbles and the potion's entrance.
        if (eng::Sprite* inner = ParviRes::createSprite(kCookGlowImage)) {
            inner->setTag(kInnerGlowTag);
            inner->setOpacity(0);
            inner->setPosition(0, 0);
            GlobalVar::addChildFromParent(inner, cookGlow, true);
        }
    }

    // Drawn before the items are made, because each item takes its picture and its tag from the
    // recipe. The items start at scale 0 and stay unseen until popIn.
    round.drawRecipe();
    for (size_t i = 0; i < recipeItems.size(); ++i) {
        eng::Sprite* item = ParviRes::createSprite(format("Bahan%d.png", round.ingredients[i]));
        if (!item) item = eng::Sprite::create();  // the round needs all three; the lookup logged it
        item->setTag(round.recipe[i]);
        item->setPosition(layout::content(kRecipeItemX[i]), kRecipeItemY);
        item->setScale(0);
        recipeItems[i] = item;
    }

    buildCreatures();
    potion = ParviRes::createSprite(format(kPourFrame, 1));
    if (!potion) potion = eng::Sprite::create();

    // The order of these calls decides what covers what among nodes with the same z-order. That is
    // why the pot is added either before or after the responders, depending on potOverResponders.
    if (background) addChild(background);
    for (auto* c : creatures) addChild(c);
    if (foreground) addChild(foreground);
    if (ingredientPanel) addChild(ingredientPanel);
    if (recipePanel) {
        addChild(recipePanel);
        // The two signs mirror each other, at -78 and 78 beside the panel's own reference point.
        // The offset is added after attaching, on top of the position the sign has by then.
        const Vec2 offsets[2] = {kPlusOffset, Vec2(-kPlusOffset.x, kPlusOffset.y)};
        for (size_t i = 0; i < plusSigns.size(); ++i) {
            if (!plusSigns[i]) continue;
            plusSigns[i]->setPosition(0, 0);
            GlobalVar::addChildFromParent(plusSigns[i], recipePanel, true);
            plusSigns[i]->setPosition(plusSigns[i]->getPosition() + offsets[i]);
        }
    }
    if (pot && !config_.potOverResponders) addChild(pot);
    buildResponders();
    if (sun) addChild(sun);
    if (pot && config_.potOverResponders) addChild(pot);
    potion->setVisible(false);
    addChild(potion, kPotionZ);

    buildList();

    tungku = games::skeleton("spine/Tungku");
    gentong = games::skeleton("spine/Gentong");
    if (tungku) {
        tungku->setAnimation(0, "TungkuIdleMati", true);
        addChild(tungku);
    }
    if (gentong) {
        gentong->setAnimation(0, "GentongIdle", true);
        // Track 1 carries the one-shot reactions while the idle loops on track 0. The end of a
        // reaction clears the busy flag set by tapGentong or gentongLanded, and until then further
        // taps are refused.
        gentong->setTrackEndListener([this](int track) {
            if (track == 1) round.gentongReactionEnded();
        });
        addChild(gentong);
    }
    if (ripple) {
        ripple->setPosition(layout::fromLeftEdge(kRippleAt.x), kRippleAt.y);
        addChild(ripple);
    }
    if (cookGlow) addChild(cookGlow, kCookGlowZ);
    if (tungku) tungku->setPosition(layout::fromLeftEdge(kTungkuAt.x), kTungkuAt.y);
    if (gentong) gentong->setPosition(layout::fromLeftEdge(kGentongAt.x), kGentongAt.y);

    addHomeButton(Vec2(layout::fromLeftEdge(kHomeAt.x), kHomeAt.y));
    upButton = twoImageButton("ButtonUp1.png", "ButtonUp2.png", [this](eng::Ref* s) { ButtonUpCallback(s); });
    downButton = twoImageButton("ButtonDown1.png", "ButtonDown2.png", [this](eng::Ref* s) { ButtonDownCallback(s); });
    if (upButton) {
        upButton->setPosition(kUpAt);
        menu->addChild(upButton);
    }
    if (downButton) {
        downButton->setPosition(kDownAt);
        menu->addChild(downButton);
    }
    addChild(menu, kMenuZ);

    // The play area waits out of sight until a creature is chosen.
    slideIns = {foreground, tungku, ripple, gentong, pot};
    // Positions set so far are the resting ones. Lowering by kSlideRise here and raising by the
    // same amount in showFG brings each node back exactly, so anything that slides must be placed
    // before this loop.
    for (eng::Node* n : slideIns)
        if (n) n->setPositionY(n->getPositionY() - kSlideRise);
    if (ingredientPanel) {
        // With the anchor on the bottom edge, the panel's y of 10 is the height of its lower side.
        // Its x becomes 71 - 300 = -229 before the left-edge shift, and showPanel adds the 300
        // back.
        ingredientPanel->setAnchorPoint(Vec2(0.5f, 0));
        ingredientPanel->setPositionX(layout::fromLeftEdge(ingredientPanel->getPositionX() - kPanelSlide));
    }
    // The casts give the braced list one element type; pointers to different classes would not let
    // the loop deduce it.
    for (eng::Node* b : {static_cast<eng::Node*>(downButton), static_cast<eng::Node*>(upButton)})
        if (b) b->setPositionX(layout::fromLeftEdge(b->getPositionX() - kPanelSlide));
    if (recipePanel) recipePanel->setPositionY(recipePanel->getPositionY() - kRecipeDrop);
    for (auto* item : recipeItems) item->setPositionY(item->getPositionY() - kRecipeDrop);
    hideResponders();
}

void BrewingScene::buildResponders() {
    cloud = games::skeleton("spine/Awan");
    if (!cloud) return;
    cloud->setPosition(layout::fromLeftEdge(kCloudAt.x), kCloudAt.y);
    cloud->setAnimation(0, "AwanIdle", true);
    addChild(cloud);
}

// Moves the responders away from where they were placed, the sun 400 to the right and the cloud
// 800 to the left. showResponders makes the opposite moves, and as both are relative, each must
// run once per play.
void BrewingScene::hideResponders() {
    if (sun) sun->setPositionX(sun->getPositionX() + kSunAway);
    if (cloud) cloud->setPositionX(cloud->getPositionX() - kCloudAway);
}

void BrewingScene::showResponders() {
    if (sun) sun->runAction(eng::MoveBy::create(kSunInTime, Vec2(-kSunAway, 0)));
    if (cloud) cloud->runAction(eng::MoveBy::create(kCloudInTime, Vec2(kCloudAway, 0)));
}

void BrewingScene::buildCreatures() {
    creatures.clear();
    held_.clear();
    // Index i must mean the same creature in creatures, in creaturePositions and in
    // round.selected, so a missing skeleton still takes up a place.
    for (int i = 0; i < config_.rules.creatureCount; ++i) {
        auto* c = games::skeleton(creatureFile(BrewingRound::kBaby, i));
        if (!c) {
            // The play indexes every creature; an empty node stands in for a missing one (logged).
            c = new eng::SkeletonAnimation();
            c->autorelease();
        } else {
            c->setAnimation(0, creatureAnimation(BrewingRound::kBaby, "Idle", i), true);
        }
        c->setPosition(config_.creaturePositions[static_cast<size_t>(i)]);
        // Tap reactions run on track 1, so their end frees the creature for the next tap. Ends on
        // track 0, the idle and growth animations, are ignored.
        c->setTrackEndListener([this](int track) {
            if (track == 1) round.creatureReactionEnded();
        });
        creatures.push_back(c);
        // A second hold on the same creature: playClosing takes creatures out of the tree, and
        // silence and the destructor must still be able to reach them.
        held_.emplace_back(c);
    }
}

void BrewingScene::buildList() {
    // tableCellTouched turns a cell index into an ingredient number by adding 1, so the list and
    // the round have to agree on how many there are.
    static_assert(IngredientList::kCount == BrewingRound::kIngredientCount);
    ingredientList = ingredients_.build(this, this, layout::fromLeftEdge(kListAt));
}

void BrewingScene::afterLayout() {
    // Added after the shift: their x already carries the margin.
    for (auto* item : recipeItems) addChild(item);
}

// ------------------------------------------------------------------------------------------
// Opening

void BrewingScene::playOpening() {
    enterPhase(Phase::Opening);
    enterHome({true, Vec2(config_.homeStartsBeyondMargin ? layout::fromLeftEdge(kHomeStart.x) : kHomeStart.x, kHomeStart.y),
               Vec2(layout::fromLeftEdge(kHomeAt.x), kHomeAt.y), kHomeTime, kHomeDelay});
    for (size_t k = 0; k < creatures.size(); ++k) {
        // Each creature falls 0.1 seconds longer than the one before, so they land one after
        // another. The first takes 0.2 seconds plus 0.04 for the last part; a tenth would take 1.1
        // plus 0.22.
        double h = kFallBase + kFallStep * static_cast<double>(k);
        eng::SkeletonAnimation* c = creatures[k];
        // Raised by the full height first, so that the two downward moves end on the configured
        // position.
        c->setPositionY(c->getPositionY() + kFallHeight);
        c->runAction(eng::Sequence::create(
            eng::MoveBy::create(h, Vec2(0, -kFallFirst)),
            eng::EaseBackOut::create(eng::MoveBy::create(h / 5, Vec2(0, -(kFallHeight - kFallFirst))))));
    }
    after(config_.afterOpeningDelay, [this] { afterOpening(); });
}

void BrewingScene::afterOpening() {
    if (round.closing()) return;
    startMusicKeeper();
    unfreeze();
    // On a first play the pointer bobs beside a random creature to suggest a tap. Any creature can
    // be chosen, and chooseCreature removes the pointer whichever it is.
    if (round.firstPlay) {
        int n = eng::randomInt(0, creatureCount() - 1);
        addHint(kHintTag, creatures[static_cast<size_t>(n)]->getPosition() + kHintOffset, kHintZ, true);
    }
    // Until this call the round is busy and a tap chooses nothing, so creatures cannot be picked
    // while they are still falling.
    changeState(BrewingRound::kChoose);
}

// ------------------------------------------------------------------------------------------
// Touches

bool BrewingScene::onTouchBegan(eng::Touch* touch, eng::Event*) {
    if (config_.refuseTouchesWhileFrozen && freeze) return false;
    touchAt(convertToNodeSpace(touch->getLocation()), touch->getID());
    return true;
}

void BrewingScene::touchAt(Vec2 point, int touchId) {
    if (round.closing()) return;
    // Kept for tableCellTouched, which lets the ingredient start its flight from under the finger.
    touchPoint = point;
    // Each rule reads the state the rules before it left: the tap that chooses a creature also
    // plays its reaction.
    if (round.state() == BrewingRound::kChoose) {
        // The first creature whose box holds the point wins, so where boxes overlap one tap still
        // makes one choice.
        for (int n = 0; n < creatureCount(); ++n)
            if (creatures[static_cast<size_t>(n)]->getBoundingBox().containsPoint(point)) {
                chooseCreature(n);
                break;
            }
    }
    // A negative dragTouch means that no finger holds the potion. The id is stored so that a
    // second finger can neither move nor drop it.
    if (round.state() == BrewingRound::kPotion && dragTouch < 0 &&
        round.grabPotion(potion->getBoundingBox().containsPoint(point))) {
        dragTouch = touchId;
        potion->setPosition(point);
        ParviAudio::playEffect("sfx/drag");
    }
    if (round.state() == BrewingRound::kRequest) weatherTouch(point, touchId);
    // tapGentong must stay last in this test: it marks the gentong busy as it answers, so asking
    // it before the box check would let a touch elsewhere block the next real tap.
    if (gentong && gentong->getBoundingBox().containsPoint(point) && round.tapGentong())
        gentong->addAnimation(1, "GentongKlik", false);
    eng::SkeletonAnimation* c = chosen();
    // The order matters here as well, since tapCreature sets the busy flag when it agrees.
    if (c && c->getBoundingBox().containsPoint(point) && round.tapCreature()) {
        ParviAudio::playEffect(format("sfx/monsterKlik%d", eng::randomInt(1, 4)));
        // Without an animation entry no track end will come to clear the busy flag, so it is
        // cleared at once and the creature can be tapped again.
        if (!c->addAnimation(1, creatureAnimation(round.growth, "Klik", round.selected), false))
            round.creatureReactionEnded();  // nothing to wait for (logged)
    }
}

void BrewingScene::onTouchMoved(eng::Touch* touch, eng::Event*) {
    if (round.closing()) return;
    if (round.draggingPotion && touch->getID() == dragTouch) potion->setPosition(convertToNodeSpace(touch->getLocation()));
}

void BrewingScene::onTouchEnded(eng::Touch* touch, eng::Event*) { touchFinished(touch, false); }

void BrewingScene::onTouchCancelled(eng::Touch* touch, eng::Event*) { touchFinished(touch, true); }

void BrewingScene::touchFinished(eng::Touch* touch, bool cancelled) {
    // A drag belongs to the touch that began it; a cancelled one lets go as a release elsewhere.
    if (!round.draggingPotion || touch->getID() != dragTouch) return;
    dragTouch = -1;
    eng::SkeletonAnimation* c = chosen();
    // The potion's box has to overlap the creature's box; where the finger itself is plays no
    // part.
    bool onCreature = !cancelled && c && potion->getBoundingBox().intersectsRect(c->getBoundingBox());
    // For other results the potion stays where it was let go and can be picked up again. Past this
    // line c is not null, because onCreature required it.
    if (round.releasePotion(onCreature) != BrewingRound::Drop::OnCreature) return;
    removeHint(kHintTag);
    ParviAudio::playEffect("sfx/monster_garden3_hasil");
    Vec2 to = c->getPosition() + kPourOffset;
    // Pouring starts from the end of the move, so the frames play once the potion has reached its
    // place by the creature.
    potion->runAction(eng::Sequence::create(eng::MoveTo::create(kPotionToPourTime, to), call([this] { tuangPotion(); })));
}

// ------------------------------------------------------------------------------------------
// Choosing the creature, the play area and the ingredient panel

void BrewingScene::chooseCreature(int n) {
    ParviAudio::playEffect("sfx/tung");
    removeHint(kHintTag);
    if (!round.chooseCreature(n)) return;
    // Both later forms are fetched now, well before they are needed, and kept until swapCreature
    // has used them. The child sits at index 0 and the monster at index 1, which is the stage
    // minus kChild.
    nextForms_ = {games::keepSkeleton(creatureFile(BrewingRound::kChild, n)),
                  games::keepSkeleton(creatureFile(BrewingRound::kMonster, n))};
    eng::SkeletonAnimation* c = creatures[static_cast<size_t>(n)];
    c->setLocalZOrder(kChosenZ);
    // With the anchor at the middle of the bottom edge, the spot jumped to below is where the
    // creature stands.
    GlobalVar::setAnchor(c, Vec2(0.5f, 0));
    // The jump waits 0.5 seconds, the time the other creatures take to shrink away, so it starts
    // on an emptied stage.
    c->runAction(eng::Sequence::create(
        wait(kChosenJumpDelay),
        eng::JumpTo::create(kChosenJumpTime, layout::content(config_.chosenSpot), kChosenJumpHeight, 1)));
    // The others are shrunk to nothing, not removed, because the list is indexed by creature
    // number for the rest of the play.
    for (size_t k = 0; k < creatures.size(); ++k)
        if (static_cast<int>(k) != n)
            creatures[k]->runAction(eng::EaseBackIn::create(eng::ScaleTo::create(kOthersShrinkTime, 0)));
    showFG();
}

void BrewingScene::showFG() {
    for (eng::Node* node : slideIns)
        if (node) node->runAction(eng::MoveBy::create(kSlideTime, Vec2(0, kSlideRise)));
    // The slide takes 1 second, so the responders and the panel start to come in just as the play
    // area has arrived.
    after(kResponderInDelay, [this] { showResponders(); });
    after(kPanelDelay, [this] { showPanel(); });
    after(kPanelDelay, [] { ParviAudio::playEffect("sfx/monster_garden1_ramuan"); });
}

void BrewingScene::showPanel() {
    if (round.closing()) return;
    // Must come before the items pop in: itemPoppedIn opens the ingredients state only while the
    // recipe is open.
    round.openRecipe();
    for (eng::Node* n : {static_cast<eng::Node*>(ingredientPanel), static_cast<eng::Node*>(ingredientList),
                         static_cast<eng::Node*>(downButton), static_cast<eng::Node*>(upButton)})
        if (n) n->runAction(eng::MoveBy::create(kPanelTime, Vec2(kPanelSlide, 0)));
    if (recipePanel) recipePanel->runAction(eng::MoveBy::create(kPanelTime, Vec2(0, kRecipeDrop)));
    for (auto* item : recipeItems) item->runAction(eng::MoveBy::create(kPanelTime, Vec2(0, kRecipeDrop)));

    if (round.firstPlay)
        after(kListHintDelay, [this] {
            // Checked again because half a second has passed: the scene may be closing, or the
            // ingredients may already be in, and then the hints would point at nothing useful.
            if (round.closing() || !round.firstPlay || round.cookingStarted()) return;
            if (eng::Sprite* p = addHint(kHintTag, kListHintAt, kListHintZ, false)) {
                // The pointer moves down from y 400 to 128, rests and is put back at the start,
                // which shows a scroll of the list. Place makes the return instant, so no upward
                // move is shown.
                p->runAction(eng::RepeatForever::create(eng::Sequence::create(
                    wait(kListHintWait), eng::MoveBy::create(kListHintMoveTime, kListHintMove), wait(kListHintWait),
                    eng::Place::create(kListHintAt))));
                schedule([this](float dt) { pointerTrail(dt); }, kTrailPeriod, kTrailKey);
            }
            // The item's position is read only now, when the panel's half second of movement
            // should be over; read earlier, it would give a place still off the screen.
            addHint(kSecondHintTag, recipeItems[0]->getPosition() + kHintOffset, kListHintZ, true);
        });
    for (int i = 0; i < BrewingRound::kRecipeSize; ++i) popIn(i);
}

void BrewingScene::popIn(int i) {
    eng::Sprite* item = recipeItems[static_cast<size_t>(i)];
    // The callback follows the scaling, so where the rules use an ingredients state it opens with
    // the first item, 0.75 + 0.5 = 1.25 seconds after showPanel, and not after the third.
    auto* a = eng::Sequence::create(wait(kPopInFirst + kPopInStep * i), sound("sfx/pop"),
                                    eng::EaseBackOut::create(eng::ScaleTo::create(kPopInTime, 1)),
                                    call([this] { round.itemPoppedIn(); }));
    // The tag sits on the whole sequence, so hidePanel can stop the wait, the sound and the
    // callback together.
    a->setTag(kPopInTag);
    item->runAction(a);
}

void BrewingScene::hidePanel() {
    for (eng::Node* n : {static_cast<eng::Node*>(ingredientPanel), static_cast<eng::Node*>(ingredientList),
                         static_cast<eng::Node*>(downButton), static_cast<eng::Node*>(upButton)})
        if (n) n->runAction(eng::MoveBy::create(kPanelTime, Vec2(-kPanelSlide, 0)));
    if (recipePanel) recipePanel->runAction(eng::MoveBy::create(kPanelTime, Vec2(0, -kRecipeDrop)));
    for (auto* item : recipeItems) {
        // A pop-in still on its way would open the ingredients again in the middle of the cooking.
        item->stopAllActionsByTag(kPopInTag);
        item->runAction(eng::MoveBy::create(kPanelTime, Vec2(0, -kRecipeDrop)));
        item->setScale(0);
        if (item->getChildByTag(kCheckTag))
            item->removeChildByTag(kCheckTag);
        else
            unfreeze();
    }
}

// Leaves a fading copy of the picture where the pointer is now, one layer below it, and the copy
// removes itself. Once the hint is gone the call does nothing, so a late tick does no harm.
void BrewingScene::pointerTrail(float) {
    auto* p = getChildByTag<eng::Sprite>(kHintTag);
    if (!p) return;
    eng::Sprite* copy = eng::Sprite::create(kPointer);
    if (!copy) return;
    copy->setPosition(p->getPosition());
    copy->setOpacity(kTrailOpacity);
    addChild(copy, kTrailZ);
    copy->runAction(eng::Sequence::create(eng::FadeOut::create(kTrailFade), eng::RemoveSelf::create()));
}

void BrewingScene::ButtonUpCallback(eng::Ref*) {
    if (round.closing()) return;
    if (config_.scrollButtonsScroll && ingredientList) {
        float y = ingredientList->getContentOffset().y;
        // The lower limit stops the scroll at -1280: an offset of -1250 goes to -1280 and not to
        // -1340. Without scrollButtonsScroll the button just clicks.
        ingredientList->setContentOffset(Vec2(0, std::max(y - kScrollStep, kScrollTop)), true);
    }
    ParviAudio::playEffect("sfx/touch");
}

void BrewingScene::ButtonDownCallback(eng::Ref*) {
    if (round.closing()) return;
    if (config_.scrollButtonsScroll && ingredientList) {
        float y = ingredientList->getContentOffset().y;
        // The upper limit stops the scroll at 50, so an offset of 0 moves by 50 and not by the
        // full 90.
        ingredientList->setContentOffset(Vec2(0, std::min(y + kScrollStep, kScrollBottom)), true);
    }
    ParviAudio::playEffect("sfx/touch");
}

// --- the list

void BrewingScene::tableCellTouched(eng::TableView*, eng::TableViewCell* cell) {
    if (round.closing() || !cell) return;
    // The list may have claimed the touch before the layer saw it: then the last touch point
    // is not in this cell, and the ingredient starts from the cell's picture.
    eng::Node* picture = cell->getChildByTag(kCellPictureTag);
    eng::Node* box = picture ? picture : static_cast<eng::Node*>(cell);
    eng::Rect area = cell->getBoundingBox();
    // touchPoint is in this layer's coordinates while the cell's box is in its parent's. The
    // corner goes through world space so that the two can be compared.
    Vec2 origin = convertToNodeSpace(cell->getParent()->convertToWorldSpace(area.origin));
    eng::Rect cellInLayer(origin, area.size);
    Vec2 from = cellInLayer.containsPoint(touchPoint)
                    ? touchPoint
                    : convertToNodeSpace(box->getParent()->convertToWorldSpace(box->getPosition()));
    if (config_.cellClicksFirst) ParviAudio::playEffect("sfx/touch");
    // Cells count from 0 and ingredients from 1, so the first cell delivers ingredient 1.
    deliverIngredient(static_cast<int>(cell->getIdx()) + 1, from);
    if (!config_.cellClicksFirst) ParviAudio::playEffect("sfx/touch");
}

void BrewingScene::deliverIngredient(int ingredient, Vec2 from) {
    // The round has already marked the slots when this returns. The loop shows what changed, and a
    // touch that delivered nothing passes through it without effect.
    BrewingRound::Delivery d = round.deliver(ingredient);
    for (size_t i = 0; i < recipeItems.size(); ++i) {
        if (!d.items[i]) continue;
        eng::Sprite* item = recipeItems[i];
        // The first right ingredient ends the list hints. firstPlay itself stays set until the
        // first weather answer, so the potion and the first request still get their pointers.
        if (round.firstPlay) {
            unschedule(kTrailKey);
            removeHint(kHintTag);
            removeHint(kSecondHintTag);
        }
        item->setTag(round.recipe[i]);
        if (eng::Sprite* check = ParviRes::createSprite("centang.png")) {
            check->setScale(kCheckScale);
            check->setTag(kCheckTag);
            check->setPosition(0, 0);
            GlobalVar::addChildFromParent(check, item, true);
        }
        // The flying picture is a new sprite made from the item's own image, so the item can stay
        // in the recipe with its check mark.
        eng::Sprite* fly = ParviRes::createSprite(item->getResourceName());
        if (!fly) continue;
        fly->setPosition(from);
        addChild(fly, kFlyZ);
        // Aims 210 above the gentong's position. With no gentong the picture hops on the spot and
        // still runs its landing.
        Vec2 target = gentong ? gentong->getPosition() + Vec2(0, kFlyAboveGentong) : from;
        // The three parts run side by side: the jump ends at 0.75 seconds, land is called at 0.7
        // and the shrinking ends at 0.8. The sprite is removed after the longest one.
        fly->runAction(eng::Sequence::create(
            eng::Spawn::create(eng::JumpTo::create(kFlyTime, target, kFlyHeight, 1),
                               eng::Sequence::create(wait(kFlyShrinkDelay), eng::ScaleTo::create(kFlyShrinkTime, 0)),
                               eng::Sequence::create(wait(kFlyLandDelay), call([this] { land(); }))),
            eng::RemoveSelf::create()));
    }
    // Handled after the loop so that the last ingredient also gets its check mark and flight. The
    // panel leaves 0.75 seconds later, just after the landing at 0.7, while cooking starts at
    // once.
    if (d.cookingStarts) {
        after(kHidePanelDelay, [this] { hidePanel(); });
        cook();
    }
}

void BrewingScene::land() {
    if (round.closing()) return;
    // Marks the gentong busy whatever it was doing, so taps are refused until the landing reaction
    // ends on track 1.
    round.gentongLanded();
    if (gentong) gentong->addAnimation(1, "GentongBenar", false);
    splash();
    ParviAudio::playEffect(format("sfx/air_plung%d", eng::randomInt(1, 2)));
}

void BrewingScene::splash() {
    if (!ripple) return;
    // Counted before the animation is set. If the entry being replaced ends during that call, the
    // count drops from 2 to 1 and the ripple stays; counted afterwards, it would reach 0 and hide
    // the new splash.
    ++splashes;
    ripple->setVisible(true);
    // No entry means no end event, so the count is taken back; otherwise it would never return to
    // 0.
    if (!ripple->setAnimation(0, "BahanRiak", false)) --splashes;
}

// ------------------------------------------------------------------------------------------
// Cooking

void BrewingScene::cook() {
    if (tungku) {
        tungku->setToSetupPose();
        tungku->setAnimation(0, "TungkuIdleHidup", true);
    }
    ParviAudio::playEffect("sfx/air_masak");
    // Drawn before either sequence runs, since both the gentong's attachment and the potion's
    // colour are looked up by this number.
    round.drawPotion();
    // The timed sequences below run on the glow and its child. Without the glow the play would
    // stop here, so it leaves the cooking state and goes straight to the potion.
    if (!cookGlow) {
        eng::log("%s: no cooking glow; the potion shows at once", getTypeName());
        changeState(BrewingRound::kBusy);
        showPotion();
        return;
    }
    // Timeline of the inner glow: full at 2 seconds, when the bubbles start, then a 4 second run,
    // the sound at 6 and the potion at 6.5.
    if (eng::Node* inner = cookGlow->getChildByTag(kInnerGlowTag))
        inner->runAction(eng::Sequence::create(eng::FadeIn::create(kGlowInTime), call([this] { startBubbles(); }),
                                               wait(kBubblesRun), sound("sfx/potionShow"),
                                               eng::FadeOut::create(kInnerGlowOutTime), call([this] { showPotion(); })));
    cookGlow->runAction(eng::Sequence::create(
        wait(kCookGlowDelay), eng::FadeIn::create(kCookGlowInTime), call([this] {
            // This happens at 4 seconds, when the glow is at its brightest and helps to hide the
            // change. The attachment and the potion take the same potionId, so the brew and the
            // bottle match.
            if (gentong) gentong->setAttachment("TungkuAir0", format("TungkuAir%d", round.potionId));
            potion->setColor(kPotionColors[static_cast<size_t>(round.potionId - 1)]);
        }),
        eng::FadeOut::create(kCookGlowOutTime), call([this] {
            if (tungku) {
                tungku->setToSetupPose();
                tungku->setAnimation(0, "TungkuIdleMati", true);
            }
            // Leaving kCooking at 6 seconds is what ends the bubble chains, since gelembungMasak
            // tests the state. showPotion follows half a second later and opens the potion state
            // after its fade.
            changeState(BrewingRound::kBusy);
        })));
}

// The first chain starts at once and the others 0.1 to 1.5 seconds later, so the bubbles do not
// rise in step.
void BrewingScene::startBubbles() {
    gelembungMasak();
    // Nine more chains, each from its own delayed call.
    for (int i = 1; i < kBubbleChains; ++i) after(realIn(kBubbleDelayMin, kBubbleDelayMin + kBubbleDelaySpan), [this] {
        gelembungMasak();
    });
}

// Shows one bubble and calls itself again when that bubble has finished, which makes a chain. The
// chain ends when the state is no longer kCooking, when closing has begun, or when a picture is
// missing.
void BrewingScene::gelembungMasak() {
    if (round.closing() || !gentong) return;
    Vec2 g = gentong->getPosition();
    // Drawn one by one: the order of the draws is part of a seeded run.
    float x = realIn(g.x - 30, g.x + 30);
    float y = realIn(g.y + 190, g.y + 220);
    float scale = realIn(0.25f, 0.5f);
    eng::Sprite* bubble = ParviRes::createSprite("gelembung.png");
    if (!bubble) return;
    bubble->setPosition(x, y);
    bubble->setScale(scale);
    addChild(bubble, kBubbleZ);
    // The test comes after the first three draws, so a chain that is ending still uses them.
    // Moving it up would shift the random numbers that later code gets in a seeded run.
    if (round.state() != BrewingRound::kCooking) {
        bubble->removeFromParent();
        return;
    }
    int dx = eng::randomInt(-35, 35);
    int dy = eng::randomInt(90, 130);
    float moveTime = realIn(0.5f, 1.0f);
    float to = realIn(0.75f, 1.1f);
    float scaleTime = realIn(0.5f, 1.0f);
    float fadeTime = realIn(0.6f, 1.0f);
    // The next bubble waits for the longest of the three parts, between 0.6 and 1 second, since
    // the fade takes at least 0.6 and none takes more than 1.
    bubble->runAction(eng::Sequence::create(
        eng::Spawn::create(eng::MoveBy::create(moveTime, Vec2(static_cast<float>(dx), static_cast<float>(dy))),
                           eng::ScaleTo::create(scaleTime, to), eng::FadeOut::create(fadeTime)),
        call([this] { gelembungMasak(); }), eng::RemoveSelf::create()));
}

// ------------------------------------------------------------------------------------------
// The potion

void BrewingScene::showPotion() {
    // Entered once per play: the state test covers a potion already on offer, and pourFrame stays
    // above 0 from the first pour on.
    if (round.closing() || round.state() == BrewingRound::kPotion || round.pourFrame > 0) return;
    Vec2 at = gentong ? gentong->getPosition() + Vec2(0, kPotionAboveGentong) : potion->getPosition();
    potion->setPosition(at);
    potion->setOpacity(0);
    potion->setVisible(true);
    // The state opens only after the 1 second fade, so a potion that is still appearing cannot be
    // dragged.
    potion->runAction(eng::Sequence::create(eng::FadeIn::create(kPotionInTime),
                                            call([this] { changeState(BrewingRound::kPotion); })));
    // The pointer travels in 3 seconds from the potion to the creature, rests and jumps back,
    // showing the drag to make. It is skipped if a hint with this tag is still up, so there is one
    // at a time.
    if (round.firstPlay && !getChildByTag(kHintTag)) {
        Vec2 from = at + kHintOffset;
        if (eng::Sprite* p = addHint(kHintTag, from, kHintZ, false)) {
            eng::SkeletonAnimation* c = chosen();
            Vec2 to = (c ? c->getPosition() : from) + kHintOffset;
            p->runAction(eng::RepeatForever::create(
                eng::Sequence::create(wait(kPotionHintWait), eng::MoveTo::create(kPotionHintMove, to),
                                      wait(kPotionHintRest), eng::Place::create(from))));
        }
    }
    // Removes the coloured attachment set during cooking, now that the potion itself is on show.
    if (gentong) gentong->setAttachment("TungkuAir0", nullptr);
}

void BrewingScene::tuangPotion() {
    if (round.closing()) return;
    ParviAudio::playEffect("sfx/air_tuang");
    round.startPour();
    std::vector<steps::Step> pour;
    // Frame 1 is already the potion's picture, so eight steps are enough for frames 2 to 9. At
    // 0.15 seconds each they take 1.2 seconds.
    for (int i = 0; i < BrewingRound::kPourFrames - 1; ++i)
        pour.push_back({kPourStep, [this] {
                            int frame = round.nextPourFrame();
                            if (frame == 0) return;
                            const eng::Color3B c = kPotionColors[static_cast<size_t>(round.potionId - 1)];
                            ParviRes::initSprite(potion, format(kPourFrame, frame));
                            // The colour is set again after each change of picture, so the tint
                            // does not depend on what initSprite leaves in place.
                            potion->setColor(c);
                        }});
    // A wait of 0 puts this right after the last frame step. Growth starts from here, so the
    // creature does not change before the pouring is done.
    pour.push_back({0, [this] {
                        potion->setVisible(false);
                        changeState(BrewingRound::kBusy);
                        morph();
                    }});
    runSteps(std::move(pour));
}

// ------------------------------------------------------------------------------------------
// Growth

void BrewingScene::morph() {
    if (round.closing()) return;
    eng::SkeletonAnimation* c = chosen();
    if (!c) return;
    int voice = eng::randomInt(0, 2);
    // The old stage is kept because grow changes round.growth at once, while the old form stays on
    // screen until swapCreature. The animation below needs the name of the form still loaded.
    int from = round.growth;
    if (from == BrewingRound::kMonster) return;
    if (from == BrewingRound::kChild) changeState(BrewingRound::kBusy);
    // Has to come before clearTrack: the end of that track calls creatureReactionEnded, which
    // would free the creature if the growth were not yet marked.
    round.grow();
    // A reaction still playing ends here; its end no longer frees the creature, which stays busy
    // until its swap.
    c->clearTrack(1);
    ParviAudio::playEffect(format("sfx/monsterSenang%d", eng::randomInt(1, 2)));
    if (from == BrewingRound::kBaby) ParviAudio::playEffect("sfx/doubleJump");
    c->setToSetupPose();
    c->setAnimation(0, creatureAnimation(from, "Benar", round.selected), false);

    std::vector<eng::FiniteTimeAction*> crings;
    for (int i = 0; i < kCrings; ++i) {
        if (i > 0) crings.push_back(wait(kCringStep));
        crings.push_back(sound("sfx/cringVeryShort"));
    }
    auto* blink = eng::Spawn::create(eng::Blink::create(kBlinkTime, kBlinks), eng::Sequence::create(crings));
    // From baby to child: the jump takes 1 second, the glow starts, the blink takes 2 seconds, the
    // form changes at 3 and the first request comes at 4.
    if (from == BrewingRound::kBaby)
        c->runAction(eng::Sequence::create(
            {eng::JumpBy::create(kGrowJumpTime, Vec2(0, 0), kGrowJumpHeight, 2),
             call([c] { glowPulse(c, kCookGlowImage); }), blink,
             call([this, voice] { swapCreature(BrewingRound::kChild, voice); }),
             call([this] { changeState(BrewingRound::kBusy); }), wait(kRequestAfterChild),
             call([this] { generateRequest(); })}));
    else
        c->runAction(eng::Sequence::create({wait(kMonsterGlowDelay), call([c] {
                                                // From child to monster: two glows start after 1
                                                // second, the form changes after the blink at 3
                                                // seconds and the end of the play follows at 6.
                                                glowPulse(c, kSunGlowImage);
                                                glowPulse(c, kRainGlowImage);
                                            }),
                                            blink, call([this, voice] { swapCreature(BrewingRound::kMonster, voice); }),
                                            wait(kEndAfterMonster), call([this] { theEnd(); })}));
}

void BrewingScene::glowPulse(eng::Node* on, const char* image) {
    eng::Sprite* glow = ParviRes::createSprite(image);
    if (!glow) return;
    glow->setPosition(0, 0);
    GlobalVar::addChildFromParent(glow, on, true);
    glow->setOpacity(0);
    // Fades in for 1 second, flickers for 1 and fades out for 0.5. morph starts its 2 second blink
    // at the same moment, so the form changes just as the fade-out begins and the glow still
    // covers it.
    glow->runAction(eng::Sequence::create({eng::FadeIn::create(1), eng::FadeTo::create(0.25, 225),
                                         eng::FadeTo::create(0.25, 255), eng::FadeTo::create(0.25, 225),
                                         eng::FadeTo::create(0.25, 255), eng::FadeOut::create(0.5),
                                         eng::RemoveSelf::create()}));
}

void BrewingScene::swapCreature(int stage, int voice) {
    if (round.closing()) return;
    eng::SkeletonAnimation* c = chosen();
    ParviAudio::playEffect(kGrowthVoices[voice]);
    std::string file = creatureFile(stage, round.selected);
    // If the reload fails, the old form and its animation stay, but the steps below still run: the
    // creature must be freed by swapDone or it would refuse taps from then on.
    if (c->reload(file + ".json", file + ".atlas", 1)) {
        c->setToSetupPose();
        c->setAnimation(0, creatureAnimation(stage, "Idle", round.selected), true);
    }
    // The kept form has done its work. Index 0 is the child and index 1 the monster, as filled in
    // chooseCreature.
    nextForms_[static_cast<size_t>(stage - BrewingRound::kChild)] = nullptr;
    afterSwap(stage);
    round.swapDone();
}

// A small hop that also lifts the creature for good: the child ends 50 higher than before and the
// monster 70 higher.
void BrewingScene::afterSwap(int stage) {
    eng::SkeletonAnimation* c = chosen();
    if (stage == BrewingRound::kChild)
        c->runAction(eng::JumpBy::create(0.5, Vec2(0, 50), 60, 1));
    else
        c->runAction(eng::JumpBy::create(0.5, Vec2(0, 70), 30, 1));
}

// ------------------------------------------------------------------------------------------
// Weather requests

eng::Node* BrewingScene::responderFor(int kind) const {
    // Anything other than kSun gives the cloud, including kNoNeed. The result is null when that
    // skeleton failed to load, so callers test it.
    return kind == BrewingRound::kSun ? static_cast<eng::Node*>(sun) : static_cast<eng::Node*>(cloud);
}

void BrewingScene::generateRequest() {
    if (round.closing()) return;
    eng::SkeletonAnimation* c = chosen();
    // The need is set here, but answers are refused until openRequest, normally 0.5 + 0.5 = 1
    // second later, when the bubble has faded in.
    int kind = round.nextRequest();
    // Kinds start at 1 and the names at 0, so rain uses the first name and sun the second.
    eng::Sprite* need = ParviRes::createSprite(format("%s.png", config_.needBubbles[kind - 1]));
    if (need) {
        need->setPosition(c->getPosition() + kNeedOffset);
        need->setOpacity(0);
        need->setTag(kNeedTag);
        addChild(need, kNeedZ);
        need->runAction(eng::Sequence::create(wait(kNeedDelay), eng::FadeIn::create(kNeedInTime),
                                              call([this] { round.openRequest(); })));
    } else {
        // Without a bubble nothing would open the request later, so it is opened right away and
        // the play can go on.
        round.openRequest();
    }
    if (round.firstPlay)
        if (eng::Node* r = responderFor(kind)) addHint(kHintTag, r->getPosition() + kHintOffset, kHintZ, true);
}

bool BrewingScene::weatherTouch(Vec2 point, int) {
    int kind = round.weatherNeed;
    eng::Node* responder = responderFor(kind);
    // round.answer comes last because it changes the state when it agrees; asked earlier, a touch
    // beside the responder would use up the request.
    if (!responder || !responder->getBoundingBox().containsPoint(point) || !round.answer(kind)) return false;
    endFirstPlay();
    ParviAudio::playEffect("sfx/touch");
    if (eng::Node* need = getChildByTag(kNeedTag)) {
        // The bubble fades for half a second more. Taking its tag away keeps a later lookup from
        // finding it in place of the next bubble.
        need->setTag(eng::Node::INVALID_TAG);
        need->runAction(eng::Sequence::create(eng::FadeOut::create(kNeedOutTime), eng::RemoveSelf::create()));
    }
    responder->setLocalZOrder(kResponderZ);
    if (kind == BrewingRound::kSun)
        answerSun();
    else
        answerRain();
    return true;
}

void BrewingScene::endFirstPlay() {
    if (!round.endFirstPlay()) return;
    removeHint(kHintTag);
    // Both copies are cleared: the one in memory, which buildContent reads for the next play, and
    // the stored one under the game's key.
    CustomVar::isFirstPlay[game().firstPlaySlot] = false;
    eng::UserDefault::getInstance()->setBoolForKey(game().firstPlayKey, false);
}

void BrewingScene::installResponderHandler(eng::SkeletonAnimation* responder, Vec2 home, double backTime) {
    // Replaces whatever handler the responder had: one end, one count.
    responder->setTrackEndListener([this, responder, home, backTime](int track) {
        // The idle loops on track 0 and the answer's one-shot runs on track 1, so ends of the idle
        // do not count.
        if (track != 1 || round.closing()) return;
        BrewingRound::AfterAnswer next = round.responderDone();
        if (next == BrewingRound::AfterAnswer::Nothing) return;
        // The sixth answer leads to the second growth, and the five before it each lead to another
        // request 1 second later.
        if (next == BrewingRound::AfterAnswer::Grow)
            morph();
        else
            after(kNextRequestDelay, [this] { generateRequest(); });
        // The way home takes 0.5 seconds, less than the wait for the next request. The responder
        // must be back by then, because the next hint and the next answer take its current
        // position as home.
        responder->runAction(eng::MoveTo::create(backTime, home));
    });
}

void BrewingScene::answerRain() {
    eng::SkeletonAnimation* c = chosen();
    // The position is read before the move starts, so home is the resting place and not the spot
    // above the creature.
    installResponderHandler(cloud, cloud->getPosition(), kResponderBackTime);
    cloud->runAction(eng::Sequence::create(
        eng::MoveTo::create(kCloudToCreatureTime, c->getPosition() + kRainOffset), sound("sfx/doubleJump"),
        eng::JumpBy::create(kRainJumpTime, Vec2(0, 0), kRainJumpHeight, 2), call([this] {
            ParviAudio::playEffect("sfx/hujan");
            // Played on track 1, whose end triggers the handler installed above. It starts 1.5 + 1
            // = 2.5 seconds after the touch.
            cloud->addAnimation(1, "AwanHujan", false);
        })));
}

void BrewingScene::answerSun() {
    eng::SkeletonAnimation* c = chosen();
    installResponderHandler(sun, sun->getPosition(), kResponderBackTime);
    // After 1 second of travel the sun's idle runs five times as fast for another second. The time
    // scale goes back to 1 before the one-shot is added, so that one plays at its normal speed.
    sun->runAction(eng::Sequence::create(eng::MoveTo::create(kSunToCreatureTime, c->getPosition() + kSunOffset),
                                         call([this] {
                                             ParviAudio::playEffect("sfx/tuiwiwing");
                                             sun->setTimeScale(kSunFast);
                                         }),
                                         wait(kSunFastTime), call([this] {
                                             ParviAudio::playEffect("sfx/cringLong");
                                             sun->setTimeScale(1);
                                             sun->addAnimation(1, "MatahariSinar", false);
                                         })));
}

// ------------------------------------------------------------------------------------------
// The end

void BrewingScene::theEnd() {
    if (round.closing()) return;
    ParviAudio::playEffect("sfx/cringEnd");
    if (config_.recordsPlayAgain) recordPlayAgain();
    playAgainButton = twoImageButton("ButtonPlayAgain1.png", "ButtonPlayAgain2.png",
                                     [this](eng::Ref* s) { playAgainCallback(s); });
    if (!playAgainButton) return;
    playAgainButton->setScale(kPlayAgainScale);
    // Starts at x 1280 plus the margin and slides 400 to the left, so it comes to rest at 880 plus
    // the margin.
    playAgainButton->setPosition(layout::content(kPlayAgainAt.x), kPlayAgainAt.y);
    menu->addChild(playAgainButton);
    playAgainButton->runAction(
        eng::EaseSineOut::create(eng::MoveBy::create(kPlayAgainSlideTime, Vec2(kPlayAgainSlide, 0))));
    // Runs together with the slide without conflict, since one action changes the position and the
    // other the scale, between 0.8 and 0.7.
    playAgainButton->runAction(eng::RepeatForever::create(eng::Sequence::create(
        eng::ScaleTo::create(kPlayAgainPulseTime, kPlayAgainPulse), eng::ScaleTo::create(kPlayAgainPulseTime, kPlayAgainScale))));
}

void BrewingScene::playAgainCallback(eng::Ref*) {
    // beginClosing agrees once, so a second tap during the fade does not replace the scene again.
    if (!round.beginClosing()) return;
    silence();
    GlobalVar::layerCleanup(this);
    // Stopping the effects comes before the click sound, which would otherwise be cut off with the
    // rest.
    ParviAudio::stopAllEffects();
    ParviAudio::playEffect("sfx/touch");
    ParviAds::showInterstitial(false);
    ParviAudio::stopBackgroundMusic();
    ParviAudio::playGameTheme(1, 3);
    // The new scene is made from this scene's own type name, so each brewing game restarts as
    // itself.
    replaceWith(eng::SceneRegistry::create(getTypeName()), kPlayAgainFade);
}

// ------------------------------------------------------------------------------------------
// Closing

void BrewingScene::playClosing() {
    enterPhase(Phase::Closing);
    for (size_t k = 0; k < creatures.size(); ++k) {
        eng::SkeletonAnimation* c = creatures[k];
        // Creature k leaves after k steps, so they go one by one. The list keeps its entries, and
        // held_ still refers to creatures that have left the tree.
        after(config_.closingStep * static_cast<double>(k), [c] { c->removeFromParent(); });
    }
    after(config_.closingDelay, [this] { afterClosing(); });
}

void BrewingScene::afterClosing() {
    // Silenced before the base class goes on, so that no action or track end calls back into the
    // play during what follows.
    silence();
    SceneBase::afterClosing();
}

void BrewingScene::silence() {
    // layerCleanup reaches only the layer's children; glows, check marks and pointers sit deeper,
    // and removed creatures are not in the tree at all.
    auto quiet = [](eng::Node* n) {
        n->stopAllActions();
        n->unscheduleAllCallbacks();
        if (auto* s = dynamic_cast<eng::SkeletonAnimation*>(n)) s->setTrackEndListener(nullptr);
    };
    forEachNode(this, quiet);
    // Creatures still in the tree are visited twice, which changes nothing, as stopping and
    // clearing can be repeated.
    for (auto& c : held_)
        if (c) forEachNode(c.get(), quiet);
}

// ------------------------------------------------------------------------------------------
// Hints

eng::Sprite* BrewingScene::addHint(int tag, Vec2 at, int z, bool bob) {
    eng::Sprite* p = eng::Sprite::create(kPointer);
    if (!p) return nullptr;
    p->setTag(tag);
    p->setPosition(at);
    addChild(p, z);
    // The bob moves by (-25, 25) and back, so it returns to its start every 2 seconds and does not
    // drift. Hints with a path of their own pass false and add their own action.
    if (bob)
        p->runAction(eng::RepeatForever::create(
            eng::Sequence::create(eng::MoveBy::create(kBobTime, kBob), eng::MoveBy::create(kBobTime, -kBob))));
    return p;
}

// Loops because a lookup by tag gives one node at a time; when it returns, no child with that tag
// is left, and with none to begin with it does nothing.
void BrewingScene::removeHint(int tag) {
    while (eng::Node* p = getChildByTag(tag)) p->removeFromParent();
}
