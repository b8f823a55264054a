// A progress timer shows part of a sprite: a bar that grows from a midpoint along the axes
// its change rate names, or a radial sweep clockwise from twelve o'clock round the midpoint.
// The sprite is held, not a child; a renderer draws the part that getBarRect or
// getRadialSweep describe.
#pragma once

#include "engine/Action.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace eng {

class ProgressTimer : public Node {
public:
    enum class Type { RADIAL, BAR };

    static ProgressTimer* create(Sprite* sprite);
    bool init() override { return initWithSprite(nullptr); }
    bool initWithSprite(Sprite* sprite);

    Sprite* getSprite() const { return sprite_.get(); }
    void setSprite(Sprite* sprite);
    Type getType() const { return type_; }
    void setType(Type t) { type_ = t; }
    // Always within 0..100.
    float getPercentage() const { return percentage_; }
    void setPercentage(float p);
    // Where the bar grows from or the sweep turns round, in 0..1 of the sprite's size.
    const Vec2& getMidpoint() const { return midpoint_; }
    void setMidpoint(const Vec2& m);
    // How much each axis of a bar follows the percentage: (1, 0) grows sideways only.
    const Vec2& getBarChangeRate() const { return changeRate_; }
    void setBarChangeRate(const Vec2& r);
    // A reversed bar grows from the mirrored midpoint; a reversed sweep runs anticlockwise.
    bool isReverseDirection() const { return reverse_; }
    void setReverseDirection(bool r) { reverse_ = r; }

    // The shown part of a bar, in this node's space (the sprite covers 0,0 .. content size).
    Rect getBarRect() const;
    // The swept angle of a radial timer, degrees.
    float getRadialSweep() const { return 3.6f * percentage_; }

    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    const char* getTypeName() const override { return "ProgressTimer"; }
    void describe(JsonWriter& w) const override;

private:
    RefPtr<Sprite> sprite_;
    Type type_ = Type::RADIAL;
    float percentage_ = 0;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 changeRate_{1, 1};
    bool reverse_ = false;
};

class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(double duration, float fromPercent, float toPercent);
    bool init(double duration, float fromPercent, float toPercent);
    ProgressFromTo* clone() const override;
    ProgressFromTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ProgressTimer* timer_ = nullptr;
    float from_ = 0, to_ = 0;
};

// Runs a progress timer to a percentage, starting from what it shows when the action starts.
class ProgressTo : public ProgressFromTo {
public:
    static ProgressTo* create(double duration, float percent);
    ProgressTo* clone() const override;
    ProgressTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
};

}  // namespace eng
