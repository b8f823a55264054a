/*
 * Supplies the numbers, positions, images and switches that set up the brewing play as the garden.
 * Everything is gathered into one BrewingConfig, which goes to the base class on construction; no
 * behaviour is overridden here.
 */
#include "games/SceneBermain01MagicGarden.h"

KW_SCENE(SceneBermain01MagicGarden);

namespace {

// --- the garden's data
constexpr int kCreatures = 10;
// The water park starts at 11, so ten creatures counted from 1 stay clear of its numbers.
constexpr int kFirstCreature = 1;
// One position for each of the kCreatures, so the count and this list change together.
const std::vector<eng::Vec2> kCreatureAt = {{137, 347}, {679, 148}, {606, 549}, {242, 129}, {276, 517},
                                            {862, 541}, {462, 111}, {720, 366}, {873, 194}, {452, 371}};
const eng::Vec2 kChosenSpot{738, 312};
const eng::Vec2 kForegroundAt{512, 245};
const eng::Vec2 kPotAt{742, 260};
const eng::Vec2 kSunAt{928, 637};
constexpr double kAfterOpening = 1.2;
constexpr double kClosingStep = 0.15;
constexpr double kClosingDelay = 1.1;

}  // namespace

// Static because its result is the base constructor's argument, needed before this object's own
// part exists.
BrewingConfig SceneBermain01MagicGarden::gardenConfig() {
    BrewingConfig c;
    c.rules.creatureCount = kCreatures;
    c.rules.ingredientState = true;
    c.firstCreature = kFirstCreature;
    c.creaturePositions = kCreatureAt;
    c.chosenSpot = kChosenSpot;
    c.background = "BackgroundBermain1.jpg";
    c.foreground = "SceneBermain01MagicGarden/ForegroundBermain1.png";
    c.foregroundPosition = kForegroundAt;
    c.pot = "Pot.png";
    c.potPosition = kPotAt;
    c.sunPosition = kSunAt;
    c.needBubbles[0] = "ButuhHujan";
    c.needBubbles[1] = "ButuhMatahari";
    c.recordsPlayAgain = true;
    c.afterOpeningDelay = kAfterOpening;
    c.homeStartsBeyondMargin = false;
    c.closingStep = kClosingStep;
    c.closingDelay = kClosingDelay;
    c.refuseTouchesWhileFrozen = false;
    c.scrollButtonsScroll = true;
    return c;
}

SceneBermain01MagicGarden::SceneBermain01MagicGarden() : BrewingScene(gardenConfig()) {}
