#include "services/CustomVar.h"

#include "services/ResultPanel.h"

eng::Layer* CustomVar::dis = nullptr;
int CustomVar::replayTo = 0;
int CustomVar::score6 = 0;
bool CustomVar::isFirstPlay[minigames::kFirstPlaySlots] = {true, true};
static_assert(minigames::kFirstPlaySlots == 2, "both first-play flags start true");


void CustomVar::ShowResult(bool withScore) { ResultPanel::show(withScore); }

void CustomVar::ButtonMenuCallback(eng::Ref*) { ResultPanel::toSelection(); }

void CustomVar::ButtonPlayAgainCallback(eng::Ref*) { ResultPanel::playAgain(); }
