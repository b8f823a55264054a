/*
 * Runs a belt that carries seeds to a box, from which the child can pull them into a bin.
 * QualityControlRound keeps each seed's state and decides what a pick-up, a drop or the end of the
 * road means; this scene holds the nodes in a list with the same order, so one index serves both,
 * and syncSeed copies the state onto the node. A timer adds seeds, update sweeps out finished
 * ones, and a single extra node stands in for the seed under the finger. Each seed that lands in
 * the box is scored on the progress bar, and a full round is handed over by winRound.
 */
#include "games/SceneBermain04QualityControl.h"

#include <algorithm>
#include <string>

#include "engine/Actions.h"
#include "engine/Ease.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Trace.h"
#include "frame/GlobalVar.h"
#include "frame/Layout.h"
#include "frame/ParviRes.h"
#include "games/GameHelpers.h"
#include "services/ParviAudio.h"
#include "spine/SkeletonAnimation.h"

KW_SCENE(SceneBermain04QualityControl);

namespace {

using Round = QualityControlRound;

// --- tuning
constexpr const char* kBackgroundImage = "SceneBermain04QualityControl/BackgroundBermain4.jpg";
constexpr const char* kTrolleyImage = "SceneBermain04QualityControl/Troli1.png";
constexpr const char* kTrolleyImage2 = "SceneBermain04QualityControl/Troli2.png";
constexpr const char* kForegroundImage = "SceneBermain04QualityControl/ForegroundBermain4.png";
constexpr const char* kPanelImage = "SceneBermain04QualityControl/PanelProgress.png";
constexpr const char* kBarImage = "SceneBermain04QualityControl/BarProgress.png";
constexpr const char* kTrashSkeleton = "spine/TempatSampah";
constexpr const char* kBoxSkeleton = "spine/KotakPandora";
constexpr const char* kTrashIdle = "TempatSampahIdle";
constexpr const char* kTrashTap = "TempatSampahAuto";
constexpr const char* kBoxTap = "KotakPandoraQualityAuto";
constexpr const char* kRightSound = "sfx/cringShort";
constexpr const char* kSpawnerKey = "generateMonsta";
constexpr int kReactionTrack = 1;

const eng::Vec2 kBackgroundAt{512, 386};
const eng::Vec2 kTrolleyAt{514, 403};
constexpr double kTrolleyFrameTime = 0.2;
const eng::Vec2 kForegroundAt{107.0018f, 610.2965f};
const eng::Vec2 kPanelAt{512, 34};
const eng::Vec2 kBinAt{131, 96};
const eng::Vec2 kBoxAt{901, 100};
const eng::Vec2 kHomeAt{70, 708};

// z-orders: seeds ride under the foreground and the bin; the dragged seed above everything.
constexpr int kSeedZ = 0, kForegroundZ = 1, kBinZ = 2, kDragZ = 3, kDropZ = 1;

// The opening. The bin's two positions carry no layout margin on purpose: it ends 141 points
// from the screen's left edge whatever the width. The home button ends 70 points from it.
constexpr double kTitleSoundDelay = 3;
const eng::Vec2 kHomeStart{-40, 818};
const eng::Vec2 kBinStart{-169, 96};
const eng::Vec2 kBinEnd{141, 96};
constexpr float kBoxSlide = 300;
constexpr double kSlideTime = 0.5;
constexpr double kMusicKeeperDelay = 0.5;

// Drops: into the bin in 0.5 s (height 100), the reaction and the shrink from 0.25 s, under
// the bin from 0.4 s; back onto the belt in 0.2 s (height 50).
constexpr double kTrashJumpTime = 0.5;
constexpr float kTrashJumpHeight = 100;
constexpr double kTrashReactionDelay = 0.25;
constexpr double kTrashShrinkDelay = 0.25, kTrashShrinkTime = 0.2;
constexpr double kTrashUnderDelay = 0.4;
constexpr double kReturnTime = 0.2;
constexpr float kReturnHeight = 50;

// The end of the road: into the box in 1 s (height 100), shrinking from 0.7 s, the box
// answering at 0.5 s.
constexpr double kBoxJumpTime = 1;
constexpr float kBoxJumpHeight = 100;
constexpr double kBoxShrinkDelay = 0.7, kBoxShrinkTime = 0.2;
constexpr double kBoxReactionDelay = 0.5;

constexpr double kBarRunTime = 0.25;

// The win and leaving.
constexpr double kSeedLeaveStep = 0.15;
constexpr double kClosingTime = 1.1;

using games::call;
using games::wait;

}  // namespace

// --- build

eng::SkeletonAnimation* SceneBermain04QualityControl::newSkeleton(const char* file) const {
    // A failed load is logged here, once for all callers, but they still get null and must check
    // for it.
    auto* sk = games::skeleton(file);
    if (!sk) eng::log("%s: skeleton %s could not be built", getTypeName(), file);
    return sk;
}

void SceneBermain04QualityControl::buildContent() {
    // The round and the node list are emptied together, since each index has to mean the same seed
    // in both.
    round = QualityControlRound();
    seeds.clear();
    trashBusy = boxBusy = false;

    background = ParviRes::createSprite(kBackgroundImage);
    trolley = ParviRes::createSprite(kTrolleyImage);
    foreground = ParviRes::createSprite(kForegroundImage);
    progressPanel = ParviRes::createSprite(kPanelImage);
    progressBar = games::progressBar(kBarImage, kPanelAt);
    if (background) background->setPosition(kBackgroundAt);
    if (trolley) {
        trolley->setPosition(kTrolleyAt);
        // The belt runs: its two pictures in turn, both looked up once.
        eng::RefPtr<eng::SpriteFrame> first(trolley->getSpriteFrame());
        // The callbacks below hold both frames by reference count, so the frames live as long as
        // the belt's endless action does.
        eng::RefPtr<eng::SpriteFrame> second(
            eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(kTrolleyImage2, getTypeName()));
        // Without the second picture the belt simply shows the first one and stands still.
        if (second)
            trolley->runAction(eng::RepeatForever::create(eng::Sequence::create(
                wait(kTrolleyFrameTime), call([this, second] { trolley->setSpriteFrame(second.get()); }),
                wait(kTrolleyFrameTime), call([this, first] { trolley->setSpriteFrame(first.get()); }))));
    }
    if (foreground) foreground->setPosition(kForegroundAt);
    if (progressPanel) progressPanel->setPosition(kPanelAt);

    trashBin = newSkeleton(kTrashSkeleton);
    if (trashBin) {
        trashBin->setAnimation(0, kTrashIdle, true);
        trashBin->setPosition(kBinAt);
        // Frees the bin for the next tap when its reaction ends. The idle loop runs on track 0 and
        // has no say in this.
        trashBin->setTrackEndListener([this](int track) {
            if (track == kReactionTrack) trashBusy = false;
        });
    }
    pandoraBox = newSkeleton(kBoxSkeleton);
    if (pandoraBox) {
        pandoraBox->setScaleX(-1);
        pandoraBox->setPosition(kBoxAt);
        pandoraBox->setTrackEndListener([this](int track) {
            if (track == kReactionTrack) boxBusy = false;
        });
    }

    if (background) addChild(background, 0);
    if (pandoraBox) addChild(pandoraBox, 0);
    if (trashBin) addChild(trashBin, kBinZ);
    if (trolley) addChild(trolley, 0);
    if (foreground) addChild(foreground, kForegroundZ);
    if (progressPanel) addChild(progressPanel, 0);
    if (progressBar) addChild(progressBar, 0);

    // One node is used for every drag. The skeleton it starts with is only a filler, as touchBegan
    // reloads it with the data of the seed picked up.
    dragSeed = newSkeleton(Round::skeletonFile(Round::kGood));
    if (dragSeed) {
        dragSeed->setAnimation(0, Round::idleAnimation(Round::kGood), true);
        dragSeed->setVisible(false);
        addChild(dragSeed, kDropZ);
    }

    addHomeButton(kHomeAt);
}

void SceneBermain04QualityControl::playOpening() {
    enterPhase(Phase::Opening);
    // Only the sound waits 3 s; the spawner and the per-frame sweep below start at once.
    after(kTitleSoundDelay, [] { ParviAudio::playEffect("sfx/quality_control"); });
    scheduleUpdate();
    schedule([this](float dt) { generateMonsta(dt); }, static_cast<float>(Round::kSpawnSeconds), kSpawnerKey);

    // The menu was shifted by the margin: the home button's places take it back.
    enterHome({true, eng::Vec2(layout::fromLeftEdge(kHomeStart.x), kHomeStart.y), eng::Vec2(layout::fromLeftEdge(kHomeAt.x), kHomeAt.y), kSlideTime});
    if (trashBin) {
        trashBin->setPosition(kBinStart);
        // The ease carries the bin slightly past its place before it settles, as it does with the
        // box below.
        trashBin->runAction(eng::EaseBackOut::create(eng::MoveTo::create(kSlideTime, kBinEnd)));
    }
    if (pandoraBox) {
        // The box starts 300 points to the right of its final place and slides in. Both ends use
        // layout::content, so the distance is the same at each screen width.
        pandoraBox->setPosition(layout::content(kBoxAt.x) + kBoxSlide, kBoxAt.y);
        pandoraBox->runAction(eng::EaseBackOut::create(eng::MoveTo::create(kSlideTime, eng::Vec2(layout::content(kBoxAt.x), kBoxAt.y))));
    }
    after(kMusicKeeperDelay, [this] { startMusicKeeper(); });
    // Called straight away, so the opening is over for the base class while the slides still have
    // their 0.5 s to run.
    afterOpening();
}

// --- the belt

void SceneBermain04QualityControl::generateMonsta(float) {
    if (round.phase() != Round::Phase::Playing) return;
    const int kind = round.drawKind();
    const char* file = Round::skeletonFile(kind);
    eng::SkeletonAnimation* seed = file ? newSkeleton(file) : nullptr;
    if (!seed) return;
    // The new seed enters the round here and the node list a few lines down, with no way out in
    // between. An early return placed between the two would shift each later index.
    round.spawn(kind);
    const float rx = layout::margin();
    seed->setAnimation(0, Round::idleAnimation(kind), true);
    // The tag keeps the kind, which the idle of the drag node and the reaction of the box are
    // later chosen by.
    seed->setTag(kind);
    seed->setPosition(Round::roadStart(rx));
    addChild(seed, kSeedZ);
    seeds.emplace_back(seed);

    // The road becomes one chain of actions. Curves take absolute points, while straight legs are
    // given as a difference: from (100, 50) to (300, 50) is a move by (200, 0).
    std::vector<eng::FiniteTimeAction*> legs;
    eng::Vec2 from = Round::roadStart(rx);
    for (const Round::Leg& leg : Round::road(rx)) {
        if (leg.curve)
            legs.push_back(eng::BezierTo::create(leg.seconds, {leg.control1, leg.control2, leg.end}));
        else
            legs.push_back(eng::MoveBy::create(leg.seconds, leg.end - from));
        // Must be set after curves as well, or the next straight leg would be measured from the
        // wrong place.
        from = leg.end;
    }
    // Runs when the last leg is done. A seed thrown in the bin never gets here, because trashDrop
    // stops its actions.
    legs.push_back(call([this, seed] { endRoad(seed); }));
    seed->runAction(eng::Sequence::create(legs));
}

void SceneBermain04QualityControl::update(float) {
    // From the back, so the places still to erase stay where the list said.
    std::vector<int> gone = round.removeFinished();
    // With places 1 and 3 to erase, 3 goes first and 1 is still right. Taken from the front,
    // erasing 1 would move the other seed to place 2 and the wrong one would go.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) seeds.erase(seeds.begin() + *it);
}

void SceneBermain04QualityControl::endRoad(eng::SkeletonAnimation* seed) {
    const int index = seedIndex(seed);
    if (index < 0) return;
    const int id = round.seeds()[static_cast<size_t>(index)].id;
    drop(round.reachEnd(id), index);
    syncSeed(index);
    const int kind = seed->getTag();
    // Three runs side by side: the box answers at 0.5 s, the seed shrinks from 0.7 to 0.9 s, and
    // it lands at 1 s, already too small to see. Scoring waits for the landing.
    seed->runAction(eng::Spawn::create(
        eng::Sequence::create(eng::JumpTo::create(kBoxJumpTime, boxPosition(), kBoxJumpHeight, 1), call([this, seed, kind] {
                                  scoring(kind);
                                  deleteMonsta(seed);
                              })),
        eng::Sequence::create(wait(kBoxShrinkDelay), eng::ScaleTo::create(kBoxShrinkTime, 0)),
        eng::Sequence::create(wait(kBoxReactionDelay), call([this, kind] { boxReaction(kind); }))));
}

// Marks the seed as finished and leaves the erasing to update(). This is called from the seed's
// own action, where dropping the list's hold on the node would be too early.
void SceneBermain04QualityControl::deleteMonsta(eng::SkeletonAnimation* seed) {
    const int index = seedIndex(seed);
    if (index < 0) return;
    round.finish(round.seeds()[static_cast<size_t>(index)].id);
    syncSeed(index);
}

void SceneBermain04QualityControl::boxReaction(int kind) {
    // Set for reactions to a seed as well as for taps, so a tap can't queue its animation behind
    // this one. The end listener clears it.
    boxBusy = true;
    const Round::Reaction r = Round::boxReaction(kind);
    ParviAudio::playEffect(r.right ? std::string(kRightSound) : Round::wrongSound());
    if (pandoraBox) pandoraBox->addAnimation(kReactionTrack, r.animation, false);
}

void SceneBermain04QualityControl::scoring(int kind) {
    // A seed still jumping in while the scene leaves counts for nothing.
    if (round.phase() != Round::Phase::Playing || !progressBar) return;
    // The new fill is worked out from what the bar shows and the kind that landed; the answer also
    // says whether that wins the round.
    const Round::Scoring s = Round::score(progressBar->getPercentage(), kind);
    // The clean-up of the win comes first: it would cancel the bar's last run.
    if (s.won) winRound();
    // An earlier run may not be finished, and two at a time would both write the percentage.
    progressBar->stopActionByTag(kBarRunTag);
    eng::Action* run = eng::ProgressTo::create(kBarRunTime, static_cast<float>(s.fill));
    run->setTag(kBarRunTag);
    progressBar->runAction(run);
}

// --- input

bool SceneBermain04QualityControl::onTouchBegan(eng::Touch* touch, eng::Event*) {
    return touchBegan(convertToNodeSpace(touch->getLocation()), touch->getID());
}
void SceneBermain04QualityControl::onTouchMoved(eng::Touch* touch, eng::Event*) {
    touchMoved(convertToNodeSpace(touch->getLocation()), touch->getID());
}
void SceneBermain04QualityControl::onTouchEnded(eng::Touch* touch, eng::Event*) {
    touchEnded(convertToNodeSpace(touch->getLocation()), touch->getID());
}
void SceneBermain04QualityControl::onTouchCancelled(eng::Touch* touch, eng::Event*) { touchCancelled(touch->getID()); }

bool SceneBermain04QualityControl::touchBegan(eng::Vec2 point, int touchId) {
    // One seed at a time: while one is held, another finger is turned away and can't tap the bin
    // or the box either.
    if (freeze || round.dragged() != Round::kNone) return false;
    // The round goes through its seeds and calls back to learn whether the point lies on node i.
    // What comes back is an id and not a place, because places shift when finished seeds are swept
    // out.
    const int id = round.pickUp(freeze, [&](int i) {
        return seeds[static_cast<size_t>(i)]->getBoundingBox().containsPoint(point);
    });
    if (id != Round::kNone) {
        dragTouch = touchId;
        const int index = round.indexOf(id);
        eng::SkeletonAnimation* seed = seeds[static_cast<size_t>(index)].get();
        ParviAudio::playEffect("sfx/drag");
        // The round has changed how the picked seed is to look, and this puts it on the node. The
        // copy under the finger takes over.
        syncSeed(index);
        if (dragSeed) {
            // The seed's own data, so the one under the finger looks the same.
            dragSeed->reloadWithData(seed->getSkeletonData(), seed->getSkeletonScale());
            dragSeed->setAnimation(0, Round::idleAnimation(seed->getTag()), true);
            dragSeed->setPosition(point);
            dragSeed->setVisible(true);
            reorderChild(dragSeed, kDragZ);
        }
    }
    // Tested whether or not a seed was picked up, so one touch can do both where they overlap.
    tapTarget(trashBin, trashBusy, kTrashTap, point);
    tapTarget(pandoraBox, boxBusy, kBoxTap, point);
    return true;
}

// The flag comes in by reference, so one method serves both targets. It is set here and cleared by
// that target's track listener.
void SceneBermain04QualityControl::tapTarget(eng::SkeletonAnimation* target, bool& busy, const char* animation,
                                             eng::Vec2 point) {
    if (!target || busy || !target->getBoundingBox().containsPoint(point)) return;
    busy = true;
    target->addAnimation(kReactionTrack, animation, false);
}

void SceneBermain04QualityControl::touchMoved(eng::Vec2 point, int touchId) {
    // Moves the copy alone. The seed's own node goes on along the belt, which is why a return
    // finds it further on than where it was picked up.
    if (touchId == dragTouch && round.dragged() != Round::kNone && dragSeed) dragSeed->setPosition(point);
}

void SceneBermain04QualityControl::touchEnded(eng::Vec2, int touchId) {
    if (touchId != dragTouch || round.dragged() == Round::kNone) return;
    // Read before release(), which ends the drag and with it the answer to this question.
    const int index = round.draggedIndex();
    // Touching boxes are enough; the finger itself need not be over the bin. If either node is
    // missing the drop counts as a return.
    const bool overBin = dragSeed && trashBin && dragSeed->getBoundingBox().intersectsRect(trashBin->getBoundingBox());
    drop(round.release(overBin), index);
}

// A call taking the screen ends the drag as a release away from the bin would; without this
// the seed stayed hidden and nothing could be picked up until it reached the end.
void SceneBermain04QualityControl::touchCancelled(int touchId) {
    if (touchId != dragTouch || round.dragged() == Round::kNone) return;
    const int index = round.draggedIndex();
    drop(round.release(false), index);
}

// --- drops

void SceneBermain04QualityControl::drop(const Round::Drop& d, int index) {
    // Carries out what the round decided. Any other value of what means there is nothing to show,
    // as when a seed reaches the end undragged.
    if (d.what == Round::Drop::Trash) trashDrop(index, d.kind);
    if (d.what == Round::Drop::Return) returnMonsta(index);
}

void SceneBermain04QualityControl::trashDrop(int index, int kind) {
    // Input is frozen until the copy has vanished into the bin, as the same node is needed for the
    // next drag.
    enterPhase(Phase::Busy);
    eng::SkeletonAnimation* seed = seeds[static_cast<size_t>(index)].get();
    // Ends the ride along the belt, so the seed can't arrive at the box and be scored after it was
    // thrown away.
    seed->stopAllActions();
    syncSeed(index);
    if (!dragSeed) {
        // With no copy to animate, no callback would come to lift the freeze, so it is lifted
        // here.
        unfreeze();
        return;
    }
    // Everything fits inside the 0.5 s jump: reaction and shrink begin at 0.25 s, the shrink ends
    // at 0.45 s, and from 0.4 s the copy is drawn below the bin, so it seems to fall in.
    dragSeed->runAction(eng::Sequence::create(
        eng::Spawn::create(eng::JumpTo::create(kTrashJumpTime, binPosition(), kTrashJumpHeight, 1),
                           eng::Sequence::create(wait(kTrashReactionDelay), call([this, kind] { trashReaction(kind); })),
                           eng::Sequence::create(wait(kTrashShrinkDelay), eng::ScaleTo::create(kTrashShrinkTime, 0)),
                           eng::Sequence::create(wait(kTrashUnderDelay), call([this] { reorderChild(dragSeed, kDropZ); }))),
        call([this] {
            dragSeed->setVisible(false);
            // The shrink left the copy at zero, and without this the next seed picked up would be
            // invisible.
            dragSeed->setScale(1);
            unfreeze();
        })));
}

void SceneBermain04QualityControl::trashReaction(int kind) {
    trashBusy = true;
    const Round::Reaction r = Round::trashReaction(kind);
    ParviAudio::playEffect(r.right ? std::string(kRightSound) : Round::wrongSound());
    if (trashBin) trashBin->addAnimation(kReactionTrack, r.animation, false);
}

void SceneBermain04QualityControl::returnMonsta(int index) {
    enterPhase(Phase::Busy);
    ParviAudio::playEffect("sfx/return");
    eng::SkeletonAnimation* seed = seeds[static_cast<size_t>(index)].get();
    // The id is kept for the callback, not the index: in the 0.2 s until then the sweep may erase
    // a seed and move the others along.
    const int id = round.seeds()[static_cast<size_t>(index)].id;
    // Added beside the belt actions, which are not stopped, so the seed loses no time on its road.
    seed->runAction(eng::Sequence::create(wait(kReturnTime), call([this, id] {
                                              round.reveal(id);
                                              // If the seed has gone in the meantime the index is
                                              // negative, and syncSeed ignores it.
                                              syncSeed(round.indexOf(id));
                                          })));
    if (!dragSeed) {
        unfreeze();
        return;
    }
    // The copy lands after the same 0.2 s in which the seed is revealed, so one takes the place of
    // the other. It aims for where the seed was at the drop.
    dragSeed->runAction(eng::Sequence::create(eng::JumpTo::create(kReturnTime, seed->getPosition(), kReturnHeight, 1),
                                              eng::Hide::create(), call([this] { unfreeze(); })));
    reorderChild(dragSeed, kDropZ);
}

// --- the end of the round

void SceneBermain04QualityControl::winRound() {
    // Spawner, per-frame update and music keeper stop, and everything on the belt stands
    // still: the panel's main theme must start over silence.
    GlobalVar::layerCleanup(this);
    // A drag or drop under way ends here: its seed shows again where it stands, and no return
    // can thaw the belt under the panel.
    dropDragSeed();
    // The round names the seeds whose look it changed by ending, and each node is brought into
    // line before the panel comes up.
    for (int id : round.win()) syncSeed(round.indexOf(id));
    handOver(false);
}

// Puts the copy back as buildContent left it: hidden, full size and on its low layer. A jump or
// shrink cut off halfway would otherwise show in the next drag.
void SceneBermain04QualityControl::dropDragSeed() {
    if (!dragSeed) return;
    dragSeed->stopAllActions();
    dragSeed->setVisible(false);
    dragSeed->setScale(1);
    reorderChild(dragSeed, kDropZ);
}

// --- leaving

// A drag under way ends with the press.
bool SceneBermain04QualityControl::beginLeaving() {
    // Asked before leave(), which may end the drag in the round and so hide that there was one.
    const bool dragging = round.dragged() != Round::kNone;
    // When the round refuses, nothing has been touched and the scene goes on as before.
    if (!round.leave()) return false;
    if (dragging) dropDragSeed();
    return true;
}

void SceneBermain04QualityControl::playClosing() {
    enterPhase(Phase::Closing);
    // At once: a seed spawned now would be left behind, and the sweep would drop seeds from
    // the list the removals below walk.
    unschedule(kSpawnerKey);
    unscheduleUpdate();
    // The delay grows with the place in the list: the first seed goes at once, the second after
    // 0.15 s and the third after 0.3 s.
    for (size_t n = 0; n < seeds.size(); ++n)
        seeds[n]->runAction(eng::Sequence::create(wait(kSeedLeaveStep * static_cast<double>(n)), eng::RemoveSelf::create()));
    after(kClosingTime, [this] { afterClosing(); });
}


// --- helpers

eng::SkeletonAnimation* SceneBermain04QualityControl::seedNode(int id) const {
    const int index = round.indexOf(id);
    // Null for an id that is no longer in the round.
    return index < 0 ? nullptr : seeds[static_cast<size_t>(index)].get();
}

int SceneBermain04QualityControl::seedIndex(const eng::SkeletonAnimation* seed) const {
    // Finds a seed by its address. Action callbacks hold plain pointers, and -1 tells them that
    // the seed has already been swept out.
    auto it = std::find_if(seeds.begin(), seeds.end(), [seed](const auto& s) { return s.get() == seed; });
    return it == seeds.end() ? -1 : static_cast<int>(it - seeds.begin());
}

void SceneBermain04QualityControl::syncSeed(int index) {
    // The range check is part of the contract: callers pass the result of indexOf straight in, and
    // -1 for a missing seed must do nothing.
    if (index < 0 || index >= static_cast<int>(seeds.size())) return;
    const Round::Seed& s = round.seeds()[static_cast<size_t>(index)];
    eng::SkeletonAnimation* node = seeds[static_cast<size_t>(index)].get();
    // The state's number is itself the opacity, so changing the state values in the round changes
    // how seeds look.
    node->setOpacity(s.state);
    node->setVisible(s.shown);
}

eng::Vec2 SceneBermain04QualityControl::boxPosition() const {
    // Without a box node the seeds still jump to where it would stand, so they are scored as
    // usual.
    return pandoraBox ? pandoraBox->getPosition() : eng::Vec2(layout::content(kBoxAt.x), kBoxAt.y);
}

// The place of the bin as it is now, even in mid-slide during the opening; without a node, the end
// of that slide.
eng::Vec2 SceneBermain04QualityControl::binPosition() const { return trashBin ? trashBin->getPosition() : kBinEnd; }
