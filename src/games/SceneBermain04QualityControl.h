// Quality control: seeds of three kinds ride a snaking belt into a box. Good seeds fill the
// bar, sick and evil ones take progress away unless the child drags them into the bin first.
// A full bar ends the round in the result panel.
//
// The belt's rules live in QualityControlRound; this scene keeps the skeletons in step with it:
// each seed's tag is its kind, its opacity its state (255 riding, 254 jumping into the box,
// 0 finished) and it is hidden while it is held.
#pragma once

#include <vector>

#include "engine/Ref.h"
#include "games/MiniGame.h"
#include "games/QualityControlRound.h"

namespace eng {
class ProgressTimer;
class SkeletonAnimation;
class Sprite;
}  // namespace eng

class SceneBermain04QualityControl : public MiniGame {
public:
    // Tag of the bar's run to a new fill.
    static constexpr int kBarRunTag = 1;

    KW_SCENE_MEMBERS;

    // --- the belt's steps
    void generateMonsta(float dt);
    void endRoad(eng::SkeletonAnimation* seed);
    // Puts the dragged seed (at this place in `seeds`) back on the belt.
    void returnMonsta(int index);
    // After a seed has scored: it is finished and leaves `seeds` at the next frame.
    void deleteMonsta(eng::SkeletonAnimation* seed);
    void scoring(int kind);
    void update(float dt) override;


    // What a touch does, at a point in scene coordinates; began says whether it is claimed. A
    // drag belongs to the touch that picked the seed up: another finger's moves and lifts leave
    // it alone.
    bool touchBegan(eng::Vec2 point, int touchId = 0);
    void touchMoved(eng::Vec2 point, int touchId = 0);
    void touchEnded(eng::Vec2 point, int touchId = 0);
    void touchCancelled(int touchId = 0);

    int draggedIndex() const { return round.draggedIndex(); }
    // The seed node of a model seed, or null.
    eng::SkeletonAnimation* seedNode(int id) const;

    // --- nodes (children of this layer; not owned)
    eng::Sprite* background = nullptr;
    eng::Sprite* trolley = nullptr;
    eng::Sprite* foreground = nullptr;
    eng::Sprite* progressPanel = nullptr;
    eng::ProgressTimer* progressBar = nullptr;
    eng::SkeletonAnimation* trashBin = nullptr;
    eng::SkeletonAnimation* pandoraBox = nullptr;
    eng::SkeletonAnimation* dragSeed = nullptr;
    // In spawn order, beside round.seeds(). Held, so that a seed that has left the scene is
    // still a valid handle.
    std::vector<eng::RefPtr<eng::SkeletonAnimation>> seeds;

    int dragTouch = -1;  // the touch that holds the dragged seed
    bool trashBusy = false;
    bool boxBusy = false;
    QualityControlRound round;

protected:
    void buildContent() override;
    void playOpening() override;
    void playClosing() override;
    // Home answers whatever freeze says (during a drop, after the win).
    bool homeIgnoresFreeze() const override { return true; }
    bool beginLeaving() override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;

private:
    eng::SkeletonAnimation* newSkeleton(const char* file) const;
    int seedIndex(const eng::SkeletonAnimation* seed) const;
    // Shows a seed's state on its skeleton.
    void syncSeed(int index);
    void drop(const QualityControlRound::Drop& d, int index);
    void trashDrop(int index, int kind);
    void trashReaction(int kind);
    void boxReaction(int kind);
    // A tap reaction on a target, unless it is already playing one.
    static void tapTarget(eng::SkeletonAnimation* target, bool& busy, const char* animation, eng::Vec2 point);
    // Ends a drag under way: dragSeed stops and hides.
    void dropDragSeed();
    void winRound();
    eng::Vec2 boxPosition() const;
    eng::Vec2 binPosition() const;
};
