// Where the rules models' numbers come from: a uniform integer in [lo, hi], both ends included.
// The default draws from the engine's one shared random engine; a test hands in a scripted
// function instead.
#pragma once

#include <functional>
#include <utility>

#include "engine/Random.h"

class RandomSource {
public:
    using Function = std::function<int(int lo, int hi)>;

    RandomSource() = default;
    template <class F>
        requires std::is_invocable_r_v<int, F&, int, int>
    RandomSource(F f) : function_(std::move(f)) {}  // NOLINT: any (lo, hi) function is one

    int operator()(int lo, int hi) const { return function_ ? function_(lo, hi) : eng::randomInt(lo, hi); }
    // Whether the draws come from the engine's shared random engine.
    bool shared() const { return !function_; }

private:
    Function function_;
};
