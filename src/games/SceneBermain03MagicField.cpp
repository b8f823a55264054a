/*
 * Turns touches and timers into steps of a nine-plot field and shows the outcome in nodes. One
 * timer brings a baby to drag onto a plot, and another runs the plots' beats, which put up request
 * bubbles. The touch handlers pick up, move and drop the baby or the ingredient icon, ask the
 * MagicField member what the drop or tap means, and then plant, feed or grow accordingly. One-shot
 * reactions play on track 1 above an idle loop on track 0, and the end listeners report them
 * finished. A growth runs from morph through swapForm to cekAkhir, which hands the scene over once
 * the field says all is done.
 */
#include "games/SceneBermain03MagicField.h"

#include <string>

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

KW_SCENE(SceneBermain03MagicField);

namespace {

using Form = MagicField::Form;

// --- tuning
constexpr const char* kBackgroundImage = "SceneBermain03MagicField/BackgroundBermain3.jpg";
constexpr const char* kSoilA = "SceneBermain03MagicField/TanahABermain3.png";
constexpr const char* kSoilB = "SceneBermain03MagicField/TanahBBermain3.png";
constexpr const char* kPanelImage = "PanelBahan.png";
constexpr const char* kSunRequestImage = "ButuhMatahari.png";
constexpr const char* kGlowImage = "SceneBermain01MagicGarden/PartikelGlowRamuanMasak.png";
constexpr const char* kCreatureName = "monsta";
constexpr const char* kBubbleName = "balon";

const eng::Vec2 kBackgroundAt{512, 384};
// Left-hand items are placed by layout::fromLeftEdge(N): after the layout shift they stand N
// points from the screen's left edge, whatever the window's width.
constexpr float kPanelX = 71, kPanelY = 10;
const eng::Vec2 kSunAt{949, 657};
const eng::Vec2 kSeedBoxAt{908, 99};
constexpr float kIngredientBoxX = 287, kIngredientBoxY = 99;
const eng::Vec2 kRiloAt{922, 442};
constexpr float kRiloScale = 0.5f;
constexpr int kIconZ = 2;

// The list: 16 cells of 100 x 100 in a 130 x 450 window, cell 0 at the bottom.
constexpr float kListX = 2, kListY = 82;

const eng::Vec2 kHomeAt{70, 708};
const eng::Vec2 kHomeStart{-40, 818};
constexpr double kHomeDelay = 0.5, kHomeSlideTime = 0.5;
constexpr float kScrollButtonX = 66, kUpButtonY = 565, kDownButtonY = 53;

// Opening.
constexpr double kTitleDelay = 1;
constexpr float kBabyPeriod = 2;
constexpr double kOpeningTime = 0.3;
constexpr const char* kBabyKey = "generateBiji";
constexpr const char* kBeatKey = "requestBeat";

// A baby or an ingredient waits this far above its box; out of the box in one jump.
constexpr float kWaitAbove = 140;
// Both jumps end 140 points above the box and 8 to one side. From a box at (908, 99) the baby
// lands at (916, 239), while a later float back by way of above() ends at (908, 239).
const eng::Vec2 kBabyJump{8, kWaitAbove};
const eng::Vec2 kIngredientJump{-8, kWaitAbove};
constexpr double kJumpTime = 0.5;
constexpr float kJumpHeight = 100;
constexpr double kFloatBackTime = 0.5;
// Sent back into its box.
const eng::Vec2 kIntoBox{0, -100};
// The shrink is a little shorter than the move, so the baby has vanished before it stops and is
// removed. The icon's pairs below follow the same pattern.
constexpr double kBabyIntoBoxTime = 0.5, kBabyShrinkTime = 0.45;
constexpr double kIconSwapTime = 0.5, kIconSwapShrink = 0.43;
constexpr double kIconIntoBoxTime = 0.75, kIconIntoBoxShrink = 0.6;

// Planting.
constexpr float kPlantingBoxScale = 0.75f;
constexpr double kSproutTime = 0.35;

// Bubbles: at (-75, 50) from the plot's centre, pulsing in opacity and height every 2 s.
constexpr float kBubbleDx = -75, kBubbleDy = 50;
constexpr float kSunRequestScale = 0.5f;
constexpr double kPulseHalf = 1;
constexpr uint8_t kPulseOpacity = 200;
constexpr float kPulseDrop = 15;

// A right ingredient flies into the plot, spinning away.
constexpr double kFeedFlyTime = 0.2, kFeedSpinTime = 0.75;
constexpr float kFeedSpin = 750;

// Growth: the glow, two hops and ten blinks, the new form after 3 s with one high hop.
constexpr double kGlowIn = 1, kGlowStep = 0.5, kGlowOut = 0.5;
constexpr uint8_t kGlowLow = 225;
constexpr double kHopTime = 1;
constexpr float kHopHeight = 20;
constexpr int kHops = 2;
constexpr double kBlinkTime = 2;
constexpr int kBlinks = 10;
constexpr double kLandTime = 0.5;
constexpr float kLandHeight = 60;
constexpr float kChildScale = 1, kMonsterScale = 0.5f;

// Harvest.
constexpr double kHandOverDelay = 2.5;

// Closing: creatures shrink away one after the other.
constexpr double kCloseStagger = 0.15, kCloseShrink = 0.25;
// Each removal is put off by a moment so that it happens after playClosing has walked the child
// list, not while the list is being walked.
constexpr double kHiddenBabyRemoval = 0.1;
constexpr double kClosingTime = 1.1;

using games::format;

// With an empty extension this gives the base name that loadSkeleton and keepSkeleton take;
// swapForm asks for the .json and .atlas names separately, because reload wants both.
std::string creatureFile(Form f, int n, const char* ext) {
    return "spine/Monster/" + std::string(MagicField::formName(f)) + std::to_string(n) + ext;
}

// Starts the idle loop on track 0 and leaves track 1 free for reactions. Returns null when the
// skeleton could not be had, so each caller checks before using it.
eng::SkeletonAnimation* loadSkeleton(const std::string& base, float scale, const char* idle) {
    auto* s = games::skeleton(base, scale);
    if (s) s->setAnimation(0, idle, true);
    return s;
}

// One-shot on track 1, after what plays there.
bool queueReaction(eng::SkeletonAnimation* s, const std::string& name) { return s && s->addAnimation(1, name, false); }

// A missing node gives an empty box here and a plain no in the two tests below, so callers can
// pass optional nodes without checking them first.
eng::Rect boxOf(eng::Node* n) { return n ? n->getBoundingBox() : eng::Rect(); }
bool holds(eng::Node* n, eng::Vec2 p) { return n && n->getBoundingBox().containsPoint(p); }
// Counts a running action of whatever kind, so an icon or baby that is jumping out, floating back
// or shrinking can't be picked up. A drag sets the position by hand and would fight the action.
bool moving(eng::Node* n) { return n && n->getNumberOfRunningActions() > 0; }
eng::Vec2 above(eng::Node* box) { return box ? box->getPosition() + eng::Vec2(0, kWaitAbove) : eng::Vec2(); }

}  // namespace

// --- build

void SceneBermain03MagicField::buildContent() {
    // The rules and the play flags start afresh with each build, which also makes the three
    // narrations due again.
    field = MagicField();
    draggingSeed = ingredientOut = draggingIngredient = riloBusy = harvested = false;
    firstBabyTick = firstRequest = firstGrownMonster = true;
    seedBaby = nullptr;

    background = ParviRes::createSprite(kBackgroundImage);
    if (background) background->setPosition(kBackgroundAt);
    ingredientPanel = ParviRes::createSprite(kPanelImage);
    if (ingredientPanel) {
        ingredientPanel->setAnchorPoint(eng::Vec2(0.5f, 0));
        ingredientPanel->setPosition(layout::fromLeftEdge(kPanelX), kPanelY);
    }
    for (int i = 0; i < kPlots; ++i) {
        eng::Sprite* plot = ParviRes::createSprite(kSoilA);
        // A plot must exist for the field to work at all; an empty sprite stands in for a
        // missing picture (the lookup has logged it).
        if (!plot) plot = eng::Sprite::create();
        // The field gives each plot its own position and scale, so the layout of the nine plots is
        // set there and not among the constants above.
        const MagicField::Place at = MagicField::place(i);
        plot->setPosition(at.at);
        plot->setScale(at.scale);
        plot->setTag(MagicField::kEmpty);
        plots[static_cast<size_t>(i)] = plot;
    }

    sun = loadSkeleton("spine/Matahari", 1, "MatahariIdle");
    if (sun) {
        sun->setPosition(kSunAt);
        // The end of a track 1 reaction is what lets the sun be tapped again. Ends reported for
        // the idle track are ignored.
        sun->setEndListener([this](int track) {
            if (track == 1) field.sunReactionEnded();
        });
    }
    seedBox = loadSkeleton("spine/KotakPandora", 1, "KotakPandoraMagicIdle");
    if (seedBox) seedBox->setPosition(kSeedBoxAt);
    ingredientBox = loadSkeleton("spine/KotakPandora", 1, "KotakPandoraMagicIdle");
    if (ingredientBox) {
        ingredientBox->setPosition(layout::fromLeftEdge(kIngredientBoxX), kIngredientBoxY);
        // The same skeleton as the seed box, mirrored by the negative x scale.
        ingredientBox->setScaleX(-1);
    }
    rilo = loadSkeleton("spine/Rilo", kRiloScale, "RiloIdle");
    if (rilo) {
        rilo->setPosition(kRiloAt);
        // Clears the flag that touchBeganAt sets when it queues the click reaction, so taps in
        // between don't pile up more of them.
        rilo->setEndListener([this](int track) {
            if (track == 1) riloBusy = false;
        });
    }

    if (background) addChild(background);
    // No null check is needed here, unlike for the nodes below: the loop above put an empty sprite
    // in place of each missing picture. The background goes in first so that everything else is
    // drawn over it.
    for (eng::Sprite* plot : plots) addChild(plot);
    for (eng::Node* n : {static_cast<eng::Node*>(ingredientPanel), static_cast<eng::Node*>(sun),
                         static_cast<eng::Node*>(rilo), static_cast<eng::Node*>(seedBox),
                         static_cast<eng::Node*>(ingredientBox)})
        if (n) addChild(n);

    // One sprite serves for every ingredient. Picture and tag start out as a pair, both 1, because
    // generateBahan compares the tag to decide whether the picture must change.
    ingredientIcon = ParviRes::createSprite(format("Bahan%d.png", 1));
    if (!ingredientIcon) ingredientIcon = eng::Sprite::create();
    ingredientIcon->setTag(1);
    ingredientIcon->setVisible(false);
    addChild(ingredientIcon, kIconZ);

    // Cell i offers ingredient i + 1, so the two counts must agree; a longer list would offer
    // numbers that the rules don't have.
    static_assert(IngredientList::kCount == MagicField::kIngredients);
    ingredientList = ingredients_.build(this, this, eng::Vec2(layout::fromLeftEdge(kListX), kListY));

    addHomeButton(kHomeAt);
    upButton = twoImageButton("ButtonUp1.png", "ButtonUp2.png", [this](eng::Ref* s) { ButtonUpCallback(s); });
    downButton = twoImageButton("ButtonDown1.png", "ButtonDown2.png", [this](eng::Ref* s) { ButtonDownCallback(s); });
    if (upButton) {
        upButton->setPosition(layout::fromLeftEdge(kScrollButtonX), kUpButtonY);
        menu->addChild(upButton);
    }
    if (downButton) {
        downButton->setPosition(layout::fromLeftEdge(kScrollButtonX), kDownButtonY);
        menu->addChild(downButton);
    }
}

// --- opening

void SceneBermain03MagicField::playOpening() {
    enterPhase(Phase::Opening);
    enterHome({true, kHomeStart, eng::Vec2(layout::fromLeftEdge(kHomeAt.x), kHomeAt.y), kHomeSlideTime, kHomeDelay});
    after(kTitleDelay, [] { ParviAudio::playEffect("sfx/monster_field1_hebat"); });
    // This is only the pace of asking. Whether a baby really comes out on a tick is for the field
    // to say in generateBiji.
    schedule([this](float dt) { generateBiji(dt); }, kBabyPeriod, kBabyKey);
    // Has no interval of its own and passes on the elapsed time, so the pace of the requests
    // follows the clock and not the number of calls.
    schedule([this](float dt) { requestBeat(dt); }, kBeatKey);
    // Play opens at 0.3 s, before the home button begins its slide at 0.5 s and before the title
    // sound at 1 s. Neither of them holds the child up.
    after(kOpeningTime, [this] { afterOpening(); });
}

void SceneBermain03MagicField::afterOpening() {
    SceneBase::afterOpening();
    startMusicKeeper();
}

// --- babies and planting

void SceneBermain03MagicField::generateBiji(float) {
    // The narration belongs to the first tick, whether or not that tick goes on to bring out a
    // baby.
    if (firstBabyTick) {
        firstBabyTick = false;
        ParviAudio::playEffect("sfx/monster_field2_tanam_biji");
    }
    // A refusal simply ends the tick; the timer asks again two seconds later.
    if (!field.offerBaby()) return;
    const int n = field.drawCreature();
    const std::string idle = MagicField::animation(Form::Bayi, n, "Idle");
    auto* baby = loadSkeleton(creatureFile(Form::Bayi, n, ""), 1, idle.c_str());
    if (!baby) {
        // The next tick offers another number.
        eng::log("SceneBermain03MagicField::generateBiji: baby %d could not be loaded", n);
        // Takes back the offer accepted above. No node exists to be planted or sent back, so
        // nothing else would end that offer.
        field.babyWithdrawn();
        return;
    }
    // The tag carries the creature number from here to plant(), which reads it back.
    baby->setTag(n);
    baby->setPosition(seedBox ? seedBox->getPosition() : eng::Vec2());
    baby->setScale(0);
    // The jump and the growth from nothing both take 0.5 s. Until they end moving() is true and
    // the baby can't be grabbed, though a tap on the seed box may still send it back.
    baby->runAction(eng::Spawn::create(eng::JumpBy::create(kJumpTime, kBabyJump, kJumpHeight, 1),
                                       eng::EaseBackOut::create(eng::ScaleTo::create(kJumpTime, 1))));
    addChild(baby);
    seedBaby = baby;
}

// Turns the dragged baby into a creature living on plot i. The caller must have a seedBaby and a
// plot the field has accepted. The dragged node is hidden and kept, and a new node with the same
// skeleton data becomes the plot's child, so that it is found through the plot from now on.
void SceneBermain03MagicField::plant(int i) {
    eng::Sprite* plot = plots[static_cast<size_t>(i)];
    // Read first, because the tag is overwritten with kHiddenBabyTag further down.
    const int n = seedBaby->getTag();
    // The rules change first; the plot's tag is then copied from them and never worked out here.
    field.plant(i, n);
    plot->setTag(field.plot(i).stage);
    // Place 0 holds the child form and place 1 the monster form. swapForm relies on that order
    // when it lets go of the one just used.
    nextForms_[static_cast<size_t>(i)] = {games::keepSkeleton(creatureFile(Form::Anak, n, "")),
                                          games::keepSkeleton(creatureFile(Form::Monster, n, ""))};

    seedBaby->setVisible(false);
    seedBaby->setTag(kHiddenBabyTag);
    // Built from the data the baby has already loaded, so its file need not be read again.
    auto* c = eng::SkeletonAnimation::createWithData(seedBaby->getSkeletonData(), 1);
    if (c) {
        c->setAnimation(0, MagicField::animation(Form::Bayi, n, "Idle"), true);
        // Name, tag and user object are how the rest of the scene knows this node: creature()
        // finds it by name, and swapForm reads the number from the tag. Both stay the same through
        // every form.
        c->setTag(n);
        c->setName(kCreatureName);
        c->setUserObject(eng::RefString::create(MagicField::formName(Form::Bayi)));
        // The listener captures the plot and not the creature. The node is kept when its skeleton
        // is reloaded, and the listener with it, so one listener serves all the forms.
        c->setEndListener([this, i](int track) {
            if (track == 1) field.reactionEnded(i);
        });
        const eng::Size& s = plot->getContentSize();
        // A child's position is measured in the plot's own unscaled space, so half the content
        // size is its centre: (100, 40) for a picture of 200 x 80.
        c->setPosition(s.width * 0.5f, s.height * 0.5f);
        c->setScale(0);
        c->runAction(eng::EaseBackOut::create(eng::ScaleTo::create(kSproutTime, 1)));
        plot->addChild(c);
    } else {
        // The plot counts as planted in the rules even without a creature node. morph() has a
        // branch for this case, so the plot can still grow.
        eng::log("SceneBermain03MagicField::plant: creature %d for plot %d could not be built", n, i);
    }
    ParviAudio::playEffect("sfx/cekluk");
    // Creature 10 keeps the first soil picture and creature 11 is the first to get the second.
    if (n > 10) ParviRes::initSprite(plot, kSoilB);
    draggingSeed = false;
    // From here the touch code sees no baby; the hidden original is reached again only through its
    // tag, at the closing.
    seedBaby = nullptr;
}

// --- requests

void SceneBermain03MagicField::requestBeat(float dt) {
    // advanceBeats names the plots whose beat has come round. A plot that still shows a bubble is
    // passed over, so it can't have two.
    for (int i : field.advanceBeats(dt))
        if (!bubble(i)) generateRequest(i);
}

void SceneBermain03MagicField::generateRequest(int i) {
    // Played on the first call, before the field is asked, so it is heard even when no request
    // opens this time.
    if (firstRequest) {
        firstRequest = false;
        ParviAudio::playEffect("sfx/monster_field3_rawat");
    }
    // The field chooses and records the request; the bubble below only shows it. With kNoRequest
    // there is nothing to show.
    const int r = field.openRequest(i);
    if (r == MagicField::kNoRequest) return;
    const bool sunRequest = MagicField::isSunRequest(r);
    eng::Sprite* b = ParviRes::createSprite(sunRequest ? std::string(kSunRequestImage)
                                                       : format("SceneBermain03MagicField/Request%d.png", r));
    // Without its picture the request still stands: an empty sprite keeps the plot asking.
    if (!b) b = eng::Sprite::create();
    if (sunRequest) b->setScale(kSunRequestScale);
    b->setTag(r);
    b->setName(kBubbleName);
    GlobalVar::addChildFromParent(b, plots[static_cast<size_t>(i)], kBubbleDx, kBubbleDy);
    // Both halves of each sequence take 1 s and cancel out: opacity goes 255, 200, 255 and height
    // goes down 15 and up 15. The bubble ends each round where it began and doesn't drift however
    // long it waits.
    b->runAction(eng::RepeatForever::create(eng::Spawn::create(
        eng::Sequence::create(eng::FadeTo::create(kPulseHalf, kPulseOpacity), eng::FadeTo::create(kPulseHalf, 255)),
        eng::Sequence::create(eng::MoveBy::create(kPulseHalf, eng::Vec2(0, -kPulseDrop)),
                              eng::MoveBy::create(kPulseHalf, eng::Vec2(0, kPulseDrop))))));
}

// --- ingredients

void SceneBermain03MagicField::tableCellTouched(eng::TableView*, eng::TableViewCell* cell) {
    ParviAudio::playEffect("sfx/touch");
    // While the icon is on its way somewhere a touch gets the sound and nothing more. A second
    // swap started in the middle of a first would run two sets of actions on the one icon.
    if (!cell || moving(ingredientIcon)) return;
    const int i = static_cast<int>(cell->getIdx());
    if (!ingredientOut) {
        generateBahan(i);
        return;
    }
    // An ingredient is already out, so it first drops back into the box, and the new one is
    // brought out at the end of that run. ingredientOut stays true throughout.
    queueReaction(ingredientBox, "KotakPandoraMagicKlik");
    ingredientIcon->runAction(eng::Sequence::create(
        eng::Spawn::create(eng::MoveBy::create(kIconSwapTime, kIntoBox),
                           eng::EaseBackOut::create(eng::ScaleTo::create(kIconSwapShrink, 0))),
        eng::Hide::create(), eng::CallFunc::create([this, i] { generateBahan(i); })));
}

void SceneBermain03MagicField::generateBahan(int i) {
    ParviAudio::playEffect("sfx/toeng");
    ingredientOut = true;
    // Cells count from 0 and ingredients from 1, so cell 0 gives Bahan1.png and cell 15 gives
    // Bahan16.png.
    const int n = i + 1;
    // Choosing the same ingredient again keeps the picture already set and saves the lookup.
    if (ingredientIcon->getTag() != n) ParviRes::initSprite(ingredientIcon, format("Bahan%d.png", n));
    ingredientIcon->setTag(n);
    // The sprite is used again and again, and its last run left it shrunk, hidden or somewhere
    // else. Position, scale and visibility must all be set before the jump.
    ingredientIcon->setPosition(ingredientBox ? ingredientBox->getPosition() : eng::Vec2());
    ingredientIcon->setScale(0);
    ingredientIcon->setVisible(true);
    ingredientIcon->runAction(eng::Spawn::create(eng::JumpBy::create(kJumpTime, kIngredientJump, kJumpHeight, 1),
                                                 eng::EaseBackOut::create(eng::ScaleTo::create(kJumpTime, 1))));
}

void SceneBermain03MagicField::ingredientBack() {
    // The drag is over at once, but the float takes 0.5 s, and moving() keeps the icon from being
    // grabbed until it is back.
    ingredientIcon->runAction(eng::MoveTo::create(kFloatBackTime, above(ingredientBox)));
    draggingIngredient = false;
}

// Offers the icon's ingredient to plot i. A wrong one costs nothing: the creature objects, the
// icon floats back and is still out, ready to be tried on another plot. A right one closes the
// request and uses the icon up.
void SceneBermain03MagicField::feed(int i) {
    if (!field.feed(i, ingredientIcon->getTag())) {
        ParviAudio::playEffect(format("sfx/monster_no%d", GlobalVar::getRandom(1, 4)));
        react(i, "Salah");
        ingredientBack();
        return;
    }
    ParviAudio::playEffect(format("sfx/monsterSenang%d", GlobalVar::getRandom(1, 2)));
    ingredientOut = false;
    // Input stays frozen until the icon has finished its run, when the callback below calls
    // unfreeze().
    enterPhase(Phase::Busy);
    eng::Sprite* plot = plots[static_cast<size_t>(i)];
    plot->setTag(field.plot(i).stage);
    // With the bubble gone, requestBeat can let this plot ask again.
    if (eng::Sprite* b = bubble(i)) b->removeFromParent();
    react(i, "Benar");
    // The parts run together and the longest decides: the icon reaches the plot at 0.2 s and goes
    // on spinning and shrinking there until 0.75 s, when the callback fires.
    ingredientIcon->runAction(eng::Sequence::create(
        eng::Spawn::create(eng::MoveTo::create(kFeedFlyTime, plot->getPosition()),
                           eng::RotateBy::create(kFeedSpinTime, kFeedSpin), eng::ScaleTo::create(kFeedSpinTime, 0)),
        eng::CallFunc::create([this] {
            // 750 degrees is two full turns and 30 more, so the next ingredient would come out
            // tilted if this were not reset. The zero scale is dealt with by generateBahan.
            ingredientIcon->setRotation(0);
            unfreeze();
        })));
    draggingIngredient = false;
}

// --- the sun and growing

void SceneBermain03MagicField::morph(int i) {
    eng::SkeletonAnimation* c = creature(i);
    if (eng::Sprite* b = bubble(i)) b->removeFromParent();
    plots[static_cast<size_t>(i)]->setTag(field.plot(i).stage);
    if (!c) {
        // Nothing to animate: the growth is over at once.
        field.growthEnded(i);
        if (field.plot(i).stage >= MagicField::kGrown) cekAkhir();
        return;
    }
    if (eng::Sprite* glow = ParviRes::createSprite(kGlowImage)) {
        const eng::Rect bounds = c->getSkeletonBounds();
        glow->setPosition(bounds.getMidX(), bounds.getMidY());
        glow->setOpacity(0);
        // One second in, four steps of 0.5 s and 0.5 s out make 3.5 s. The form changes at 3 s, so
        // the glow is at its fullest then and fades over the new form.
        glow->runAction(eng::Sequence::create(
            eng::FadeIn::create(kGlowIn), eng::FadeTo::create(kGlowStep, kGlowLow), eng::FadeTo::create(kGlowStep, 255),
            eng::FadeTo::create(kGlowStep, kGlowLow), eng::FadeTo::create(kGlowStep, 255),
            eng::FadeOut::create(kGlowOut), eng::RemoveSelf::create()));
        c->addChild(glow);
    }
    c->setToSetupPose();
    // The old form's right reaction: its skeleton is still the old one.
    react(i, "Benar");
    // Two hops in 1 s and ten blinks in 2 s give the 3 s before the change of form.
    c->runAction(eng::Sequence::create(eng::JumpBy::create(kHopTime, eng::Vec2(), kHopHeight, kHops),
                                       eng::Blink::create(kBlinkTime, kBlinks),
                                       eng::CallFunc::create([this, i] { swapForm(i); })));
}

void SceneBermain03MagicField::swapForm(int i) {
    eng::SkeletonAnimation* c = creature(i);
    if (!c) return;
    // The form follows from the stage in the rules, not from what the node wears now.
    const bool toMonster = field.plot(i).stage >= MagicField::kGrown;
    const Form next = toMonster ? Form::Monster : Form::Anak;
    const int n = c->getTag();
    ParviAudio::playEffect("sfx/cringShort");
    if (toMonster && firstGrownMonster) {
        firstGrownMonster = false;
        ParviAudio::playEffect("sfx/monster_field4_panen");
    }
    // The reload ends what the old skeleton played, and the listener hears it; the creature
    // stays busy through that and is free the moment its new form is on.
    const bool took = c->reload(creatureFile(next, n, ".json"), creatureFile(next, n, ".atlas"),
                                toMonster ? kMonsterScale : kChildScale);
    // When the reload fails the new idle and user object are not set, since their names belong to
    // a skeleton that isn't there. The growth itself still runs to its end.
    if (took) {
        c->setToSetupPose();
        c->setAnimation(0, MagicField::animation(next, n, "Idle"), true);
        c->setUserObject(eng::RefString::create(MagicField::formName(next)));
    } else {
        eng::log("SceneBermain03MagicField::swapForm: %s %d for plot %d could not be loaded", MagicField::formName(next),
                 n, i);
    }
    // The node holds its form now; the other hold stays for the next growth.
    nextForms_[static_cast<size_t>(i)][toMonster ? 1 : 0] = nullptr;
    // Tells the field whether the new form is really on. reactionOf takes the form from the field,
    // so the animation names it builds have to match the skeleton in place.
    field.formLoaded(i, took);
    c->runAction(eng::Sequence::create(eng::JumpBy::create(kLandTime, eng::Vec2(), kLandHeight, 1),
                                       eng::CallFunc::create([this, i, toMonster] {
                                           // The growth must be closed before cekAkhir asks the
                                           // field whether everything is done, or this last
                                           // creature could still count as growing.
                                           field.growthEnded(i);
                                           if (toMonster) cekAkhir();
                                       })));
}

// --- the end

void SceneBermain03MagicField::cekAkhir() {
    // Called each time a creature becomes a monster, so most calls stop here. The freeze test also
    // keeps a second call from starting another hand-over.
    if (freeze || !field.allDone()) return;
    harvested = true;
    // Only the panel leads on from here.
    enterPhase(Phase::HandedOver);
    // The spawner, the request beats and the music keeper stop here: left running, the keeper
    // started a game theme over the panel, which stops the music and only starts its main
    // theme over silence. The creatures play on, and so does the hand-over below.
    unscheduleAllCallbacks();
    ParviAudio::playEffect("sfx/monster_field4_panen");
    after(kHandOverDelay, [this] { handOver(false); });
}

// --- input

bool SceneBermain03MagicField::onTouchBegan(eng::Touch* touch, eng::Event*) {
    // The boxes tested later belong to children of this layer, so the point is brought into the
    // layer's space first. A cancel needs no point, and only its touch number is passed on.
    return touchBeganAt(convertToNodeSpace(touch->getLocation()), touch->getID());
}

void SceneBermain03MagicField::onTouchMoved(eng::Touch* touch, eng::Event*) {
    touchMovedTo(convertToNodeSpace(touch->getLocation()), touch->getID());
}

void SceneBermain03MagicField::onTouchEnded(eng::Touch* touch, eng::Event*) {
    touchEndedAt(convertToNodeSpace(touch->getLocation()), touch->getID());
}

void SceneBermain03MagicField::onTouchCancelled(eng::Touch* touch, eng::Event*) { touchCancelledAt(touch->getID()); }

// Returns false while input is frozen or something is held, so a second finger can't start
// anything. The tests below don't exclude each other: one touch acts on whatever lies under it,
// and their order matters where they share state.
bool SceneBermain03MagicField::touchBeganAt(eng::Vec2 p, int touchId) {
    if (freeze || draggingSeed || draggingIngredient) return false;

    if (seedBaby && !moving(seedBaby) && holds(seedBaby, p)) {
        draggingSeed = true;
        dragTouch = touchId;
        ParviAudio::playEffect("sfx/drag");
        seedBaby->setPosition(p);
    }
    if (holds(rilo, p) && !riloBusy) {
        // Takes the result of queueing, so Rilo is busy only when a reaction was queued that will
        // end and free him.
        riloBusy = queueReaction(rilo, "RiloKlik1");
        ParviAudio::playEffect(GlobalVar::getRandom(0, 1) == 0 ? "sfx/rilo_halo" : "sfx/rilo_menu");
    }
    if (holds(sun, p) && !field.sunBusy) {
        // The field decides which plots this tap makes grow and hands back their numbers. Each
        // goes through morph(), so several may change at once.
        MagicField::SunTap tap = field.tapSun();
        ParviAudio::playEffect("sfx/cringLong");
        // A sun that cannot react would stay busy for good.
        if (!queueReaction(sun, "MatahariSinar")) field.sunReactionEnded();
        for (int i : tap.grown) morph(i);
    }
    // Sends the waiting baby back. The pointer is cleared before the run starts, so nothing can
    // grab the baby, and draggingSeed is cleared too, in case this same touch picked it up a few
    // lines above.
    if (holds(seedBox, p) && field.seedOut && seedBaby) {
        enterPhase(Phase::Busy);
        eng::SkeletonAnimation* baby = seedBaby;
        seedBaby = nullptr;
        draggingSeed = false;
        ParviAudio::playEffect("sfx/change");
        queueReaction(seedBox, "KotakPandoraMagicKlik");
        // Its entrance may still run; it would fight the shrink.
        baby->stopAllActions();
        baby->runAction(eng::Sequence::create(
            eng::Spawn::create(eng::MoveBy::create(kBabyIntoBoxTime, kIntoBox), eng::ScaleTo::create(kBabyShrinkTime, 0)),
            eng::CallFunc::create([this] {
                // The field hears of it only when the baby is gone from view, so no new one is
                // offered while the old one is still shrinking.
                field.babyWithdrawn();
                unfreeze();
            }),
            eng::RemoveSelf::create()));
    }
    if (holds(ingredientBox, p) && !moving(ingredientIcon)) {
        ParviAudio::playEffect("sfx/change");
        queueReaction(ingredientBox, "KotakPandoraMagicKlik");
        // With no ingredient out, the same run plays on the hidden sprite. It does no harm to the
        // next one, as generateBahan sets everything anew, but cells touched in these 0.75 s only
        // sound.
        ingredientIcon->runAction(eng::Sequence::create(
            eng::Spawn::create(eng::MoveBy::create(kIconIntoBoxTime, kIntoBox),
                               eng::EaseBackOut::create(eng::ScaleTo::create(kIconIntoBoxShrink, 0))),
            eng::Hide::create(), eng::CallFunc::create([this] { ingredientOut = false; })));
    }
    // Comes after the box test on purpose: if that touch has just sent the icon into the box,
    // moving() is true by now and the icon isn't picked up as well.
    if (ingredientOut && ingredientIcon->isVisible() && !moving(ingredientIcon) && holds(ingredientIcon, p)) {
        draggingIngredient = true;
        dragTouch = touchId;
    }
    for (int i = 0; i < kPlots; ++i) {
        // tapCreature refuses when the field has no click to give for that plot, and then there is
        // neither sound nor reaction.
        if (!holds(plots[static_cast<size_t>(i)], p) || !field.tapCreature(i)) continue;
        ParviAudio::playEffect(format("sfx/monsterKlik%d", GlobalVar::getRandom(1, 4)));
        // A creature that cannot react would stay busy for good.
        if (!react(i, "Klik")) field.reactionEnded(i);
    }
    return true;
}

void SceneBermain03MagicField::touchMovedTo(eng::Vec2 p, int touchId) {
    if (touchId != dragTouch) return;
    if (draggingSeed && seedBaby) seedBaby->setPosition(p);
    if (draggingIngredient) ingredientIcon->setPosition(p);
}

void SceneBermain03MagicField::touchEndedAt(eng::Vec2, int touchId) {
    if (touchId != dragTouch) return;
    dragTouch = -1;
    if (draggingSeed && seedBaby) {
        // Planting tests against plots scaled to 0.75, so a baby that only brushes a plot's edge
        // is not planted: a box 200 wide counts as 150. Feeding, further down, uses the full
        // boxes.
        MagicField::Boxes shrunk{};
        for (int i = 0; i < kPlots; ++i)
            shrunk[static_cast<size_t>(i)] = GlobalVar::cloneBoundingBoxWithScale(plots[static_cast<size_t>(i)], kPlantingBoxScale);
        // A negative answer means that no plot takes the baby, and it floats back to be tried
        // again.
        const int target = field.plantingPlot(shrunk, boxOf(seedBaby));
        if (target >= 0)
            plant(target);
        else
            babyBack();
    }
    if (draggingIngredient) {
        MagicField::Boxes boxes{};
        for (int i = 0; i < kPlots; ++i) boxes[static_cast<size_t>(i)] = boxOf(plots[static_cast<size_t>(i)]);
        const int target = field.feedingPlot(boxes, boxOf(ingredientIcon));
        if (target >= 0)
            feed(target);
        else
            ingredientBack();
    }
}

// A call taking the screen is no drop: planting where the finger happened to be would choose for
// the child.
void SceneBermain03MagicField::touchCancelledAt(int touchId) {
    if (touchId != dragTouch) return;
    dragTouch = -1;
    if (draggingSeed && seedBaby) babyBack();
    if (draggingIngredient) ingredientBack();
}

void SceneBermain03MagicField::babyBack() {
    seedBaby->runAction(eng::MoveTo::create(kFloatBackTime, above(seedBox)));
    draggingSeed = false;
}

void SceneBermain03MagicField::ButtonUpCallback(eng::Ref*) { ParviAudio::playEffect("sfx/touch"); }

void SceneBermain03MagicField::ButtonDownCallback(eng::Ref*) { ParviAudio::playEffect("sfx/touch"); }

// --- closing

void SceneBermain03MagicField::playClosing() {
    // Must come before the actions started below, as the clean-up would stop those too.
    GlobalVar::layerCleanup(this);
    enterPhase(Phase::Closing);
    int rank = 0;
    for (int i = 0; i < kPlots; ++i) {
        eng::SkeletonAnimation* c = creature(i);
        if (!c) continue;
        // A growth under way would sound on after the scene has gone.
        c->stopAllActions();
        // The rank counts creatures and not plots, so empty plots leave no gap: with creatures on
        // plots 0, 3 and 8 the delays are 0, 0.15 and 0.3 s.
        c->runAction(eng::Sequence::create(eng::DelayTime::create(kCloseStagger * rank++),
                                           eng::EaseBackIn::create(eng::ScaleTo::create(kCloseShrink, 0)),
                                           eng::RemoveSelf::create()));
    }
    // Every hidden original, none before the first planting.
    for (eng::Node* child : getChildren())
        if (child->getTag() == kHiddenBabyTag)
            child->runAction(eng::Sequence::create(eng::DelayTime::create(kHiddenBabyRemoval), eng::RemoveSelf::create()));
    after(kClosingTime, [this] { afterClosing(); });
}

// --- helpers

eng::SkeletonAnimation* SceneBermain03MagicField::creature(int i) const {
    // Looked up by name at each use, so no pointer is left over when the child is removed. An
    // empty plot gives null, which the cast passes on.
    return dynamic_cast<eng::SkeletonAnimation*>(plots[static_cast<size_t>(i)]->getChildByName(kCreatureName));
}

eng::Sprite* SceneBermain03MagicField::bubble(int i) const {
    return dynamic_cast<eng::Sprite*>(plots[static_cast<size_t>(i)]->getChildByName(kBubbleName));
}

std::string SceneBermain03MagicField::reactionOf(int i, const char* what) const {
    // Number and form come from the field, which learns of a new form in swapForm. Before that
    // point the names still fit the old skeleton.
    const MagicField::Plot& p = field.plot(i);
    return MagicField::animation(p.form, p.creature, what);
}

// Also false for a plot without a creature, since queueReaction accepts null.
bool SceneBermain03MagicField::react(int i, const char* what) { return queueReaction(creature(i), reactionOf(i, what)); }
