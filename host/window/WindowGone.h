// The end of a run whose window the window manager took away, inside the window module.
#pragma once

#include <functional>

namespace kw::module {

void watchWindowGone(std::function<void()> finish);
bool windowWentAway();
void keepWatchingWindow();

}  // namespace kw::module
