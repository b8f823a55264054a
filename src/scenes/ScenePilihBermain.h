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
    static eng::Scene* scene() { return SceneBase::createScene<ScenePilihBermain>(); }
    const char* getTypeName() const override { return "ScenePilihBermain"; }

    // One entry per mini-game, numbered 1..6 as their goTo codes.
    struct Game {
        const char* normalImage;
        const char* pressedImage;
        const char* sceneName;  // the game layer's class, as registered
        const char* titleSound;
        eng::Vec2 start, end;
        float delay;            // before the entrance move
    };
    static const std::array<Game, 6> kGames;
    static constexpr const char* kMenuScene = "SceneMenu";

    // Whether game n (1..6) or the main menu (0) can be opened in this build.
    static bool hasRoute(int code);

    // Button callbacks, in slot order.
    virtual void ButtonBermain01MagicGardenCallback(eng::Ref* sender);
    virtual void ButtonBermain02MagicWaterParkCallback(eng::Ref* sender);
    virtual void ButtonBermain03MagicFieldCallback(eng::Ref* sender);
    virtual void ButtonBermain04QualityControlCallback(eng::Ref* sender);
    virtual void ButtonBermain05InsectAttackCallback(eng::Ref* sender);
    virtual void ButtonBermain06MatchThreeCallback(eng::Ref* sender);
    virtual void ButtonHomeCallback(eng::Ref* sender);

    eng::Sprite* background = nullptr;
    std::array<eng::MenuItemSprite*, 6> gameButtons{};

protected:
    void buildContent() override;
    void playOpening() override;
    void onLeave() override;
    eng::Scene* routeFor(int code, float& fade) override;
    void onBackKey() override;

private:
    void chooseGame(int n);
};
