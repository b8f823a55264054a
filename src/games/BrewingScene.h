// The brewing play shared by the brewing games: the child picks a baby creature, drops three
// recipe ingredients into the cauldron, drags the brewed potion onto the creature, which grows,
// then answers six weather requests until it is a full monster; a play-again button ends it.
//
// The rules live in BrewingRound; this class builds the scene from a BrewingConfig (what the
// games set as data) and turns what the round reports into nodes and actions. A game derives
// from it, hands its configuration to the constructor and overrides the few steps it does
// differently (the responders of the first kind of request, the growth swap).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/TableView.h"
#include "games/BrewingRound.h"
#include "games/IngredientList.h"
#include "games/MiniGame.h"
#include "spine/SkeletonData.h"

namespace eng {
class Sprite;
class SkeletonAnimation;
}  // namespace eng

struct BrewingConfig {
    BrewingRound::Rules rules;
    // Creature i uses the number firstCreature + i in its skeleton files and animations.
    int firstCreature = 1;
    std::vector<eng::Vec2> creaturePositions;  // content frame, one per creature
    eng::Vec2 chosenSpot;                      // where the chosen creature jumps (plus the margin)

    const char* background = "";
    const char* foreground = "";
    eng::Vec2 foregroundPosition;
    const char* pot = "";
    eng::Vec2 potPosition;
    eng::Vec2 sunPosition;
    // Pictures of the need bubble by request kind ("%s.png"), the first kind then the sun.
    const char* needBubbles[2] = {"", ""};

    // Whether the end records the game for the result panel's play-again (CustomVar::replayTo
    // and CustomVar::dis); the game's number and first-play slot are its row of the game table.
    bool recordsPlayAgain = false;

    // Opening and closing.
    double afterOpeningDelay = 1.2;
    bool homeStartsBeyondMargin = false;  // the home button starts at -40 - margin, not -40
    double closingStep = 0.15;            // creature k leaves after k steps
    double closingDelay = 1.1;

    // While the scene is frozen, touches are not claimed at all.
    bool refuseTouchesWhileFrozen = false;
    // Whether the up and down buttons scroll the list (otherwise they only click).
    bool scrollButtonsScroll = true;
    // The pot is added after the responders and the sun (it stands in front of them).
    bool potOverResponders = false;
    // A cell touch clicks before it is compared with the recipe (otherwise after).
    bool cellClicksFirst = false;
};

class BrewingScene : public MiniGame, public eng::TableViewDelegate {
public:
    // --- tags and z-orders
    static constexpr int kInnerGlowTag = 1;
    static constexpr int kCheckTag = 1;
    static constexpr int kCellPictureTag = IngredientList::kPictureTag;
    static constexpr int kNeedTag = 89;
    static constexpr int kHintTag = 999;
    static constexpr int kSecondHintTag = 998;
    static constexpr int kPopInTag = 41;  // action tag of a recipe item's pop-in

    explicit BrewingScene(BrewingConfig config);
    ~BrewingScene() override;

    const BrewingConfig& config() const { return config_; }
    int creatureCount() const { return static_cast<int>(creatures.size()); }
    // The number creature i carries in its asset names.
    int creatureNumber(int i) const { return config_.firstCreature + i; }
    eng::SkeletonAnimation* chosen() const;

    // --- the play's steps
    void changeState(int s) { round.changeState(s); }
    void showFG();
    void showPanel();
    void hidePanel();
    void pointerTrail(float dt);
    void cook();
    void gelembungMasak();
    void showPotion();
    void tuangPotion();
    void morph();
    void generateRequest();
    void theEnd();

    // --- buttons
    virtual void ButtonUpCallback(eng::Ref* sender);
    virtual void ButtonDownCallback(eng::Ref* sender);
    virtual void playAgainCallback(eng::Ref* sender);

    // --- the list
    void scrollViewDidScroll(eng::ScrollView*) override {}
    void scrollViewDidZoom(eng::ScrollView*) override {}
    void tableCellTouched(eng::TableView* table, eng::TableViewCell* cell) override;

    // The node that answers a request kind.
    virtual eng::Node* responderFor(int kind) const;

    // What a touch beginning at a point of the layer does (the touch-began rules in order).
    void touchAt(eng::Vec2 point, int touchId = 0);

    // --- nodes (children of the layer; creatures are also held by the scene for its life)
    eng::Sprite* background = nullptr;
    eng::Sprite* foreground = nullptr;
    eng::Sprite* ingredientPanel = nullptr;
    eng::Sprite* recipePanel = nullptr;
    eng::Sprite* pot = nullptr;
    std::array<eng::Sprite*, 2> plusSigns{};
    std::array<eng::Sprite*, BrewingRound::kRecipeSize> recipeItems{};
    eng::Sprite* potion = nullptr;
    eng::Sprite* cookGlow = nullptr;
    eng::SkeletonAnimation* tungku = nullptr;
    eng::SkeletonAnimation* gentong = nullptr;
    eng::SkeletonAnimation* cloud = nullptr;
    eng::SkeletonAnimation* sun = nullptr;
    eng::SkeletonAnimation* ripple = nullptr;
    std::vector<eng::SkeletonAnimation*> creatures;
    std::vector<eng::Node*> slideIns;
    eng::TableView* ingredientList = nullptr;
    eng::MenuItemSprite* upButton = nullptr;
    eng::MenuItemSprite* downButton = nullptr;
    eng::MenuItemSprite* playAgainButton = nullptr;

    static const std::array<eng::Color3B, BrewingRound::kPotionCount> kPotionColors;

    // --- play
    BrewingRound round;
    eng::Vec2 touchPoint;
    int dragTouch = -1;  // the touch that holds the potion
    int splashes = 0;    // splashes of the ripple still playing

protected:
    void buildContent() override;
    void afterLayout() override;
    void playOpening() override;
    void afterOpening() override;
    void playClosing() override;
    void afterClosing() override;
    // Home answers during the opening too; the round closes once, for home or play-again.
    bool homeIgnoresFreeze() const override { return true; }
    bool beginLeaving() override { return round.beginClosing(); }

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;

    // --- what a game may do differently
    // Builds and adds the responder of the first request kind (the garden's cloud) at the
    // place the adding order gives it.
    virtual void buildResponders();
    virtual void hideResponders();
    virtual void showResponders();
    // A touch in the request state; true when it answered.
    virtual bool weatherTouch(eng::Vec2 point, int touchId);
    // Sends the responder of an answered request to the creature.
    virtual void answerRain();
    virtual void answerSun();
    // What the creature does right after it has become stage `stage`.
    virtual void afterSwap(int stage);
    // The end of the touch that began a drag or a hold; `cancelled` for a cancelled one.
    virtual void touchFinished(eng::Touch* touch, bool cancelled);

    // --- shared pieces
    std::string creatureFile(int stage, int i) const;      // "spine/Monster/Bayi%d" ...
    std::string creatureAnimation(int stage, const char* what, int i) const;  // "Bayi%dIdle" ...
    eng::Sprite* addHint(int tag, eng::Vec2 at, int z, bool bob);
    void removeHint(int tag);
    void endFirstPlay();
    void installResponderHandler(eng::SkeletonAnimation* responder, eng::Vec2 home, double backTime);
    // A glow of `image` centred on a node, pulsing once and gone.
    static void glowPulse(eng::Node* on, const char* image);
    void splash();
    void swapCreature(int stage, int voice);
    // Stops everything of the scene, children of children and skeleton listeners included.
    void silence();

private:
    void buildCreatures();
    void buildList();
    void chooseCreature(int n);
    void deliverIngredient(int ingredient, eng::Vec2 from);
    void land();
    void startBubbles();
    void popIn(int i);

    BrewingConfig config_;
    IngredientList ingredients_{{eng::TableView::VerticalFillOrder::TOP_DOWN, false, true}};
    std::vector<eng::RefPtr<eng::SkeletonAnimation>> held_;  // creatures outlive their removal
    // The chosen creature's child and monster skeletons, loaded at the choice so that no growth
    // frame parses a file; each hold ends once its form is on.
    std::array<eng::RefPtr<eng::SkeletonData>, 2> nextForms_{};
};
