/*
 * Builds a white screen with a looping farewell skeleton, then runs it on two timers: one plays
 * the sound, the other ends the application. The opening sets the freeze and the exit step lifts
 * it, so no touch is taken in between.
 */
#include "scenes/SceneBye.h"

#include "bridge/ParviAds.h"
#include "engine/Layer.h"
#include "engine/Trace.h"
#include "frame/GlobalVar.h"
#include "frame/Layout.h"
#include "services/ParviAudio.h"
#include "spine/SkeletonAnimation.h"

KW_SCENE(SceneBye);

namespace {

// --- tuning
constexpr float kFarewellX = 512;  // in the content frame; the scene adds the margin itself
constexpr float kFarewellY = 256;
constexpr float kFarewellScale = 0.9f;
constexpr const char* kFarewellJson = "spine/bye.json";
constexpr const char* kFarewellAtlas = "spine/bye.atlas";
constexpr const char* kFarewellAnimation = "Bye";
constexpr double kSoundDelay = 0.3;
constexpr double kEndDelay = 2.0;  // since the build
constexpr const char* kByeSound = "sfx/bye";

}  // namespace

// --- build

void SceneBye::buildContent() {
    ParviAds::hideBanner();
    white = eng::LayerColor::create(eng::Color4B(255, 255, 255, 255));
    if (white) {
        white->setPosition(0, 0);
        addChild(white);
    }
    farewell = eng::SkeletonAnimation::createWithJsonFile(kFarewellJson, kFarewellAtlas, kFarewellScale);
    // The early return leaves only the white layer. playOpening uses neither node, so the timers
    // still end the application.
    if (!farewell) {
        eng::log("SceneBye: the farewell skeleton %s is missing", kFarewellJson);
        return;
    }
    farewell->setPosition(layout::content(kFarewellX), kFarewellY);
    farewell->setAnimation(0, kFarewellAnimation, true);
    addChild(farewell);
}

// --- opening: the sound, then the end, whatever the player does

void SceneBye::playOpening() {
    freeze = true;
    ParviAudio::stopBackgroundMusic();
    // Both delays count from this moment, so the sound gets 2.0 - 0.3 = 1.7 seconds before the
    // application ends.
    after(kSoundDelay, [this] { playClosing(); });
    after(kEndDelay, [this] { afterOpening(); });
}

void SceneBye::playClosing() { ParviAudio::playEffect(kByeSound); }

void SceneBye::afterOpening() {
    unfreeze();
    GlobalVar::jniExitApp();
}
