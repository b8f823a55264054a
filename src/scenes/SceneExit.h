// The exit dialog: review asks the host for the store's rating page and the dialog stays,
// later leaves the game through the goodbye screen, close (and the back key) returns to the
// main menu. It places itself in the window without the layout shift. When links out pass the
// parental gate (KW_GATE_LINKS_OUT), review asks the gate first and passing it comes back here.
#pragma once

#include "frame/SceneBase.h"

namespace eng {
class Sprite;
}

class SceneExit : public SceneBase {
public:
    KW_SCENE_MEMBERS;

    static constexpr int kToMenu = 0;
    static constexpr int kToBye = 1;
    static constexpr int kToGate = 2;

    // Button callbacks; each ignored while frozen.
    virtual void ButtonCloseCallback(eng::Ref* sender);
    virtual void ButtonLaterCallback(eng::Ref* sender);
    virtual void ButtonReviewCallback(eng::Ref* sender);

    eng::Sprite* background = nullptr;
    eng::Sprite* panel = nullptr;
    eng::Sprite* text = nullptr;
    eng::Sprite* title = nullptr;
    eng::MenuItemSprite* closeButton = nullptr;
    eng::MenuItemSprite* laterButton = nullptr;
    eng::MenuItemSprite* reviewButton = nullptr;

protected:
    void buildContent() override;
    void playOpening() override;
    Route routeFor(int code) const override;
    bool hasLayoutShift() const override { return false; }
    Cleanup closingCleanup() const override { return Cleanup::OwnActions; }
};
