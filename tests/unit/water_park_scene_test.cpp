// The water park on the engine: five creatures numbered 11..15, the refused touches while
// frozen, the list without its own state, the clouds pushed together into the thunder cloud and
// the later strikes, growth, its own first-play flag and the closing; each mended fault with the
// cases that showed it.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/EventDispatcher.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/UserDefault.h"
#include "frame/GlobalVar.h"
#include "brewing_fixture.h"
#include "games/SceneBermain02WaterPark.h"
#include "scenes/ScenePilihBermain.h"
#include "services/CustomVar.h"
#include "spine/SkeletonAnimation.h"

namespace {

using Round = BrewingRound;
using Park = SceneBermain02WaterPark;
using brewing::centre;
using brewing::world;
using eng::Vec2;

constexpr double kFrame = 1.0 / 60;

class WaterPark : public brewing::SceneTest<Park> {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        eng::RandomEngine::seed(11);
    }

    // A finger on a point for a few frames.
    static void press(int id, Vec2 at, int held = 3) {
        touches()->touchBegan(id, at);
        frames(held);
        touches()->touchEnded(id, at);
        frame();
    }

    static void deliverRecipe(Park* p) {
        run(2.5);  // the panel is in
        for (int n : p->round.ingredients) touchCell(p, n);
    }
    // To the first request: creature n chosen, brewed and poured.
    void toRequest(Park* p, int n = 2) {
        choose(p, n);
        deliverRecipe(p);
        dropPotionOnCreature(p);
        ASSERT_TRUE(until(p, Round::kRequest));
    }
    // Pushes the held cloud towards the other one, a few points a frame, until the merge.
    static void pushTogether(Park* p, int id, int held = 0) {
        eng::SkeletonAnimation* c = p->clouds[static_cast<size_t>(held)];
        eng::SkeletonAnimation* other = p->clouds[static_cast<size_t>(1 - held)];
        Vec2 at = centre(c);
        touches()->touchBegan(id, at);
        frame();
        float step = other->getPositionX() > c->getPositionX() ? 8.0f : -8.0f;
        for (int n = 0; n < 120 && !p->cloudsMerged; ++n) {
            at.x += step;
            touches()->touchMoved(id, at);
            frame();
        }
    }
    // Answers the open request the way a child would.
    void answer(Park* p) {
        ASSERT_TRUE(until(p, Round::kRequest));
        if (p->round.weatherNeed == Round::kSun) {
            press(6, centre(p->sun));
        } else if (!p->cloudsMerged) {
            pushTogether(p, 6);
            touches()->touchEnded(6, Vec2());
            frame();
        } else {
            press(6, centre(p->clouds[0]));
        }
        ASSERT_EQ(p->round.state(), Round::kBusy);
    }
    // Until the answer in progress is counted.
    static void answered(Park* p, int met) {
        for (int n = 0; n < 8 * 60 && p->round.needsMet == met; ++n) frame();
        ASSERT_EQ(p->round.needsMet, met + 1);
    }
    // Until the next request opens with the given kind: replays the seed's draws as they come.
    void toKind(Park* p, int kind) {
        while (p->round.needsMet < 6) {
            ASSERT_TRUE(until(p, Round::kRequest));
            if (p->round.weatherNeed == kind) return;
            int met = p->round.needsMet;
            answer(p);
            answered(p, met);
        }
        FAIL() << "no request of kind " << kind;
    }

};

}  // namespace

// ------------------------------------------------------------------------------------------
// Build, opening and the choice

TEST_F(WaterPark, FiveCreaturesNumberedElevenToFifteenAndNoCloudHeldFromTheBuild) {
    Park* p = start();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->creatures.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        std::string n = std::to_string(11 + i);
        EXPECT_EQ(p->creatures[i]->getJsonFile(), "spine/Monster/Bayi" + n + ".json");
        ASSERT_NE(p->creatures[i]->getCurrent(0), nullptr);
        EXPECT_EQ(p->creatures[i]->getCurrent(0)->animation, "Bayi" + n + "Idle");
    }
    EXPECT_EQ(p->heldCloud, -1);
    EXPECT_FALSE(p->cloudsMerged);
    for (auto* c : p->clouds) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getJsonFile(), "spine/Awan.json");
    }
    // At rest the two clouds stand apart.
    EXPECT_FALSE(p->clouds[0]->getBoundingBox().intersectsRect(p->clouds[1]->getBoundingBox()));
    // The pot is drawn over the clouds and the sun.
    auto order = [&](eng::Node* n) {
        const auto& kids = p->getChildren();
        return std::find(kids.begin(), kids.end(), n) - kids.begin();
    };
    EXPECT_GT(order(p->pot), order(p->sun));
    EXPECT_GT(order(p->sun), order(p->clouds[1]));
    EXPECT_GT(order(p->clouds[1]), order(p->clouds[0]));
    EXPECT_GT(order(p->clouds[0]), order(p->recipePanel));
    EXPECT_EQ(p->foreground->getResourceName(), "SceneBermain02WaterPark/ForegroundBermain2.png");
    EXPECT_EQ(p->pot->getResourceName(), "PotAir.png");
    EXPECT_EQ(p->potion->getResourceName(), "SceneBermain01MagicGarden/Air1Tuang1.png");
}

TEST_F(WaterPark, TheOpeningHintPointsAtOneOfTheFiveAndTheOpeningEndsAtSevenTenths) {
    std::set<int> pointed;
    for (int seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        eng::RandomEngine::seed(static_cast<unsigned>(seed));
        Park* p = start();
        if (seed == 1) {
            // The home button comes in from beyond the margin.
            EXPECT_NEAR(world(p->homeButton).x, -40, 0.01);
            EXPECT_NEAR(world(p->homeButton).y, 818, 0.01);
        }
        run(0.7 - 2 * kFrame);
        EXPECT_EQ(p->round.state(), Round::kBusy);
        EXPECT_EQ(p->getChildByTag(BrewingScene::kHintTag), nullptr);
        run(2 * kFrame);
        ASSERT_EQ(p->round.state(), Round::kChoose);
        eng::Node* hint = p->getChildByTag(BrewingScene::kHintTag);
        ASSERT_NE(hint, nullptr);
        int at = -1;
        for (size_t i = 0; i < p->creatures.size(); ++i)
            if (hint->getPosition().distance(p->creatures[i]->getPosition() + Vec2(50, -50)) < 30) at = static_cast<int>(i);
        ASSERT_GE(at, 0) << "the hint points at a creature";
        pointed.insert(at);
    }
    EXPECT_EQ(pointed, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST_F(WaterPark, TouchesAreRefusedWhileFrozenAndTheChoiceJumpsToItsOwnSpot) {
    Park* p = start();
    run(0.4);
    ASSERT_TRUE(p->freeze);
    size_t mark = trace->size();
    // Unlike the garden, the first creature does not answer during the opening.
    press(1, centre(p->creatures[0]));
    EXPECT_EQ(p->creatures[0]->getCurrent(1), nullptr);
    EXPECT_EQ(count({"playEffect"}, mark), 0u);
    ASSERT_TRUE(until(p, Round::kChoose));
    press(1, centre(p->creatures[3]));
    EXPECT_EQ(p->round.selected, 3);
    ASSERT_NE(p->creatures[3]->getCurrent(1), nullptr);
    EXPECT_EQ(p->creatures[3]->getCurrent(1)->animation, "Bayi14Klik");
    run(1.3);
    EXPECT_NEAR(world(p->chosen()).x, rx + 745, 0.01);
    EXPECT_NEAR(world(p->chosen()).y, 317, 0.01);
    for (size_t i = 0; i < 5; ++i) {
        if (i == 3) continue;
        EXPECT_FLOAT_EQ(p->creatures[i]->getScale(), 0);
    }
    // The clouds and the sun came in with the play area, with the content.
    run(2.0);
    EXPECT_NEAR(world(p->clouds[0]).x, rx + 301, 0.01);
    EXPECT_NEAR(world(p->clouds[1]).x, rx + 560, 0.01);
    EXPECT_NEAR(world(p->sun).x, rx + 931, 0.01);
    EXPECT_NEAR(world(p->homeButton).x, 70, 0.01);
}

// ------------------------------------------------------------------------------------------
// The list

TEST_F(WaterPark, TheListHasNoStateOfItsOwnAndItsButtonsOnlyClick) {
    Park* p = start();
    choose(p, 1);
    run(1.05);  // the panel slides in; no recipe item has popped in yet
    EXPECT_EQ(p->round.state(), Round::kBusy);
    size_t mark = trace->size();
    touchCell(p, p->round.ingredients[0]);
    EXPECT_EQ(p->recipeItems[0]->getTag(), Round::kDelivered) << "compared with the recipe in any state";
    run(2.0);  // every item has popped in
    EXPECT_EQ(p->round.state(), Round::kBusy) << "no state of its own";
    float offset = p->ingredientList->getContentOffset().y;
    p->ButtonUpCallback(nullptr);
    p->ButtonDownCallback(nullptr);
    run(0.3);
    EXPECT_FLOAT_EQ(p->ingredientList->getContentOffset().y, offset);
    EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 3u);
    // The click comes first, then the cooking.
    size_t before = trace->size();
    touchCell(p, p->round.ingredients[1]);
    touchCell(p, p->round.ingredients[2]);
    ASSERT_EQ(p->round.state(), Round::kCooking);
    std::vector<std::string> sounds;
    for (size_t i = before; i < trace->size(); ++i)
        if (holdsAll((*trace)[i], std::vector<std::string>{"playEffect"})) sounds.push_back((*trace)[i]);
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_NE(sounds[1].find("sfx/touch.ogg"), std::string::npos);
    EXPECT_NE(sounds[2].find("sfx/air_masak.ogg"), std::string::npos);
}

TEST_F(WaterPark, ADoubleTapOnTheLastIngredientCooksOnce) {
    struct Case {
        const char* what;
        double gap;  // between the two taps
    };
    const Case cases[] = {{"the same frame", 0}, {"a frame later", kFrame}, {"while the panel still shows", 0.9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::RandomEngine::seed(5);
        Park* p = start();
        choose(p, 4);
        run(2.5);
        touchCell(p, p->round.ingredients[0]);
        touchCell(p, p->round.ingredients[1]);
        size_t mark = trace->size();
        touchCell(p, p->round.ingredients[2]);
        run(c.gap);
        touchCell(p, p->round.ingredients[2]);
        EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 2u) << "the second only clicks";
        ASSERT_TRUE(until(p, Round::kPotion));
        dropPotionOnCreature(p);
        ASSERT_EQ(p->round.state(), Round::kBusy);
        // Through the pouring and the growth the potion is not offered again.
        for (int n = 0; n < 5 * 60; ++n) {
            frame();
            ASSERT_NE(p->round.state(), Round::kPotion);
        }
        EXPECT_EQ(count({"playEffect", "sfx/air_masak.ogg"}, mark), 1u);
        EXPECT_EQ(count({"playEffect", "sfx/potionShow.ogg"}, mark), 1u);
        EXPECT_EQ(count({"playEffect", "sfx/air_tuang.ogg"}, mark), 1u);
        EXPECT_EQ(p->round.growth, Round::kChild);
        EXPECT_EQ(p->chosen()->getJsonFile(), "spine/Monster/Anak15.json");
    }
}

// ------------------------------------------------------------------------------------------
// The first lightning request: the clouds pushed together

TEST_F(WaterPark, AHeldCloudFollowsTheFingerWithinItsStripAndALetGoCloudStays) {
    struct Case {
        const char* what;
        int cloud;
        float to;  // finger x, content frame
        float expect;
    };
    const Case cases[] = {
        {"the first dragged far left", 0, -200, 300},
        {"the second dragged far right", 1, 1200, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::RandomEngine::seed(11);
        Park* p = start();
        toRequest(p);
        toKind(p, Round::kRain);
        ASSERT_FALSE(p->cloudsMerged);
        eng::SkeletonAnimation* cloud = p->clouds[static_cast<size_t>(c.cloud)];
        float y = cloud->getPositionY();
        Vec2 at = centre(cloud);
        size_t mark = trace->size();
        touches()->touchBegan(2, at);
        EXPECT_EQ(p->heldCloud, c.cloud);
        EXPECT_EQ(count({"playEffect", "sfx/touch.ogg"}, mark), 1u);
        frame();
        for (int n = 1; n <= 10; ++n) {
            touches()->touchMoved(2, Vec2(at.x + (rx + c.to - at.x) * static_cast<float>(n) / 10, at.y + 40));
            frame();
        }
        EXPECT_NEAR(cloud->getPositionX(), rx + c.expect, 0.01);
        EXPECT_FLOAT_EQ(cloud->getPositionY(), y) << "only x follows the finger";
        touches()->touchEnded(2, Vec2(rx + c.to, at.y));
        frame();
        EXPECT_EQ(p->heldCloud, -1);
        EXPECT_FALSE(p->holding());
        run(1);
        EXPECT_NEAR(cloud->getPositionX(), rx + c.expect, 0.01) << "released, it stays";
        EXPECT_EQ(p->round.state(), Round::kRequest) << "the request stays open";
        EXPECT_FALSE(p->cloudsMerged);
    }
}

TEST_F(WaterPark, TheCloudsMergeOnTheFirstFrameTheyMeetIntoTheThunderCloud) {
    for (int held : {0, 1}) {
        SCOPED_TRACE(held);
        eng::RandomEngine::seed(11);
        CustomVar::isFirstPlay[1] = true;
        size_t mark = trace->size();
        Park* p = start();
        toRequest(p);
        toKind(p, Round::kRain);
        eng::SkeletonAnimation* c = p->clouds[static_cast<size_t>(held)];
        eng::SkeletonAnimation* other = p->clouds[static_cast<size_t>(1 - held)];
        Vec2 at = centre(c);
        touches()->touchBegan(4, at);
        frame();
        float step = held == 0 ? 4.0f : -4.0f;
        double merged = -1;
        Vec2 firstAt;
        for (int n = 0; n < 200 && merged < 0; ++n) {
            at.x += step;
            touches()->touchMoved(4, at);
            bool metBefore = c->getBoundingBox().intersectsRect(other->getBoundingBox());
            ASSERT_FALSE(metBefore);
            frame();
            if (p->cloudsMerged) {
                merged = now();
                firstAt = p->clouds[0]->getPosition();
            } else {
                ASSERT_FALSE(c->getBoundingBox().intersectsRect(other->getBoundingBox()));
            }
        }
        ASSERT_GE(merged, 0);
        EXPECT_EQ(p->heldCloud, held) << "the finger is still down";
        EXPECT_FALSE(p->holding()) << "the merge ends the update";
        EXPECT_EQ(p->round.state(), Round::kBusy);
        EXPECT_EQ(p->thunderHome, firstAt);
        // The held cloud stops even if the finger goes on.
        touches()->touchMoved(4, at + Vec2(step * 20, 0));
        run(2.0);
        touches()->touchEnded(4, at);
        frame();

        struct Sound {
            const char* name;
            std::vector<double> at;
        };
        const Sound sounds[] = {{"sfx/cringShort.ogg", {0, 0.75, 1.5}},
                                {"sfx/transform.ogg", {2.25}},
                                {"sfx/awanBerubah.ogg", {3.0}},
                                {"sfx/listrik.ogg", {5.5}}};
        run(merged + 6.0 - now());  // past the strike, before its end
        for (const Sound& s : sounds) {
            auto times = timesOf({"playEffect", s.name}, mark);
            ASSERT_EQ(times.size(), s.at.size()) << s.name;
            for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i] - merged, s.at[i], 0.02) << s.name;
        }
        EXPECT_EQ(p->clouds[0]->getJsonFile(), "spine/AwanPetir.json");
        EXPECT_EQ(p->clouds[0]->getLocalZOrder(), 10);
        EXPECT_FLOAT_EQ(p->clouds[0]->getScale(), 1);
        EXPECT_FALSE(p->clouds[1]->isVisible()) << "the second cloud ends hidden";
        EXPECT_EQ(p->getChildByTag(BrewingScene::kNeedTag), nullptr);
        // After the strike the thunder cloud rests where the first cloud stood on the merge frame.
        int met = p->round.needsMet;
        run(1.3);
        EXPECT_EQ(p->round.needsMet, met + 1);
        EXPECT_NEAR(p->clouds[0]->getPositionX(), firstAt.x, 0.01);
        EXPECT_NEAR(p->clouds[0]->getPositionY(), firstAt.y, 0.01);
    }
}

// ------------------------------------------------------------------------------------------
// Later lightning requests, the finger kept down and the second finger

TEST_F(WaterPark, LaterLightningIsATouchInEitherCloudAndTheStrikeComesOneAndAHalfSecondsLater) {
    struct Case {
        const char* what;
        int cloud;  // whose box is touched
        int held;   // frames the finger stays
        bool sends;
    };
    const Case cases[] = {
        {"the thunder cloud, a few frames", 0, 3, true},
        {"the hidden second cloud", 1, 3, true},
        {"released before the next frame", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::RandomEngine::seed(11);
        Park* p = start();
        toRequest(p);
        toKind(p, Round::kRain);
        int met = p->round.needsMet;
        answer(p);
        answered(p, met);
        toKind(p, Round::kRain);
        ASSERT_TRUE(p->cloudsMerged);
        met = p->round.needsMet;
        Vec2 home = p->thunderHome;
        EXPECT_NEAR(p->clouds[0]->getPositionX(), home.x, 0.01);
        size_t mark = trace->size();
        Vec2 at = centre(p->clouds[static_cast<size_t>(c.cloud)]);
        touches()->touchBegan(5, at);
        double down = now();
        frames(c.held);
        touches()->touchEnded(5, at);
        frame();
        EXPECT_EQ(p->heldCloud, -1);
        run(2.0);
        auto strikes = timesOf({"playEffect", "sfx/listrik.ogg"}, mark);
        if (!c.sends) {
            EXPECT_TRUE(strikes.empty());
            EXPECT_EQ(p->round.state(), Round::kRequest);
            continue;
        }
        ASSERT_EQ(strikes.size(), 1u);
        EXPECT_NEAR(strikes[0] - down, kFrame + 1.5, 0.02) << "sent on the next frame";
        answered(p, met);
        run(1.0);
        EXPECT_NEAR(p->clouds[0]->getPositionX(), home.x, 0.01);
        EXPECT_NEAR(p->clouds[0]->getPositionY(), home.y, 0.01);
    }
}

TEST_F(WaterPark, AFingerKeptDownAnswersNoLaterRequest) {
    struct Case {
        const char* what;
        bool sinceTheMerge;  // otherwise since a later strike
        int next;            // the kind of request the finger is held into
    };
    const Case cases[] = {
        {"held since the merge into a sun request", true, Round::kSun},
        {"held since the merge into a lightning request", true, Round::kRain},
        {"held since a strike into a sun request", false, Round::kSun},
        {"held since a strike into a lightning request", false, Round::kRain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A seed whose requests fit the case: the finger is held into the next request.
        bool found = false;
        for (unsigned seed = 1; seed < 60 && !found; ++seed) {
            eng::RandomEngine::seed(seed);
            Park* p = start();
            toRequest(p);
            toKind(p, Round::kRain);
            if (!c.sinceTheMerge) {
                int met = p->round.needsMet;
                answer(p);
                answered(p, met);
                toKind(p, Round::kRain);
                if (p->round.needsMet >= 5) continue;
            }
            int met = p->round.needsMet;
            if (c.sinceTheMerge)
                pushTogether(p, 7);
            else
                touches()->touchBegan(7, centre(p->clouds[0]));
            frame();
            ASSERT_EQ(p->round.state(), Round::kBusy);
            answered(p, met);
            if (!until(p, Round::kRequest)) continue;
            if (p->round.weatherNeed != c.next) {
                touches()->touchEnded(7, Vec2());
                continue;
            }
            found = true;
            size_t mark = trace->size();
            run(3.0);
            EXPECT_EQ(p->round.state(), Round::kRequest) << "the open request waits for its own touch";
            EXPECT_EQ(p->round.needsMet, met + 1);
            EXPECT_EQ(count({"playEffect", "sfx/listrik.ogg"}, mark), 0u);
            EXPECT_EQ(count({"playEffect", "sfx/cringLong.ogg"}, mark), 0u);
            touches()->touchEnded(7, Vec2());
            frame();
            EXPECT_EQ(p->heldCloud, -1);
            // The next touch answers as usual.
            answer(p);
            answered(p, met + 1);
        }
        EXPECT_TRUE(found) << "no seed held the finger into that kind";
    }
}

TEST_F(WaterPark, AHoldOrADragBelongsToTheTouchThatBeganIt) {
    struct Case {
        const char* what;
        bool potion;  // otherwise the cloud
        bool cancel;  // the owner's touch is cancelled instead of ended
    };
    const Case cases[] = {
        {"a second finger over a cloud hold", false, false},
        {"a second finger over a potion drag", true, false},
        {"the holding touch cancelled", false, true},
        {"the dragging touch cancelled", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::RandomEngine::seed(11);
        Park* p = start();
        choose(p, 2);
        deliverRecipe(p);
        eng::Node* held = nullptr;
        Vec2 at;
        if (c.potion) {
            ASSERT_TRUE(until(p, Round::kPotion));
            held = p->potion;
        } else {
            dropPotionOnCreature(p);
            ASSERT_TRUE(until(p, Round::kRequest));
            toKind(p, Round::kRain);
            // Taken from the far side so that a short move does not reach the other cloud.
            held = p->clouds[1];
        }
        at = centre(held);
        touches()->touchBegan(1, at);
        frame();
        Vec2 mine = at + Vec2(10, 0);
        touches()->touchMoved(1, mine);
        frame();
        float x = held->getPositionX();
        // The second finger moves and lifts somewhere else.
        Vec2 elsewhere(rx + 450, c.potion ? 600.0f : 200.0f);
        touches()->touchBegan(2, elsewhere);
        frame();
        touches()->touchMoved(2, elsewhere + Vec2(-100, 0));
        frame();
        EXPECT_NEAR(held->getPositionX(), x, 0.01) << "a finger that never took it does not move it";
        touches()->touchEnded(2, elsewhere + Vec2(-100, 0));
        frame();
        EXPECT_TRUE(c.potion ? p->round.draggingPotion : p->heldCloud == 1) << "nor lets it go";
        if (c.cancel) {
            touches()->touchCancelled(1);
        } else {
            touches()->touchMoved(1, mine + Vec2(15, 0));
            frame();
            EXPECT_NEAR(held->getPositionX(), x + 15, 0.01) << "its own finger still moves it";
            touches()->touchEnded(1, mine + Vec2(15, 0));
        }
        frame();
        EXPECT_FALSE(p->round.draggingPotion);
        EXPECT_EQ(p->heldCloud, -1);
        EXPECT_FALSE(p->holding());
        float rest = held->getPositionX();
        // Any next touch does not pull it.
        touches()->touchBegan(3, Vec2(rx + 900, 80));
        touches()->touchMoved(3, Vec2(rx + 950, 90));
        frame();
        touches()->touchEnded(3, Vec2(rx + 950, 90));
        frame();
        EXPECT_NEAR(held->getPositionX(), rest, 0.01);
    }
}

// ------------------------------------------------------------------------------------------
// Requests, growth and the flag

TEST_F(WaterPark, SixRequestsThreeOfEachGrowTheMonsterWhichIsReanchoredAfterEachSwap) {
    Park* p = start();
    choose(p, 0);
    deliverRecipe(p);
    dropPotionOnCreature(p);
    // The child swap: a jump in place, re-anchored 0.75 s later.
    auto* c = p->chosen();
    for (int n = 0; n < 3 * 60 && p->round.growth == Round::kBaby; ++n) frame();
    ASSERT_NE(c->getCurrent(0), nullptr);
    EXPECT_EQ(c->getCurrent(0)->animation, "Bayi11Benar");
    for (int n = 0; n < 6 * 60 && c->getJsonFile() != "spine/Monster/Anak11.json"; ++n) frame();
    ASSERT_EQ(c->getJsonFile(), "spine/Monster/Anak11.json");
    EXPECT_FALSE(p->round.monsterBusy) << "free at the swap";
    float y = c->getPositionY(), top = y;
    for (int n = 0; n < 44; ++n) {
        frame();
        top = std::max(top, c->getPositionY());
        EXPECT_EQ(c->getRootBoneSetupPosition(), Vec2(0, 0));
    }
    frames(2);
    EXPECT_NEAR(c->getRootBoneSetupPosition().y, 0.15f * c->getSkeletonBounds().size.height, 0.01);
    run(0.3);
    EXPECT_NEAR(c->getPositionY(), y, 0.01) << "in place";
    EXPECT_NEAR(top - y, 100, 2);

    int lightning = 0, sun = 0;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(until(p, Round::kRequest));
        (p->round.weatherNeed == Round::kSun ? sun : lightning)++;
        std::string need = p->getChildByTag<eng::Sprite>(BrewingScene::kNeedTag)->getResourceName();
        EXPECT_EQ(need, p->round.weatherNeed == Round::kSun ? "ButuhMatahari.png" : "ButuhPetir.png");
        int met = p->round.needsMet;
        answer(p);
        answered(p, met);
    }
    EXPECT_EQ(lightning, 3);
    EXPECT_EQ(sun, 3);
    EXPECT_EQ(p->lightningCount(), 3);
    EXPECT_EQ(p->sunCount(), 3);
    EXPECT_EQ(p->round.growth, Round::kMonster);
    ASSERT_NE(c->getCurrent(0), nullptr);
    EXPECT_EQ(c->getCurrent(0)->animation, "Anak11Benar");
    for (int n = 0; n < 8 * 60 && c->getJsonFile() != "spine/Monster/Monster11.json"; ++n) frame();
    ASSERT_EQ(c->getJsonFile(), "spine/Monster/Monster11.json");
    EXPECT_EQ(c->getCurrent(0)->animation, "Monster11Idle");
    run(0.8);
    EXPECT_NEAR(c->getRootBoneSetupPosition().y, 0.25f * c->getSkeletonBounds().size.height, 0.01);
    for (int n = 0; n < 4 * 60 && !p->playAgainButton; ++n) frame();
    ASSERT_NE(p->playAgainButton, nullptr);
    EXPECT_EQ(CustomVar::replayTo, 0) << "the result panel's hand-over is left alone";
    EXPECT_EQ(CustomVar::dis, nullptr);
}

TEST_F(WaterPark, TheFlagIsTheParksOwnAndAfterARestartNoHintAppears) {
    auto store = [] { return eng::UserDefault::getInstance(); };
    struct Case {
        const char* what;
        int first;  // the kind of the first request
    };
    for (const Case& c : {Case{"the sun answers first", Round::kSun}, Case{"lightning comes first", Round::kRain}}) {
        SCOPED_TRACE(c.what);
        store()->setBoolForKey("FirstPlay2", true);
        bool found = false;
        for (unsigned seed = 1; seed < 40 && !found; ++seed) {
            eng::UserDefault::reset();
            CustomVar::isFirstPlay[0] = CustomVar::isFirstPlay[1] = true;
            eng::RandomEngine::seed(seed);
            Park* p = start();
            toRequest(p);
            if (p->round.weatherNeed != c.first) continue;
            found = true;
            eng::Node* hint = p->getChildByTag(BrewingScene::kHintTag);
            ASSERT_NE(hint, nullptr);
            EXPECT_NEAR(hint->getPositionX(), p->responderFor(c.first)->getPositionX() + 50, 30);
            size_t mark = trace->size();
            if (c.first == Round::kSun) {
                press(1, centre(p->clouds[0]));  // the other responder: nothing
                EXPECT_TRUE(CustomVar::isFirstPlay[1]);
                press(1, centre(p->sun));
            } else {
                press(1, Vec2(rx + 900, 80));  // any touch in the first lightning request
            }
            EXPECT_EQ(p->getChildByTag(BrewingScene::kHintTag), nullptr);
            EXPECT_TRUE(CustomVar::isFirstPlay[0]) << "the garden's entry stays";
            EXPECT_FALSE(CustomVar::isFirstPlay[1]);
            EXPECT_FALSE(store()->getBoolForKey("FirstPlay2", true));
            EXPECT_EQ(count({"\"settings\"", "FirstPlay2"}, mark), 1u);
            EXPECT_EQ(count({"\"settings\"", "FirstPlay1"}), 0u);
            // The rest of the play shows no hint and writes nothing more.
            int met = p->round.needsMet;
            if (c.first == Round::kRain) {
                answer(p);
            }
            answered(p, met);
            ASSERT_TRUE(until(p, Round::kRequest));
            EXPECT_EQ(p->getChildByTag(BrewingScene::kHintTag), nullptr);
            EXPECT_EQ(count({"\"settings\"", "FirstPlay2"}, mark), 1u);

            // A restart on the same settings shows no hint anywhere.
            eng::UserDefault::reset();
            CustomVar::isFirstPlay[1] = store()->getBoolForKey("FirstPlay2", true);
            ASSERT_FALSE(CustomVar::isFirstPlay[1]);
            p = start();
            ASSERT_TRUE(until(p, Round::kChoose));
            EXPECT_EQ(p->getChildByTag(BrewingScene::kHintTag), nullptr);
            choose(p, 1);
            deliverRecipe(p);
            ASSERT_TRUE(until(p, Round::kPotion));
            EXPECT_EQ(p->getChildByTag(BrewingScene::kHintTag), nullptr);
        }
        EXPECT_TRUE(found);
    }
}
