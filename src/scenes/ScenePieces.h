// Small pieces the front-door and grown-ups' scenes build from: a picture placed in the layer,
// and the pop-in their cards and buttons grow with.
#pragma once

#include <string>

#include "engine/Actions.h"
#include "engine/Ease.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "frame/ParviRes.h"

namespace scenes {

// The picture at `at`, not yet added; null, logged under the scene's name, when it is missing.
inline eng::Sprite* placedPicture(const char* scene, const std::string& name, eng::Vec2 at) {
    eng::Sprite* s = ParviRes::createSprite(name);
    if (!s) {
        eng::log("%s: picture %s is missing", scene, name.c_str());
        return nullptr;
    }
    s->setPosition(at);
    return s;
}

// After `delay`, grows node to `scale` in `time`, overshooting a little at the end.
inline void growIn(eng::Node* node, double delay, double time, float scale = 1.0f) {
    if (!node) return;
    node->runAction(eng::Sequence::create(eng::DelayTime::create(delay),
                                          eng::EaseBackOut::create(eng::ScaleTo::create(time, scale))));
}

}  // namespace scenes
