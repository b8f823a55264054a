// The quality-control belt's rules without any nodes: which seeds ride the belt and in what
// state, the road they ride, who is being dragged, what a drop or the end of the road does, and
// the fill after a seed has gone into the box. The scene mirrors a seed's state into its
// skeleton's opacity (255 riding, 254 jumping into the box, 0 finished) and its kind into the
// tag, and turns what each operation reports into actions.
//
// The dragged seed is held by its id, not by its place in the list, so drops and the end of the
// road always concern the seed that was picked up, however the list has shrunk meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Types.h"
#include "frame/RandomSource.h"

class QualityControlRound {
public:
    // Seed kinds; the kind is also the skeleton's tag.
    static constexpr int kGood = 1;
    static constexpr int kSick = 2;
    static constexpr int kEvil = 3;
    static constexpr int kNone = -1;  // no seed (an id or an index)

    // A seed's state, as its opacity shows it.
    static constexpr uint8_t kRiding = 255;
    static constexpr uint8_t kJumping = 254;
    static constexpr uint8_t kFinished = 0;

    static constexpr double kSpawnSeconds = 2.3;
    static constexpr int kLegs = 5;
    static constexpr std::array<double, kLegs> kLegSeconds = {3.5, 2.5, 3.5, 2.5, 3.5};
    static constexpr double kRoadSeconds = 15.5;
    static constexpr int kFullFill = 100;

    // --- the road, in scene coordinates for a layout margin rx
    struct Leg {
        double seconds;
        bool curve;  // a cubic Bezier through the two control points, else a straight move
        eng::Vec2 control1, control2, end;
    };
    using Road = std::array<Leg, kLegs>;
    static eng::Vec2 roadStart(float rx);
    static Road road(float rx);
    // Where a seed stands t seconds after it set off (the end of the road from kRoadSeconds on).
    static eng::Vec2 roadPosition(float rx, double t);

    // --- kinds
    static const char* skeletonFile(int kind);  // base path: "spine/BijiBaik" ...; null for no kind
    static const char* idleAnimation(int kind);
    // Progress a seed brings into the box: +5, -2, -5 (0 for anything else).
    static int fillDelta(int kind);

    // What a target plays for a seed: a good seed in the box and a sick or evil one in the bin
    // are right ("sfx/cringShort"), the others wrong ("sfx/oo1" or "sfx/oo2").
    struct Reaction {
        bool right;
        const char* animation;
    };
    static Reaction trashReaction(int kind);
    static Reaction boxReaction(int kind);
    // The wrong-answer sound, its number drawn from the engine's random engine.
    static std::string wrongSound();

    // The fill after a seed of `kind` went in, from the fill the bar shows: the integer part of
    // shown + delta, won at 100 or more, held within 0..100 for the bar.
    struct Scoring {
        int value;  // before it is held within 0..100
        int fill;   // what the bar runs to
        bool won;
    };
    static Scoring score(float shownFill, int kind);

    // --- the round
    enum class Phase { Playing, Won, Leaving };

    struct Seed {
        int id;
        int kind;
        uint8_t state;
        bool shown;  // hidden while it is held and until a return has brought it back
    };

    // What a release (or the end of the road) asks the scene to animate.
    struct Drop {
        enum What { Nothing, Trash, Return } what = Nothing;
        int id = kNone;
        int kind = 0;
    };

    // Where kinds come from: a kind in [kGood, kEvil]; the default draws uniformly with the
    // engine's random engine.
    void setRandom(RandomSource r) { random_ = std::move(r); }

    Phase phase() const { return phase_; }
    const std::vector<Seed>& seeds() const { return seeds_; }
    const Seed* find(int id) const;
    int indexOf(int id) const;  // place in seeds(), or kNone
    int dragged() const { return dragged_; }
    int draggedIndex() const { return indexOf(dragged_); }

    // A kind for the next seed, from the roller.
    int drawKind() const;
    // A new seed at the end of the list, riding; returns its id.
    int spawn() { return spawn(drawKind()); }
    int spawn(int kind);

    // A touch began: unless frozen, the round is over or a seed is already held, the first
    // seed in list order that `under(index)` holds, riding and shown, is picked up and hidden.
    // Returns its id, or kNone.
    int pickUp(bool frozen, const std::function<bool(int index)>& under);
    // The touch ended (over the bin or not) or was cancelled (never over the bin). A seed in
    // the bin is finished at once; one put back stays hidden until reveal().
    Drop release(bool overBin);
    void reveal(int id);

    // The seed reached the end of the road and starts its jump into the box. When it was held
    // it is taken from the finger: the drop to animate is returned.
    Drop reachEnd(int id);
    // After its jump and its scoring: the seed leaves the list at the next removeFinished().
    void finish(int id);
    // Takes finished seeds out of the list; returns their former places, ascending.
    std::vector<int> removeFinished();

    // The round is won: any drag ends and every seed still on the belt that is hidden shows
    // again. Returns the ids of those seeds.
    std::vector<int> win();
    // Leaving begins: any drag ends. True only the first time.
    bool leave();

private:
    Seed* seed(int id);

    std::vector<Seed> seeds_;
    int nextId_ = 1;
    int dragged_ = kNone;
    Phase phase_ = Phase::Playing;
    RandomSource random_;
};
