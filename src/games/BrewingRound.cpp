/*
 * Decides what counts in one brewing play: callers ask, the guards look at the closing flag, the
 * state and the busy flags, and the answer tells the caller what to show. Several operations come
 * in pairs that the caller must complete. answer leaves an answer pending until responderDone
 * counts it, and grow holds the creature busy until swapDone. A guard that refuses changes
 * nothing, so a repeated or late touch can be passed in freely.
 */
#include "games/BrewingRound.h"

#include <algorithm>

#include "engine/Random.h"

BrewingRound::BrewingRound() : BrewingRound(Rules{}) {}

BrewingRound::BrewingRound(Rules rules, RandomSource random) : rules_(rules), random_(std::move(random)) {}

int BrewingRound::draw(int lo, int hi) { return random_(lo, hi); }

bool BrewingRound::chooseCreature(int n) {
    if (closing_ || state_ != kChoose || n < 0 || n >= rules_.creatureCount) return false;
    state_ = kBusy;
    selected = n;
    return true;
}

void BrewingRound::drawRecipe() {
    // Slot i is compared with the slots before it, so what a later slot still holds does not
    // matter. Draws of 5, 5, 9, 5, 2 give the recipe 5, 9, 2.
    for (size_t i = 0; i < recipe.size(); ++i) {
        int n = draw(1, kIngredientCount);
        while (std::find(recipe.begin(), recipe.begin() + static_cast<long>(i), n) != recipe.begin() + static_cast<long>(i))
            n = draw(1, kIngredientCount);
        recipe[i] = n;
    }
    ingredients = recipe;
}

void BrewingRound::itemPoppedIn() {
    if (rules_.ingredientState && recipeOpen_ && !cookingStarted_) state_ = kIngredients;
}

BrewingRound::Delivery BrewingRound::deliver(int ingredient) {
    Delivery d;
    if (closing_ || cookingStarted_) return d;
    if (rules_.ingredientState && state_ != kIngredients) return d;
    // A delivered slot holds 99, outside 1..16, so touching the same ingredient again matches
    // nothing and returns a count of 0.
    for (size_t i = 0; i < recipe.size(); ++i)
        if (recipe[i] == ingredient) {
            recipe[i] = kDelivered;
            d.items[i] = true;
            ++d.count;
        }
    if (allDelivered()) {
        // Once per play: a second touch on the last ingredient finds it delivered already.
        cookingStarted_ = true;
        recipeOpen_ = false;
        d.cookingStarts = true;
        state_ = kCooking;
    }
    return d;
}

bool BrewingRound::allDelivered() const {
    return std::all_of(recipe.begin(), recipe.end(), [](int t) { return t == kDelivered; });
}

int BrewingRound::drawPotion() {
    potionId = draw(1, kPotionCount);
    return potionId;
}

bool BrewingRound::grabPotion(bool onPotion) {
    if (closing_ || state_ != kPotion || !onPotion) return false;
    draggingPotion = true;
    return true;
}

BrewingRound::Drop BrewingRound::releasePotion(bool onCreature) {
    if (!draggingPotion) return Drop::None;
    draggingPotion = false;
    // The state is still kPotion after a drop elsewhere, so the potion can be grabbed again.
    if (!onCreature || closing_) return Drop::Elsewhere;
    state_ = kBusy;
    return Drop::OnCreature;
}

int BrewingRound::nextPourFrame() {
    // After startPour sets 1, eight calls return 2 to 9 and the ninth returns 0.
    if (pourFrame <= 0 || pourFrame >= kPourFrames) return 0;
    return ++pourFrame;
}

int BrewingRound::nextRequest() {
    int k = draw(1, 2);
    // The draw decides while both kinds are left. Once three suns are out, a draw of 2 gives rain
    // as well; once three rains are out, a draw of 1 gives sun.
    bool rain = k == 1 ? rainCount < kRequestsPerKind : sunCount >= kRequestsPerKind;
    if (rain) {
        ++rainCount;
        weatherNeed = kRain;
    } else {
        ++sunCount;
        weatherNeed = kSun;
    }
    return weatherNeed;
}

bool BrewingRound::answer(int kind) {
    if (closing_ || state_ != kRequest || kind != weatherNeed) return false;
    state_ = kBusy;
    answerPending_ = true;
    return true;
}

BrewingRound::AfterAnswer BrewingRound::responderDone() {
    // Only the one-shot that answers a request counts; any other end on the responder's track
    // (a replaced entry, a reload) counts nothing.
    if (!answerPending_) return AfterAnswer::Nothing;
    answerPending_ = false;
    int n = needsMet++;
    // n is the count before this answer, so the sixth answer sees 5 and reports Grow.
    return n == kRequestsPerPlay - 1 ? AfterAnswer::Grow : AfterAnswer::NextRequest;
}

int BrewingRound::grow() {
    if (growing_ || growth >= kMonster) return kBaby;
    ++growth;
    growing_ = true;
    monsterBusy = true;
    return growth;
}

void BrewingRound::swapDone() {
    growing_ = false;
    monsterBusy = false;
}

bool BrewingRound::tapCreature() {
    if (closing_ || monsterBusy) return false;
    monsterBusy = true;
    return true;
}

void BrewingRound::creatureReactionEnded() {
    // A growth step keeps the creature busy until its swap, whatever it ended on the way.
    if (!growing_) monsterBusy = false;
}

bool BrewingRound::tapGentong() {
    if (closing_ || gentongBusy) return false;
    gentongBusy = true;
    return true;
}

bool BrewingRound::endFirstPlay() {
    if (!firstPlay) return false;
    firstPlay = false;
    return true;
}

bool BrewingRound::beginClosing() {
    if (closing_) return false;
    closing_ = true;
    // Dropping the drag here makes a release that comes later report None.
    draggingPotion = false;
    return true;
}
