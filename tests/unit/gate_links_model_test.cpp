// The strict parental gate's rules on their own (a wrong full answer draws a new question, the
// third ends the visit), and the hand-over of a held press and of the comeback between scenes.
#include <gtest/gtest.h>

#include <deque>

#include "engine/Random.h"
#include "promo/LinkGate.h"
#include "scenes/ParentalGate.h"
#include "support.h"

namespace {

using Gate = ParentalGate;
using Verdict = Gate::Verdict;
using Colours = std::array<int, Gate::kPlaces>;

// The list is taken by value and moved on, so a row of the const table is copied here and stays as
// written.
Gate::Draw scripted(std::deque<int> values) { return scriptedRandom(std::move(values)); }

TEST(StrictGate, AWrongFullAnswerDrawsANewQuestionAndTheThirdEndsTheVisit) {
    // Starts with blue, red, green (1, 4, 3); each draw hands out the next question's colours.
    struct Step {
        // Steps of one case run on the same gate: "14u" leaves the answer 1 standing, and the "43"
        // after it completes 1, 4, 3.
        const char* presses;  // colours, 'u' for undo
        Verdict verdict;      // after the last press
        int wrong;
        // The question standing after the last press: a new one after a redraw, the unchanged one
        // after the third wrong answer.
        Colours question;
        int answerCount;
    };
    struct Case {
        const char* name;
        // Three values make one question as long as the first two differ, so {2, 3, 1, 3, 2, 5}
        // serves two redraws, {2, 3, 1} and then {3, 2, 5}. Rows that never redraw leave the list
        // empty.
        std::deque<int> draws;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a right answer is never counted", {}, {{"143", Verdict::Asking, 0, {1, 4, 3}, 3}}},
        {"partial answers are never judged", {}, {{"14", Verdict::Asking, 0, {1, 4, 3}, 2}}},
        {"a wrong one draws again with the places emptied",
         {2, 5, 5},
         {{"145", Verdict::Redrawn, 1, {2, 5, 5}, 0}, {"255", Verdict::Asking, 1, {2, 5, 5}, 3}}},
        {"undo before the third place still avoids the count",
         {},
         {{"14u", Verdict::Asking, 0, {1, 4, 3}, 1}, {"43", Verdict::Asking, 0, {1, 4, 3}, 3}}},
        {"the right colours in the wrong order count as wrong",
         {5, 1, 2},
         {{"341", Verdict::Redrawn, 1, {5, 1, 2}, 0}}},
        {"the third wrong answer ends the visit and leaves the answers as given",
         {2, 3, 1, 3, 2, 5},
         {{"111", Verdict::Redrawn, 1, {2, 3, 1}, 0},
          {"222", Verdict::Redrawn, 2, {3, 2, 5}, 0},
          {"555", Verdict::Exhausted, 3, {3, 2, 5}, 3}}},
        {"right after two wrong ones still opens",
         {2, 3, 1, 3, 2, 5},
         {{"111", Verdict::Redrawn, 1, {2, 3, 1}, 0},
          {"222", Verdict::Redrawn, 2, {3, 2, 5}, 0},
          {"325", Verdict::Asking, 2, {3, 2, 5}, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gate g({1, 4, 3});
        auto draw = scripted(c.draws);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.presses);
            Verdict v = Verdict::Asking;
            for (const char* p = s.presses; *p; ++p) {
                if (*p == 'u')
                    g.undo();
                else
                    g.choose(*p - '0');
                // Judged after every press, undo and partial answers included, so a verdict that
                // came too early would show in the count or the question. Only the last verdict is
                // kept for the check.
                v = g.judgeStrictly(draw);
            }
            EXPECT_EQ(v, s.verdict);
            EXPECT_EQ(g.wrongAnswers, s.wrong);
            EXPECT_EQ(g.question, s.question);
            EXPECT_EQ(g.answerCount, s.answerCount);
        }
    }
}

TEST(StrictGate, ARedrawnQuestionComesFromTheSharedEngineAndKeepsItsFirstTwoApart) {
    eng::RandomEngine::seed(3);
    Gate g(Gate::drawQuestion());
    for (int round = 0; round < 200; ++round) {
        // Put back each round, or the third wrong answer would give Exhausted instead of Redrawn
        // and the 200 rounds would stop there.
        g.wrongAnswers = 0;
        // A triple of one colour never matches: the first two asked always differ.
        for (int i = 0; i < Gate::kPlaces; ++i) g.choose(1);
        ASSERT_EQ(g.judgeStrictly(), Verdict::Redrawn);
        ASSERT_NE(g.question[0], g.question[1]);
        EXPECT_EQ(g.answers, (Colours{Gate::kEmpty, Gate::kEmpty, Gate::kEmpty}));
        EXPECT_EQ(g.buttons(), (Gate::Buttons{false, true, true, false}));
    }
}

TEST(LinkGateHandOver, AHeldPressGoesToOneGateOnlyAndADroppedOneToNone) {
    linkgate::hold({"SceneExit", linkgate::Comeback::Plain, nullptr, 0, [] {}});
    // Taking empties the hold, which is why the second take below finds nothing.
    auto first = linkgate::take();
    ASSERT_TRUE(first.has_value());
    EXPECT_STREQ(first->from, "SceneExit");
    EXPECT_FALSE(linkgate::take().has_value()) << "a second gate is a plain visit";

    // This press is never taken, so only the drop can account for the empty take that follows.
    linkgate::hold({"SceneMenu", linkgate::Comeback::ExitDialog, nullptr, 0, nullptr});
    linkgate::drop();
    EXPECT_FALSE(linkgate::take().has_value());
}

TEST(LinkGateHandOver, TheComebackIsForTheNamedSceneAndOnlyUntilItIsForgotten) {
    using linkgate::Comeback;
    // Holds only while no earlier test in the same process has left a comeback behind; the
    // forgetComeback at the end keeps that true for the tests after this one.
    EXPECT_EQ(linkgate::comebackFor("SceneMenu"), Comeback::Plain);
    linkgate::comeBack("SceneMenu", Comeback::ExitDialog);
    EXPECT_EQ(linkgate::comebackFor("SceneMenu"), Comeback::ExitDialog);
    EXPECT_EQ(linkgate::comebackFor("SceneExit"), Comeback::Plain);
    // A scene without a name gets the plain comeback, even while one is waiting for the menu.
    EXPECT_EQ(linkgate::comebackFor(nullptr), Comeback::Plain);
    linkgate::forgetComeback();
    EXPECT_EQ(linkgate::comebackFor("SceneMenu"), Comeback::Plain);
}

}  // namespace
