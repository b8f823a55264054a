// The game's title over a loading bar for one second, between the splash and the main menu.
// No buttons and no input: the bar's end closes the scene.
#pragma once

#include "frame/SceneBase.h"

namespace eng {
class ProgressTimer;
}

class SceneLoading : public SceneBase {
public:
    KW_SCENE_MEMBERS;

    eng::ProgressTimer* loadingBar = nullptr;

protected:
    void buildContent() override;
    void playOpening() override;
    Route routeFor(int code) const override;
    bool hasLayoutShift() const override { return false; }
    bool hasTouchListener() const override { return false; }
    bool hasKeyListener() const override { return false; }
    Cleanup closingCleanup() const override { return Cleanup::OwnActions; }
};
