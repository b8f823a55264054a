#include "scenes/ParentalGate.h"

#include "engine/Random.h"

std::array<int, ParentalGate::kPlaces> ParentalGate::drawQuestion(const Draw& draw) {
    auto roll = [&draw] { return draw(1, kColours); };
    std::array<int, kPlaces> q{};
    for (int& c : q) c = roll();
    while (q[0] == q[1]) q[0] = roll();
    return q;
}

bool ParentalGate::choose(int c) {
    // The buttons' hidden and disabled states keep presses in range on screen; this keeps them
    // in range for any caller.
    if (answerCount >= kPlaces || c < 1 || c > kColours) return false;
    lastChoice = c;
    answers[static_cast<size_t>(answerCount)] = c;
    ++answerCount;
    return true;
}

bool ParentalGate::undo() {
    if (answerCount <= 0) return false;
    --answerCount;
    answers[static_cast<size_t>(answerCount)] = kEmpty;
    return true;
}

ParentalGate::Verdict ParentalGate::judgeStrictly(const Draw& draw) {
    if (answerCount < kPlaces || matches()) return Verdict::Asking;
    if (++wrongAnswers >= kWrongAnswersAllowed) return Verdict::Exhausted;
    question = drawQuestion(draw);
    answers.fill(kEmpty);
    answerCount = 0;
    lastChoice = kEmpty;
    return Verdict::Redrawn;
}

ParentalGate::Buttons ParentalGate::buttons() const {
    Buttons b{};
    b.undoShown = answerCount > 0;
    b.coloursEnabled = answerCount < kPlaces;
    // An empty place is -1 and never equals a question colour, so open needs all three.
    b.openShown = matches();
    b.coloursShown = !b.openShown;
    return b;
}
