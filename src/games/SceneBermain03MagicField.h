// The magic field: nine soil plots in which the child raises monsters. Babies pop out of the
// seed box and are dragged onto empty plots; a planted creature asks in a bubble for an
// ingredient, dragged from the list on the left out of the ingredient box, or for the sun,
// which is tapped. Two sun answers make a baby a child and a child a monster; when all nine
// are grown the garden is harvested and the result panel follows. There is no clock and no
// way to fail.
//
// The rules live in MagicField; this scene keeps the nodes in step with it: each plot's tag
// is its stage, each bubble's tag the request it shows, each creature's user object the form
// its skeleton has.
#pragma once

#include <array>
#include <string>

#include "engine/TableView.h"
#include "games/IngredientList.h"
#include "games/MagicField.h"
#include "games/MiniGame.h"
#include "spine/SkeletonData.h"

namespace eng {
class SkeletonAnimation;
class Sprite;
}  // namespace eng

class SceneBermain03MagicField : public MiniGame, public eng::TableViewDelegate {
public:
    static constexpr int kPlots = MagicField::kPlots;
    // Tag of a planted baby's hidden original, left in the scene until the closing.
    static constexpr int kHiddenBabyTag = 999;
    static constexpr int kCellSpriteTag = IngredientList::kPictureTag;

    KW_SCENE_MEMBERS;

    // --- the field's steps
    void generateBiji(float dt);
    void generateRequest(int plot);
    void generateBahan(int cell);
    void morph(int plot);
    void cekAkhir();

    virtual void ButtonUpCallback(eng::Ref* sender);
    virtual void ButtonDownCallback(eng::Ref* sender);

    // What a touch does at a point of the layer (the touch handlers call these). A drag belongs
    // to the touch that took it: another finger's moves and lifts leave it alone.
    bool touchBeganAt(eng::Vec2 point, int touchId = 0);
    void touchMovedTo(eng::Vec2 point, int touchId = 0);
    void touchEndedAt(eng::Vec2 point, int touchId = 0);
    // A cancel is no choice: what the touch held floats back, as a drop away from every plot.
    void touchCancelledAt(int touchId = 0);

    // The creature on a plot and the bubble it shows, or null.
    eng::SkeletonAnimation* creature(int plot) const;
    eng::Sprite* bubble(int plot) const;

    // --- the ingredient list
    void tableCellTouched(eng::TableView* table, eng::TableViewCell* cell) override;

    // --- nodes (children of this layer; not owned)
    eng::Sprite* background = nullptr;
    eng::Sprite* ingredientPanel = nullptr;
    std::array<eng::Sprite*, kPlots> plots{};
    eng::SkeletonAnimation* rilo = nullptr;
    eng::SkeletonAnimation* seedBox = nullptr;
    eng::SkeletonAnimation* ingredientBox = nullptr;
    eng::SkeletonAnimation* sun = nullptr;
    eng::TableView* ingredientList = nullptr;
    eng::Sprite* ingredientIcon = nullptr;  // tag: the ingredient it shows
    eng::SkeletonAnimation* seedBaby = nullptr;
    eng::MenuItemSprite* upButton = nullptr;
    eng::MenuItemSprite* downButton = nullptr;

    // --- play
    MagicField field;  // stages, requests, beats, seedOut, allPlanted and sunBusy live here
    bool draggingSeed = false;
    bool ingredientOut = false;
    bool draggingIngredient = false;
    int dragTouch = -1;  // the touch that holds the baby or the ingredient
    bool riloBusy = false;
    bool harvested = false;
    // Once-only narration, pending from the build.
    bool firstBabyTick = true;
    bool firstRequest = true;
    bool firstGrownMonster = true;

protected:
    void buildContent() override;
    void playOpening() override;
    void afterOpening() override;
    void playClosing() override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;

private:
    void requestBeat(float dt);
    // A baby dropped on no plot floats back above the seed box.
    void babyBack();
    void plant(int plot);
    void feed(int plot);
    // The icon floats back above the ingredient box.
    void ingredientBack();
    // The creature's number and the form it has now, as its reactions name them.
    std::string reactionOf(int plot, const char* what) const;
    // Queues a one-shot reaction on a creature's track 1; false when it has no such animation.
    bool react(int plot, const char* what);
    // The last steps of a growth, once the new skeleton should be on.
    void swapForm(int plot);

    // A planted creature's child and monster skeletons, loaded at planting so that no growth
    // frame parses a file (nine may grow in one); each hold ends once its form is on.
    std::array<std::array<eng::RefPtr<eng::SkeletonData>, 2>, kPlots> nextForms_{};

    IngredientList ingredients_{{eng::TableView::VerticalFillOrder::BOTTOM_UP, true, false}};
};
