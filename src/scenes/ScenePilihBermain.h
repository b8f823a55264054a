// The game selection: a picture button per row of the game table (six, in two rows of three),
// sliding in, and a home button.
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

    // The buttons, in slot order: the rows of the game table.
    static constexpr const std::array<minigames::Game, minigames::kCount>& kGames = minigames::kGames;

    // Button callbacks of the first six slots (each opens its game, as the buttons do).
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

    // What a game button does: opens game n, unless frozen.
    void chooseGame(int n);
};
