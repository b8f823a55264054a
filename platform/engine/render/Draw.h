// Draws one frame of the scene graph onto a canvas.
#pragma once

namespace eng {
class GLView;
class Scene;
}  // namespace eng

namespace eng::render {

class Canvas;

// Draws what the director shows of `scene` (for a fade: the scene it shows this moment, then
// its colour over everything) with design points mapped to pixels by `view` (may be null: 1:1).
void drawFrame(Canvas& canvas, Scene* scene, const GLView* view);

}  // namespace eng::render
