#include "engine/Particles.h"

#include <algorithm>
#include <cmath>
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
    auto* p = new ParticleSystem();
    if (!p->initWithTotalParticles(count)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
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
// Rates are set so that a full pool turns over once per life (or, for the bursts, within
// their short emission time).

namespace {

template <class T>
T* createPreset(int count, bool useCount) {
    auto* p = new T();
    bool ok = useCount ? p->initWithTotalParticles(count) : p->init();
    if (!ok) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

Size winSize() { return Director::getInstance()->getWinSize(); }

}  // namespace

#define KW_PRESET_FACTORIES(Name, defaultCount)                                                  \
    Name* Name::create() { return createPreset<Name>(0, false); }                               \
    Name* Name::createWithTotalParticles(int count) { return createPreset<Name>(count, true); } \
    bool Name::init() { return initWithTotalParticles(defaultCount); }

KW_PRESET_FACTORIES(ParticleFire, 260)
KW_PRESET_FACTORIES(ParticleFireworks, 1200)
KW_PRESET_FACTORIES(ParticleSun, 320)
KW_PRESET_FACTORIES(ParticleGalaxy, 220)
KW_PRESET_FACTORIES(ParticleFlower, 240)
KW_PRESET_FACTORIES(ParticleMeteor, 160)
KW_PRESET_FACTORIES(ParticleSpiral, 480)
KW_PRESET_FACTORIES(ParticleExplosion, 650)
KW_PRESET_FACTORIES(ParticleSmoke, 180)
KW_PRESET_FACTORIES(ParticleSnow, 650)
KW_PRESET_FACTORIES(ParticleRain, 900)

#undef KW_PRESET_FACTORIES

bool ParticleFire::initWithTotalParticles(int count) {
    if (!ParticleSystem::initWithTotalParticles(count)) return false;
    duration_ = DURATION_INFINITY;
    mode_ = Mode::GRAVITY;
    gravity_ = Vec2(0, 0);
    angle_ = 90;
    angleVar_ = 12;
    speed_ = 65;
    speedVar_ = 18;
    radialAccel_ = 0;
    tangentialAccel_ = 0;
    posVar_ = Vec2(36, 16);
    life_ = 2.6f;
    lifeVar_ = 0.3f;
    startSize_ = 50;
    startSizeVar_ = 12;
    endSize_ = START_SIZE_EQUAL_TO_END_SIZE;
    startColor_ = {0.8f, 0.28f, 0.1f, 1};
    startColorVar_ = {0.05f, 0.05f, 0, 0};
    endColor_ = {0, 0, 0, 1};
    endColorVar_ = {0, 0, 0, 0};
    additive_ = true;
    emissionRate_ = static_cast<float>(total_) / life_;
    return true;
}

bool ParticleFireworks::initWithTotalParticles(int count) {
    if (!ParticleSystem::initWithTotalParticles(count)) return false;
    duration_ = DURATION_INFINITY;
    mode_ = Mode::GRAVITY;
    gravity_ = Vec2(0, -95);
    angle_ = 90;
    angleVar_ = 22;
    speed_ = 175;
    speedVar_ = 45;
    radialAccel_ = 0;
    tangentialAccel_ = 0;
    life_ = 3.4f;
    lifeVar_ = 0.9f;
    startSize_ = 9;
    startSizeVar_ = 2.5f;
    endSize_ = START_SIZE_EQUAL_TO_END_SIZE;
    startColor_ = {0.55f, 0.5f, 0.5f, 1};
    startColorVar_ = {0.45f, 0.5f, 0.5f, 0.1f};
    endColor_ = {0.1f, 0.1f, 0.1f, 0.25f};
    endColorVar_ = {0.1f, 0.1f, 0.1f, 0.2f};
    additive_ = false;
    emissionRate_ = static_cast<float>(total_) / life_;
    return true;
}

bool ParticleSun::initWithTotalParticles(int count) {
    if (!ParticleSystem::initWithTotalParticles(count)) return false;
    duration_ = DURATION_INFINITY;
    mode_ = Mode::GRAVITY;
    gravity_ = Vec2(0, 0);
    angle_ = 90;
    angleVar_ = 360;
    speed_ = 22;
    speedVar_ = 6;
    radialAccel_ = 0;
    tangentialAccel_ = 0;
    life_ = 1.1f;
    lifeVar_ = 0.45f;
    startSize_ = 32;
    startSizeVar_ = 9;
    endSize_ = START_SIZE_EQUAL_TO_END_SIZE;
    startColor_ = {0.78f, 0.3f, 0.1f, 1};
    startColorVar_ = {0, 0, 0, 0};
    endColor_ = {0, 0, 0, 1};
    endColorVar_ = {0, 0, 0, 0};
    additive_ = true;
    emissionRate_ = static_cast<float>(total_) / life_;
    return true;
}

bool ParticleGalaxy::initWithTotalParticles(int count) {
    if (!ParticleSystem::initWithTotalParticles(count)) return false;
    duration_ = DURATION_INFINITY;
    mode_ = Mode::GRAVITY;
    gravity_ = Vec2(0, 0);
    angle_ = 90;
    angleVar_ = 360;
    speed_ = 58;
    speedVar_ = 12;
    // pulled in and pushed sideways: the particles wind into a swirl
    radialAccel_ = -75;
    radialAccelVar_ = 0;
    tangentialAccel_ = 85;
    tangentialAccelVar_ = 0;
    life_ = 3.8f;
    lifeVar_ = 0.9f;
    startSize_ = 36;
    startSizeVar_ = 9;
    endSize_ = START_SIZE_EQUAL_TO_END_SIZE;
    startColor_ = {0.15f, 0.25f, 0.8f, 1};
    startColorVar_ = {0, 0, 0.2f, 0.1f};
    endColor_ = {0, 0, 0, 1};
    endColorVar_ = {0, 0, 0, 0};
    additive_ = true;
    emissionRate_ = static_cast<float>(total_) / life_;
    return true;
}

bool ParticleFlower::initWithTotalParticles(int count) {
    if (!ParticleSystem::initWithTotalParticles(count)) return false;
    duration_ = DURATION_INFINITY;
    mode_ = Mode::GRAVITY;
    gravity_ = Vec2(0, 0);
    angle_ = 90;
    angleVar_ = 360;
    speed_ = 78;
    speedVar_ = 12;
    radialAccel_ = -55;
    radialAccelVar_ = 0;
    tangentialAccel_ = 18;
    tangentialAccelVar_ = 0;
    life_ = 3.9f;
    lifeVar_ = 0.8f;
    startSize_ = 28;
    startSizeVar_ = 9;
    endSize_ = START_SIZE_EQUAL_TO_END_SIZE;
    startColor_ = {0.5f, 0.5f, 0.5f, 1};
    startColorVar_ = {0.5f, 0.5f, 0.5f, 0.5f};
    endColor_ = {0, 0, 0, 1};
    endColorVar_ = {0, 0, 0, 0};
    additive_ = true;
    emissionRate_ = static_cast<float>(total_) / life_;
    return true;
}

bool ParticleMeteor::initWithTotalParticles(int count) {
    if (!ParticleSystem::initWithTotalParticles(count)) return false;
    duration_ = DURATION_INFINITY;
    mode_ = Mode::GRAVITY;
    // a steady pull up and to the left draws the tail behind a head moving the other way
    gravity_ = Vec2(-190, 210);
    angle_ = 90;
    angleVar_ = 360;
    speed_ = 16;
    speedVar_ = 5;
    radialAccel_ = 0;
    tangentialAccel_ = 0;
    life_ = 1.9f;
    lifeVar_ = 0.9f;
    startSize_ = 58;
    startSizeVar_ = 11;
    endSize_ = START_SIZE_EQUAL_TO_END_SIZE;
    startColor_ = {0.2f, 0.42f, 0.72f, 1};
    startColorVar_ = {0, 0, 0.2f, 0.1f};
    endColor_ = {0, 0, 0, 1};
    endColorVar_ = {0, 0, 0, 0};
    additive_ = true;
    emissionRate_ = static_cast<float>(total_) / life_;
    return true;
}

bool ParticleSpiral::initWithTotalParticles(int count) {
    if (!ParticleSystem::initWithTotalParticles(count)) return false;
    duration_ = DURATION_INFINITY;
    mode_ = Mode::GRAVITY;
    gravity_ = Vec2(0, 0);
    angle_ = 90;
    angleVar_ = 0;
    speed_ = 140;
    speedVar_ = 0;
    radialAccel_ = -360;
    radialAccelVar_ = 0;
    tangentialAccel_ = 48;
    tangentialAccelVar_ = 0;
    life_ = 11;
    lifeVar_ = 0;
    startSize_ = 21;
    startSizeVar_ = 0;
    endSize_ = START_SIZE_EQUAL_TO_END_SIZE;
    startColor_ = {0.5f, 0.5f, 0.5f, 1};
    startColorVar_ = {0.5f, 0.5f, 0.5f, 0};
    endColor_ = {0.5f, 0.5f, 0.5f, 1};
    endColorVar_ = {0.5f, 0.5f, 0.5f, 0};
    additive_ = false;
    emissionRate_ = static_cast<float>(total_) / life_;
    return true;
}

bool ParticleExplosion::initWithTotalParticles(int count) {
    if (!ParticleSystem::initWithTotalParticles(count)) return false;
    duration_ = 0.12f;
    mode_ = Mode::GRAVITY;
    gravity_ = Vec2(0, 0);
    angle_ = 90;
    angleVar_ = 360;
    speed_ = 75;
    speedVar_ = 38;
    radialAccel_ = 0;
    tangentialAccel_ = 0;
    life_ = 4.5f;
    lifeVar_ = 1.8f;
    startSize_ = 14;
    startSizeVar_ = 9;
    endSize_ = START_SIZE_EQUAL_TO_END_SIZE;
    startColor_ = {0.72f, 0.12f, 0.22f, 1};
    startColorVar_ = {0.5f, 0.5f, 0.5f, 0};
    endColor_ = {0.5f, 0.5f, 0.5f, 0};
    endColorVar_ = {0.5f, 0.5f, 0.5f, 0};
    additive_ = false;
    // the whole pool leaves within the emission time: a burst, not a stream
    emissionRate_ = static_cast<float>(total_) / duration_;
    return true;
}

bool ParticleSmoke::initWithTotalParticles(int count) {
    if (!ParticleSystem::initWithTotalParticles(count)) return false;
    duration_ = DURATION_INFINITY;
    mode_ = Mode::GRAVITY;
    gravity_ = Vec2(0, 0);
    angle_ = 90;
    angleVar_ = 6;
    speed_ = 27;
    speedVar_ = 9;
    radialAccel_ = 0;
    tangentialAccel_ = 0;
    posVar_ = Vec2(22, 0);
    life_ = 3.8f;
    lifeVar_ = 1.1f;
    startSize_ = 58;
    startSizeVar_ = 11;
    endSize_ = START_SIZE_EQUAL_TO_END_SIZE;
    startColor_ = {0.8f, 0.8f, 0.8f, 1};
    startColorVar_ = {0.03f, 0.03f, 0.03f, 0};
    endColor_ = {0, 0, 0, 1};
    endColorVar_ = {0, 0, 0, 0};
    additive_ = false;
    emissionRate_ = static_cast<float>(total_) / life_;
    return true;
}

bool ParticleSnow::initWithTotalParticles(int count) {
    if (!ParticleSystem::initWithTotalParticles(count)) return false;
    duration_ = DURATION_INFINITY;
    mode_ = Mode::GRAVITY;
    gravity_ = Vec2(0, -1.2f);
    angle_ = -90;
    angleVar_ = 6;
    speed_ = 6;
    speedVar_ = 1.5f;
    radialAccel_ = 0;
    radialAccelVar_ = 1;
    tangentialAccel_ = 0;
    tangentialAccelVar_ = 1;
    // flakes are born along a line as wide as the window
    posVar_ = Vec2(winSize().width * 0.5f, 0);
    life_ = 42;
    lifeVar_ = 14;
    startSize_ = 9;
    startSizeVar_ = 4;
    endSize_ = START_SIZE_EQUAL_TO_END_SIZE;
    startColor_ = {1, 1, 1, 1};
    startColorVar_ = {0, 0, 0, 0};
    endColor_ = {1, 1, 1, 0};
    endColorVar_ = {0, 0, 0, 0};
    additive_ = false;
    emissionRate_ = 11;
    return true;
}

bool ParticleRain::initWithTotalParticles(int count) {
    if (!ParticleSystem::initWithTotalParticles(count)) return false;
    duration_ = DURATION_INFINITY;
    mode_ = Mode::GRAVITY;
    gravity_ = Vec2(9, -11);
    angle_ = -90;
    angleVar_ = 4;
    speed_ = 135;
    speedVar_ = 28;
    radialAccel_ = 0;
    radialAccelVar_ = 1;
    tangentialAccel_ = 0;
    tangentialAccelVar_ = 1;
    posVar_ = Vec2(winSize().width * 0.5f, 0);
    life_ = 4.4f;
    lifeVar_ = 0;
    startSize_ = 4.5f;
    startSizeVar_ = 2;
    endSize_ = START_SIZE_EQUAL_TO_END_SIZE;
    startColor_ = {0.72f, 0.82f, 1, 1};
    startColorVar_ = {0, 0, 0, 0};
    endColor_ = {0.72f, 0.82f, 1, 0.5f};
    endColorVar_ = {0, 0, 0, 0};
    additive_ = false;
    emissionRate_ = 22;
    return true;
}

}  // namespace eng
