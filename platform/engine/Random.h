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
};

// Uniform integer in [lo, hi], both ends included. Callers draw in statements of their own:
// two draws as arguments of one call (or operands of one operator) come in an order each
// compiler picks, and the same seed would play another game.
int randomInt(int lo, int hi);
// Uniform float in [0, 1).
float random01();

}  // namespace eng
