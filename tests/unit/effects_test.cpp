// Progress timer, particle systems, draw node and grid effects.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/Grid.h"
#include "engine/Particles.h"
#include "engine/ProgressTimer.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "support.h"

using namespace eng;

// --- progress timer

using ProgressTimerTest = EngineTest;

// The start value is read when the action starts: from 20 towards 60, half of the second gives 20
// + 40 * 0.5 = 40.
TEST_F(ProgressTimerTest, ProgressToStartsFromTheFillShownWhenItStarts) {
    // The percentage and its actions work without a sprite, so these tests need no texture.
    auto* bar = ProgressTimer::create(nullptr);
    scene->addChild(bar);
    bar->setPercentage(20);
    bar->runAction(ProgressTo::create(1.0, 60));
    frames(30);
    EXPECT_NEAR(bar->getPercentage(), 40, 0.01);

    // a second run cut in half way starts from 40, not from 20 or 60
    bar->stopAllActions();
    // From the 40 shown down to 0 in 0.5 s, 15 frames are half the way, which gives 20.
    bar->runAction(ProgressTo::create(0.5, 0));
    frames(15);
    EXPECT_NEAR(bar->getPercentage(), 20, 0.01);
    frames(15);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 0);
    EXPECT_EQ(bar->getNumberOfRunningActions(), 0u);
}

TEST_F(ProgressTimerTest, PercentageStaysWithinZeroToHundred) {
    auto* bar = ProgressTimer::create(nullptr);
    // NaN has a row of its own because it compares false with every number, so simple bounds
    // checks can let it through. It has to show as 0.
    struct Case {
        float set, shown;
    } cases[] = {{-5, 0}, {0, 0}, {42.5f, 42.5f}, {100, 100}, {150, 100}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (auto& c : cases) {
        bar->setPercentage(c.set);
        EXPECT_FLOAT_EQ(bar->getPercentage(), c.shown) << "set " << c.set;
    }

    scene->addChild(bar);
    bar->setPercentage(96);
    // The target lies beyond the end. The raw value passes 100 half way through and goes on to
    // 104, but what the bar reports stops at 100.
    bar->runAction(ProgressTo::create(0.25, 104));
    frames(15);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 100);

    // from-to runs its own range whatever is shown, and its reverse runs back
    bar->runAction(ProgressFromTo::create(0.5, 10, 30));
    frame();
    // The bar still showed 100 when the action began, yet the first of 30 frames gives 10 + 20 /
    // 30 = 10.67: the start comes from the action and not from the bar.
    EXPECT_NEAR(bar->getPercentage(), 10 + 20.0f / 30, 0.01);
    frames(29);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 30);
    // The reference keeps the reversed action, which runs from 30 back to 10, alive in the test's
    // hands independently of the bar running it.
    RefPtr<ProgressFromTo> back(ProgressFromTo::create(0.5, 10, 30)->reverse());
    bar->runAction(back.get());
    frames(30);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 10);
}

TEST_F(ProgressTimerTest, BarShowsThePartGrowingFromTheMidpoint) {
    // The test holds the texture itself, so it lives at least as long as the checks below.
    RefPtr<Texture2D> tex(Texture2D::createWithSize("bar", 200, 20));
    auto* bar = ProgressTimer::create(Sprite::createWithTexture(tex.get()));
    ASSERT_NE(bar->getSprite(), nullptr);
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));
    bar->setType(ProgressTimer::Type::BAR);
    // A rate of 1 lets an axis grow with the percentage, a rate of 0 keeps it full. The midpoint
    // says how the missing part is split between the two sides. At 50 percent with rate 1 the 200
    // wide bar shows 100 and misses 100; midpoint 0.5 puts 50 of that on the left, so x starts at
    // 50. At 25 percent with midpoint 1, all 150 missing units lie on the left. Reversing mirrors
    // the result.
    struct Case {
        Vec2 mid, rate;
        float percent;
        bool reverse;
        Rect shown;
    } cases[] = {
        {{0, 0}, {1, 0}, 25, false, {0, 0, 50, 20}},       // fills from the left
        {{0, 0.5f}, {1, 0}, 100, false, {0, 0, 200, 20}},  // full
        {{0, 0}, {1, 0}, 0, false, {0, 0, 0, 20}},         // empty
        {{1, 0}, {1, 0}, 25, false, {150, 0, 50, 20}},     // from the right
        {{0, 0}, {1, 0}, 25, true, {150, 0, 50, 20}},      // reversed: from the other end
        {{0.5f, 0.5f}, {1, 1}, 50, false, {50, 5, 100, 10}},
        {{0, 0}, {0, 1}, 50, false, {0, 0, 200, 10}},  // upwards only
    };
    // One bar serves the whole table, so every row sets all four properties and nothing is left
    // over from the row before.
    for (auto& c : cases) {
        bar->setMidpoint(c.mid);
        bar->setBarChangeRate(c.rate);
        bar->setReverseDirection(c.reverse);
        bar->setPercentage(c.percent);
        Rect r = bar->getBarRect();
        EXPECT_NEAR(r.origin.x, c.shown.origin.x, 1e-3) << c.percent << "% mid " << c.mid.x;
        EXPECT_NEAR(r.origin.y, c.shown.origin.y, 1e-3) << c.percent << "% mid " << c.mid.x;
        EXPECT_NEAR(r.size.width, c.shown.size.width, 1e-3) << c.percent << "% mid " << c.mid.x;
        EXPECT_NEAR(r.size.height, c.shown.size.height, 1e-3) << c.percent << "% mid " << c.mid.x;
    }
    // 37.5 can be held exactly as a float, so the text in the description has no rounding digits.
    bar->setPercentage(37.5f);
    EXPECT_NE(describeJson(bar).find("\"percent\":37.5"), std::string::npos) << describeJson(bar);
}

TEST_F(ProgressTimerTest, OpacityOfTheTimerReachesItsSprite) {
    RefPtr<Texture2D> tex(Texture2D::createWithSize("bar", 10, 10));
    auto* bar = ProgressTimer::create(Sprite::createWithTexture(tex.get()));
    // Cascading is not switched on here: the timer has to hand its opacity to the sprite by
    // itself, unlike a plain node.
    bar->setOpacity(100);
    EXPECT_EQ(bar->getSprite()->getDisplayedOpacity(), 100);
}

TEST_F(ProgressTimerTest, ProgressActionOnAnotherNodeLogsAndDoesNothing) {
    // Collects the trace output so that logLines can count the lines naming the node. The check
    // asks for at least one line and leaves open whether the message repeats.
    captureTrace();
    auto* n = Node::create();
    n->setName("notABar");
    scene->addChild(n);
    n->runAction(ProgressTo::create(0.1, 50));
    frames(10);
    EXPECT_GE(logLines("notABar"), 1u);
}

// --- particles

class ParticleTest : public EngineTest {
protected:
    // What a system shows at one moment: the particle count and eight floats for each particle.
    // The defaulted comparison is exact, so two runs are equal only if they agree in every value
    // and in the order of the particles.
    struct Snapshot {
        std::vector<float> values;
        int count = 0;
        bool operator==(const Snapshot&) const = default;
    };
    static Snapshot snapshot(const ParticleSystem* ps) {
        Snapshot s;
        s.count = ps->getParticleCount();
        for (int i = 0; i < s.count; ++i) {
            const Particle& p = ps->getParticles()[i];
            // The position is asked from the system and not read from the particle, so it takes
            // the position type into account and is given in the system's own space.
            Vec2 pos = ps->getParticlePosition(i);
            // This order is relied on elsewhere: eight values per particle with y at index 1,
            // which is how the fireworks test picks out heights.
            for (float v : {pos.x, pos.y, p.size, p.rotation, p.color.r, p.color.g, p.color.b, p.color.a})
                s.values.push_back(v);
        }
        return s;
    }
    // Seeds, builds a system, runs it for `seconds` on stage and returns what it shows.
    Snapshot run(const std::function<ParticleSystem*()>& make, float seconds) {
        // Seeding has to come before make(), because a system gets its random stream when it is
        // created.
        RandomEngine::seed(1234);
        ParticleSystem* ps = make();
        ps->setPosition(300, 300);
        scene->addChild(ps);
        // Rounded and not cut off, so that a product slightly below a whole number does not lose a
        // frame.
        frames(static_cast<int>(std::lround(seconds * 60)));
        Snapshot s = snapshot(ps);
        ps->removeFromParent();
        return s;
    }
};

TEST_F(ParticleTest, EmitterDurationEndsEmissionAndAutoRemovalWaitsForTheLastParticle) {
    // The test keeps its own reference. Once the system removes itself the scene lets go, and the
    // count and parent are still read after that.
    RefPtr<ParticleSystem> ps(ParticleFireworks::create());
    ps->setGravity(Vec2(0, 0));
    ps->setRotation(180);
    ps->setLife(1.5f);
    // With no variance each particle lives exactly 1.5 s, so the last ones, born at about 0.3 s,
    // die at about 1.8 s. The frame counts below are chosen on both sides of that moment.
    ps->setLifeVar(0);
    ps->setDuration(0.3f);
    ps->setSpeed(150.5f);
    ps->setAutoRemoveOnFinish(true);
    scene->addChild(ps.get());

    frames(17);  // 0.283 s
    EXPECT_TRUE(ps->isActive());
    frame();  // 0.3 s
    EXPECT_FALSE(ps->isActive());
    int emitted = ps->getParticleCount();
    EXPECT_GT(emitted, 50);
    // These 60 frames reach from 0.3 s to 1.3 s, before the first death is due, so a rising count
    // could only come from late emission.
    for (int i = 0; i < 60; ++i) {
        frame();
        EXPECT_LE(ps->getParticleCount(), emitted) << "no emission after the duration";
    }
    frames(22);  // 1.67 s: the particles born last (at 0.3 s, life 1.5 s) are still alive
    EXPECT_GT(ps->getParticleCount(), 0);
    EXPECT_EQ(ps->getParent(), scene);
    // This passes 1.8 s. The system leaves its parent when its last particle is gone, and not
    // already when emission stops.
    frames(12);  // 1.87 s
    EXPECT_EQ(ps->getParticleCount(), 0);
    EXPECT_EQ(ps->getParent(), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(ParticleTest, WithoutAutoRemovalAFinishedSystemStaysEmpty) {
    auto* ps = ParticleExplosion::create();
    ps->setTotalParticles(300);
    ps->setLife(0.2f);
    ps->setLifeVar(0.2f);
    ps->setDuration(0.2f);
    scene->addChild(ps);
    frames(4);
    EXPECT_GT(ps->getParticleCount(), 200) << "an explosion fills its pool at once";
    // Lives reach at most 0.2 + 0.2 = 0.4 s and emission ends at 0.2 s, so a further second is
    // ample for the pool to run empty.
    frames(60);
    EXPECT_EQ(ps->getParticleCount(), 0);
    EXPECT_EQ(ps->getParent(), scene);
    EXPECT_NE(describeJson(ps).find("\"particles\":0"), std::string::npos);

    // A finished system can be started again. New particles appear with the next frame, whereas
    // stopSystem ends the activity at once, with no frame in between.
    ps->resetSystem();
    frame();
    EXPECT_TRUE(ps->isActive());
    EXPECT_GT(ps->getParticleCount(), 0);
    ps->stopSystem();
    EXPECT_FALSE(ps->isActive());
}

TEST_F(ParticleTest, SameSeedSameParticles) {
    auto make = [] { return static_cast<ParticleSystem*>(ParticleGalaxy::create()); };
    Snapshot a = run(make, 1.0f), b = run(make, 1.0f);
    // Makes sure that the comparison below is not between two empty systems.
    EXPECT_GT(a.count, 10);
    EXPECT_EQ(a, b);
    RandomEngine::seed(99);
    auto* ps = ParticleGalaxy::create();
    scene->addChild(ps);
    frames(60);
    EXPECT_NE(snapshot(ps), a);
}

// A birth takes its draws in one batch from interleaved chains: the same values in the same
// order as one draw at a time, and the stream goes on from the same place, odd counts included.
TEST(Pcg32Test, BatchedDrawsAreTheOneAtATimeStream) {
    // Covers no draw at all, a single one, and odd and even counts, so that a remainder left over
    // by working in groups is tested too.
    for (int n : {0, 1, 2, 3, 15, 18, 19}) {
        // The second generator is a copy of the first, so both start from the same state.
        Pcg32 single(0x9e3779b97f4a7c15ULL + static_cast<uint64_t>(n)), batched = single;
        std::vector<float> one, many(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) one.push_back(single.signedUnit());
        batched.signedUnits(many.data(), n);
        EXPECT_EQ(many, one) << n << " draws";
        // Equal values are not enough: the batch must also leave the generator exactly n steps on,
        // or whatever is drawn next would differ.
        EXPECT_EQ(batched.next(), single.next()) << "the draw after " << n;
    }
    // A batch of births takes its draws by column: the k-th draw of birth j in row k; rows left
    // out of the mask are passed over in the stream.
    struct Case {
        // Draws taken by one birth, and the number of births in the batch.
        int per, count;
        // Bit k asks for row k: 0x10 wants row 4 alone, ~0 wants every row and 0 wants none.
        uint32_t rows;
    };
    for (auto [per, count, rows] : {Case{1, 1, ~0u}, {3, 5, ~0u}, {4, 1, ~0u}, {6, 9, ~0u}, {15, 7, ~0u}, {18, 25, ~0u},
                                    {19, 64, ~0u}, {5, 0, ~0u}, {18, 25, 0x10u}, {18, 9, 0x2a0f1u}, {7, 3, 0u}}) {
        Pcg32 single(0x243f6a8885a308d3ULL + static_cast<uint64_t>(per * 100 + count)), batched = single;
        // Three spare columns per row make the row distance differ from the number of births, so
        // code that mixes up the two puts values in the wrong cells. With 3 draws and 5 births the
        // stride is 8, and draw 1 of birth 2 goes to cell 1 * 8 + 2 = 10, although it is number 2
        // * 3 + 1 = 7 in the stream, counted from 0.
        const int stride = count + 3;
        std::vector<float> one(static_cast<size_t>(per * stride)), many(one.size());
        std::vector<uint32_t> bits(one.size());
        // The outer loop runs over births because the stream gives one birth all its draws before
        // the next one starts. The batch has to store by column what is drawn in this order.
        for (int j = 0; j < count; ++j)
            for (int k = 0; k < per; ++k) one[static_cast<size_t>(k * stride + j)] = single.signedUnit();
        batched.nextColumns(bits.data(), stride, per, count, rows);
        // The batch delivers raw bits, and the conversion turns them into the floats that
        // signedUnit gives directly.
        std::transform(bits.begin(), bits.end(), many.begin(), Pcg32::signedUnitOf);
        for (size_t i = 0; i < one.size(); ++i) {
            const int k = static_cast<int>(i) / stride, j = static_cast<int>(i) % stride;
            // Both sides are set to 0 in cells that hold no requested draw, so their content is
            // left out of the comparison.
            if (j >= count || !(rows >> k & 1)) many[i] = one[i] = 0;  // between the rows, or passed over
        }
        EXPECT_EQ(many, one) << per << " draws a birth, " << count << " births, rows " << rows;
        // The stream must have moved on by per * count draws whatever the mask says: rows that are
        // not stored still use up their numbers.
        EXPECT_EQ(batched.next(), single.next()) << "the draw after " << per << " x " << count;
    }
}

// A system's particles come from a stream of its own, picked by the run's seed and the order in
// which systems were made: bursts leave the game's own draws as they were, and two systems made
// one after the other do not repeat each other.
TEST_F(ParticleTest, EachSystemDrawsFromAStreamOfItsOwnPickedByTheSeedAndItsOrder) {
    // Eight values from the shared engine. They act as a fingerprint of the place it has reached.
    auto draws = [] {
        std::vector<int> v;
        for (int i = 0; i < 8; ++i) v.push_back(randomInt(0, 1 << 20));
        return v;
    };
    RandomEngine::seed(1234);
    const std::vector<int> quiet = draws();

    // Seeds, makes two systems in a row, lets them run for half a second and returns copies of
    // both. The copies are taken before the systems leave the scene, so they do not depend on
    // their lifetime.
    auto pair = [&] {
        RandomEngine::seed(1234);
        std::vector<ParticleSystem*> made{ParticleGalaxy::create(), ParticleGalaxy::create()};
        for (ParticleSystem* p : made) scene->addChild(p);
        frames(30);
        std::vector<Snapshot> shots{snapshot(made[0]), snapshot(made[1])};
        for (ParticleSystem* p : made) p->removeFromParent();
        return shots;
    };
    std::vector<Snapshot> first = pair();
    // This has to follow pair() directly. pair() seeded with 1234, so the draws match the quiet
    // ones just when making and running the systems took nothing from the shared engine.
    EXPECT_EQ(draws(), quiet) << "the bursts took draws from the shared engine";
    ASSERT_GT(first[0].count, 10);
    EXPECT_NE(first[0], first[1]) << "two systems made in a row share a stream";
    // Works only if seeding also starts the order of systems afresh. Otherwise the second pair
    // would count as third and fourth and get other streams.
    EXPECT_EQ(pair(), first) << "the same seed and order give the same particles";
}

TEST_F(ParticleTest, EverySettingChangesTheSimulation) {
    using Set = std::function<void(ParticleSystem*)>;
    // The settings leave room for each change to show within the one second of the run. About 60
    // particles are born into a pool of 200, and lives of 1.5 to 2.5 s mean that none dies. A
    // total of 30 therefore fills the pool, a life of 0.5 s brings deaths, and a duration of 0.5 s
    // cuts the births short.
    auto base = [] {
        auto* ps = ParticleSystem::createWithTotalParticles(200);
        ps->setEmissionRate(60);
        ps->setLife(2);
        ps->setLifeVar(0.5f);
        ps->setSpeed(50);
        ps->setSpeedVar(10);
        ps->setAngle(90);
        ps->setAngleVar(30);
        ps->setStartSize(10);
        ps->setEndSize(20);
        ps->setStartColor(Color4F(0.5f, 0.5f, 0.5f, 1));
        ps->setEndColor(Color4F(0.2f, 0.2f, 0.2f, 0));
        return ps;
    };
    Snapshot reference = run(base, 1.0f);
    struct Case {
        const char* name;
        Set set;
    } cases[] = {
        {"gravity", [](ParticleSystem* p) { p->setGravity(Vec2(0, -100)); }},
        {"speed", [](ParticleSystem* p) { p->setSpeed(120); }},
        {"speed variance", [](ParticleSystem* p) { p->setSpeedVar(40); }},
        {"angle", [](ParticleSystem* p) { p->setAngle(-90); }},
        {"angle variance", [](ParticleSystem* p) { p->setAngleVar(180); }},
        {"life", [](ParticleSystem* p) { p->setLife(0.5f); }},
        {"life variance", [](ParticleSystem* p) { p->setLifeVar(1.5f); }},
        {"emission rate", [](ParticleSystem* p) { p->setEmissionRate(20); }},
        {"total", [](ParticleSystem* p) { p->setTotalParticles(30); }},
        {"duration", [](ParticleSystem* p) { p->setDuration(0.5f); }},
        {"position variance", [](ParticleSystem* p) { p->setPosVar(Vec2(40, 0)); }},
        {"radial acceleration", [](ParticleSystem* p) { p->setRadialAccel(-80); }},
        {"tangential acceleration", [](ParticleSystem* p) { p->setTangentialAccel(80); }},
        {"start size", [](ParticleSystem* p) { p->setStartSize(30); }},
        {"end size", [](ParticleSystem* p) { p->setEndSize(2); }},
        {"start spin", [](ParticleSystem* p) { p->setStartSpin(90); }},
        {"end spin", [](ParticleSystem* p) { p->setEndSpin(360); }},
        {"start colour", [](ParticleSystem* p) { p->setStartColor(Color4F(1, 0, 0, 1)); }},
        {"start colour variance", [](ParticleSystem* p) { p->setStartColorVar(Color4F(0.3f, 0.3f, 0.3f, 0)); }},
        {"end colour", [](ParticleSystem* p) { p->setEndColor(Color4F(0, 0, 1, 1)); }},
        {"end colour variance", [](ParticleSystem* p) { p->setEndColorVar(Color4F(0.3f, 0.3f, 0.3f, 0)); }},
        {"radius mode", [](ParticleSystem* p) {
             // Radius mode works with radii in place of speed and gravity, so the mode is changed
             // together with the two values it needs.
             p->setEmitterMode(ParticleSystem::Mode::RADIUS);
             p->setStartRadius(80);
             p->setEndRadius(0);
         }},
    };
    for (auto& c : cases) {
        // The setting is applied after the base values and before the system goes on stage, so it
        // holds from the first birth on. run() seeds the same way each time, which leaves the
        // changed setting as the one cause of a difference.
        Snapshot changed = run([&] { ParticleSystem* p = base(); c.set(p); return p; }, 1.0f);
        EXPECT_NE(changed, reference) << c.name << " made no difference";
    }
}

TEST_F(ParticleTest, FireworksWithoutGravityDoNotFall) {
    auto mean = [](const Snapshot& s) {
        double y = 0;
        // Starts at index 1 and steps by 8, which picks the y of each particle out of the
        // snapshot.
        for (size_t i = 1; i < s.values.size(); i += 8) y += s.values[i];
        return y / s.count;
    };
    Snapshot falling = run([] { return ParticleFireworks::create(); }, 1.5f);
    Snapshot floating = run([] { auto* p = ParticleFireworks::create(); p->setGravity(Vec2(0, 0)); return p; }, 1.5f);
    // Gravity affects neither births nor lives, so both runs hold the same number of particles and
    // their means can be compared.
    ASSERT_EQ(falling.count, floating.count);
    // launched upwards at the same speeds; gravity alone pulls the first set down
    EXPECT_LT(mean(falling) + 20, mean(floating));
    // a system turned half round shoots the other way
    Snapshot turned = run([] { auto* p = ParticleFireworks::create(); p->setGravity(Vec2(0, 0)); p->setRotation(180); return p; }, 1.5f);
    // Snapshots hold positions in the system's own space, where turning the node by 180 degrees
    // changes no value. The turn shows only once positions are converted to the parent's space.
    EXPECT_NEAR(mean(turned), mean(floating), 1e-3) << "in the system's own space nothing changes";
}

TEST_F(ParticleTest, ColoursAboveOneAreClampedPerParticle) {
    RandomEngine::seed(5);
    auto* ps = ParticleSnow::create();
    ps->setStartColor(Color4F(0.5f, 0.5f, 0.5f, 0.75f));
    // The variances reach past the valid range on purpose: start alpha spans 0.75 - 0.75 = 0 to
    // 1.5, and the end colours below span 2.2 - 2.2 = 0 to 4.4. Values above 1 therefore do come
    // up and have to be cut.
    ps->setStartColorVar(Color4F(0.5f, 0.5f, 0.5f, 0.75f));
    ps->setEndColor(Color4F(2.2f, 2.2f, 2.2f, 0.75f));
    ps->setEndColorVar(Color4F(2.2f, 2.2f, 2.2f, 0.75f));
    ps->setEmissionRate(200);
    scene->addChild(ps);
    frames(30);
    ASSERT_GT(ps->getParticleCount(), 20);
    // Collects distinct red values. If clamping acted on the settings and not on each particle's
    // own draw, the spread would shrink and the set would stay small.
    std::set<float> reds;
    for (int i = 0; i < ps->getParticleCount(); ++i) {
        const Color4F& c = ps->getParticles()[i].color;
        for (float v : {c.r, c.g, c.b, c.a}) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 1);
        }
        reds.insert(c.r);
    }
    EXPECT_GT(reds.size(), 10u) << "the variance still spreads the colours";
}

TEST_F(ParticleTest, PoolNeverHoldsMoreThanTheTotal) {
    auto* ps = ParticleSystem::createWithTotalParticles(40);
    ps->setEmissionRate(1000);
    ps->setLife(5);
    scene->addChild(ps);
    // Half a second at 1000 per second asks for some 500 births, and with a life of 5 s none of
    // the 40 makes room again.
    frames(30);
    EXPECT_EQ(ps->getParticleCount(), 40);
    EXPECT_TRUE(ps->isFull());
    // Lowering the total cuts the live particles at once, without waiting for a frame, and the
    // frame after it must not fill the pool beyond the new limit.
    ps->setTotalParticles(10);
    EXPECT_EQ(ps->getParticleCount(), 10);
    frame();
    EXPECT_EQ(ps->getParticleCount(), 10);
}

// A particle whose time ran out takes the last live one in its place, and a dead one pulled in
// from the end is passed over for the next: the drawing order follows from the lives alone.
// Sizes, set once at birth and all different, tell the particles apart.
TEST_F(ParticleTest, TheLastLiveParticleTakesTheDeadOnesPlace) {
    RandomEngine::seed(99);
    auto* ps = ParticleSystem::createWithTotalParticles(300);
    // 300 particles in 0.05 s are 100 per frame, so the emission is over after the three frames
    // below. From then on the system changes by deaths alone, which the prediction depends on.
    ps->setEmissionRate(300 / 0.05f);
    ps->setDuration(0.05f);
    ps->setLife(0.3f);
    // Lives spread from 0 to 0.6 s, so deaths fall on many different frames and often several
    // share one. This also makes sure that the loop below comes to an end.
    ps->setLifeVar(0.3f);
    ps->setStartSize(100);
    ps->setStartSizeVar(99);
    ps->setStartColorVar(Color4F(0.5f, 0.5f, 0.5f, 0));
    scene->addChild(ps);
    frames(3);
    ASSERT_GT(ps->getParticleCount(), 200);
    int sawDeaths = 0;
    while (ps->getParticleCount() > 0) {
        const int n = ps->getParticleCount();
        std::vector<float> size, life, red;
        for (int i = 0; i < n; ++i) {
            const Particle& p = ps->getParticles()[i];
            size.push_back(p.size);
            // The life left after the coming frame. It is computed in float with the same step,
            // since the check further down compares for exact equality.
            life.push_back(p.timeToLive - 1.0f / 60);
            red.push_back(p.color.r);
        }
        // the rule, one particle at a time
        std::vector<size_t> order(static_cast<size_t>(n));
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // The index stays put after a replacement, because the particle pulled in may be dead too.
        // With particles 0 to 3 where 1 and 3 are dead, slot 1 first takes 3, finds it dead as
        // well, then takes 2, and the order ends as 0, 2. When the dead one is itself the last, it
        // is merely dropped.
        for (size_t i = 0; i < order.size();) {
            if (life[order[i]] > 0) {
                ++i;
                continue;
            }
            order[i] = order.back();
            order.pop_back();
        }
        frame();
        ASSERT_EQ(ps->getParticleCount(), static_cast<int>(order.size()));
        sawDeaths += n - ps->getParticleCount();
        for (size_t i = 0; i < order.size(); ++i) {
            const Particle& p = ps->getParticles()[i];
            ASSERT_EQ(p.size, size[order[i]]) << "slot " << i;
            ASSERT_EQ(p.timeToLive, life[order[i]]) << "slot " << i;
            // With these settings a particle's red does not fall as it ages. A lower value than
            // before would mean that the colour was not moved along with the size and life of its
            // particle.
            ASSERT_GE(p.color.r, red[order[i]]) << "slot " << i << ": its colour went with another particle";
        }
    }
    EXPECT_GT(sawDeaths, 200);
}

TEST_F(ParticleTest, RadiusModeFollowsTheRadiusOverTheLife) {
    auto* ps = ParticleSystem::createWithTotalParticles(1);
    ps->setEmitterMode(ParticleSystem::Mode::RADIUS);
    ps->setEmissionRate(1000);
    ps->setLife(1);
    ps->setStartRadius(100);
    ps->setEndRadius(0);
    ps->setRotatePerSecond(90);
    scene->addChild(ps);
    frame();
    // 30 frames in all are 0.5 s of the 1 s life, so the radius has gone from 100 half way to 0.
    // The length ignores the angle, so the rotation of 90 degrees a second does not disturb the
    // check.
    frames(29);  // half its life
    ASSERT_EQ(ps->getParticleCount(), 1);
    EXPECT_NEAR(ps->getParticles()[0].pos.length(), 50, 1.0);
}

TEST_F(ParticleTest, FreeParticlesStayBehindAMovingEmitterGroupedOnesFollow) {
    for (auto type : {ParticleSystem::PositionType::FREE, ParticleSystem::PositionType::GROUPED}) {
        auto* ps = ParticleSystem::createWithTotalParticles(1);
        ps->setPositionType(type);
        ps->setEmissionRate(1000);
        ps->setLife(10);
        ps->setPosition(100, 100);
        scene->addChild(ps);
        frame();
        ASSERT_EQ(ps->getParticleCount(), 1);
        Vec2 before = ps->convertToWorldSpace(ps->getParticlePosition(0));
        // No frame runs between the two readings, so nothing is simulated and the difference comes
        // purely from how positions are reported. A free particle's place in the system's space
        // shifts by -200 to cancel the move, a grouped one keeps its place there and is carried
        // 200 to the right.
        ps->setPosition(300, 100);
        Vec2 after = ps->convertToWorldSpace(ps->getParticlePosition(0));
        if (type == ParticleSystem::PositionType::FREE)
            EXPECT_NEAR(after.x, before.x, 1e-3);
        else
            EXPECT_NEAR(after.x, before.x + 200, 1e-3);
        ps->removeFromParent();
    }
}

TEST_F(ParticleTest, PresetsAllEmitAndKeepATexture) {
    std::vector<std::function<ParticleSystem*()>> presets = {
        [] { return ParticleFire::create(); },      [] { return ParticleFireworks::create(); },
        [] { return ParticleSun::create(); },       [] { return ParticleGalaxy::create(); },
        [] { return ParticleFlower::create(); },    [] { return ParticleMeteor::create(); },
        [] { return ParticleSpiral::create(); },    [] { return ParticleExplosion::create(); },
        [] { return ParticleSmoke::create(); },     [] { return ParticleSnow::create(); },
        [] { return ParticleRain::create(); },
    };
    RefPtr<Texture2D> sheet(Texture2D::createWithSize("sheet", 256, 256));
    for (size_t i = 0; i < presets.size(); ++i) {
        ParticleSystem* ps = presets[i]();
        ASSERT_NE(ps, nullptr);
        // Presets are configured systems and report the common type name, not one of their own.
        EXPECT_STREQ(ps->getTypeName(), "ParticleSystem");
        // The rectangle is given after creation, so it has to replace whatever the preset set up
        // and still be there after 30 frames of running.
        ps->setTextureWithRect(sheet.get(), Rect(32, 0, 32, 32));
        scene->addChild(ps);
        frames(30);
        EXPECT_GT(ps->getParticleCount(), 0) << "preset " << i;
        EXPECT_EQ(ps->getTexture(), sheet.get());
        EXPECT_EQ(ps->getTextureRect(), Rect(32, 0, 32, 32));
        ps->removeFromParent();
    }
}

// --- draw node

using DrawNodeTest = EngineTest;

TEST_F(DrawNodeTest, KeepsPrimitivesUntilCleared) {
    auto* d = DrawNode::create();
    d->setLineWidth(6);
    d->drawLine(Vec2(10, 768), Vec2(10, 500), Color4F(1, 1, 1, 1));
    d->drawSegment(Vec2(0, 0), Vec2(5, 5), 2, Color4F(1, 0, 0, 1));
    d->drawDot(Vec2(3, 3), 4, Color4F(0, 1, 0, 1));
    d->drawRect(Vec2(0, 0), Vec2(10, 10), Color4F(0, 0, 1, 1));
    ASSERT_EQ(d->getPrimitives().size(), 4u);
    // Lines and segments both count as lines, the dot and the rectangle do not, so four primitives
    // give a count of 2.
    EXPECT_EQ(d->getLineCount(), 2u);
    // drawLine takes no width and uses the one set on the node at that moment, while drawSegment
    // brings its own.
    EXPECT_EQ(d->getPrimitives()[0].width, 6);
    EXPECT_EQ(d->getPrimitives()[0].to, Vec2(10, 500));
    EXPECT_NE(describeJson(d).find("\"lines\":2"), std::string::npos);
    d->clear();
    EXPECT_TRUE(d->getPrimitives().empty());
    EXPECT_NE(describeJson(d).find("\"lines\":0"), std::string::npos);
    EXPECT_EQ(d->getLineWidth(), 6) << "clearing keeps the line width";
}

// --- grid effects

using GridTest = EngineTest;

TEST_F(GridTest, ShuffleThenReverseBringsTheTilesHome) {
    auto* g = NodeGrid::create();
    g->addChild(Node::create());
    scene->addChild(g);
    // Held by the test because the destinations and the reversed action are asked for long after
    // the grid has finished running it.
    RefPtr<ShuffleTiles> shuffle(ShuffleTiles::create(1.0, Size(50, 50), 4711));
    g->runAction(shuffle.get());
    frames(30);
    // A reference to the live grid and not a copy: the checks further down see the state after
    // each later batch of frames.
    const GridState& s = g->getGrid();
    ASSERT_EQ(s.kind, GridState::Kind::TILES);
    ASSERT_EQ(s.tileOffsets.size(), 2500u);
    Size win = director()->getWinSize();
    EXPECT_FLOAT_EQ(s.step.width, win.width / 50);

    // every tile is half way to its place; at the end exactly there
    auto expected = [&](int k, float share) {
        int dest = shuffle->destinationOf(k);
        return Vec2(static_cast<float>(dest % 50 - k % 50) * s.step.width * share,
                    static_cast<float>(dest / 50 - k / 50) * s.step.height * share);
    };
    for (int k : {0, 1, 77, 1250, 2499}) {
        EXPECT_NEAR(s.tileOffsets[static_cast<size_t>(k)].x, expected(k, 0.5f).x, 1e-2) << k;
        EXPECT_NEAR(s.tileOffsets[static_cast<size_t>(k)].y, expected(k, 0.5f).y, 1e-2) << k;
    }
    frames(30);
    EXPECT_TRUE(shuffle->isDone());
    int away = 0;
    for (int k = 0; k < 2500; ++k) {
        Vec2 o = s.tileOffsets[static_cast<size_t>(k)];
        EXPECT_NEAR(o.x, expected(k, 1).x, 1e-2);
        EXPECT_NEAR(o.y, expected(k, 1).y, 1e-2);
        if (o.x != 0 || o.y != 0) ++away;
    }
    // Not all 2500 are asked for, because a random permutation may leave a few tiles where they
    // were.
    EXPECT_GT(away, 2400) << "nearly every tile leaves its place";
    frames(10);
    EXPECT_FALSE(s.isAtRest()) << "an ended effect leaves the grid as it last was";

    // The reversed action plays the same destinations backwards, so half way through, tile 77 is
    // again at half of the original offset. A fresh shuffle would not meet that value.
    RefPtr<ShuffleTiles> back(shuffle->reverse());
    EXPECT_TRUE(back->isReversed());
    g->runAction(back.get());
    frames(30);
    EXPECT_NEAR(s.tileOffsets[77].x, expected(77, 0.5f).x, 1e-2);
    frames(30);
    EXPECT_TRUE(s.isAtRest());
    // Being at rest means that all offsets are back to zero. The grid still keeps its tiles.
    EXPECT_EQ(s.kind, GridState::Kind::TILES);
}

TEST_F(GridTest, ShuffleDependsOnTheSeedOnlyAndLeavesTheSharedRandomAlone) {
    auto destinations = [this](unsigned seed) {
        auto* g = NodeGrid::create();
        scene->addChild(g);
        auto* a = ShuffleTiles::create(1.0, Size(10, 10), seed);
        g->runAction(a);
        std::vector<int> d;
        // Read straight after runAction, with no frame in between, so the permutation has to be
        // ready once the action has been started. It is also read before the grid is removed, as
        // the grid is what keeps the action alive.
        for (int k = 0; k < 100; ++k) d.push_back(a->destinationOf(k));
        g->removeFromParent();
        return d;
    };
    RandomEngine::seed(3);
    std::vector<int> a = destinations(17);
    // Compared with the first draw after the same seed without a shuffle. The two are equal only
    // if the shuffle took its numbers from somewhere else.
    int drawAfter = randomInt(0, 1 << 30);
    RandomEngine::seed(3);
    int drawPlain = randomInt(0, 1 << 30);
    EXPECT_EQ(drawAfter, drawPlain);
    EXPECT_EQ(destinations(17), a);
    EXPECT_NE(destinations(18), a);
    std::set<int> unique(a.begin(), a.end());
    EXPECT_EQ(unique.size(), 100u) << "a permutation: every place taken once";
}

TEST_F(GridTest, Waves3DLiftsTheMeshAndLoopsSeamlessly) {
    auto* g = NodeGrid::create();
    scene->addChild(g);
    g->runAction(Waves3D::create(2.0, Size(10, 10), 5, 25));
    frame();
    const GridState& s = g->getGrid();
    ASSERT_EQ(s.kind, GridState::Kind::VERTICES);
    // 10 by 10 cells have 11 by 11 corners, which makes 121 heights.
    ASSERT_EQ(s.vertexZ.size(), 121u);
    // A real copy, because s keeps changing with the frames below.
    std::vector<float> early(s.vertexZ);
    float peak = 0;
    for (int i = 0; i < 60; ++i) {
        frame();
        for (float z : s.vertexZ) {
            // The small excess over the amplitude of 25 allows for float rounding.
            EXPECT_LE(std::fabs(z), 25.001f);
            peak = std::max(peak, std::fabs(z));
        }
    }
    EXPECT_GT(peak, 20);
    EXPECT_NE(std::vector<float>(s.vertexZ), early);
    frames(59);  // 2 s: whole waves, back where it started
    // The share of the 2 s done after one frame: 1/60 / 2 = 1/120.
    float t0 = 1.0f / 60 / 2.0f;
    for (int i : {0, 5, 60, 120}) {
        // Heights are stored row by row, 11 to a row: index 60 is column 5, row 5, the middle of
        // the mesh, and 120 is the far corner.
        float x = static_cast<float>(i % 11) * s.step.width, y = static_cast<float>(i / 11) * s.step.height;
        float expectedEnd = std::sin((x + y) * 0.01f) * 25;
        // The phase is the share done times 5 whole turns plus a shift that grows with x + y. At
        // the end the 5 turns are complete and fall out of the sine, which leaves the shorter
        // formula above.
        float expectedFirst = std::sin(2 * 3.14159265f * t0 * 5 + (x + y) * 0.01f) * 25;
        EXPECT_NEAR(s.vertexZ[static_cast<size_t>(i)], expectedEnd, 1e-2) << i;
        EXPECT_NEAR(early[static_cast<size_t>(i)], expectedFirst, 1e-2) << i;
    }
}

TEST_F(GridTest, AWaveAfterAShuffleRebuildsTheGrid) {
    // The grid covers the given rectangle and not the whole window, so 5 tiles across 500 are 100
    // wide each.
    auto* g = NodeGrid::create(Rect(0, 0, 500, 400));
    scene->addChild(g);
    g->runAction(ShuffleTiles::create(0.1, Size(5, 4), 1));
    frames(6);
    EXPECT_EQ(g->getGrid().kind, GridState::Kind::TILES);
    EXPECT_FLOAT_EQ(g->getGrid().step.width, 100);
    g->runAction(Waves3D::create(1.0, Size(10, 10), 7, 10));
    frame();
    EXPECT_EQ(g->getGrid().kind, GridState::Kind::VERTICES);
    // Changing the kind has to clear the tile data as well, or offsets of the finished shuffle
    // would linger beside the new vertices.
    EXPECT_EQ(g->getGrid().tileOffsets.size(), 0u);
    EXPECT_NE(describeJson(g).find("\"grid\":\"vertices\""), std::string::npos);
}

TEST_F(GridTest, GridEffectOnAPlainNodeLogsAndDoesNothing) {
    captureTrace();
    auto* n = Node::create();
    n->setName("plain");
    scene->addChild(n);
    n->runAction(ShuffleTiles::create(0.2, Size(4, 4), 1));
    n->runAction(Waves3D::create(0.2, Size(4, 4), 1, 5));
    frames(20);
    EXPECT_GE(logLines("plain"), 1u);
    // The 20 frames are 0.33 s, longer than both 0.2 s effects. An effect that finds no grid must
    // still run out and be removed like any other action.
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}
