// The one shared random engine of the game: a 32-bit Mersenne Twister.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

namespace eng {

class RandomEngine {
public:
    static std::mt19937& engine();
    static void seed(uint32_t s);
    // A seed from a non-deterministic source, as a device launch uses.
    static void seedFromDevice();
    static uint32_t lastSeed();
    // The seed of the next stream of its own (a particle system's): from the run's seed and
    // how many streams were handed out since it was set, so a seeded run repeats them all.
    static uint64_t nextStreamSeed();
};

namespace pcg {

inline constexpr uint64_t kMultiplier = 6364136223846793005ULL;
inline constexpr uint64_t kIncrement = 1442695040888963407ULL;

// n steps of the generator's state at once: s -> mul s + inc.
struct Jump {
    uint64_t mul = 1, inc = 0;
    constexpr uint64_t apply(uint64_t s) const { return s * mul + inc; }
    constexpr Jump then(Jump next) const { return {next.mul * mul, next.mul * inc + next.inc}; }
    // This jump made `times` times over, by squaring.
    constexpr Jump power(int times) const {
        Jump result, square = *this;
        for (; times > 0; times >>= 1, square = square.then(square))
            if (times & 1) result = result.then(square);
        return result;
    }
};

constexpr Jump makeJump(int n) {
    Jump j;
    for (int i = 0; i < n; ++i) j = {j.mul * kMultiplier, j.inc * kMultiplier + kIncrement};
    return j;
}

inline constexpr int kJumps = 32;
inline constexpr std::array<Jump, kJumps> kJumpTable = [] {
    std::array<Jump, kJumps> t{};
    for (int n = 0; n < kJumps; ++n) t[static_cast<size_t>(n)] = makeJump(n);
    return t;
}();

inline Jump jump(int n) { return n >= 0 && n < kJumps ? kJumpTable[static_cast<size_t>(n)] : makeJump(n); }

}  // namespace pcg

// A small, fast generator for a stream of its own (PCG32, XSH-RR output).
class Pcg32 {
public:
    Pcg32() { seed(0); }
    explicit Pcg32(uint64_t s) { seed(s); }
    void seed(uint64_t s) {
        state_ = 0;
        next();
        state_ += s;
        next();
    }
    uint32_t next() {
        uint64_t old = state_;
        state_ = old * kMultiplier + kIncrement;
        return output(old);
    }
    // Uniform in [0, 1): the top 24 bits, exact in a float.
    float unit() { return toUnit(next()); }
    // Uniform in [-1, 1).
    float signedUnit() { return toSignedUnit(next()); }
    // The next n signedUnit() draws at once, the same values in the same order: two
    // interleaved chains (each stepping two states at a time), so the multiplications of one
    // draw do not wait for those of the last.
    void signedUnits(float* out, int n) {
        uint64_t even = state_, odd = even * kMultiplier + kIncrement;
        int i = 0;
        for (; i + 1 < n; i += 2) {
            out[i] = toSignedUnit(output(even));
            out[i + 1] = toSignedUnit(output(odd));
            even = even * kMultiplier2 + kIncrement2;
            odd = odd * kMultiplier2 + kIncrement2;
        }
        if (i < n) {
            out[i] = toSignedUnit(output(even));
            even = odd;
        }
        state_ = even;
    }

    // The next per * count next() values laid out by column: value j * per + k (the k-th draw
    // of the j-th group) goes to out[k * stride + j], for the rows k set in `rows` (the others
    // are passed over). Each row is a chain of its own stepping `per` states at a time, four
    // rows side by side. signedUnitOf() makes them the same floats as signedUnit().
    void nextColumns(uint32_t* out, int stride, int per, int count, uint32_t rows = ~uint32_t{0}) {
        if (per <= 0 || count <= 0) return;
        const pcg::Jump step = pcg::jump(per);
        int wanted[32], n = 0;
        for (int k = 0; k < per && k < 32; ++k)
            if (rows >> k & 1) wanted[n++] = k;
        auto row = [&](int k) { return out + static_cast<std::ptrdiff_t>(k) * stride; };
        // In fours; a last short group repeats its last row, which is written again alike.
        for (int g = 0; g < n; g += 4) {
            const int k0 = wanted[g], k1 = wanted[std::min(g + 1, n - 1)];
            const int k2 = wanted[std::min(g + 2, n - 1)], k3 = wanted[std::min(g + 3, n - 1)];
            uint64_t s0 = pcg::jump(k0).apply(state_), s1 = pcg::jump(k1).apply(state_);
            uint64_t s2 = pcg::jump(k2).apply(state_), s3 = pcg::jump(k3).apply(state_);
            uint32_t *o0 = row(k0), *o1 = row(k1), *o2 = row(k2), *o3 = row(k3);
            for (int j = 0; j < count; ++j) {
                o0[j] = output(s0);
                o1[j] = output(s1);
                o2[j] = output(s2);
                o3[j] = output(s3);
                s0 = step.apply(s0);
                s1 = step.apply(s1);
                s2 = step.apply(s2);
                s3 = step.apply(s3);
            }
        }
        state_ = step.power(count).apply(state_);
    }
    // What signedUnit() makes of a next() value: the top 24 bits, scaled to [-1, 1). The two
    // scalings of toUnit(bits) * 2 - 1 are exact powers of two, so one does; the shifted bits
    // fit an int, which the vector conversions take.
    static float signedUnitOf(uint32_t bits) { return static_cast<float>(static_cast<int32_t>(bits >> 8)) * 0x1p-23f - 1.0f; }

private:
    static uint32_t output(uint64_t old) {
        auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    static float toUnit(uint32_t bits) { return static_cast<float>(bits >> 8) * 0x1p-24f; }
    static float toSignedUnit(uint32_t bits) { return signedUnitOf(bits); }
    static constexpr uint64_t kMultiplier = pcg::kMultiplier;
    static constexpr uint64_t kIncrement = pcg::kIncrement;
    // Two steps at once: s -> m(m s + c) + c.
    static constexpr uint64_t kMultiplier2 = kMultiplier * kMultiplier;
    static constexpr uint64_t kIncrement2 = kMultiplier * kIncrement + kIncrement;
    uint64_t state_ = 0;
};

// Uniform integer in [lo, hi], both ends included. Callers draw in statements of their own:
// two draws as arguments of one call (or operands of one operator) come in an order each
// compiler picks, and the same seed would play another game.
int randomInt(int lo, int hi);
// Uniform float in [0, 1).
float random01();

}  // namespace eng
