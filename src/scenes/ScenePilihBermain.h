// The game selection: six picture buttons in two rows of three, sliding in, and a home button.
// A game button starts a game theme, announces the game and opens it; home and the back key
// return to the main menu.
#pragma once

#include <array>

#include "frame/SceneBase.h"

namespace eng {
class Sprite;
}

class ScenePilihBermain : public SceneBase {
public:
    KW_SCENE_MEMBERS;

    // One entry per mini-game, numbered 1..6 as their goTo codes (their scenes: routes::kGames).
    struct Game {
        const char* normalImage;
        const char* pressedImage;
        const char* titleSound;
        eng::Vec2 start, end;
        float delay;  // before the entrance move
    };
    static const std::array<Game, routes::kGameCount> kGames;

    // Button callbacks, in slot order.
    virtual void ButtonBermain01MagicGardenCallback(eng::Ref* sender);
    virtual void ButtonBermain02MagicWaterParkCallback(eng::Ref* sender);
    virtual void ButtonBermain03MagicFieldCallback(eng::Ref* sender);
    virtual void ButtonBermain04QualityControlCallback(eng::Ref* sender);
    virtual void ButtonBermain05InsectAttackCallback(eng::Ref* sender);
    virtual void ButtonBermain06MatchThreeCallback(eng::Ref* sender);
    void ButtonHomeCallback(eng::Ref* sender) override;

    eng::Sprite* background = nullptr;
    std::array<eng::MenuItemSprite*, routes::kGameCount> gameButtons{};

protected:
    void buildContent() override;
    void playOpening() override;
    void onLeave() override;
    Route routeFor(int code) const override;

private:
    void chooseGame(int n);
};
