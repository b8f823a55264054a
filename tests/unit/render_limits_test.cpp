// The renderer never hands SDL a coordinate it cannot hold, whatever a file or a scene put in.
#include <cstdlib>
#include <limits>

#include "engine/DrawNode.h"
#include "engine/Layer.h"
#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "support.h"

using namespace eng;

TEST(RenderLimits, PointsThatAreNotFiniteOrTooLargeAreNotDrawable) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The limit itself is still drawable; only what lies beyond it is refused.
    Vec2 fine[3] = {{0, 0}, {-1e6f, 5}, {render::kMaxCoordinate, 1}};
    EXPECT_TRUE(render::drawablePoints(fine, 3));
    // The last two are finite, so a check for inf and nan alone would let them through.
    for (Vec2 bad : {Vec2(inf, 0), Vec2(0, -inf), Vec2(nan, 0), Vec2(0, 1e30f), Vec2(-1e8f, 0)}) {
        // The bad point stands between two good ones, so looking at the first or last alone is not
        // enough.
        Vec2 pts[3] = {{0, 0}, bad, {1, 1}};
        EXPECT_FALSE(render::drawablePoints(pts, 3)) << bad.x << "," << bad.y;
    }
    // 100 is far inside the limit for positions but beyond the one for texture coordinates.
    Vec2 uv[2] = {{0, 1}, {100, 0}};
    EXPECT_FALSE(render::drawablePoints(uv, 2, render::kMaxTextureCoordinate));
}

class RenderLimitsShot : public EngineTest {
protected:
    void SetUp() override {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The environment is set first, because SDL reads the driver names when it starts.
        EngineTest::SetUp();
        auto* view = GLView::createWithFrameSize("test", Size(80, 60));
        view->setDesignResolutionSize(80, 60, ResolutionPolicy::EXACT_FIT);
        director()->setOpenGLView(view);
        stage = Scene::create();
        director()->replaceScene(stage);
        frame();
    }
    Scene* stage = nullptr;
    render::Renderer renderer;
};

TEST_F(RenderLimitsShot, HugeAndInfiniteGeometryIsSkippedAndTheRestStillDraws) {
    const float inf = std::numeric_limits<float>::infinity();
    // Each node breaks the range in its own way: by size, by position, by the radius of a dot with
    // an ordinary centre, and by scale.
    auto* huge = LayerColor::create(Color4B(255, 0, 0, 255), 3e38f, 3e38f);
    stage->addChild(huge);
    auto* far = LayerColor::create(Color4B(255, 0, 0, 255), 10, 10);
    far->setPosition(Vec2(inf, -inf));
    stage->addChild(far);
    auto* shapes = DrawNode::create();
    shapes->drawDot(Vec2(40, 30), 3e38f, Color4F(0, 1, 0, 1));
    shapes->drawDot(Vec2(inf, 30), 5, Color4F(0, 1, 0, 1));
    stage->addChild(shapes);
    auto* scaled = LayerColor::create(Color4B(0, 0, 255, 255), 10, 10);
    // 10 times 1e37 is 1e38: finite as a float, so only the limit on size stops it.
    scaled->setScale(1e37f);
    stage->addChild(scaled);
    auto* plain = LayerColor::create(Color4B(255, 255, 255, 255), 20, 20);
    stage->addChild(plain, 10);
    frame();
    render::Image img;
    ASSERT_TRUE(renderer.renderImage(stage, img));
    EXPECT_EQ(img.width, 80);
    EXPECT_EQ(img.height, 60);
}
