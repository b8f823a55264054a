// The parental gate: a card for grown-ups asking for three colours in order. Pressing them
// reveals the open button, which leads to the settings; close and the back key return to the
// main menu. A new question is drawn at every build; nothing is stored.
//
// When links out of the app pass the gate (KW_GATE_LINKS_OUT), the gate may be opened for a held
// press: open then does what the press would have done and close returns to the scene the press
// came from; and every visit is strict: a wrong full answer draws a new question, the third closes.
#pragma once

#include <array>
#include <optional>

#include "frame/SceneBase.h"
#include "promo/LinkGate.h"
#include "scenes/ParentalGate.h"

namespace eng {
class Sprite;
}

class ScenePersetujuan : public SceneBase {
public:
    KW_SCENE_MEMBERS;

    // goTo codes.
    static constexpr int kToMenu = 0;
    static constexpr int kToSettings = 1;

    // Button callbacks, in slot order. Open, close and the colours answer whatever freeze says.
    virtual void ButtonCloseCallback(eng::Ref* sender);
    virtual void ButtonUndoCallback(eng::Ref* sender);
    virtual void ButtonOpenCallback(eng::Ref* sender);
    virtual void ButtonChooseACallback(eng::Ref* sender);
    virtual void ButtonChooseBCallback(eng::Ref* sender);
    virtual void ButtonChooseCCallback(eng::Ref* sender);
    virtual void ButtonChooseDCallback(eng::Ref* sender);
    virtual void ButtonChooseECallback(eng::Ref* sender);

    // Brings the undo, open and colour buttons in line with the answers.
    void cek();

    // The question, the answers and the count (the rules: ParentalGate).
    ParentalGate gate;
    // The press this visit was opened for; none for the settings' gate.
    std::optional<linkgate::Press> press;

    eng::Sprite* background = nullptr;
    eng::Sprite* dialog = nullptr;
    eng::Sprite* answerPanel = nullptr;
    eng::Sprite* caption = nullptr;
    std::array<eng::Sprite*, ParentalGate::kPlaces> answerSlots{};
    std::array<eng::Sprite*, ParentalGate::kPlaces> questionPictures{};
    eng::MenuItemSprite* closeButton = nullptr;
    eng::MenuItemSprite* undoButton = nullptr;
    eng::MenuItemSprite* openButton = nullptr;
    std::array<eng::MenuItemSprite*, ParentalGate::kColours> colourButtons{};  // A..E, colours 1..5

protected:
    void buildContent() override;
    void playOpening() override;
    Route routeFor(int code) const override;
    Cleanup closingCleanup() const override { return Cleanup::OwnActions; }
    void afterClosing() override;
    void onLeave() override;

private:
    void choose(int colour);
    void judge();
    void showNewQuestion();
    void leave(int code);
};
