// The brewing garden: ten baby creatures, a cauldron on a stove, and rain or sun for the six
// weather requests. The play is the brewing machinery's; the garden only configures it.
#pragma once

#include "games/BrewingScene.h"

class SceneBermain01MagicGarden : public BrewingScene {
public:
    KW_SCENE_MEMBERS;

    SceneBermain01MagicGarden();
    static BrewingConfig gardenConfig();
};
