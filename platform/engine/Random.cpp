#include "engine/Random.h"

namespace eng {

namespace {
uint32_t g_seed = 5489u;
}

std::mt19937& RandomEngine::engine() {
    static std::mt19937 e(g_seed);
    return e;
}

void RandomEngine::seed(uint32_t s) {
    g_seed = s;
    engine().seed(s);
}

void RandomEngine::seedFromDevice() {
    std::random_device rd;
    seed(rd());
}

uint32_t RandomEngine::lastSeed() { return g_seed; }

int randomInt(int lo, int hi) {
    if (hi < lo) std::swap(lo, hi);
    std::uniform_int_distribution<int> d(lo, hi);
    return d(RandomEngine::engine());
}

float random01() {
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    float v = d(RandomEngine::engine());
    // libstdc++ can return 1.0f for floats through rounding; keep the half-open range
    return v < 1.0f ? v : 0.0f;
}

}  // namespace eng
