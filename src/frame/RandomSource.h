// Where the rules models' numbers come from: a uniform integer in [lo, hi], both ends included.
// The default draws from the engine's one shared random engine; a test hands in a scripted
// function instead. Beside it, the shuffle that draws from the platform's rand().
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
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

    // One of "A" ... "Z" at an index drawn from [low, high] cut to the alphabet; a range beyond
    // one end of it gives that end's letter without a draw.
    std::string letter(int low, int high) const {
        low = std::max(low, 0);
        high = std::min(high, 25);
        if (high < 0 || low > 25) return std::string(1, high < 0 ? 'A' : 'Z');
        return std::string(1, static_cast<char>('A' + (*this)(low, high)));
    }

private:
    Function function_;
};

// Shuffles values in place with draws from the platform's rand(), not the engine's random engine:
// count - 1 draws, none for fewer than two values.
inline void shuffleWithRand(int* values, unsigned count) {
    if (!values || count < 2) return;
    for (unsigned i = 0; i + 1 < count; ++i) {
        auto r = static_cast<unsigned>(std::rand());
        unsigned j = i + r / (2147483647u / (count - i) + 1);
        std::swap(values[i], values[j]);
    }
}
