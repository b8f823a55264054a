// The rules of one brewing play without any nodes: the play state and its transitions, the
// recipe and its deliveries, the potion, the weather requests and their counts, the creature's
// growth, the busy and drag flags and the first-play flag. The brewing scenes drive it and turn
// what each operation reports into actions; every draw goes through one injected source.
#pragma once

#include <array>
#include <functional>

#include "frame/RandomSource.h"

class BrewingRound {
public:
    // Play states.
    static constexpr int kBusy = 0;         // only the always-on reactions
    static constexpr int kChoose = 1;       // choose a creature
    static constexpr int kIngredients = 2;  // choose ingredients
    static constexpr int kCooking = 3;      // bubbles keep rising
    static constexpr int kPotion = 4;       // the potion can be dragged
    static constexpr int kRequest = 5;      // a weather request is open

    static constexpr int kIngredientCount = 16;
    static constexpr int kRecipeSize = 3;
    static constexpr int kPotionCount = 15;
    static constexpr int kDelivered = 99;  // a recipe item's tag once its ingredient is in
    static constexpr int kRequestsPerPlay = 6;
    static constexpr int kRequestsPerKind = 3;

    // Weather requests: the first kind is rain in the garden and lightning in the water park.
    static constexpr int kNoNeed = 0;
    static constexpr int kRain = 1;
    static constexpr int kSun = 2;

    // Growth stages.
    static constexpr int kBaby = 0;
    static constexpr int kChild = 1;
    static constexpr int kMonster = 2;

    // What differs between the brewing games.
    struct Rules {
        int creatureCount = 10;
        // Whether ingredients are taken only in their own state (the garden); without it a cell
        // touch is compared with the recipe in every state, and the recipe never opens a state.
        bool ingredientState = true;
    };

    BrewingRound();
    explicit BrewingRound(Rules rules, RandomSource random = {});

    const Rules& rules() const { return rules_; }

    // --- state: set only here
    int state() const { return state_; }
    void changeState(int s) { state_ = s; }

    // --- the creature
    int selected = 0;  // index of the chosen creature (0 until a choice is made)
    int growth = kBaby;
    // Chooses creature n if the choice is open: state becomes busy. False otherwise.
    bool chooseCreature(int n);

    // --- the recipe
    // The recipe items' tags: an ingredient number 1..16, or kDelivered.
    std::array<int, kRecipeSize> recipe{};
    // The ingredient numbers as drawn.
    std::array<int, kRecipeSize> ingredients{};
    // Three different ingredient numbers, each redrawn while it equals one drawn before.
    void drawRecipe();
    // The recipe is open from showPanel until its last ingredient is in.
    void openRecipe() { recipeOpen_ = true; }
    bool recipeOpen() const { return recipeOpen_; }
    // A recipe item has popped in: the ingredients state opens, but only while the recipe is
    // open (a late pop-in must not take the cooking back to choosing).
    void itemPoppedIn();

    struct Delivery {
        std::array<bool, kRecipeSize> items{};  // recipe items delivered by this touch
        int count = 0;
        bool cookingStarts = false;  // the last one is in: state is cooking now
    };
    // A list cell showing `ingredient` (1..16) was touched.
    Delivery deliver(int ingredient);
    bool allDelivered() const;
    bool cookingStarted() const { return cookingStarted_; }

    // --- the potion
    int potionId = 0;  // 1..15
    int drawPotion();
    // The potion follows the finger.
    bool draggingPotion = false;
    // A touch began; `onPotion` whether it is inside the potion. True when the drag starts.
    bool grabPotion(bool onPotion);
    enum class Drop { None, OnCreature, Elsewhere };
    // The dragging touch ended (or was cancelled: pass false). On the creature the state is busy.
    Drop releasePotion(bool onCreature);

    // --- pouring
    static constexpr int kPourFrames = 9;
    int pourFrame = 0;
    void startPour() { pourFrame = 1; }
    // The next pouring frame (2..9), or 0 once they are all shown.
    int nextPourFrame();

    // --- weather requests
    int weatherNeed = kNoNeed;
    int needsMet = 0;
    int rainCount = 0;  // requests of the first kind issued
    int sunCount = 0;
    // Draws the kind of the next request, three of each per play in random order.
    int nextRequest();
    // The need bubble has faded in.
    void openRequest() { state_ = kRequest; }
    // A touch on the responder of `kind`: true (state busy, one answer pending) when it answers
    // the open request.
    bool answer(int kind);
    enum class AfterAnswer { Nothing, NextRequest, Grow };
    // The responder's one-shot has ended: counts the answer once.
    AfterAnswer responderDone();

    // --- growth
    bool monsterBusy = false;
    bool growing() const { return growing_; }
    // The next growth step: the stage it grows to (kChild, kMonster), or kBaby when fully
    // grown. From here until swapDone the creature is busy whatever ends on its tracks.
    int grow();
    void swapDone();
    bool fullyGrown() const { return growth == kMonster && !growing_; }

    // --- taps
    // A tap on the chosen creature: true when its reaction may play (it is busy from now on).
    bool tapCreature();
    // A one-shot of the creature ended on track 1.
    void creatureReactionEnded();
    bool gentongBusy = false;
    bool tapGentong();
    void gentongLanded() { gentongBusy = true; }
    void gentongReactionEnded() { gentongBusy = false; }

    // --- first play
    bool firstPlay = false;
    // The first weather answer ends the hints: true once, when it was still set.
    bool endFirstPlay();

    // --- closing: once begun nothing of the play answers any more
    bool closing() const { return closing_; }
    // False when the closing had begun already.
    bool beginClosing();

    // Whether the play may take touches on its objects.
    bool answersTouches() const { return !closing_; }

private:
    int draw(int lo, int hi);

    Rules rules_;
    RandomSource random_;
    int state_ = kBusy;
    bool recipeOpen_ = false;
    bool cookingStarted_ = false;
    bool answerPending_ = false;
    bool growing_ = false;
    bool closing_ = false;
};
