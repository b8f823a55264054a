// Particle systems: an emitter that spawns particles from a fixed pool and moves them either
// under gravity with radial and tangential acceleration, or round the emitter on a shrinking
// or growing radius. Each system draws from a generator of its own, seeded from the run's seed
// and the order in which systems were made, so a seeded run gives the same particles and
// particles take nothing from the game's shared random engine. The pool is kept as one array
// per quantity, so the per-frame update runs as plain loops the compiler vectorises. Drawing is
// a renderer's business: it reads the live particles from here.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Texture.h"

namespace eng {

// One live particle as it is drawn (a copy made on request from the system's arrays).
struct Particle {
    Vec2 pos;       // from the emission origin, in the system's space
    Vec2 origin;    // where the emitter was at birth (world space for FREE, parent space for RELATIVE)
    Color4F color;  // each component in [0, 1]
    float size = 0;
    float rotation = 0;  // degrees
    float timeToLive = 0;
};

class ParticleSystem : public Node {
public:
    enum class Mode { GRAVITY, RADIUS };
    // FREE: particles stay where they were born when the emitter moves. RELATIVE: they follow
    // the emitter's parent. GROUPED: they move with the emitter itself.
    enum class PositionType { FREE, RELATIVE, GROUPED };
    static constexpr float DURATION_INFINITY = -1;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1;

    static ParticleSystem* createWithTotalParticles(int count);
    bool init() override;
    virtual bool initWithTotalParticles(int count);

    // --- emitter
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }
    float getElapsed() const { return elapsed_; }
    float getEmissionRate() const { return emissionRate_; }
    void setEmissionRate(float r) { emissionRate_ = r < 0 ? 0 : r; }
    int getTotalParticles() const { return total_; }
    // Sizes the pool; live particles beyond the new total are dropped.
    void setTotalParticles(int count);
    Mode getEmitterMode() const { return mode_; }
    void setEmitterMode(Mode m) { mode_ = m; }
    PositionType getPositionType() const { return positionType_; }
    void setPositionType(PositionType t) { positionType_ = t; }
    const Vec2& getSourcePosition() const { return sourcePos_; }
    void setSourcePosition(const Vec2& p) { sourcePos_ = p; }
    const Vec2& getPosVar() const { return posVar_; }
    void setPosVar(const Vec2& v) { posVar_ = v; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    void setAutoRemoveOnFinish(bool v) { autoRemove_ = v; }

    // --- particle life and look
    float getLife() const { return life_; }
    void setLife(float v) { life_ = v; }
    float getLifeVar() const { return lifeVar_; }
    void setLifeVar(float v) { lifeVar_ = v; }
    float getAngle() const { return angle_; }  // degrees, counter-clockwise from +x
    void setAngle(float v) { angle_ = v; }
    float getAngleVar() const { return angleVar_; }
    void setAngleVar(float v) { angleVar_ = v; }
    float getStartSize() const { return startSize_; }
    void setStartSize(float v) { startSize_ = v; }
    float getStartSizeVar() const { return startSizeVar_; }
    void setStartSizeVar(float v) { startSizeVar_ = v; }
    float getEndSize() const { return endSize_; }
    void setEndSize(float v) { endSize_ = v; }
    float getEndSizeVar() const { return endSizeVar_; }
    void setEndSizeVar(float v) { endSizeVar_ = v; }
    float getStartSpin() const { return startSpin_; }
    void setStartSpin(float v) { startSpin_ = v; }
    float getStartSpinVar() const { return startSpinVar_; }
    void setStartSpinVar(float v) { startSpinVar_ = v; }
    float getEndSpin() const { return endSpin_; }
    void setEndSpin(float v) { endSpin_ = v; }
    float getEndSpinVar() const { return endSpinVar_; }
    void setEndSpinVar(float v) { endSpinVar_ = v; }
    // Colours may be given above 1 with variances as wide; each particle's colour is clamped
    // to [0, 1] when it is born, so such settings read as "random and bright".
    const Color4F& getStartColor() const { return startColor_; }
    void setStartColor(const Color4F& c) { startColor_ = c; }
    const Color4F& getStartColorVar() const { return startColorVar_; }
    void setStartColorVar(const Color4F& c) { startColorVar_ = c; }
    const Color4F& getEndColor() const { return endColor_; }
    void setEndColor(const Color4F& c) { endColor_ = c; }
    const Color4F& getEndColorVar() const { return endColorVar_; }
    void setEndColorVar(const Color4F& c) { endColorVar_ = c; }
    bool isBlendAdditive() const { return additive_; }
    void setBlendAdditive(bool v) { additive_ = v; }

    // --- gravity mode
    const Vec2& getGravity() const { return gravity_; }
    void setGravity(const Vec2& g) { gravity_ = g; }
    float getSpeed() const { return speed_; }
    void setSpeed(float v) { speed_ = v; }
    float getSpeedVar() const { return speedVar_; }
    void setSpeedVar(float v) { speedVar_ = v; }
    float getRadialAccel() const { return radialAccel_; }
    void setRadialAccel(float v) { radialAccel_ = v; }
    float getRadialAccelVar() const { return radialAccelVar_; }
    void setRadialAccelVar(float v) { radialAccelVar_ = v; }
    float getTangentialAccel() const { return tangentialAccel_; }
    void setTangentialAccel(float v) { tangentialAccel_ = v; }
    float getTangentialAccelVar() const { return tangentialAccelVar_; }
    void setTangentialAccelVar(float v) { tangentialAccelVar_ = v; }
    // Turns each particle to face the way it flies.
    bool getRotationIsDir() const { return rotationIsDir_; }
    void setRotationIsDir(bool v) { rotationIsDir_ = v; }

    // --- radius mode
    float getStartRadius() const { return startRadius_; }
    void setStartRadius(float v) { startRadius_ = v; }
    float getStartRadiusVar() const { return startRadiusVar_; }
    void setStartRadiusVar(float v) { startRadiusVar_ = v; }
    float getEndRadius() const { return endRadius_; }
    void setEndRadius(float v) { endRadius_ = v; }
    float getEndRadiusVar() const { return endRadiusVar_; }
    void setEndRadiusVar(float v) { endRadiusVar_ = v; }
    float getRotatePerSecond() const { return rotatePerSecond_; }
    void setRotatePerSecond(float v) { rotatePerSecond_ = v; }
    float getRotatePerSecondVar() const { return rotatePerSecondVar_; }
    void setRotatePerSecondVar(float v) { rotatePerSecondVar_ = v; }

    // --- texture (retained) and, optionally, the part of it each particle shows (one frame of
    // a packed sheet). A zero rectangle means the whole texture; no texture, a soft dot.
    void setTexture(Texture2D* texture);
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    Texture2D* getTexture() const { return texture_.get(); }
    const Rect& getTextureRect() const { return textureRect_; }
    BlendFunc getBlendFunc() const { return additive_ ? BlendFunc::ADDITIVE : BlendFunc::ALPHA_NON_PREMULTIPLIED; }

    // --- running
    bool isActive() const { return active_; }
    // Ends emission; the live particles play out.
    void stopSystem();
    // Starts emission afresh and kills the live particles.
    void resetSystem();
    bool isFull() const { return count_ >= total_; }
    int getParticleCount() const { return count_; }
    // The live particles, copied out of the arrays; valid until the next update or call.
    const Particle* getParticles() const;
    // Where particle i is drawn, in this node's space (FREE particles stay behind a moving emitter).
    Vec2 getParticlePosition(int i) const;
    // The same with this node's world-to-node transform worked out once for all particles.
    Vec2 getParticlePosition(int i, const AffineTransform& worldToNode) const;

    void update(float dt) override;
    void onEnter() override;

    const char* getTypeName() const override { return "ParticleSystem"; }
    void describe(JsonWriter& w) const override;

protected:
    // The pool's arrays, each `capacity_` floats; the first count_ entries of each are alive.
    // The four mode fields hold dir x, dir y, radial and tangential acceleration under gravity,
    // and angle, turn per second, radius and radius change in radius mode.
    enum Field {
        POS_X, POS_Y, ORIGIN_X, ORIGIN_Y,
        RED, GREEN, BLUE, ALPHA, DELTA_RED, DELTA_GREEN, DELTA_BLUE, DELTA_ALPHA,
        SIZE, DELTA_SIZE, ROTATION, DELTA_ROTATION, TIME_TO_LIVE,
        MODE_A, MODE_B, MODE_C, MODE_D,
        FIELD_COUNT
    };
    float* field(Field f) { return pool_.data() + static_cast<size_t>(f) * capacity_; }
    const float* field(Field f) const { return pool_.data() + static_cast<size_t>(f) * capacity_; }
    static constexpr int kMaxDraws = 19;
    static constexpr int kBirthBatch = 64;
    // `n` births at `origin`, in batches: each batch takes its draws in one go, then works out
    // one quantity at a time for all its particles.
    void emit(Vec2 origin, int n);
    void emitBatch(Vec2 origin, int n);  // n <= kBirthBatch
    // What each of a birth's draws varies, in the order they are taken: base + var * draw.
    struct Varied {
        float base, var;
    };
    int birthDraws(Varied* out) const;  // how many, at most kMaxDraws
    void moveParticles(float dt);
    void removeDead();

    Mode mode_ = Mode::GRAVITY;
    PositionType positionType_ = PositionType::FREE;
    float duration_ = DURATION_INFINITY;
    float elapsed_ = 0;
    float emissionRate_ = 0;
    float emitCounter_ = 0;
    int total_ = 0;
    int count_ = 0;
    bool active_ = true;
    bool autoRemove_ = false;
    bool additive_ = false;
    bool rotationIsDir_ = false;
    Vec2 sourcePos_, posVar_;
    float life_ = 1, lifeVar_ = 0;
    float angle_ = 90, angleVar_ = 0;
    float startSize_ = 10, startSizeVar_ = 0, endSize_ = START_SIZE_EQUAL_TO_END_SIZE, endSizeVar_ = 0;
    float startSpin_ = 0, startSpinVar_ = 0, endSpin_ = 0, endSpinVar_ = 0;
    Color4F startColor_{1, 1, 1, 1}, startColorVar_{0, 0, 0, 0}, endColor_{1, 1, 1, 0}, endColorVar_{0, 0, 0, 0};
    Vec2 gravity_;
    float speed_ = 0, speedVar_ = 0;
    float radialAccel_ = 0, radialAccelVar_ = 0, tangentialAccel_ = 0, tangentialAccelVar_ = 0;
    float startRadius_ = 0, startRadiusVar_ = 0, endRadius_ = START_RADIUS_EQUAL_TO_END_RADIUS, endRadiusVar_ = 0;
    float rotatePerSecond_ = 0, rotatePerSecondVar_ = 0;
    RefPtr<Texture2D> texture_;
    Rect textureRect_;
    std::vector<float> pool_;  // FIELD_COUNT arrays of capacity_ floats
    size_t capacity_ = 0;
    mutable std::vector<Particle> drawn_;  // what getParticles() hands out
    Pcg32 random_;
    struct Move {
        int to, from;
    };
    std::vector<Move> moves_;       // removeDead()'s copies, kept for their storage
    std::vector<uint64_t> deadBits_;  // removeDead()'s mask of the particles whose time ran out
    // Fields in which the live particles may differ, a bit each. In the others every live
    // particle holds the same bits (same_[f]), so removeDead() need not copy them.
    uint32_t varying_ = 0;
    float same_[FIELD_COUNT] = {};
    bool accelerated_ = false;  // a live particle has radial or tangential acceleration
    bool sizing_ = false;       // a live particle's size changes
    bool spinning_ = false;     // a live particle's rotation changes (or is -0)
    bool removing_ = false;
};

// The ready-made looks. Each is a particle system with its own settings; anything may be
// changed after creation.
#define KW_PARTICLE_PRESET(Name)                                        \
    class Name : public ParticleSystem {                                \
    public:                                                             \
        static Name* create();                                          \
        static Name* createWithTotalParticles(int count);               \
        bool init() override;                                           \
        bool initWithTotalParticles(int count) override;                \
    };

KW_PARTICLE_PRESET(ParticleFire)
KW_PARTICLE_PRESET(ParticleFireworks)
KW_PARTICLE_PRESET(ParticleSun)
KW_PARTICLE_PRESET(ParticleGalaxy)
KW_PARTICLE_PRESET(ParticleFlower)
KW_PARTICLE_PRESET(ParticleMeteor)
KW_PARTICLE_PRESET(ParticleSpiral)
KW_PARTICLE_PRESET(ParticleExplosion)
KW_PARTICLE_PRESET(ParticleSmoke)
KW_PARTICLE_PRESET(ParticleSnow)
KW_PARTICLE_PRESET(ParticleRain)

#undef KW_PARTICLE_PRESET

}  // namespace eng
