/*
 * Keeps the single observer in a function-local static, built on first use, and passes it events
 * while one is set.
 */
#include "engine/InputObserver.h"

#include <utility>

namespace eng::input {

namespace {
Observer& current() {
    static Observer o;
    return o;
}
}  // namespace

Observer setObserver(Observer observer) { return std::exchange(current(), std::move(observer)); }

void notify(const Event& event) {
    if (auto& o = current()) o(event);
}

}  // namespace eng::input
