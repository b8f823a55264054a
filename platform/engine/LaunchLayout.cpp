/*
 * Fits the design by height first, falls back to SHOW_ALL where that would reveal extra width, and
 * centres the content in whatever area ends up visible.
 */
#include "engine/LaunchLayout.h"

#include "engine/Director.h"

namespace eng {

Vec2 applyLaunchLayout(GLView* view, const LaunchLayout& layout) {
    if (!view) return Vec2(0, 0);
    view->setDesignResolutionSize(layout.design.width, layout.design.height, ResolutionPolicy::FIXED_HEIGHT);
    if (view->getVisibleSize().width > layout.design.width)
        view->setDesignResolutionSize(layout.design.width, layout.design.height, ResolutionPolicy::SHOW_ALL);
    // Read again, since the policy may have changed above.
    Size visible = view->getVisibleSize();
    return Vec2((visible.width - layout.content.width) * 0.5f, (visible.height - layout.content.height) * 0.5f);
}

}  // namespace eng
