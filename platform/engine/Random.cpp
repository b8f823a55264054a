#include "engine/Random.h"

namespace eng {

namespace {
uint32_t g_seed = 5489u;
uint64_t g_streams = 0;  // handed out since the last seed
}

std::mt19937& RandomEngine::engine() {
    static std::mt19937 e(g_seed);
    return e;
}

void RandomEngine::seed(uint32_t s) {
    g_seed = s;
    g_streams = 0;
    engine().seed(s);
}

void RandomEngine::seedFromDevice() {
    std::random_device rd;
    seed(rd());
}

uint32_t RandomEngine::lastSeed() { return g_seed; }

uint64_t RandomEngine::nextStreamSeed() {
    // splitmix64 of (seed, index): neighbouring streams start far apart.
    uint64_t z = (static_cast<uint64_t>(g_seed) << 32 | (g_streams++ & 0xffffffffu)) + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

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
