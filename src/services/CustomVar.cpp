#include "services/CustomVar.h"

#include "services/ResultPanel.h"

eng::Layer* CustomVar::dis = nullptr;
int CustomVar::replayTo = 0;
int CustomVar::score6 = 0;
bool CustomVar::isFirstPlay[minigames::kFirstPlaySlots] = {};

namespace {
// Every first-play flag starts true, however many slots the game table gives.
[[maybe_unused]] const bool kFirstPlaysStartTrue = [] {
    for (bool& f : CustomVar::isFirstPlay) f = true;
    return true;
}();
}  // namespace

void CustomVar::ShowResult(bool withScore) { ResultPanel::show(withScore); }

void CustomVar::ButtonMenuCallback(eng::Ref*) { ResultPanel::toSelection(); }

void CustomVar::ButtonPlayAgainCallback(eng::Ref*) { ResultPanel::playAgain(); }
