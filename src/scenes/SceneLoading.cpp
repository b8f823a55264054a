/*
 * Shows the loading pictures and a bar that fills once, then closes the scene without any input.
 * The bar's own action is the clock; when its picture is missing, a plain timer of the same length
 * takes over, so the game still reaches the main menu.
 */
#include "scenes/SceneLoading.h"

#include "engine/Actions.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "frame/GlobalVar.h"
#include "frame/Layout.h"
#include "scenes/ScenePieces.h"

KW_SCENE(SceneLoading);

namespace {

// --- tuning
constexpr double kFillTime = 1.0;
constexpr float kMenuFade = 0.5f;

struct Placed {
    const char* frame;
    float x, y;  // x in the content frame: rx is added
};
const Placed kBackground{"BackgroundLoading.jpg", 512, 383};
const Placed kPanel{"PanelLoading.png", 509, 178};
const Placed kBar{"BarLoading.png", 509, 178};
const Placed kText{"TextLoading.png", 530, 220};
const Placed kTitle{"Title.png", 512, 389};

eng::Sprite* picture(const Placed& p) {
    return scenes::placedPicture("SceneLoading", p.frame, {layout::content(p.x), p.y});
}

}  // namespace

void SceneLoading::buildContent() {
    if (auto* s = picture(kBackground)) addChild(s);
    if (auto* s = picture(kPanel)) addChild(s);
    if (eng::Sprite* barPicture = picture(kBar)) {
        loadingBar = eng::ProgressTimer::create(barPicture);
        loadingBar->setType(eng::ProgressTimer::Type::BAR);
        // A midpoint at the left edge and a change rate in x alone make the bar grow from left to
        // right at full height: at 25 percent its left quarter shows.
        loadingBar->setMidpoint(eng::Vec2(0, 0));
        loadingBar->setBarChangeRate(eng::Vec2(1, 0));
        loadingBar->setPercentage(0);
        // The picture only feeds the timer and is not added to the scene itself, so its position
        // has to be copied over.
        loadingBar->setPosition(barPicture->getPosition());
        addChild(loadingBar);
    }
    if (auto* s = picture(kText)) addChild(s);
    if (auto* s = picture(kTitle)) addChild(s);
}

void SceneLoading::playOpening() {
    freeze = true;
    // There is no interactive phase: the full bar closes the scene.
    auto close = [this] { afterClosing(); };
    if (loadingBar)
        loadingBar->runAction(eng::Sequence::create(eng::ProgressFromTo::create(kFillTime, 0, 100), eng::CallFunc::create(close)));
    else
        after(kFillTime, close);
}

SceneBase::Route SceneLoading::routeFor(int code) const {
    if (code != 0) return {};
    return {routes::kMenu, kMenuFade};
}
