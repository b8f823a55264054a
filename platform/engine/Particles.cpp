#include "engine/Particles.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <iterator>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Json.h"
#include "engine/Trace.h"

namespace eng {

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

constexpr uint32_t kSign = 0x80000000u;
uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// The bits in which any of v[0..n) differs from `x`, OR-ed together; n is a multiple of 8.
// With x = 0, a value other than +-0 (NaN included) leaves a bit below the sign.
uint32_t differences(const float* v, int n, uint32_t x) {
#if defined(__SSE2__)
    // the compilers do not vectorise a float's bits
    const __m128i want = _mm_set1_epi32(static_cast<int>(x));
    __m128i acc = _mm_setzero_si128();
    for (int i = 0; i < n; i += 4) acc = _mm_or_si128(acc, _mm_xor_si128(_mm_castps_si128(_mm_loadu_ps(v + i)), want));
    acc = _mm_or_si128(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_or_si128(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
#else
    uint32_t d = 0;
    for (int i = 0; i < n; ++i) d |= bits(v[i]) ^ x;
    return d;
#endif
}

bool anyNonZero(const float* v, int n) { return differences(v, n, 0) << 1; }

// n is a multiple of 8 (std::fill_n stays a scalar loop).
void fillRow(float* v, int n, float value) {
    for (int i = 0; i < n; ++i) v[i] = value;
}

// std::clamp(v, 0, 1), NaN and -0 included, as the vector min and max make it (the compilers
// leave the comparisons as compares and masks). n is a multiple of 8.
#if defined(__SSE2__)
__m128 clamp01(__m128 x) { return _mm_max_ps(_mm_setzero_ps(), _mm_min_ps(_mm_set1_ps(1.0f), x)); }
#else
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
#endif

void clampAll(float* v, int n) {
#if defined(__SSE2__)
    for (int i = 0; i < n; i += 4) _mm_storeu_ps(v + i, clamp01(_mm_loadu_ps(v + i)));
#else
    for (int i = 0; i < n; ++i) v[i] = clamp01(v[i]);
#endif
}

// Each colour array moves by its change a second and stays in [0, 1].
void rampClamped(float* __restrict v, const float* __restrict delta, int n, float dt) {
#if defined(__SSE2__)
    const __m128 step = _mm_set1_ps(dt);
    for (int i = 0; i < n; i += 4)
        _mm_storeu_ps(v + i, clamp01(_mm_add_ps(_mm_loadu_ps(v + i), _mm_mul_ps(_mm_loadu_ps(delta + i), step))));
#else
    for (int i = 0; i < n; ++i) v[i] = clamp01(v[i] + delta[i] * dt);
#endif
}

void ramp(float* __restrict v, const float* __restrict delta, int n, float dt) {
    for (int i = 0; i < n; ++i) v[i] += delta[i] * dt;
}

void rampAboveZero(float* __restrict v, const float* __restrict delta, int n, float dt) {
    for (int i = 0; i < n; ++i) v[i] = std::max(0.0f, v[i] + delta[i] * dt);
}

void countDown(float* __restrict v, int n, float dt) {
    for (int i = 0; i < n; ++i) v[i] -= dt;
}

#if !defined(__SSE2__)
// Velocity and position under gravity alone.
void fall(float* __restrict vx, float* __restrict vy, float* __restrict px, float* __restrict py, int n, Vec2 gravity,
          float dt) {
    const float gx = gravity.x * dt, gy = gravity.y * dt;
    for (int i = 0; i < n; ++i) {
        vx[i] += gx;
        vy[i] += gy;
        px[i] += vx[i] * dt;
        py[i] += vy[i] * dt;
    }
}
#endif

// countDown, fall and rampClamped of the four colours, element for element the same
// operations, in one pass.
void fallAndFade(float* __restrict ttl, float* __restrict vx, float* __restrict vy, float* __restrict px,
                 float* __restrict py, float* const* colour, const float* const* delta, int n, Vec2 gravity, float dt) {
#if defined(__SSE2__)
    const __m128 step = _mm_set1_ps(dt), gx = _mm_set1_ps(gravity.x * dt), gy = _mm_set1_ps(gravity.y * dt);
    float *r = colour[0], *g = colour[1], *b = colour[2], *a = colour[3];
    const float *dr = delta[0], *dg = delta[1], *db = delta[2], *da = delta[3];
    auto fade = [&](float* v, const float* d, int i) {
        _mm_storeu_ps(v + i, clamp01(_mm_add_ps(_mm_loadu_ps(v + i), _mm_mul_ps(_mm_loadu_ps(d + i), step))));
    };
    for (int i = 0; i < n; i += 4) {
        _mm_storeu_ps(ttl + i, _mm_sub_ps(_mm_loadu_ps(ttl + i), step));
        const __m128 x = _mm_add_ps(_mm_loadu_ps(vx + i), gx), y = _mm_add_ps(_mm_loadu_ps(vy + i), gy);
        _mm_storeu_ps(vx + i, x);
        _mm_storeu_ps(vy + i, y);
        _mm_storeu_ps(px + i, _mm_add_ps(_mm_loadu_ps(px + i), _mm_mul_ps(x, step)));
        _mm_storeu_ps(py + i, _mm_add_ps(_mm_loadu_ps(py + i), _mm_mul_ps(y, step)));
        fade(r, dr, i);
        fade(g, dg, i);
        fade(b, db, i);
        fade(a, da, i);
    }
#else
    countDown(ttl, n, dt);
    fall(vx, vy, px, py, n, gravity, dt);
    for (int c = 0; c < 4; ++c) rampClamped(colour[c], delta[c], n, dt);
#endif
}

}  // namespace

ParticleSystem* ParticleSystem::createWithTotalParticles(int count) {
    return makeAutoreleasedWith<ParticleSystem>([&](ParticleSystem& p) { return p.initWithTotalParticles(count); });
}

bool ParticleSystem::init() { return initWithTotalParticles(150); }

bool ParticleSystem::initWithTotalParticles(int count) {
    if (count < 0) {
        log("ParticleSystem: total particles %d is negative; using 0", count);
        count = 0;
    }
    random_.seed(RandomEngine::nextStreamSeed());
    setTotalParticles(count);
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void ParticleSystem::setTotalParticles(int count) {
    if (count < 0) count = 0;
    total_ = count;
    if (count_ > total_) count_ = total_;
    // Rows of eight floats keep every array aligned alike for the vector loops.
    size_t capacity = (static_cast<size_t>(count) + 7) & ~size_t{7};
    if (capacity == capacity_) return;
    std::vector<float> grown(capacity * FIELD_COUNT);
    for (int f = 0; f < FIELD_COUNT; ++f)
        std::copy_n(field(static_cast<Field>(f)), count_, grown.data() + static_cast<size_t>(f) * capacity);
    pool_.swap(grown);
    capacity_ = capacity;
}

void ParticleSystem::setTexture(Texture2D* texture) { setTextureWithRect(texture, Rect()); }

void ParticleSystem::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    texture_ = texture;
    textureRect_ = rect;
}

void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = duration_;
    emitCounter_ = 0;
}

void ParticleSystem::resetSystem() {
    removing_ = false;
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    count_ = 0;
    accelerated_ = sizing_ = spinning_ = false;
    varying_ = 0;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::emit(Vec2 origin, int n) {
    for (; n > 0; n -= kBirthBatch) emitBatch(origin, std::min(n, kBirthBatch));
}

void ParticleSystem::emitBatch(Vec2 origin, int n) {
    // Worked out in whole rows of eight on the stack (the vector loops take no scalar tail),
    // then the first n of each quantity copied into the pool.
    const int m = (n + 7) & ~7;
    // Every birth's draws at once, a row per draw: row k holds the k-th draw of each birth,
    // in the order birthDraws() lists and the code below takes them. With no variance (and a
    // base other than -0) base + var * draw is base whatever the draw, so such a row is skipped
    // in the stream, not drawn.
    Varied varied[kMaxDraws];
    const int drawCount = birthDraws(varied);
    auto fixed = [](Varied v) { return v.var == 0 && !(v.base == 0 && std::signbit(v.base)); };
    uint32_t drawn = 0;
    for (int k = 0; k < drawCount; ++k)
        if (!fixed(varied[k])) drawn |= uint32_t{1} << k;
    uint32_t draws[kMaxDraws][kBirthBatch];
    random_.nextColumns(&draws[0][0], kBirthBatch, drawCount, n, drawn);
    float out[FIELD_COUNT][kBirthBatch];
    int taken = 0;
    // base + var * a draw in [-1, 1), for each birth of the batch
    auto vary = [&](float* __restrict to, float base, float var) {
        assert(bits(varied[taken].base) == bits(base) && bits(varied[taken].var) == bits(var));
        const int k = taken++;
        if (!(drawn >> k & 1)) {
            fillRow(to, m, base + var * -1.0f);
            return;
        }
        uint32_t* d = draws[k];
        std::fill(d + n, d + m, 0u);
        for (int j = 0; j < m; ++j) to[j] = base + var * Pcg32::signedUnitOf(d[j]);
    };

    float* life = out[TIME_TO_LIVE];
    vary(life, life_, lifeVar_);
    // a particle born dead still takes its draws, so the sequence does not depend on life
    float ttl[kBirthBatch];
    for (int j = 0; j < m; ++j) {
        life[j] = std::max(0.0f, life[j]);
        ttl[j] = std::max(life[j], 1e-6f);
    }

    vary(out[POS_X], sourcePos_.x, posVar_.x);
    vary(out[POS_Y], sourcePos_.y, posVar_.y);

    // one draw per component, in r, g, b, a order, start colour first; each clamped
    const float startBase[4] = {startColor_.r, startColor_.g, startColor_.b, startColor_.a};
    const float startVar[4] = {startColorVar_.r, startColorVar_.g, startColorVar_.b, startColorVar_.a};
    const float endBase[4] = {endColor_.r, endColor_.g, endColor_.b, endColor_.a};
    const float endVar[4] = {endColorVar_.r, endColorVar_.g, endColorVar_.b, endColorVar_.a};
    for (int c = 0; c < 4; ++c) {
        vary(out[RED + c], startBase[c], startVar[c]);
        clampAll(out[RED + c], m);
    }
    for (int c = 0; c < 4; ++c) {
        const float* start = out[RED + c];
        float* delta = out[DELTA_RED + c];
        vary(delta, endBase[c], endVar[c]);
        clampAll(delta, m);
        for (int j = 0; j < m; ++j) delta[j] = (delta[j] - start[j]) / ttl[j];
    }

    float* size = out[SIZE];
    float* sizeDelta = out[DELTA_SIZE];
    vary(size, startSize_, startSizeVar_);
    for (int j = 0; j < m; ++j) size[j] = std::max(0.0f, size[j]);
    const bool endSize = endSize_ != START_SIZE_EQUAL_TO_END_SIZE;
    if (!endSize) {
        fillRow(sizeDelta, m, 0.0f);
    } else {
        vary(sizeDelta, endSize_, endSizeVar_);
        for (int j = 0; j < m; ++j) sizeDelta[j] = (std::max(0.0f, sizeDelta[j]) - size[j]) / ttl[j];
    }

    float* rotation = out[ROTATION];
    float* spin = out[DELTA_ROTATION];
    vary(rotation, startSpin_, startSpinVar_);
    vary(spin, endSpin_, endSpinVar_);
    for (int j = 0; j < m; ++j) spin[j] = (spin[j] - rotation[j]) / ttl[j];

    fillRow(out[ORIGIN_X], m, origin.x);
    fillRow(out[ORIGIN_Y], m, origin.y);

    float* ma = out[MODE_A];
    float* mb = out[MODE_B];
    float* mc = out[MODE_C];
    float* md = out[MODE_D];
    vary(ma, angle_, angleVar_);
    for (int j = 0; j < m; ++j) ma[j] *= kDegToRad;
    if (mode_ == Mode::GRAVITY) {
        // speed, then radial and tangential acceleration
        vary(mb, speed_, speedVar_);
        vary(mc, radialAccel_, radialAccelVar_);
        vary(md, tangentialAccel_, tangentialAccelVar_);
        for (int j = 0; j < n; ++j) {
            const float a = ma[j];
            Vec2 dir = Vec2(std::cos(a), std::sin(a)) * mb[j];
            ma[j] = dir.x;
            mb[j] = dir.y;
        }
        if (rotationIsDir_)
            for (int j = 0; j < n; ++j) rotation[j] = -std::atan2(mb[j], ma[j]) / kDegToRad;
    } else {
        // start radius, the end radius unless it equals the start, turn per second
        vary(mc, startRadius_, startRadiusVar_);
        if (endRadius_ == START_RADIUS_EQUAL_TO_END_RADIUS)
            std::copy_n(mc, m, md);
        else
            vary(md, endRadius_, endRadiusVar_);
        vary(mb, rotatePerSecond_, rotatePerSecondVar_);
        for (int j = 0; j < m; ++j) {
            mb[j] *= kDegToRad;
            md[j] = (md[j] - mc[j]) / ttl[j];
        }
    }
    assert(taken == drawCount);

    // Past the n births every row repeats the first, so the checks below may read whole rows.
    for (auto& row : out) std::fill(row + n, row + m, row[0]);
    // adding a zero change would also turn -0 into +0 (and NaN stays NaN either way)
    const bool turns = mode_ == Mode::GRAVITY && rotationIsDir_;
    if (turns || anyNonZero(spin, m) || (differences(rotation, m, 0) & kSign)) spinning_ = true;
    if (endSize && anyNonZero(sizeDelta, m)) sizing_ = true;
    if (mode_ == Mode::GRAVITY && (anyNonZero(mc, m) || anyNonZero(md, m))) accelerated_ = true;
    for (int f = 0; f < FIELD_COUNT; ++f) {
        const float* v = out[f];
        std::copy_n(v, n, field(static_cast<Field>(f)) + count_);
        const uint32_t bit = uint32_t{1} << f;
        if (varying_ & bit) continue;
        if (count_ == 0) same_[f] = v[0];
        if (differences(v, m, bits(same_[f]))) varying_ |= bit;
    }
    count_ += n;
}

int ParticleSystem::birthDraws(Varied* out) const {
    int n = 0;
    auto add = [&](float base, float var) { out[n++] = {base, var}; };
    add(life_, lifeVar_);
    add(sourcePos_.x, posVar_.x);
    add(sourcePos_.y, posVar_.y);
    for (const auto& [c, v] : {std::pair{startColor_, startColorVar_}, {endColor_, endColorVar_}}) {
        add(c.r, v.r);
        add(c.g, v.g);
        add(c.b, v.b);
        add(c.a, v.a);
    }
    add(startSize_, startSizeVar_);
    if (endSize_ != START_SIZE_EQUAL_TO_END_SIZE) add(endSize_, endSizeVar_);
    add(startSpin_, startSpinVar_);
    add(endSpin_, endSpinVar_);
    add(angle_, angleVar_);
    if (mode_ == Mode::GRAVITY) {
        add(speed_, speedVar_);
        add(radialAccel_, radialAccelVar_);
        add(tangentialAccel_, tangentialAccelVar_);
    } else {
        add(startRadius_, startRadiusVar_);
        if (endRadius_ != START_RADIUS_EQUAL_TO_END_RADIUS) add(endRadius_, endRadiusVar_);
        add(rotatePerSecond_, rotatePerSecondVar_);
    }
    assert(n <= kMaxDraws);
    return n;
}

void ParticleSystem::moveParticles(float dt) {
    // Whole rows of eight (the arrays are as long): a count the compiler knows to be a multiple
    // of its vector width takes the vector loops without a scalar tail. The entries past the
    // live ones are free slots, rewritten whole at a birth.
    const int n = (count_ + 7) & ~7;
    auto changes = [&](Field f) { varying_ |= uint32_t{1} << f; };
    for (Field f : {TIME_TO_LIVE, POS_X, POS_Y, MODE_A, MODE_B, RED, GREEN, BLUE, ALPHA}) changes(f);

    float* px = field(POS_X);
    float* py = field(POS_Y);
    float* ma = field(MODE_A);
    float* mb = field(MODE_B);
    const float* mc = field(MODE_C);
    const float* md = field(MODE_D);
    float* colour[4] = {field(RED), field(GREEN), field(BLUE), field(ALPHA)};
    const float* colourDelta[4] = {field(DELTA_RED), field(DELTA_GREEN), field(DELTA_BLUE), field(DELTA_ALPHA)};
    if (mode_ == Mode::GRAVITY && !accelerated_) {
        // No radial or tangential pull on any particle: gravity alone, and the colours, in
        // one pass.
        fallAndFade(field(TIME_TO_LIVE), ma, mb, px, py, colour, colourDelta, n, gravity_, dt);
    } else {
        countDown(field(TIME_TO_LIVE), n, dt);
        if (mode_ == Mode::GRAVITY) {
            for (int i = 0; i < n; ++i) {
                Vec2 pos(px[i], py[i]), radial;
                float len = pos.length();
                if (len > 0) radial = pos * (1.0f / len);
                Vec2 tangential(-radial.y, radial.x);
                Vec2 accel = radial * mc[i] + tangential * md[i] + gravity_;
                ma[i] += accel.x * dt;
                mb[i] += accel.y * dt;
                px[i] += ma[i] * dt;
                py[i] += mb[i] * dt;
            }
        } else {
            float* radius = field(MODE_C);
            changes(MODE_C);
            for (int i = 0; i < n; ++i) {
                ma[i] += mb[i] * dt;
                radius[i] += md[i] * dt;
                px[i] = -std::cos(ma[i]) * radius[i];
                py[i] = -std::sin(ma[i]) * radius[i];
            }
        }
        for (int c = 0; c < 4; ++c) rampClamped(colour[c], colourDelta[c], n, dt);
    }

    // Sizes are born >= +0 and a zero change times a finite dt leaves them as they are; so it
    // does rotations not born -0.
    const bool finite = std::isfinite(dt);
    if (sizing_ || !finite) {
        rampAboveZero(field(SIZE), field(DELTA_SIZE), n, dt);
        changes(SIZE);
    }
    if (spinning_ || !finite) {
        ramp(field(ROTATION), field(DELTA_ROTATION), n, dt);
        changes(ROTATION);
    }
}

void ParticleSystem::removeDead() {
    // The last live particle takes a dead one's place (the order of particles carries no
    // meaning): a dead one pulled in from the end is passed over for the next. The moves are
    // worked out on a mask of the dead alone, then made field by field, in the fields where
    // the particles differ.
    const float* ttl = field(TIME_TO_LIVE);
    int count = count_;
    const auto words = static_cast<size_t>(count + 63) / 64;
    deadBits_.resize(words);
    uint64_t* dead = deadBits_.data();
    for (size_t w = 0; w < words; ++w) {
        // whole rows of eight: the entries past the live ones are masked off below
        const float* t = ttl + w * 64;
        const int end = std::min(64, count - static_cast<int>(w * 64));
        uint64_t bits = 0;
#if defined(__SSE2__)
        const __m128 zero = _mm_setzero_ps();
        for (int b = 0; b < end; b += 4)
            bits |= static_cast<uint64_t>(_mm_movemask_ps(_mm_cmpngt_ps(_mm_loadu_ps(t + b), zero))) << b;
#else
        for (int b = 0; b < end; ++b) bits |= static_cast<uint64_t>(!(t[b] > 0)) << b;
#endif
        dead[w] = end < 64 ? bits & ((uint64_t{1} << end) - 1) : bits;
    }
    auto isDead = [&](int i) { return (dead[i >> 6] >> (i & 63)) & 1; };
    // The first dead particle from i on, or `count` if none comes before it.
    auto nextDead = [&](int i) {
        auto w = static_cast<size_t>(i >> 6);
        if (static_cast<int>(w * 64) >= count) return count;
        uint64_t bits = dead[w] & (~uint64_t{0} << (i & 63));
        while (!bits) {
            if (static_cast<int>(++w * 64) >= count) return count;
            bits = dead[w];
        }
        return std::min(count, static_cast<int>(w * 64) + std::countr_zero(bits));
    };
    moves_.clear();
    for (int i = nextDead(0); i < count; i = nextDead(i + 1)) {
        int last;
        do last = --count;
        while (last > i && isDead(last));
        if (last == i) break;
        moves_.push_back({i, last});
    }
    count_ = count;
    if (!moves_.empty()) {
        // Four fields a pass over the moves (the list is read a quarter as often); a field
        // left over repeats one already done, which copies the same values again.
        float* fields[FIELD_COUNT];
        int k = 0;
        for (int f = 0; f < FIELD_COUNT; ++f)
            if (varying_ >> f & 1) fields[k++] = field(static_cast<Field>(f));
        for (int f = 0; f < k; f += 4) {
            float* a = fields[f];
            float* b = fields[std::min(f + 1, k - 1)];
            float* c = fields[std::min(f + 2, k - 1)];
            float* d = fields[std::min(f + 3, k - 1)];
            for (const Move& mv : moves_) {
                a[mv.to] = a[mv.from];
                b[mv.to] = b[mv.from];
                c[mv.to] = c[mv.from];
                d[mv.to] = d[mv.from];
            }
        }
    }
    if (count_ == 0) {
        accelerated_ = sizing_ = spinning_ = false;
        varying_ = 0;
    }
}

void ParticleSystem::update(float dt) {
    if (removing_) return;
    if (active_ && emissionRate_ > 0) {
        float rate = 1.0f / emissionRate_;
        if (count_ < total_) emitCounter_ += dt;
        if (count_ < total_ && emitCounter_ > rate) {
            // where the emitter stands, worked out once for the whole frame's births
            Vec2 origin;
            switch (positionType_) {
                case PositionType::FREE: origin = convertToWorldSpace(Vec2()); break;
                case PositionType::RELATIVE: origin = position_; break;
                case PositionType::GROUPED: break;
            }
            int births = 0;
            for (; count_ + births < total_ && emitCounter_ > rate; ++births) emitCounter_ -= rate;
            emit(origin, births);
        }
        // a full pool does not save up a burst for later
        if (count_ >= total_) emitCounter_ = 0;
    }
    if (active_) {
        elapsed_ += dt;
        if (duration_ != DURATION_INFINITY && elapsed_ + static_cast<float>(kTimeEpsilon) >= duration_) stopSystem();
    }

    // Every particle moves, then those whose time ran out go: the same as testing each first.
    moveParticles(dt);
    removeDead();

    if (!active_ && count_ == 0 && autoRemove_ && parent_) {
        // Removal runs inside this node's own update: keep it alive to the end of the frame.
        removing_ = true;
        retain();
        autorelease();
        removeFromParent();
    }
}

const Particle* ParticleSystem::getParticles() const {
    drawn_.resize(static_cast<size_t>(count_));
    for (int i = 0; i < count_; ++i) {
        Particle& p = drawn_[static_cast<size_t>(i)];
        p.pos = {field(POS_X)[i], field(POS_Y)[i]};
        p.origin = {field(ORIGIN_X)[i], field(ORIGIN_Y)[i]};
        p.color = {field(RED)[i], field(GREEN)[i], field(BLUE)[i], field(ALPHA)[i]};
        p.size = field(SIZE)[i];
        p.rotation = field(ROTATION)[i];
        p.timeToLive = field(TIME_TO_LIVE)[i];
    }
    return drawn_.data();
}

Vec2 ParticleSystem::getParticlePosition(int i) const {
    return getParticlePosition(i, positionType_ == PositionType::FREE ? getWorldToNodeTransform() : AffineTransform());
}

Vec2 ParticleSystem::getParticlePosition(int i, const AffineTransform& worldToNode) const {
    if (i < 0 || i >= count_) return {};
    Vec2 pos(field(POS_X)[i], field(POS_Y)[i]);
    Vec2 origin(field(ORIGIN_X)[i], field(ORIGIN_Y)[i]);
    switch (positionType_) {
        case PositionType::FREE: return worldToNode.apply(origin) + pos;
        case PositionType::RELATIVE: return pos + (origin - position_);
        case PositionType::GROUPED: break;
    }
    return pos;
}

void ParticleSystem::describe(JsonWriter& w) const {
    Node::describe(w);
    w.field("particles", count_);
}

// --- presets
//
// Each look is one row of the table below. Every preset flies under gravity and keeps its
// size; a row says the rest.

namespace {

// How a preset's emission rate follows from the rest of its row.
enum class Rate {
    PER_LIFE,  // a full pool turns over once per life
    BURST,     // the whole pool leaves within the emission time: a burst, not a stream
    FIXED,     // so many a second, whatever the pool
};

struct Emission {
    Rate rate;
    float perSecond;  // FIXED only
};

constexpr Emission kPerLife{Rate::PER_LIFE, 0};
constexpr Emission kBurst{Rate::BURST, 0};
constexpr Emission fixedRate(float perSecond) { return {Rate::FIXED, perSecond}; }

// Where particles are born round the emitter: a box of half-sizes x and y, or a line as wide
// as the window, read when the system is made.
struct Spread {
    float x = 0, y = 0;
    bool acrossWindow = false;
};

constexpr Spread kAcrossWindow{0, 0, true};

constexpr float kEndless = ParticleSystem::DURATION_INFINITY;

enum PresetId { FIRE, FIREWORKS, SUN, GALAXY, FLOWER, METEOR, SPIRAL, EXPLOSION, SMOKE, SNOW, RAIN, PRESET_COUNT };

struct Preset {
    PresetId id;
    int total;  // pool size of create()
    float duration;
    Emission emission;
    Vec2 gravity;
    float angle, angleVar, speed, speedVar;
    float radialAccel, radialAccelVar, tangentialAccel, tangentialAccelVar;
    Spread spread;
    float life, lifeVar, startSize, startSizeVar;
    bool additive;
    Color4F startColor, startColorVar, endColor, endColorVar;
};

// Galaxy and flower are pulled in and pushed sideways, so they wind into a swirl; the meteor's
// steady pull up and to the left draws the tail behind a head moving the other way.
constexpr Preset kPresets[] = {
    // id        total  duration  emission        gravity        angle ±     speed ±      radial ±  tangential ± spread
    //           life ±        size ±       additive
    //           start colour ±                                      end colour ±
    {FIRE,        260,  kEndless, kPerLife,       {0, 0},         90,  12,    65,  18,      0, 0,     0, 0,    {36, 16},
                 2.6f, 0.3f,   50,   12,    true,
                 {0.8f, 0.28f, 0.1f, 1},   {0.05f, 0.05f, 0, 0},     {0, 0, 0, 1},             {0, 0, 0, 0}},
    {FIREWORKS,  1200,  kEndless, kPerLife,       {0, -95},       90,  22,   175,  45,      0, 0,     0, 0,    {0, 0},
                 3.4f, 0.9f,    9, 2.5f,    false,
                 {0.55f, 0.5f, 0.5f, 1},   {0.45f, 0.5f, 0.5f, 0.1f}, {0.1f, 0.1f, 0.1f, 0.25f}, {0.1f, 0.1f, 0.1f, 0.2f}},
    {SUN,         320,  kEndless, kPerLife,       {0, 0},         90, 360,    22,   6,      0, 0,     0, 0,    {0, 0},
                 1.1f, 0.45f,  32,    9,    true,
                 {0.78f, 0.3f, 0.1f, 1},   {0, 0, 0, 0},             {0, 0, 0, 1},             {0, 0, 0, 0}},
    {GALAXY,      220,  kEndless, kPerLife,       {0, 0},         90, 360,    58,  12,    -75, 0,    85, 0,    {0, 0},
                 3.8f, 0.9f,   36,    9,    true,
                 {0.15f, 0.25f, 0.8f, 1},  {0, 0, 0.2f, 0.1f},       {0, 0, 0, 1},             {0, 0, 0, 0}},
    {FLOWER,      240,  kEndless, kPerLife,       {0, 0},         90, 360,    78,  12,    -55, 0,    18, 0,    {0, 0},
                 3.9f, 0.8f,   28,    9,    true,
                 {0.5f, 0.5f, 0.5f, 1},    {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 1},             {0, 0, 0, 0}},
    {METEOR,      160,  kEndless, kPerLife,       {-190, 210},    90, 360,    16,   5,      0, 0,     0, 0,    {0, 0},
                 1.9f, 0.9f,   58,   11,    true,
                 {0.2f, 0.42f, 0.72f, 1},  {0, 0, 0.2f, 0.1f},       {0, 0, 0, 1},             {0, 0, 0, 0}},
    {SPIRAL,      480,  kEndless, kPerLife,       {0, 0},         90,   0,   140,   0,   -360, 0,    48, 0,    {0, 0},
                 11,   0,      21,    0,    false,
                 {0.5f, 0.5f, 0.5f, 1},    {0.5f, 0.5f, 0.5f, 0},    {0.5f, 0.5f, 0.5f, 1},    {0.5f, 0.5f, 0.5f, 0}},
    {EXPLOSION,   650,  0.12f,    kBurst,         {0, 0},         90, 360,    75,  38,      0, 0,     0, 0,    {0, 0},
                 4.5f, 1.8f,   14,    9,    false,
                 {0.72f, 0.12f, 0.22f, 1}, {0.5f, 0.5f, 0.5f, 0},    {0.5f, 0.5f, 0.5f, 0},    {0.5f, 0.5f, 0.5f, 0}},
    {SMOKE,       180,  kEndless, kPerLife,       {0, 0},         90,   6,    27,   9,      0, 0,     0, 0,    {22, 0},
                 3.8f, 1.1f,   58,   11,    false,
                 {0.8f, 0.8f, 0.8f, 1},    {0.03f, 0.03f, 0.03f, 0}, {0, 0, 0, 1},             {0, 0, 0, 0}},
    {SNOW,        650,  kEndless, fixedRate(11),  {0, -1.2f},    -90,   6,     6, 1.5f,     0, 1,     0, 1,    kAcrossWindow,
                 42,   14,      9,    4,    false,
                 {1, 1, 1, 1},             {0, 0, 0, 0},             {1, 1, 1, 0},             {0, 0, 0, 0}},
    {RAIN,        900,  kEndless, fixedRate(22),  {9, -11},      -90,   4,   135,  28,      0, 1,     0, 1,    kAcrossWindow,
                 4.4f, 0,     4.5f,   2,    false,
                 {0.72f, 0.82f, 1, 1},     {0, 0, 0, 0},             {0.72f, 0.82f, 1, 0.5f},  {0, 0, 0, 0}},
};

constexpr bool presetsInIdOrder() {
    for (int i = 0; i < PRESET_COUNT; ++i)
        if (kPresets[i].id != i) return false;
    return true;
}
static_assert(std::size(kPresets) == PRESET_COUNT && presetsInIdOrder(), "one preset row per id, in id order");

Size winSize() { return Director::getInstance()->getWinSize(); }

void applyPreset(ParticleSystem& ps, const Preset& p) {
    ps.setDuration(p.duration);
    ps.setEmitterMode(ParticleSystem::Mode::GRAVITY);
    ps.setGravity(p.gravity);
    ps.setAngle(p.angle);
    ps.setAngleVar(p.angleVar);
    ps.setSpeed(p.speed);
    ps.setSpeedVar(p.speedVar);
    ps.setRadialAccel(p.radialAccel);
    ps.setRadialAccelVar(p.radialAccelVar);
    ps.setTangentialAccel(p.tangentialAccel);
    ps.setTangentialAccelVar(p.tangentialAccelVar);
    ps.setPosVar(Vec2(p.spread.acrossWindow ? winSize().width * 0.5f : p.spread.x, p.spread.y));
    ps.setLife(p.life);
    ps.setLifeVar(p.lifeVar);
    ps.setStartSize(p.startSize);
    ps.setStartSizeVar(p.startSizeVar);
    ps.setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    ps.setStartColor(p.startColor);
    ps.setStartColorVar(p.startColorVar);
    ps.setEndColor(p.endColor);
    ps.setEndColorVar(p.endColorVar);
    ps.setBlendAdditive(p.additive);
    float total = static_cast<float>(ps.getTotalParticles());
    switch (p.emission.rate) {
        case Rate::PER_LIFE: ps.setEmissionRate(total / p.life); break;
        case Rate::BURST: ps.setEmissionRate(total / p.duration); break;
        case Rate::FIXED: ps.setEmissionRate(p.emission.perSecond); break;
    }
}

template <class T>
T* createPreset(int count, bool useCount) {
    return makeAutoreleasedWith<T>([&](T& p) { return useCount ? p.initWithTotalParticles(count) : p.init(); });
}

}  // namespace

#define KW_PRESET(Name, id)                                                                      \
    Name* Name::create() { return createPreset<Name>(0, false); }                               \
    Name* Name::createWithTotalParticles(int count) { return createPreset<Name>(count, true); } \
    bool Name::init() { return initWithTotalParticles(kPresets[id].total); }                    \
    bool Name::initWithTotalParticles(int count) {                                              \
        if (!ParticleSystem::initWithTotalParticles(count)) return false;                       \
        applyPreset(*this, kPresets[id]);                                                       \
        return true;                                                                            \
    }

KW_PRESET(ParticleFire, FIRE)
KW_PRESET(ParticleFireworks, FIREWORKS)
KW_PRESET(ParticleSun, SUN)
KW_PRESET(ParticleGalaxy, GALAXY)
KW_PRESET(ParticleFlower, FLOWER)
KW_PRESET(ParticleMeteor, METEOR)
KW_PRESET(ParticleSpiral, SPIRAL)
KW_PRESET(ParticleExplosion, EXPLOSION)
KW_PRESET(ParticleSmoke, SMOKE)
KW_PRESET(ParticleSnow, SNOW)
KW_PRESET(ParticleRain, RAIN)

#undef KW_PRESET

}  // namespace eng
