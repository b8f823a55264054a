#include "engine/Particles.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Json.h"
#include "engine/Random.h"
#include "engine/Trace.h"

namespace eng {

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

float random11() { return random01() * 2.0f - 1.0f; }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Color4F bornColor(const Color4F& base, const Color4F& var) {
    // one draw per component, in r, g, b, a order, so seeded runs repeat
    float r = clamp01(base.r + var.r * random11());
    float g = clamp01(base.g + var.g * random11());
    float b = clamp01(base.b + var.b * random11());
    float a = clamp01(base.a + var.a * random11());
    return {r, g, b, a};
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
    pool_.resize(static_cast<size_t>(count));
    if (count_ > total_) count_ = total_;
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
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::emitOne() {
    Particle& p = pool_[static_cast<size_t>(count_++)];

    p.timeToLive = std::max(0.0f, life_ + lifeVar_ * random11());
    // a particle born dead still takes its draws, so the sequence does not depend on life
    float ttl = std::max(p.timeToLive, 1e-6f);

    p.pos.x = sourcePos_.x + posVar_.x * random11();
    p.pos.y = sourcePos_.y + posVar_.y * random11();

    Color4F start = bornColor(startColor_, startColorVar_);
    Color4F end = bornColor(endColor_, endColorVar_);
    p.color = start;
    p.deltaColor = {(end.r - start.r) / ttl, (end.g - start.g) / ttl, (end.b - start.b) / ttl,
                    (end.a - start.a) / ttl};

    float startSize = std::max(0.0f, startSize_ + startSizeVar_ * random11());
    p.size = startSize;
    if (endSize_ == START_SIZE_EQUAL_TO_END_SIZE) {
        p.deltaSize = 0;
    } else {
        float endSize = std::max(0.0f, endSize_ + endSizeVar_ * random11());
        p.deltaSize = (endSize - startSize) / ttl;
    }

    float startSpin = startSpin_ + startSpinVar_ * random11();
    float endSpin = endSpin_ + endSpinVar_ * random11();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / ttl;

    switch (positionType_) {
        case PositionType::FREE: p.origin = convertToWorldSpace(Vec2()); break;
        case PositionType::RELATIVE: p.origin = position_; break;
        case PositionType::GROUPED: p.origin = Vec2(); break;
    }

    float a = (angle_ + angleVar_ * random11()) * kDegToRad;
    if (mode_ == Mode::GRAVITY) {
        float s = speed_ + speedVar_ * random11();
        p.dir = Vec2(std::cos(a), std::sin(a)) * s;
        p.radialAccel = radialAccel_ + radialAccelVar_ * random11();
        p.tangentialAccel = tangentialAccel_ + tangentialAccelVar_ * random11();
        if (rotationIsDir_) p.rotation = -std::atan2(p.dir.y, p.dir.x) / kDegToRad;
    } else {
        float startRadius = startRadius_ + startRadiusVar_ * random11();
        float endRadius = endRadius_ == START_RADIUS_EQUAL_TO_END_RADIUS
                              ? startRadius
                              : endRadius_ + endRadiusVar_ * random11();
        p.radius = startRadius;
        p.deltaRadius = (endRadius - startRadius) / ttl;
        p.angle = a;
        p.degreesPerSecond = (rotatePerSecond_ + rotatePerSecondVar_ * random11()) * kDegToRad;
    }
}

void ParticleSystem::update(float dt) {
    if (removing_) return;
    if (active_ && emissionRate_ > 0) {
        float rate = 1.0f / emissionRate_;
        if (count_ < total_) emitCounter_ += dt;
        while (count_ < total_ && emitCounter_ > rate) {
            emitOne();
            emitCounter_ -= rate;
        }
        // a full pool does not save up a burst for later
        if (count_ >= total_) emitCounter_ = 0;
    }
    if (active_) {
        elapsed_ += dt;
        if (duration_ != DURATION_INFINITY && elapsed_ + static_cast<float>(kTimeEpsilon) >= duration_) stopSystem();
    }

    for (int i = 0; i < count_;) {
        Particle& p = pool_[static_cast<size_t>(i)];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // swap the last live particle in; the order of particles carries no meaning
            p = pool_[static_cast<size_t>(--count_)];
            continue;
        }
        if (mode_ == Mode::GRAVITY) {
            Vec2 radial;
            float len = p.pos.length();
            if (len > 0) radial = p.pos * (1.0f / len);
            Vec2 tangential(-radial.y, radial.x);
            Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + gravity_;
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
        }
        p.color.r = clamp01(p.color.r + p.deltaColor.r * dt);
        p.color.g = clamp01(p.color.g + p.deltaColor.g * dt);
        p.color.b = clamp01(p.color.b + p.deltaColor.b * dt);
        p.color.a = clamp01(p.color.a + p.deltaColor.a * dt);
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    if (!active_ && count_ == 0 && autoRemove_ && parent_) {
        // Removal runs inside this node's own update: keep it alive to the end of the frame.
        removing_ = true;
        retain();
        autorelease();
        removeFromParent();
    }
}

Vec2 ParticleSystem::getParticlePosition(int i) const {
    return getParticlePosition(i, positionType_ == PositionType::FREE ? getWorldToNodeTransform() : AffineTransform());
}

Vec2 ParticleSystem::getParticlePosition(int i, const AffineTransform& worldToNode) const {
    if (i < 0 || i >= count_) return {};
    const Particle& p = pool_[static_cast<size_t>(i)];
    switch (positionType_) {
        case PositionType::FREE: return worldToNode.apply(p.origin) + p.pos;
        case PositionType::RELATIVE: return p.pos + (p.origin - position_);
        case PositionType::GROUPED: break;
    }
    return p.pos;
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
