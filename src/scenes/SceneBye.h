// The goodbye screen: white, the farewell skeleton waving, the goodbye sound, and two seconds
// after it was built the end of the application. Keys and touches change nothing.
#pragma once

#include "frame/SceneBase.h"

namespace eng {
class LayerColor;
class SkeletonAnimation;
}  // namespace eng

class SceneBye : public SceneBase {
public:
    KW_SCENE_MEMBERS;

    eng::LayerColor* white = nullptr;
    eng::SkeletonAnimation* farewell = nullptr;

protected:
    void buildContent() override;
    void playOpening() override;
    // Ends the application.
    void afterOpening() override;
    // Plays the goodbye sound; it closes nothing.
    void playClosing() override;
    Route routeFor(int) const override { return {}; }
    bool hasLayoutShift() const override { return false; }

    bool onTouchBegan(eng::Touch*, eng::Event*) override { return !freeze; }
    // No key handler of its own: with no home button the base's back key presses nothing.
};
