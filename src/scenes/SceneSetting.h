// The grown-ups' page, reached only through the parental gate: a thank-you panel, five link
// buttons (rate, more apps, mail, Facebook, Twitter) that hand over to the host and leave the
// page as it is, a back button to the main menu and the app's version in the corner.
#pragma once

#include <array>

#include "frame/SceneBase.h"

namespace eng {
class Sprite;
class Label;
}  // namespace eng

class SceneSetting : public SceneBase {
public:
    KW_SCENE_MEMBERS;

    static constexpr int kToMenu = 0;
    static constexpr int kLinks = 5;

    // Button callbacks; each ignored while frozen.
    virtual void ButtonBacktoMenuCallback(eng::Ref* sender);
    virtual void ButtonRateCallback(eng::Ref* sender);
    virtual void ButtonMoreCallback(eng::Ref* sender);
    virtual void ButtonMailCallback(eng::Ref* sender);
    virtual void ButtonTwitterCallback(eng::Ref* sender);
    virtual void ButtonFacebookCallback(eng::Ref* sender);

    eng::Sprite* background = nullptr;
    eng::Sprite* thanksPanel = nullptr;
    eng::Sprite* title = nullptr;
    eng::MenuItemSprite* backButton = nullptr;
    // Rate, more, mail, Facebook, Twitter, top to bottom.
    std::array<eng::MenuItemSprite*, kLinks> linkButtons{};
    eng::Label* versionLabel = nullptr;  // a plain child of the layer

protected:
    void buildContent() override;
    void afterLayout() override;
    void playOpening() override;
    Route routeFor(int code) const override;
    Cleanup closingCleanup() const override { return Cleanup::OwnActions; }

private:
    // The sound of a press, or false when frozen.
    bool answerPress();
};
