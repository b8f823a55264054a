// Small pieces the mini-games share: names built from a pattern, skeletons from a base path,
// the progress bar under the panel, the way out, and the shorthands of their action runs.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "engine/Actions.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "bridge/ParviAds.h"
#include "frame/ParviRes.h"
#include "services/ParviAudio.h"
#include "spine/SkeletonAnimation.h"

namespace games {

// An asset or sound name from a printf pattern with one value ("Bahan%d.png").
inline std::string format(const char* pattern, int n) {
    char b[128];
    std::snprintf(b, sizeof b, pattern, n);
    return b;
}
inline std::string format(const char* pattern, const char* s) {
    char b[128];
    std::snprintf(b, sizeof b, pattern, s);
    return b;
}

// The skeleton of base + ".json" / ".atlas"; null (logged by the loader) when missing.
inline eng::SkeletonAnimation* skeleton(const std::string& base, float scale = 1) {
    return eng::SkeletonAnimation::createWithJsonFile(base + ".json", base + ".atlas", scale);
}

// The parsed data of a skeleton a scene will show later (a form a creature grows into), held so
// that the swap finds it in the cache instead of reading the files in a busy frame; the data
// leaves the cache once neither the hold nor a node has it. Traces and logs nothing: a missing
// file is reported by the swap that asks for it, as without the hold. Null when it cannot load.
inline eng::RefPtr<eng::SkeletonData> keepSkeleton(const std::string& base) {
    std::string error;
    return eng::RefPtr<eng::SkeletonData>(eng::SkeletonData::load(base + ".json", base + ".atlas", error));
}

// A left-to-right bar of `image`, empty, at `at`; null when the picture is missing.
inline eng::ProgressTimer* progressBar(const std::string& image, eng::Vec2 at) {
    eng::Sprite* fill = ParviRes::createSprite(image);
    if (!fill) return nullptr;
    eng::ProgressTimer* bar = eng::ProgressTimer::create(fill);
    bar->setType(eng::ProgressTimer::Type::BAR);
    bar->setMidpoint(eng::Vec2(0, 0.5f));
    bar->setBarChangeRate(eng::Vec2(1, 0));
    bar->setPercentage(0);
    bar->setPosition(at);
    return bar;
}

// A mini-game on its way out: its music stops, the interstitial, and the main theme back
// when it leads to the selection.
inline void leaveGame(bool toSelection = true) {
    ParviAudio::stopBackgroundMusic();
    ParviAds::showInterstitial(false);
    if (toSelection) ParviAudio::playMainTheme();
}

// Shorthands of the action sequences: a call, a wait, an effect.
inline eng::FiniteTimeAction* call(std::function<void()> fn) { return eng::CallFunc::create(std::move(fn)); }
inline eng::FiniteTimeAction* wait(double s) { return eng::DelayTime::create(s); }
inline eng::FiniteTimeAction* sound(const std::string& name) {
    return call([name] { ParviAudio::playEffect(name); });
}

}  // namespace games
