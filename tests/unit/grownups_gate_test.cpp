// The parental gate's rules on their own: the question draw and the buttons the answers allow.
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "app/GameApp.h"
#include "engine/Random.h"
#include "scenes/ParentalGate.h"

namespace {

using Gate = ParentalGate;
using Colours = std::array<int, Gate::kPlaces>;

// Hands out the given values in order; fails the test when asked for more.
Gate::Draw scripted(std::deque<int> values) {
    return [values](int lo, int hi) mutable {
        EXPECT_EQ(lo, 1);
        EXPECT_EQ(hi, 5);
        if (values.empty()) {
            ADD_FAILURE() << "more draws than scripted";
            return 1;
        }
        int v = values.front();
        values.pop_front();
        return v;
    };
}

TEST(ParentalGate, QuestionRedrawsTheFirstColourWhileItEqualsTheSecond) {
    struct Case {
        std::deque<int> draws;
        Colours question;
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}},
        {{4, 4, 4, 2}, {2, 4, 4}},        // the third may repeat the second
        {{5, 5, 1, 5, 5, 3}, {3, 5, 1}},  // redrawn as often as it takes
        {{2, 3, 2}, {2, 3, 2}},           // the third may repeat the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.question));
        EXPECT_EQ(Gate::drawQuestion(scripted(c.draws)), c.question);
    }
}

TEST(ParentalGate, QuestionsFromTheSharedEngineRepeatWithTheSeedAndNeverStartWithAPair) {
    std::set<Colours> seen;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        eng::RandomEngine::seed(seed);
        Colours q = Gate::drawQuestion();
        eng::RandomEngine::seed(seed);
        ASSERT_EQ(Gate::drawQuestion(), q) << "seed " << seed;
        ASSERT_NE(q[0], q[1]) << "seed " << seed;
        for (int c : q) ASSERT_TRUE(c >= 1 && c <= 5) << "seed " << seed;
        seen.insert(q);
    }
    // 5 x 4 x 5 questions exist; a fixed or narrow draw would show far fewer.
    EXPECT_GT(seen.size(), 80u);
    // The next build of the gate draws anew from where the engine stands.
    eng::RandomEngine::seed(7);
    std::set<Colours> next;
    for (int i = 0; i < 20; ++i) next.insert(Gate::drawQuestion());
    EXPECT_GT(next.size(), 1u);
}

TEST(ParentalGate, ADeviceLaunchSeedsTheQuestionFromTheDevice) {
    // Each launch draws its own seed, and the gate's question comes from the engine it seeded:
    // without it every launch would ask the same first question.
    std::set<uint32_t> seeds;
    for (int launch = 0; launch < 3; ++launch) {
        eng::RandomEngine::seed(1);
        gameNativeInit(nullptr);
        uint32_t s = eng::RandomEngine::lastSeed();
        seeds.insert(s);
        Colours asked = Gate::drawQuestion();
        eng::RandomEngine::seed(s);
        EXPECT_EQ(Gate::drawQuestion(), asked);
    }
    gameNativeRelease();
    EXPECT_GT(seeds.size(), 1u);
}

// Presses as text: a digit is that colour, 'u' is undo.
void play(Gate& g, const std::string& presses) {
    for (char p : presses) {
        if (p == 'u')
            g.undo();
        else
            g.choose(p - '0');
    }
}

TEST(ParentalGate, ButtonsFollowTheAnswersAfterEveryPress) {
    // Question blue, red, green (1, 4, 3).
    using B = Gate::Buttons;
    const B none{false, true, true, false};
    const B some{true, true, true, false};
    const B fullWrong{true, true, false, false};
    const B match{true, false, false, true};
    struct Case {
        const char* presses;
        int count;
        Colours answers;
        B buttons;
    };
    const Case cases[] = {
        {"", 0, {-1, -1, -1}, none},
        {"1", 1, {1, -1, -1}, some},
        {"14", 2, {1, 4, -1}, some},
        {"143", 3, {1, 4, 3}, match},
        {"145", 3, {1, 4, 5}, fullWrong},     // three with a wrong one: shown, disabled
        {"145u", 2, {1, 4, -1}, some},        // undo enables them again
        {"145u3", 3, {1, 4, 3}, match},
        {"143u", 2, {1, 4, -1}, some},        // undo after a match hides open, colours back
        {"1u", 0, {-1, -1, -1}, none},        // undo to none hides undo
        {"341", 3, {3, 4, 1}, fullWrong},     // the right colours in the wrong order
        {"1u1u1", 1, {1, -1, -1}, some},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presses);
        Gate g({1, 4, 3});
        play(g, c.presses);
        EXPECT_EQ(g.answerCount, c.count);
        EXPECT_EQ(g.answers, c.answers);
        EXPECT_EQ(g.buttons(), c.buttons);
        EXPECT_EQ(g.matches(), c.buttons.openShown);
    }
}

TEST(ParentalGate, APressBeyondThreeAnswersOrAnUndoWithNoneChangesNothing) {
    struct Case {
        const char* before;
        bool colour;  // the extra press: a colour (else undo)
    };
    const Case cases[] = {{"145", true}, {"143", true}, {"", false}, {"1u", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        Gate g({1, 4, 3});
        play(g, c.before);
        const Gate was = g;
        EXPECT_FALSE(c.colour ? g.choose(2) : g.undo());
        EXPECT_EQ(g.answerCount, was.answerCount);
        EXPECT_EQ(g.answers, was.answers);
        EXPECT_EQ(g.lastChoice, was.lastChoice);
    }
    // Codes that are no colour are refused too.
    Gate g({1, 4, 3});
    EXPECT_FALSE(g.choose(0));
    EXPECT_FALSE(g.choose(6));
    EXPECT_EQ(g.answerCount, 0);
    EXPECT_TRUE(g.choose(5));
    EXPECT_EQ(g.lastChoice, 5);
}

}  // namespace
