/*
 * Runs a tapping game in which insects come at a monster: each bite moves the progress bar to a
 * lower or higher fill as the round's rules say, and each tapped insect does likewise until one
 * knock-out wins. An insect is a holder node that travels, with a skeleton inside it that
 * animates. The holder's tag gives its kind until it is out of play, and the skeleton's tag gives
 * its stage. A timer spawns holders whose action sequences end by marking the skeleton ready; the
 * per-frame update then starts the bite. Finished holders hide themselves, and the next update
 * removes them from the scene and the list.
 */
#include "games/SceneBermain05InsectAttack.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/Actions.h"
#include "engine/DrawNode.h"
#include "engine/Ease.h"
#include "engine/ProgressTimer.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "frame/GlobalVar.h"
#include "frame/ParviRes.h"
#include "games/GameHelpers.h"
#include "services/CustomVar.h"
#include "services/ParviAudio.h"
#include "spine/SkeletonAnimation.h"

KW_SCENE(SceneBermain05InsectAttack);

namespace {

using Round = InsectAttackRound;

// --- tuning
constexpr const char* kTargetName = "target";
const eng::Vec2 kBackgroundAt{512, 384};
const eng::Vec2 kBarAt{512, 34};
const eng::Vec2 kMonsterAt{512, 34};
const eng::Vec2 kMonster4At{512, 84};
const eng::Vec2 kHomeStart{-230, 1008};
const eng::Vec2 kHomeEnd{70, 708};  // before the margin is taken off: 70 points from the edge
constexpr double kHomeSlideTime = 0.5;

// Opening: the monster calls out, input opens after 2 s, the music keeper after 0.5 s.
constexpr double kCallOutDelay = 0.75;
constexpr double kOpeningTime = 2;
constexpr double kMusicKeeperDelay = 0.5;
constexpr float kSpawnPeriod = 0.75f;
constexpr float kBuzzPeriod = 3.5f;

// Flyers: in from just off either side of the content, circling upright round their holder.
constexpr float kFlyerStartX = -200, kFlyerSideStep = 1324;
constexpr int kFlyerLowest = 150, kFlyerHighest = 650;
constexpr double kTurnPeriodMin = 5, kTurnPeriodSpread = 5;
constexpr int kLiftMin = 120, kLiftMax = 190;
constexpr int kFlyerLegs = 10;
constexpr double kLegTime = 1;
constexpr int kLegDyMax = 50, kLegDxMin = 50, kLegDxMax = 75;

// Spiders: down a thread from above the screen, a few bounces, then the last stretch.
constexpr float kThreadTop = 768;
constexpr float kThreadWidth = 6;
constexpr eng::Color4F kThreadColour{1, 1, 1, 1};
constexpr float kSpiderStartY = 780;
constexpr int kDropZoneLeft = 382, kDropZoneRight = 642;
constexpr float kSpiderFirstDrop = 210;
constexpr double kSpiderFirstDropTime = 0.6;
constexpr float kSpiderBounces[] = {15, -15, 11, -11, 7, -7};
constexpr double kSpiderBounceTime = 0.2;
// The bounces add up to zero, so a spider stands at 780 - 210 = 570 before this last stretch and
// stops between 320 and 270. It is ready to bite after 0.6 + 6 * 0.2 + 2 = 3.8 seconds.
constexpr int kSpiderLastDropMin = 250, kSpiderLastDropMax = 300;
constexpr double kSpiderLastDropTime = 2;

// Caterpillars: up from the ground beside the monster, then a wait before the bite.
constexpr float kCaterpillarY = 220, kCaterpillarYHigh = 240;
// Subtracted from the start height: from 220 the holder ends at 100, and from 240 at 120, while it
// grows from scale 0 to 1.
constexpr float kCaterpillarRise = 120;
constexpr double kCaterpillarRiseTime = 0.35;
constexpr double kCaterpillarWait = 5;

// Bites.
constexpr float kBiteDip = 30;
constexpr double kBiteDipTime = 0.25;
constexpr double kBitePause = 0.5;
// An insect stops counting two seconds into its three-second retreat, so its kind can open again
// while the old one is still on its way out.
constexpr double kRetreatTime = 3, kRetreatOutOfPlay = 2;
constexpr float kRetreatX[] = {800, 1024}, kRetreatY[] = {450, 900};
// Must carry a spider clear of the thread's top at 768: the lowest one bites from 270 - 30 = 240
// and so climbs to 860.
constexpr float kSpiderClimb = 620;
constexpr double kSpiderHideAfterClimb = 0.3;
constexpr float kCaterpillarJump = 30, kCaterpillarJumpHeight = 75;
constexpr double kCaterpillarJumpTime = 0.5;
constexpr double kCaterpillarFadeDelay = 0.5, kCaterpillarFadeTime = 1.4;
// Hiding has to come after the fade, which runs from 0.5 to 1.9 seconds, and after the out-of-play
// step, since the wait between the two is their difference.
constexpr double kCaterpillarOutOfPlay = 1, kCaterpillarHide = 2;
constexpr float kBiteMarkScale = 2.4f;
constexpr double kMarkIn = 0.25, kMarkOut = 0.5;

// Knock-outs.
constexpr uint8_t kTapMarkOpacity = 200;
constexpr float kTapMarkScale = 0.8f, kTapMarkEndScale = 0.35f;
constexpr double kFallTime = 2.5;
constexpr float kFallTurn = 900, kFallDrop = 768;

// The bar and the win.
constexpr double kBarTime = 0.25;
constexpr double kSkeletonFadeOnWin = 1;
constexpr float kHomeBackOut = -250;
constexpr double kHomeBackOutTime = 1;
constexpr double kCheerDelay = 1.5;
constexpr double kPanelDelay = 5;
constexpr int kBuzzChanceAbove = 3;  // of 0..10

// Indexed by kind, so the order has to follow the kind numbers. Each name serves both as the
// skeleton's file name and as the prefix of its animations.
constexpr const char* kInsectNames[Round::kKinds] = {"Kumbang", "LabaLaba", "Lebah", "Ulat"};
constexpr const char* kSpawnerKey = "insectSpawner";
constexpr const char* kBuzzKey = "playRandom";
constexpr const char* kUpdateKey = "updateInsects";

std::string insectAnimation(int kind, const char* what) { return std::string(kInsectNames[kind]) + what; }

// Builds the skeleton's name with an empty suffix and an animation's name otherwise: 2 and "Idle"
// give "MonsterInsectAttack2Idle". snprintf cuts a result that would overrun the buffer.
std::string monsterName(int index, const char* what) {
    char name[64];
    std::snprintf(name, sizeof name, "MonsterInsectAttack%d%s", index, what);
    return name;
}

// Draws again on 0, which would leave a flyer without any turn, so the result is -1 or 1.
int pickSign() {
    int d = 0;
    while (d == 0) d = eng::randomInt(-1, 1);
    return d;
}

}  // namespace

// --- build

void SceneBermain05InsectAttack::buildContent() {
    // Counts, list and flags are reset together: a list that kept old insects beside fresh counts
    // would later count down insects the new round has not counted.
    round = InsectAttackRound();
    insects.clear();
    won = false;
    leaving = false;
    // One draw settles the background, the skeleton, its animation names, its height and the
    // caterpillars' start height. Monsters 1 and 2 share a background, as do 3 and 4.
    monsterIndex = eng::randomInt(1, 4);

    background = ParviRes::createSprite(monsterIndex <= 2 ? "SceneBermain05InsectAttack/BackgroundBermain5A.jpg"
                                                          : "SceneBermain05InsectAttack/BackgroundBermain5B.jpg");
    if (background) {
        background->setPosition(kBackgroundAt);
        addChild(background);
    }

    monster = games::skeleton("spine/" + monsterName(monsterIndex, ""));
    if (monster) {
        monster->setAnimation(0, monsterName(monsterIndex, "Idle"), true);
        monster->setPosition(monsterIndex == 4 ? kMonster4At : kMonsterAt);
        addChild(monster);
    }

    progressPanel = ParviRes::createSprite("SceneBermain04QualityControl/PanelProgress.png");
    if (progressPanel) {
        progressPanel->setPosition(kBarAt);
        addChild(progressPanel);
    }
    progressBar = games::progressBar("SceneBermain04QualityControl/BarProgress.png", kBarAt);
    if (progressBar) addChild(progressBar);

    // Placed at the start of its slide; playOpening moves it to its resting place.
    addHomeButton(kHomeStart);
}

// --- opening

void SceneBermain05InsectAttack::playOpening() {
    // Makes tapAt refuse touches during the opening. The selectors below are scheduled at once all
    // the same, so insects can already be on their way before taps count.
    freeze = true;
    after(kCallOutDelay, [this] {
        // Track 1 plays over the looping idle on track 0, so the idle need not be started again
        // afterwards.
        if (monster) monster->addAnimation(1, monsterName(monsterIndex, "Aksi"), false);
        ParviAudio::playEffect("sfx/insect_attack");
    });
    schedule([this](float dt) { updateInsects(dt); }, kUpdateKey);
    schedule([this](float dt) { insectSpawner(dt); }, kSpawnPeriod, kSpawnerKey);
    schedule([this](float dt) { playRandom(dt); }, kBuzzPeriod, kBuzzKey);
    if (homeButton)
        homeButton->runAction(eng::EaseBackOut::create(
            eng::MoveTo::create(kHomeSlideTime, eng::Vec2(kHomeEnd.x - GlobalVar::relativeSize.x, kHomeEnd.y))));
    after(kOpeningTime, [this] { afterOpening(); });
    after(kMusicKeeperDelay, [this] { startMusicKeeper(); });
}

// --- spawning

void SceneBermain05InsectAttack::insectSpawner(float) {
    const int kind = eng::randomInt(0, Round::kKinds - 1);
    // A full kind skips the tick: no second draw.
    if (round.isOpen(kind)) spawn(kind);
}

eng::Node* SceneBermain05InsectAttack::spawn(int kind) {
    // Checked here as well as in insectSpawner, so a direct call respects the limit too and gets
    // null when the kind is full.
    if (!round.isOpen(kind)) return nullptr;
    eng::Node* holder = newHolder(kind);
    // The kind is stored beside the holder because the holder's tag is overwritten once the insect
    // is out of play. List entry and count go up together; a bite or a knock-out later takes the
    // count down once.
    insects.push_back({holder, kind});
    incCount(kind);
    return holder;
}

eng::Node* SceneBermain05InsectAttack::newHolder(int kind) {
    const float rx = GlobalVar::relativeSize.x;
    eng::SkeletonAnimation* skeleton = games::skeleton(std::string("spine/") + kInsectNames[kind]);
    eng::Node* holder = eng::Node::create();
    // This tag holds first the kind and later kOutOfPlay, so kOutOfPlay must differ from all the
    // kind numbers, or tapAt would pass over live insects.
    holder->setTag(kind);
    if (skeleton) {
        skeleton->setAnimation(0, insectAnimation(kind, "Idle"), true);
        skeleton->setTag(kComing);
        skeleton->setName(kTargetName);
        GlobalVar::addChildFromParent(skeleton, holder, true);
    }
    // Last step of each approach. It only marks the skeleton; updateInsects sees the mark and
    // decides whether the bite can start.
    auto readyToBite = eng::CallFunc::create([skeleton] {
        if (skeleton) skeleton->setTag(kReadyToBite);
    });

    if (Round::isFlyer(kind)) {
        const int side = eng::randomInt(0, 1);
        const int y = eng::randomInt(kFlyerLowest, kFlyerHighest);
        // Side 0 gives x = -200 and side 1 gives 1124, each shifted by rx.
        holder->setPosition(static_cast<float>(side) * kFlyerSideStep + kFlyerStartX + rx, static_cast<float>(y));
        addChild(holder, 1);
        const int d = pickSign();
        const double period = kTurnPeriodMin + kTurnPeriodSpread * eng::random01();
        // The holder turns one way and the skeleton the other with the same period, so the
        // skeleton is carried round in a circle but stays upright. Changing one period or sign
        // without the other would tilt it.
        holder->runAction(eng::RepeatForever::create(eng::RotateBy::create(period, static_cast<float>(d) * 360)));
        const int lift = eng::randomInt(kLiftMin, kLiftMax);
        if (skeleton) {
            // The offset from the holder's centre becomes the radius of the circle.
            skeleton->setPositionY(skeleton->getPositionY() + static_cast<float>(lift));
            skeleton->runAction(eng::RepeatForever::create(eng::RotateBy::create(period, static_cast<float>(-d) * 360)));
        }
        // Ten rounds of one move and a one-second wait keep a flyer away from biting for ten
        // seconds. Each leg is worked out when its turn comes, from where the holder is then, so
        // the legs can't be built in advance.
        std::vector<eng::FiniteTimeAction*> legs;
        for (int i = 0; i < kFlyerLegs; ++i) {
            legs.push_back(eng::CallFunc::create([this, holder] { flyerMovement(holder); }));
            legs.push_back(eng::DelayTime::create(kLegTime));
        }
        legs.push_back(readyToBite);
        holder->runAction(eng::Sequence::create(legs));
    } else if (kind == Round::kSpider) {
        const float x = rx + static_cast<float>(eng::randomInt(kDropZoneLeft, kDropZoneRight));
        holder->setPosition(x, kSpiderStartY);
        auto* thread = eng::DrawNode::create(kThreadWidth);
        thread->drawLine(eng::Vec2(x, kThreadTop), holder->getPosition(), kThreadColour);
        addChild(thread, 0);
        // The thread is a sibling of the holder, not a child, as it is drawn in the scene's
        // coordinates from a fixed top. This link is how the holder's thread is found again, and
        // removing the holder alone would leave the thread on screen.
        holder->setUserObject(thread);
        addChild(holder, 0);
        std::vector<eng::FiniteTimeAction*> steps = {eng::EaseBackOut::create(
            eng::MoveBy::create(kSpiderFirstDropTime, eng::Vec2(0, -kSpiderFirstDrop)))};
        for (float dy : kSpiderBounces) steps.push_back(eng::MoveBy::create(kSpiderBounceTime, eng::Vec2(0, dy)));
        const int last = eng::randomInt(kSpiderLastDropMin, kSpiderLastDropMax);
        steps.push_back(eng::MoveBy::create(kSpiderLastDropTime, eng::Vec2(0, static_cast<float>(-last))));
        steps.push_back(readyToBite);
        holder->runAction(eng::Sequence::create(steps));
    } else {
        const float x = rx + static_cast<float>(eng::randomInt(kDropZoneLeft, kDropZoneRight));
        holder->setPosition(x, monsterIndex <= 2 ? kCaterpillarY : kCaterpillarYHigh);
        holder->setScale(0);
        addChild(holder, 0);
        // Dropping and growing run side by side for 0.35 seconds; with the wait of 5 the
        // caterpillar is ready after 5.35 seconds.
        holder->runAction(eng::Sequence::create(
            eng::Spawn::create(
                eng::EaseBounceOut::create(eng::MoveBy::create(kCaterpillarRiseTime, eng::Vec2(0, -kCaterpillarRise))),
                eng::EaseBackOut::create(eng::ScaleTo::create(kCaterpillarRiseTime, 1))),
            eng::DelayTime::create(kCaterpillarWait), readyToBite));
    }
    return holder;
}

// Starts one leg beside the turning that already runs on the holder. The move lasts as long as the
// wait in newHolder's sequence, so one leg is done when the next is chosen.
void SceneBermain05InsectAttack::flyerMovement(eng::Node* holder) {
    const float rx = GlobalVar::relativeSize.x;
    const eng::Vec2 at = holder->getPosition();
    const int dy = eng::randomInt(-kLegDyMax, kLegDyMax);
    const int dx = Round::flyerNeedsSidewaysDraw(at.x, rx) ? eng::randomInt(kLegDxMin, kLegDxMax) : 0;
    const float monsterX = monster ? monster->getPositionX() : kMonsterAt.x + rx;
    holder->runAction(eng::MoveTo::create(kLegTime, Round::flyerLeg(at, monsterX, rx, dy, dx)));
}

void SceneBermain05InsectAttack::playRandom(float) {
    // The draws 4 to 10 make a sound, seven of the eleven values; 0 to 3 leave the tick silent.
    if (eng::randomInt(0, 10) <= kBuzzChanceAbove) return;
    ParviAudio::playEffect(games::format("sfx/insect%d", eng::randomInt(1, 5)));
}

// --- every frame

void SceneBermain05InsectAttack::updateInsects(float) {
    // Hidden holders leave, their threads with them; the list shrinks as it is walked.
    insects.erase(std::remove_if(insects.begin(), insects.end(),
                                 [](const Insect& in) {
                                     // Being hidden is the signal that an insect is finished:
                                     // bites and knock-outs both end in Hide. Removal waits for
                                     // this pass, so a holder is not taken out in the middle of
                                     // its own action sequence.
                                     if (in.holder->isVisible()) return false;
                                     dropThread(in.holder.get());
                                     in.holder->removeFromParent();
                                     return true;
                                 }),
                  insects.end());

    for (const Insect& in : insects)
        if (eng::DrawNode* thread = threadOf(in.holder.get())) {
            // A DrawNode keeps what it has drawn, so without the clear each frame would add
            // another line to the last.
            thread->clear();
            const eng::Vec2 at = in.holder->getPosition();
            thread->drawLine(eng::Vec2(at.x, kThreadTop), at, kThreadColour);
        }

    // A bite changes no list entry, but a copy keeps every holder alive through its own steps.
    const std::vector<Insect> walking = insects;
    for (const Insect& in : walking) {
        eng::SkeletonAnimation* skeleton = targetOf(in.holder.get());
        // bite changes this tag at once, which keeps the next frame from starting the same bite
        // again.
        if (!skeleton || skeleton->getTag() != kReadyToBite) continue;
        if (Round::isFlyer(in.holder->getTag())) {
            if (!monster) continue;
            eng::Node* holder = in.holder.get();
            // The skeleton's box is in the coordinates of its turning holder, so the monster's
            // position has to go through world space into that same space before the two can be
            // compared.
            const eng::Vec2 m = holder->convertToNodeSpace(monster->getParent()->convertToWorldSpace(monster->getPosition()));
            const eng::Rect box = monster->getBoundingBox();
            // Takes just the size from the monster's box and centres it on the converted point: a
            // 200 by 300 box at m = (40, -100) starts at (-60, -250).
            const eng::Rect reach(m.x - box.size.width / 2, m.y - box.size.height / 2, box.size.width, box.size.height);
            if (!skeleton->getBoundingBox().intersectsRect(reach)) continue;  // circles on and tries again
        } else if (in.holder->getTag() != Round::kSpider && in.holder->getTag() != Round::kCaterpillar) {
            continue;
        }
        bite(in);
    }
}

// --- bites

void SceneBermain05InsectAttack::bite(const Insect& insect) {
    // Needs a holder with a skeleton, which updateInsects has checked. The insect can still be
    // tapped from here until the out-of-play step.
    eng::Node* holder = insect.holder.get();
    eng::SkeletonAnimation* skeleton = targetOf(holder);
    const int kind = insect.kind;
    skeleton->setTag(kBiting);
    // Ends the circling and whatever is left of the approach, which would otherwise pull against
    // the bite's own moves.
    holder->stopAllActions();
    skeleton->stopAllActions();
    // Leaves play with the kind noted at its start; a knock-out before this step cancels it.
    auto outOfPlay = [this, holder, skeleton, kind] {
        return eng::CallFunc::create([this, holder, skeleton, kind] {
            // Count and tags change in one step. Once the holder is tagged kOutOfPlay, tapAt
            // passes it over, so a late tap can't count the insect down again.
            decCount(kind);
            holder->setTag(kOutOfPlay);
            skeleton->setTag(kOutOfPlay);
        });
    };
    auto effects = eng::CallFunc::create([this, holder, kind] { biteEffects(holder, kind); });

    if (Round::isFlyer(kind)) {
        // Captures outOfPlay by value because this runs about 0.75 seconds later, long after bite
        // has returned and its locals are gone.
        auto retreat = eng::CallFunc::create([holder, outOfPlay] {
            // One draw a statement: the two operands of * are evaluated in either order, and
            // GCC orders them one way on x86-64 and the other on ARM.
            const float xSize = kRetreatX[eng::randomInt(0, 1)];
            // The factor is -1, 0 or 1, so x is 0, 800 or 1024 to either side; y is drawn the same
            // way from 450 and 900. The holder hides wherever the move ends.
            const float x = xSize * static_cast<float>(eng::randomInt(-1, 1));
            const float ySize = kRetreatY[eng::randomInt(0, 1)];
            const float y = ySize * static_cast<float>(eng::randomInt(-1, 1));
            holder->runAction(eng::Spawn::create(
                eng::Sequence::create(eng::MoveTo::create(kRetreatTime, eng::Vec2(x, y)), eng::Hide::create()),
                eng::Sequence::create(eng::DelayTime::create(kRetreatOutOfPlay), outOfPlay())));
        });
        holder->runAction(eng::Sequence::create(eng::MoveBy::create(kBiteDipTime, eng::Vec2(0, -kBiteDip)), effects,
                                                eng::DelayTime::create(kBitePause), retreat));
    } else if (kind == Round::kSpider) {
        // After 0.75 seconds of dip and pause, climb and count-down run side by side: the spider
        // leaves the count at 2.75 seconds and hides at 4.05.
        holder->runAction(eng::Sequence::create(
            eng::MoveBy::create(kBiteDipTime, eng::Vec2(0, -kBiteDip)), effects, eng::DelayTime::create(kBitePause),
            eng::Spawn::create(
                eng::Sequence::create(eng::EaseBackIn::create(eng::MoveBy::create(kRetreatTime, eng::Vec2(0, kSpiderClimb))),
                                      eng::DelayTime::create(kSpiderHideAfterClimb), eng::Hide::create()),
                eng::Sequence::create(eng::DelayTime::create(kRetreatOutOfPlay), outOfPlay()))));
    } else {
        // The jump and fade run on the skeleton and the timing on the holder, so neither sequence
        // has to wait for the other. The effects start at once here, not after a dip.
        skeleton->runAction(eng::JumpBy::create(kCaterpillarJumpTime, eng::Vec2(0, kCaterpillarJump), kCaterpillarJumpHeight, 1));
        biteEffects(holder, kind);
        skeleton->runAction(eng::Sequence::create(eng::DelayTime::create(kCaterpillarFadeDelay),
                                                  eng::FadeOut::create(kCaterpillarFadeTime)));
        holder->runAction(eng::Sequence::create(eng::DelayTime::create(kCaterpillarOutOfPlay), outOfPlay(),
                                                eng::DelayTime::create(kCaterpillarHide - kCaterpillarOutOfPlay),
                                                eng::Hide::create()));
    }
}

void SceneBermain05InsectAttack::biteEffects(eng::Node* holder, int kind) {
    eng::SkeletonAnimation* skeleton = targetOf(holder);
    if (!skeleton) return;
    // Clears what the former animation left on bones and slots that the next one may not set
    // itself.
    skeleton->setToSetupPose();
    skeleton->setAnimation(0, insectAnimation(kind, "Klik"), true);
    if (monster) monster->addAnimation(1, monsterName(monsterIndex, "Aksi"), false);
    ParviAudio::playEffect("sfx/gigit");
    if (eng::Sprite* mark = ParviRes::createSprite("SceneBermain05InsectAttack/Bite.png")) {
        mark->setOpacity(0);
        mark->setScale(0);
        skeleton->addChild(mark);
        mark->runAction(eng::Sequence::create(
            eng::Spawn::create(eng::FadeIn::create(kMarkIn), eng::EaseBackOut::create(eng::ScaleTo::create(kMarkIn, kBiteMarkScale))),
            eng::Spawn::create(eng::FadeOut::create(kMarkOut), eng::EaseBackIn::create(eng::ScaleTo::create(kMarkOut, 1))),
            eng::RemoveSelf::create()));
    }
    // The target is reckoned from the fill shown at this moment, which may be partway through an
    // earlier run.
    if (progressBar) moveBar(Round::biteTarget(progressBar->getPercentage()));
}

// --- knock-outs

bool SceneBermain05InsectAttack::onTouchBegan(eng::Touch* touch, eng::Event*) {
    return tapAt(convertToNodeSpace(touch->getLocation()));
}

// Takes a point in the scene's coordinates and knocks out at most one insect, the earliest spawned
// of those under it. Outside a freeze a miss is claimed as well.
bool SceneBermain05InsectAttack::tapAt(eng::Vec2 point) {
    if (freeze) return false;
    const eng::Vec2 world = convertToWorldSpace(point);
    const std::vector<Insect> walking = insects;
    for (const Insect& in : walking) {
        eng::SkeletonAnimation* skeleton = targetOf(in.holder.get());
        if (in.holder->getTag() == kOutOfPlay || !skeleton) continue;
        // Tested in the holder's own space, so a flyer is hit where it appears however far its
        // holder has turned.
        if (!skeleton->getBoundingBox().containsPoint(in.holder->convertToNodeSpace(world))) continue;
        knockOut(in);
        break;
    }
    return true;
}

// Works from any stage before out of play, a bite included. The caller must have checked that the
// holder has a skeleton.
void SceneBermain05InsectAttack::knockOut(const Insect& insect) {
    eng::Node* holder = insect.holder.get();
    eng::SkeletonAnimation* skeleton = targetOf(holder);
    ParviAudio::playEffect("sfx/pop");
    ParviAudio::playEffect(games::format("sfx/InsectDead%d", eng::randomInt(1, 4)));
    if (eng::Sprite* mark = ParviRes::createSprite("SceneBermain05InsectAttack/Tap.png")) {
        mark->setOpacity(0);
        mark->setScale(0);
        skeleton->addChild(mark);
        mark->runAction(eng::Sequence::create(
            eng::Spawn::create(eng::FadeTo::create(kMarkIn, kTapMarkOpacity),
                               eng::EaseBackOut::create(eng::ScaleTo::create(kMarkIn, kTapMarkScale))),
            eng::Spawn::create(eng::FadeOut::create(kMarkOut), eng::EaseBackIn::create(eng::ScaleTo::create(kMarkOut, kTapMarkEndScale))),
            eng::RemoveSelf::create()));
    }
    decCount(insect.kind);
    skeleton->setTag(kOutOfPlay);
    holder->setTag(kOutOfPlay);
    skeleton->setToSetupPose();
    skeleton->setAnimation(0, insectAnimation(insect.kind, "Mati"), true);
    // Cancels a bite under way, its pending count-down with it: counted twice, the kind would
    // let a fourth insect in.
    holder->stopAllActions();
    skeleton->stopAllActions();
    skeleton->runAction(eng::Spawn::create(eng::RotateBy::create(kFallTime, kFallTurn),
                                           eng::MoveBy::create(kFallTime, eng::Vec2(0, -kFallDrop)),
                                           eng::FadeOut::create(kFallTime)));
    // The holder stays visible until the skeleton's fall and fade are over, then hides so that
    // updateInsects can remove it.
    holder->runAction(eng::Sequence::create(eng::DelayTime::create(kFallTime), eng::Hide::create()));

    // Read once, before moveBar starts a new run, so the new target and the win test judge the
    // same fill.
    const float shown = progressBar ? progressBar->getPercentage() : 0;
    if (progressBar) moveBar(Round::knockOutTarget(shown));
    if (Round::knockOutWins(shown)) winRound();
}

// --- the bar and the end of the round

void SceneBermain05InsectAttack::moveBar(float target) {
    // From the fill shown now; the bar itself keeps every eased frame inside 0..100.
    progressBar->stopAllActions();
    // Without the stop, an unfinished run would go on setting the percentage against this one.
    // Callers check that the bar exists.
    progressBar->runAction(
        eng::EaseBackOut::create(eng::ProgressFromTo::create(kBarTime, progressBar->getPercentage(), target)));
}

void SceneBermain05InsectAttack::winRound() {
    won = true;
    // These fades outlive the stops below: the skeletons are children of the holders, and the loop
    // there reaches only the scene's direct children.
    for (const Insect& in : insects)
        if (eng::SkeletonAnimation* skeleton = targetOf(in.holder.get()))
            skeleton->runAction(eng::FadeOut::create(kSkeletonFadeOnWin));
    // Every selector stops, the music keeper too (left running it would start a game theme over
    // the panel's main theme), and every action of the scene and its children, before the
    // delayed steps below are started.
    unscheduleAllCallbacks();
    stopAllActions();
    for (eng::Node* child : getChildren()) child->stopAllActions();

    if (monster) {
        monster->setToSetupPose();
        monster->setAnimation(0, monsterName(monsterIndex, "Senang"), true);
    }
    if (homeButton)
        homeButton->runAction(eng::EaseBackIn::create(eng::MoveBy::create(kHomeBackOutTime, eng::Vec2(kHomeBackOut, 0))));
    after(kCheerDelay, [] {
        ParviAudio::playEffect(games::format("sfx/monsterSenang%d", eng::randomInt(1, 2)));
    });
    freeze = true;
    ParviAudio::playEffect("sfx/cringEnd");
    CustomVar::replayTo = kReplayNumber;
    CustomVar::dis = this;
    // The per-frame update no longer runs, so the threads must be taken down here or they would
    // hang on behind the panel.
    for (const Insect& in : insects) dropThread(in.holder.get());
    after(kPanelDelay, [] { CustomVar::ShowResult(false); });
    // Has to follow the loop that stops the children's actions, as the bar is one of them. It also
    // replaces the run that knockOut began, so the bar ends full.
    if (progressBar) moveBar(Round::kBarFull);
}

// After the win nothing thaws the scene: only the panel leads on.
void SceneBermain05InsectAttack::unfreeze() {
    if (!won) SceneBase::unfreeze();
}

// --- closing

void SceneBermain05InsectAttack::ButtonHomeCallback(eng::Ref*) {
    // Answers during the opening and after the win too; only the first press leaves.
    if (leaving) return;
    // Set before the press is passed on, so a second press arriving while the scene leaves is
    // ignored.
    leaving = true;
    pressButton(0, true);
}

void SceneBermain05InsectAttack::onLeave() {
    games::leaveGame();
}

SceneBase::Route SceneBermain05InsectAttack::routeFor(int code) const {
    // Code 0 is the one ButtonHomeCallback passes on; other codes get an empty route.
    return code == 0 ? Route{routes::kGameSelection} : Route{};
}

// --- helpers

eng::SkeletonAnimation* SceneBermain05InsectAttack::targetOf(const eng::Node* holder) {
    // Null for a null holder and also when the skeleton could not be created, so callers have to
    // test the result.
    return holder ? dynamic_cast<eng::SkeletonAnimation*>(holder->getChildByName(kTargetName)) : nullptr;
}

eng::DrawNode* SceneBermain05InsectAttack::threadOf(const eng::Node* holder) {
    // Gives null for flyers and caterpillars, which have no thread; updateInsects can therefore
    // ask each holder without looking at its kind.
    return holder ? dynamic_cast<eng::DrawNode*>(holder->getUserObject()) : nullptr;
}

void SceneBermain05InsectAttack::dropThread(eng::Node* holder) {
    if (eng::DrawNode* thread = threadOf(holder)) {
        thread->clear();
        thread->removeFromParent();
        // Cuts the link, so a further call for the same holder finds no thread and does nothing.
        holder->setUserObject(nullptr);
    }
}
