// The parental gate's rules without any nodes: the question of three colours, the answers
// pressed so far, and which buttons the answers allow. The scene mirrors buttons() into its
// undo, open and colour buttons after every press.
#pragma once

#include <array>
#include <functional>

#include "frame/RandomSource.h"

class ParentalGate {
public:
    static constexpr int kPlaces = 3;
    static constexpr int kColours = 5;
    static constexpr int kEmpty = -1;
    // Colour codes, as the buttons A..E carry them.
    enum Colour { Blue = 1, Brown = 2, Green = 3, Red = 4, White = 5 };

    // Where question colours come from: a uniform int in [lo, hi]. The default draws from the
    // engine's shared random engine.
    using Draw = RandomSource;

    // Three colours 1..5 drawn in place order; then the first is drawn again while it equals the
    // second, so the first two always differ (the third may repeat either).
    static std::array<int, kPlaces> drawQuestion(const Draw& draw = {});

    ParentalGate() = default;
    explicit ParentalGate(std::array<int, kPlaces> q) : question(q) {}

    std::array<int, kPlaces> question{};
    std::array<int, kPlaces> answers{kEmpty, kEmpty, kEmpty};
    int answerCount = 0;
    int lastChoice = kEmpty;

    // A press of colour c: it fills the next place. False, and nothing changes, when all three
    // places are filled or c is no colour.
    bool choose(int c);
    // Takes the last answer back. False, and nothing changes, when there is none.
    bool undo();

    // All three places hold the asked colours.
    bool matches() const { return answers == question; }

    // The strict gate (links out behind the gate): a wrong full answer is counted and draws a new
    // question with the places emptied; the last allowed one ends the visit instead.
    static constexpr int kWrongAnswersAllowed = 3;
    int wrongAnswers = 0;
    enum class Verdict {
        Asking,     // no full wrong answer: nothing changed
        Redrawn,    // counted; a new question, no answers
        Exhausted,  // the last allowed wrong answer: the visit ends (the answers stay as given)
    };
    Verdict judgeStrictly(const Draw& draw = {});

    // What the buttons show for the answers given so far.
    struct Buttons {
        bool undoShown;
        bool coloursShown;
        bool coloursEnabled;
        bool openShown;
        bool operator==(const Buttons&) const = default;
    };
    Buttons buttons() const;
};
