// The title screen: a landscape with the game's title, a cloud, a sun, the mascots Pirun and
// Rilo and six monsters, each reacting to a tap with a sound and a short animation. Play leads
// to the game selection, settings through the parental gate, and a switch turns the music off
// and on. The house-ads side panel sits on the right; the back key opens the house-ads exit
// dialog when its picture is here, or the exit scene.
#pragma once

#include <array>
#include <string>

#include "engine/Types.h"
#include "frame/SceneBase.h"

namespace eng {
class Sprite;
class SkeletonAnimation;
class MenuItemToggle;
}  // namespace eng

class SceneMenu : public SceneBase {
public:
    KW_SCENE_MEMBERS;

    // --- the characters, in the order a touch looks at them
    enum Character { kCloud, kSun, kRilo, kPirun, kMonster1, kMonster2, kMonster3, kMonster4, kMonster5, kMonster6 };
    static constexpr int kCharacterCount = 10;
    struct CharacterEntry {
        const char* files;     // base path of the .json and .atlas pair
        float skeletonScale;
        const char* idle;      // looped on track 0
        eng::Vec2 position;    // x in the content frame: rx is added
        float appearsAt;       // seconds after the build; 0: built with the layer
        const char* tap;       // played once on track 1; a "%d" takes the mascot's 1 or 2
        const char* sound;
        bool mirrored;
    };
    static const std::array<CharacterEntry, kCharacterCount> kCharacters;

    // What a touch finds of one character: its box in the layer, and whether it may react.
    struct TapTarget {
        eng::Rect box;
        bool ready = false;  // on stage and not busy with its tap animation
    };
    // The first ready character whose box holds the point; the others are not looked at. -1
    // when none does.
    static int firstToReact(const std::array<TapTarget, kCharacterCount>& targets, eng::Vec2 point);
    // The tap animation of a character; the mascots take their alternating number.
    static std::string tapAnimation(int character, int tapNumber);

    // goTo codes.
    static constexpr int kToGameSelection = 0;
    static constexpr int kToGate = 1;
    static constexpr int kToExit = 2;

    // exitState values.
    static constexpr int kNoExitDialog = 0;
    static constexpr int kExitDialogShown = 1;
    static constexpr int kExitDialogMoving = 99;

    // --- buttons, in slot order
    virtual void ButtonPlayCallback(eng::Ref* sender);
    virtual void ButtonMusikCallback(eng::Ref* sender);
    virtual void ButtonParentCallback(eng::Ref* sender);
    // The exit dialog's close button.
    void ButtonCloseCb(eng::Ref* sender);

    // --- state
    bool titleReady = false;
    bool cloudBusy = false, sunBusy = false, riloBusy = false, pirunBusy = false;
    std::array<bool, 6> monsterBusy{};
    int riloTap = 1, pirunTap = 1;
    int exitState = kNoExitDialog;

    // --- nodes (owned by the layer)
    eng::Sprite* background = nullptr;
    eng::Sprite* title = nullptr;
    eng::Sprite* foreground = nullptr;
    std::array<eng::SkeletonAnimation*, kCharacterCount> characters{};
    eng::MenuItemSprite* playButton = nullptr;
    eng::MenuItemToggle* musicSwitch = nullptr;
    eng::MenuItemSprite* settingsButton = nullptr;

    // The busy flag of a character.
    bool& busyFlag(int character);

protected:
    void buildContent() override;
    void afterLayout() override;
    void playOpening() override;
    void afterOpening() override;
    void onLeave() override;
    Route routeFor(int code) const override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onBackKey() override;

private:
    eng::SkeletonAnimation* buildCharacter(int character);
    void showCharacter(int character);
    void attachEndListeners();
    void react(int character);
    void aniTitle();
    void sTitleSub();
    void bTitleEnd();
    void aniTitleIdle();
    void aniAwan();
    void aniMatahari();
    void showExit(bool show);
    // The exit dialog over the menu, the side panel hidden.
    void buildExitDialog();
    // Back from the parental gate that the dialog's install button opened: the dialog is up again.
    void reopenExitDialog();
    // Leaves by route `code`, or, when its scene is not in this build, answers the press and
    // leaves the menu as it was.
    void leaveFor(int code, bool ignoreFreeze);
};
