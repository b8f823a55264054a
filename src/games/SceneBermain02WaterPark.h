// The water park: the brewing play with five creatures, a water-park setting and lightning in
// place of rain. The first lightning request is answered by pushing one of two clouds into the
// other until they merge into the thunder cloud; every later one by touching it.
#pragma once

#include <array>

#include "games/BrewingScene.h"

class SceneBermain02WaterPark : public BrewingScene {
public:
    KW_SCENE_MEMBERS;

    SceneBermain02WaterPark();
    ~SceneBermain02WaterPark() override;
    static BrewingConfig waterParkConfig();

    // Lightning is answered by the thunder cloud (the first cloud, before the merge too).
    eng::Node* responderFor(int kind) const override;

    int lightningCount() const { return round.rainCount; }
    int sunCount() const { return round.sunCount; }
    // Whether the per-frame update of a held cloud is running.
    bool holding() const { return updating_; }

    std::array<eng::SkeletonAnimation*, 2> clouds{};
    bool cloudsMerged = false;
    int heldCloud = -1;      // the cloud the finger holds, -1 when none
    eng::Vec2 thunderHome;   // where the thunder cloud rests between strikes

protected:
    void buildContent() override;
    void buildResponders() override;
    void hideResponders() override;
    void showResponders() override;
    bool weatherTouch(eng::Vec2 point, int touchId) override;
    void afterSwap(int stage) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void touchFinished(eng::Touch* touch, bool cancelled) override;

private:
    void takeCloud(int index, eng::Vec2 point, int touchId);
    void letGo();
    // Runs every frame while a finger holds a cloud: drags it until the clouds meet, or sends
    // the thunder cloud once they have.
    void holdUpdate(float dt);
    void merge();
    void thunderSwap();
    void strike(double delay);
    void fadeNeed();

    int heldTouch_ = -1;  // the touch that holds the cloud
    eng::Vec2 holdPoint_;  // where that touch is
    bool updating_ = false;
    // The thunder cloud's skeleton, loaded with the clouds so that the merge parses no file.
    eng::RefPtr<eng::SkeletonData> thunderData_;
};
