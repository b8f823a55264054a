// The one shared random engine of the game: a 32-bit Mersenne Twister.
#pragma once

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

private:
    static uint32_t output(uint64_t old) {
        auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    static float toUnit(uint32_t bits) { return static_cast<float>(bits >> 8) * 0x1p-24f; }
    static float toSignedUnit(uint32_t bits) { return toUnit(bits) * 2.0f - 1.0f; }
    static constexpr uint64_t kMultiplier = 6364136223846793005ULL;
    static constexpr uint64_t kIncrement = 1442695040888963407ULL;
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
