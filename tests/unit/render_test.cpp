/*
 * Draws small scenes and compares chosen pixels with the expected colours, either from the
 * rendered image or from a saved PNG. Other tests push SDL events into a window on the dummy
 * driver and check the touches, keys and viewport that result, or run the same audio calls on two
 * back ends and compare the traces. The fixture picks the drivers before the engine starts, then
 * makes a temporary folder and a running scene. A picture test changes the scene, runs a frame and
 * only then takes the image. Image rows count down from the top, design y counts up from the
 * bottom.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>
#include <filesystem>

#include "engine/AudioEngine.h"
#include "engine/DrawNode.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlAudio.h"
#include "engine/web/WebView.h"
#include "spine/SkeletonAnimation.h"
#include "support.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

constexpr Color4B kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kYellow{255, 255, 0, 255}, kBlack{0, 0, 0, 255};

// Everything here must work on a machine without a display.
class RenderTest : public EngineTest {
protected:
    void SetUp() override {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Comes after the variables above: SDL reads them when a subsystem starts, so set later
        // they would have no effect on one already open.
        EngineTest::SetUp();
        std::string tmpl = (fs::temp_directory_path() / "kw-render-XXXXXX").string();
        // mkdtemp writes the final name over the six X characters, so it needs the string's own
        // writable buffer. On failure the assertion ends the setup before dir takes a name that
        // was never created.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        useView(Size(80, 60), Size(80, 60), ResolutionPolicy::EXACT_FIT);
    }
    void TearDown() override {
        // The engine is taken down before the folder its pictures came from is removed.
        EngineTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A fresh view and a scene of its size, running.
    void useView(Size frameSize, Size design, ResolutionPolicy p) {
        auto* view = GLView::createWithFrameSize("test", frameSize);
        // The design size is set before the scene is created, because the scene takes its size
        // from the view.
        view->setDesignResolutionSize(design.width, design.height, p);
        director()->setOpenGLView(view);
        stage = Scene::create();
        director()->replaceScene(stage);
        // One step of the director, so that the new scene is the running one when a test starts
        // adding to it.
        frame();
    }

    // A PNG whose left half is one colour and right half another.
    std::string picture(const std::string& name, int w, int h, Color4B left, Color4B right) {
        // RGBA32 means the bytes lie in the order R, G, B, A on every machine, whatever its byte
        // order.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        // The right part takes the rest of the width, so an odd one leaves no column unpainted: 5
        // splits into 2 and 3.
        SDL_Rect l{0, 0, w / 2, h}, r{w / 2, 0, w - w / 2, h};
        SDL_FillRect(s, &l, SDL_MapRGBA(s->format, left.r, left.g, left.b, left.a));
        SDL_FillRect(s, &r, SDL_MapRGBA(s->format, right.r, right.g, right.b, right.a));
        std::string path = dir + "/" + name;
        EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
        return path;
    }

    // A failed render is recorded but an image is still returned, since a fatal assertion cannot
    // be used in a function that returns a value.
    render::Image shot() {
        render::Image img;
        EXPECT_TRUE(renderer.renderImage(director()->getRunningScene(), img));
        return img;
    }

    std::string dir;
    Scene* stage = nullptr;
    render::Renderer renderer;
};

// Pixels of a PNG file read back, as RGBA.
struct Png {
    // Leaves s null when the file cannot be loaded, so a test checks s before it calls at().
    explicit Png(const std::string& path) {
        if (SDL_Surface* raw = IMG_Load(path.c_str())) {
            // A loaded file may come in another pixel layout; at() reads four bytes per pixel and
            // relies on this conversion.
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Png() {
        if (s) SDL_FreeSurface(s);
    }
    Color4B at(int x, int y) const {
        // Rows may be padded, so the step from row to row is the pitch and not four times the
        // width. The position is not checked here and must lie inside the picture.
        auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    }
    SDL_Surface* s = nullptr;
};

::testing::AssertionResult near(Color4B got, Color4B want, int tol = 8) {
    auto d = [](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)); };
    // The tolerance holds for each channel on its own, and alpha is left out of the comparison.
    if (d(got.r, want.r) <= tol && d(got.g, want.g) <= tol && d(got.b, want.b) <= tol)
        return ::testing::AssertionSuccess();
    // The casts make the stream print numbers; a uint8_t would come out as a character.
    return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b)
                                         << "), want (" << int(want.r) << "," << int(want.g) << "," << int(want.b) << ")";
}

TEST_F(RenderTest, ScreenshotHasTheWindowSizeAndTheSceneAtItsPlaces) {
    // A green layer on the right, a yellow sprite (scaled, half transparent over it), a label.
    auto* layer = LayerColor::create(Color4B(0, 200, 0, 255), 30, 60);
    // Covers x 50 to 80 over the full height.
    layer->setPosition(50, 0);
    stage->addChild(layer);
    auto* sprite = Sprite::create(picture("yellow.png", 10, 10, kYellow, kYellow));
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(20, 40);  // design y up: 20 px from the top
    // Ten pixels become twenty around (20,40), so the sprite covers x 10 to 30 and rows 10 to 30.
    // The probes at 11 and 8 lie just inside and just outside that edge.
    sprite->setScale(2);
    stage->addChild(sprite);
    auto* ghost = Sprite::create(picture("white.png", 10, 10, {255, 255, 255, 255}, {255, 255, 255, 255}));
    ghost->setPosition(70, 10);
    ghost->setOpacity(128);
    ghost->setColor(Color3B::BLUE);  // tinted: white times blue
    stage->addChild(ghost, -1);      // under the layer: hidden
    // Uses the file written for the ghost a few lines up.
    auto* over = Sprite::create(dir + "/white.png");
    over->setPosition(60, 50);
    over->setOpacity(128);
    stage->addChild(over, 1);
    frame();

    // The shots folder has not been made, so saving has to create it.
    std::string file = dir + "/shots/first.png";
    ASSERT_TRUE(renderer.saveScreenshot(director()->getRunningScene(), file));
    Png png(file);
    ASSERT_NE(png.s, nullptr) << IMG_GetError();
    EXPECT_EQ(png.s->w, 80);
    EXPECT_EQ(png.s->h, 60);
    EXPECT_TRUE(near(png.at(20, 20), kYellow)) << "sprite centre";
    EXPECT_TRUE(near(png.at(11, 11), kYellow)) << "inside the scaled sprite";
    EXPECT_TRUE(near(png.at(8, 20), kBlack)) << "beyond the scaled sprite";
    // The ghost spans rows 45 to 55 around this point. Drawn in the wrong order, it would show as
    // a blue tint.
    EXPECT_TRUE(near(png.at(70, 50), Color4B(0, 200, 0, 255))) << "layer over the lower z sprite";
    // Opacity 128 is about half: red and blue give 255 * 0.502 = 128, and green adds 200 * 0.498
    // from the layer below, which makes 227. The tolerance is tightened to 3 so that a slightly
    // wrong blend shows.
    EXPECT_TRUE(near(png.at(60, 10), Color4B(128, 227, 128, 255), 3)) << "half-transparent white over green";
    EXPECT_TRUE(near(png.at(40, 45), kBlack)) << "empty area";
}

TEST_F(RenderTest, MirroredSpritesAreDrawnMirrored) {
    std::string file = picture("halves.png", 20, 10, kRed, kBlue);
    // Every case is judged by the colours at its two ends. The half turn also puts the picture
    // upside down, but top and bottom are alike, so only the swap of sides is visible.
    struct Case {
        const char* what;
        float scaleX;
        bool flipped;
        float rotation;
        Color4B left, right;
    } cases[] = {
        {"as it is", 1, false, 0, kRed, kBlue},
        {"negative x scale", -1, false, 0, kBlue, kRed},
        {"flipped", 1, true, 0, kBlue, kRed},
        {"flipped and mirrored back", -1, true, 0, kRed, kBlue},
        {"turned half round", 1, false, 180, kBlue, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage->removeAllChildren();
        auto* s = Sprite::create(file);
        ASSERT_NE(s, nullptr);
        s->setPosition(40, 30);
        s->setScale(2);
        // Has to follow setScale, which sets both axes and would wipe out the sign.
        s->setScaleX(2 * c.scaleX);
        s->setFlippedX(c.flipped);
        s->setRotation(c.rotation);
        stage->addChild(s);
        frame();
        render::Image img = shot();
        // At twice its size the sprite covers x 20 to 60 and rows 20 to 40, so 25 and 54 are near
        // its ends and row 15 is clear of it.
        EXPECT_TRUE(near(img.at(25, 30), c.left));
        EXPECT_TRUE(near(img.at(54, 30), c.right));
        EXPECT_TRUE(near(img.at(40, 15), kBlack)) << "above the sprite";
    }
}

TEST_F(RenderTest, BigPicturesKeepEveryPixelInPlaceHoweverTheyAreTurned) {
    // Large textured triangles are where a software rasteriser drifts.
    useView(Size(1600, 1000), Size(1600, 1000), ResolutionPolicy::EXACT_FIT);
    std::string file = picture("big.png", 1200, 600, kRed, kBlue);
    struct Case {
        const char* what;
        float rotation, parentRotation, scaleX, scaleY;
    } cases[] = {
        {"upright", 0, 0, 1.2f, 1.2f},
        {"turned", 30, 0, 1, 1},
        {"mirrored and turned", 200, 0, -1, 1},
        {"skewed by a turned parent", 0, 35, 1.2f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage->removeAllChildren();
        auto* parent = Node::create();
        parent->setPosition(800, 500);
        parent->setRotation(c.parentRotation);
        // Unequal scales above a turned child skew it: its sides no longer meet at right angles,
        // which a position, a rotation and a scale cannot express.
        parent->setScale(1, 0.8f);
        stage->addChild(parent);
        auto* s = Sprite::create(file);
        s->setRotation(c.rotation);
        s->setScale(c.scaleX, c.scaleY);
        parent->addChild(s);
        frame();
        render::Image img = shot();
        // Points as fractions of the picture. 0.45 and 0.55 lie 60 picture pixels either side of
        // the border between the colours, so a drift across the middle shows, and the others sit
        // near the outer edges.
        for (auto [u, v, want] : {std::tuple{0.05f, 0.5f, kRed}, {0.45f, 0.95f, kRed}, {0.45f, 0.05f, kRed},
                                  {0.55f, 0.05f, kBlue}, {0.95f, 0.95f, kBlue}, {0.95f, 0.5f, kBlue}}) {
            // The expected place comes from the node's own transform and not from the renderer.
            // Upright, u = 0.05 is 540 left of the centre, times 1.2 is 648, so the pixel is at x
            // = 800 - 648 = 152.
            Vec2 p = s->convertToWorldSpace(Vec2(1200 * u, 600 * v));
            EXPECT_TRUE(near(img.at(static_cast<int>(p.x), 1000 - static_cast<int>(p.y)), want))
                << "at " << u << "," << v << " of the picture";
        }
    }
}

TEST_F(RenderTest, DesignPointsLandInTheViewport) {
    // A 4:3 design shown on a wide frame: centred at twice the size, black at the sides.
    useView(Size(200, 60), Size(40, 30), ResolutionPolicy::SHOW_ALL);
    // It reaches past the design on all sides, so the bars stay black only if drawing is clipped
    // to the viewport.
    auto* full = LayerColor::create(Color4B(0, 0, 255, 255), 200, 200);  // bigger than the design
    full->setPosition(-50, -50);
    stage->addChild(full);
    auto* s = Sprite::create(picture("y.png", 4, 4, kYellow, kYellow));
    // With the anchor in its corner the sprite starts exactly at the design's origin instead of
    // being centred on it.
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(0, 0);  // the design's lower-left corner
    stage->addChild(s);
    frame();
    render::Image img = shot();
    ASSERT_EQ(img.width, 200);
    ASSERT_EQ(img.height, 60);
    EXPECT_TRUE(near(img.at(10, 30), kBlack)) << "left bar";
    EXPECT_TRUE(near(img.at(190, 30), kBlack)) << "right bar";
    EXPECT_TRUE(near(img.at(100, 30), kBlue)) << "inside the design area";
    // The design area is 80 wide and starts at (200 - 80) / 2 = 60. The sprite's 4 units become 8
    // pixels: x 60 to 68, rows 52 to 60. The next probe, (69,50), is just past it in both
    // directions.
    EXPECT_TRUE(near(img.at(61, 58), kYellow)) << "the sprite at the design's corner, 8 px square";
    EXPECT_TRUE(near(img.at(69, 50), kBlue));
}

TEST_F(RenderTest, FadeCoversTheSceneWithItsColourThenShowsTheNewOne) {
    stage->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
    frame();
    auto* next = Scene::create();
    next->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    director()->replaceScene(TransitionFade::create(1.0f, next, Color3B::WHITE));
    // Thirty frames are half of the one-second fade, so a frame counts as a sixtieth of a second.
    frames(30);  // half way: all white
    EXPECT_TRUE(near(shot().at(40, 30), Color4B(255, 255, 255, 255), 12));
    frames(15);  // the new scene through the thinning white
    Color4B mid = shot().at(40, 30);
    // At 45 frames the white is about half gone. The blue scene has no red of its own, so red
    // measures the white left over, near 128; the wide bounds allow for a few frames either way.
    // Blue is full in both colours and stays at 255.
    EXPECT_LT(mid.r, 200);
    EXPECT_GT(mid.r, 60);
    EXPECT_EQ(mid.b, 255);
    // That makes 75 frames, safely past the 60 the fade lasts.
    frames(30);
    EXPECT_FALSE(director()->isInTransition());
    EXPECT_TRUE(near(shot().at(40, 30), kBlue));
}

TEST_F(RenderTest, LabelsDrawTheirTextInTheirColour) {
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // Without this font the test is skipped and not failed, since the font belongs to the machine.
    if (!fs::exists(font)) GTEST_SKIP() << "no font at " << font;
    auto* l = Label::createWithTTF("WWW", font, 24);
    l->setTextColor(Color4B(255, 0, 0, 255));
    l->setPosition(40, 30);
    stage->addChild(l);
    frame();
    render::Image img = shot();
    Rect box = l->getBoundingBox();
    int inside = 0, outside = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Color4B c = img.at(x, y);
            // Faint pixels on the smoothed edges of the letters fall below the red threshold and
            // are not counted on either side.
            if (c.r < 128 || c.g > 64 || c.b > 64) continue;  // not text red
            // Tests the centre of the pixel and turns its row into design y: row 0 of 60 has its
            // centre at 59.5.
            bool in = box.containsPoint(Vec2(static_cast<float>(x) + 0.5f, static_cast<float>(img.height - y) - 0.5f));
            (in ? inside : outside)++;
        }
    // Guards the check after it, which an empty picture would pass as well.
    EXPECT_GT(inside, 60);
    EXPECT_EQ(outside, 0);
}

TEST_F(RenderTest, WindowTurnsMouseAndKeysIntoTouchesAndTheBackKey) {
    std::string error;
    ASSERT_TRUE(renderer.openWindow("test", 80, 60, error)) << error;
    int w = 0, h = 0;
    renderer.getWindowSize(w, h);
    ASSERT_EQ(w, 80);
    ASSERT_EQ(h, 60);

    // Touches and keys go into one list, so their order is compared along with their values.
    std::vector<std::string> got;
    auto* touch = EventListenerTouchOneByOne::create();
    auto say = [&](const char* what, Touch* t) {
        got.push_back(std::string(what) + " " + std::to_string(int(t->getLocation().x)) + "," +
                      std::to_string(int(t->getLocation().y)));
    };
    // Returning true claims the touch, so that its moves and its end come here too.
    touch->onTouchBegan = [&](Touch* t, Event*) { say("began", t); return true; };
    touch->onTouchMoved = [&](Touch* t, Event*) { say("moved", t); };
    touch->onTouchEnded = [&](Touch* t, Event*) { say("ended", t); };
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&](KeyCode k, Event*) { got.push_back("key " + std::to_string(int(k))); };
    director()->getEventDispatcher()->addEventListenerWithFixedPriority(touch, -1);
    director()->getEventDispatcher()->addEventListenerWithFixedPriority(keys, -1);

    // SDL_Event is a union, so only the member that belongs to the type is filled in.
    auto mouse = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            // The first motion below claims a held button as well, although none was pressed. It
            // must still be dropped, so the window has to go by the press it saw and not by this
            // field.
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        // SDL copies the event into its queue, so a local one will do.
        SDL_PushEvent(&e);
    };
    auto key = [](Uint32 type, SDL_Keycode k) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        SDL_PushEvent(&e);
    };
    mouse(SDL_MOUSEMOTION, 5, 5);  // no button down: nothing
    // In a window 60 high, row 15 is design y 45 and row 10 is 50. The button is released at a
    // place no motion reported, so the end must carry its own position and not that of the last
    // move.
    mouse(SDL_MOUSEBUTTONDOWN, 20, 15);
    mouse(SDL_MOUSEMOTION, 30, 15);
    mouse(SDL_MOUSEBUTTONUP, 30, 10);
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    // Backspace counts as the back key just like Escape, so both give the same code; the letter
    // after it must leave no entry.
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    key(SDL_KEYDOWN, SDLK_a);
    EXPECT_TRUE(renderer.pollEvents());
    // Window y runs down from the top, design y up from the bottom.
    EXPECT_EQ(got, (std::vector<std::string>{"began 20,45", "moved 30,45", "ended 30,50", "key 6", "key 6"}));

    renderer.present(director()->getRunningScene());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Closing shows in two ways: polling returns false and the director is told to end.
    EXPECT_FALSE(renderer.pollEvents());
    EXPECT_TRUE(director()->hasEnded());
    renderer.runWindow();  // returns at once: the run has ended
    renderer.closeWindow();
    EXPECT_FALSE(renderer.isWindowOpen());
}

TEST_F(RenderTest, AResizedWindowShowsTheLaidOutDesignAreaWholeAndCentred) {
    // Launched 16:9 as the game does: 768 high, the width following the screen.
    useView(Size(160, 90), Size(1366, 768), ResolutionPolicy::FIXED_HEIGHT);
    // Fixed height keeps 768 and derives the width from the frame: 768 * 160 / 90 = 1365.33, not
    // the 1366 asked for.
    const Size laidOut = director()->getWinSize();
    ASSERT_NEAR(laidOut.width, 1365.33f, 0.01f);
    std::string error;
    ASSERT_TRUE(renderer.openWindow("test", 160, 90, error)) << error;
    std::vector<Vec2> began;
    auto* touch = EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [&](Touch* t, Event*) {
        began.push_back(t->getLocation());
        return true;
    };
    director()->getEventDispatcher()->addEventListenerWithFixedPriority(touch, -1);
    auto click = [](int x, int y) {
        // The release ends the touch, so the click of the next case begins a new one.
        for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            SDL_PushEvent(&e);
        }
    };
    // Narrower than the launch (4:3), then wider than 1366:768: neither cuts nor uncovers the
    // scenes placed for the launch width.
    struct Case {
        int w, h;
        Rect viewport;
    };
    // The design is fitted by the smaller scale and centred. At 120 by 90 the width decides: 768 *
    // 120 / 1365.33 = 67.5, which leaves (90 - 67.5) / 2 = 11.25 above and below. At 200 by 90 the
    // height decides: 160 wide, with 20 on each side.
    for (const Case& c : {Case{120, 90, Rect(0, 11.25f, 120, 67.5f)}, Case{200, 90, Rect(20, 0, 160, 90)}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // SDL queues the size change, and the click is pushed after it, so one poll handles the
        // new layout first and then places the click by it.
        SDL_SetWindowSize(renderer.sdlWindow(), c.w, c.h);
        began.clear();
        click(c.w / 2, c.h / 2);
        EXPECT_TRUE(renderer.pollEvents());
        GLView* view = director()->getOpenGLView();
        EXPECT_EQ(view->getFrameSize(), Size(float(c.w), float(c.h)));
        // The design size must keep its launch value. Worked out again under fixed height, the
        // width would be 1024 in the first case.
        EXPECT_NEAR(director()->getWinSize().width, laidOut.width, 0.01f);
        EXPECT_NEAR(director()->getWinSize().height, 768, 0.01f);
        Rect vp = view->getViewPortRect();
        EXPECT_NEAR(vp.origin.x, c.viewport.origin.x, 0.05f);
        EXPECT_NEAR(vp.origin.y, c.viewport.origin.y, 0.05f);
        EXPECT_NEAR(vp.size.width, c.viewport.size.width, 0.05f);
        EXPECT_NEAR(vp.size.height, c.viewport.size.height, 0.05f);
        ASSERT_EQ(began.size(), 1u);
        // One window pixel is about 11.4 design units in the narrow case (1365.33 / 120), so 12
        // allows for a single pixel of rounding.
        EXPECT_NEAR(began[0].x, laidOut.width / 2, 12);
        EXPECT_NEAR(began[0].y, 384, 12);
    }
    renderer.closeWindow();
}

TEST_F(RenderTest, SdlAudioPlaysSwitchesPausesAndStopsMusic) {
    const std::string kit = KW_ASSETS_DIR;
    // The music comes from the built assets; without them there is nothing to play and the test is
    // skipped.
    if (!fs::exists(kit + "/sfx/theme.ogg")) GTEST_SKIP() << "the asset kit is not built in " << kit;
    FileUtils::getInstance()->setSearchPaths({kit});
    auto backend = render::makeSdlAudioBackend();
    ASSERT_NE(backend, nullptr) << "the dummy audio driver did not open";
    auto* audio = AudioEngine::getInstance();

    // The same calls on both back ends leave the same trace.
    auto play = [&] {
        // One entry after each step: started, paused, resumed, switched to another piece, stopped.
        // That is the true, false, true, true, false expected below.
        std::vector<bool> playing;
        audio->playBackgroundMusic("sfx/theme.ogg", true);
        playing.push_back(audio->isBackgroundMusicPlaying());
        audio->playEffect("sfx/pop.ogg");
        audio->pauseBackgroundMusic();
        playing.push_back(audio->isBackgroundMusicPlaying());
        audio->resumeBackgroundMusic();
        playing.push_back(audio->isBackgroundMusicPlaying());
        audio->playBackgroundMusic("sfx/gameplay.ogg", false);
        playing.push_back(audio->isBackgroundMusicPlaying());
        audio->stopBackgroundMusic();
        playing.push_back(audio->isBackgroundMusicPlaying());
        audio->end();
        return playing;
    };
    auto& lines = captureTrace();
    audio->setBackend(std::move(backend));
    std::vector<bool> sdl = play();
    // A copy, because lines refers to the live trace that the next statement empties for the
    // second run.
    std::vector<std::string> sdlTrace = lines;
    lines.clear();
    // With no back end set the engine has to give the same answers and write the same trace, so
    // tests that run without sound see what a player would cause.
    audio->setBackend(nullptr);
    std::vector<bool> recorded = play();
    EXPECT_EQ(sdl, (std::vector<bool>{true, false, true, true, false}));
    EXPECT_EQ(recorded, sdl);
    // Effect ids go on counting across back ends; everything else matches.
    auto withoutIds = [](std::vector<std::string> v) {
        // Cuts from the id up to the closing brace and keeps the brace: {"a":1,"id":7} becomes
        // {"a":1}. This works as long as the id is the last field.
        for (auto& l : v)
            if (size_t at = l.find(",\"id\":"); at != std::string::npos) l.erase(at, l.find('}', at) - at);
        return v;
    };
    EXPECT_EQ(withoutIds(lines), withoutIds(sdlTrace));
    audio->setBackend(nullptr);
}

TEST_F(RenderTest, BarsLinesWebViewsAndSkeletonsAreDrawnWhereAndAsMuchAsTheyAre) {
    // Two roots: the built kit for the skeleton, and the temporary folder so that bar.png is found
    // by its bare name.
    FileUtils::getInstance()->setSearchPaths({std::string(KW_ASSETS_DIR), dir});
    useView(Size(400, 300), Size(400, 300), ResolutionPolicy::EXACT_FIT);
    picture("bar.png", 100, 20, kRed, kRed);
    auto* bar = ProgressTimer::create(Sprite::create("bar.png"));
    ASSERT_NE(bar, nullptr);
    bar->setType(ProgressTimer::Type::BAR);
    // The bar fills from its left edge, and the rate of (1,0) below lets only its width change. At
    // 50 percent x 10 to 60 is filled, so the probes at 30 and 85 fall on either side of the end.
    bar->setMidpoint(Vec2(0, 0.5f));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setPercentage(50);
    bar->setPosition(60, 280);  // spans x 10..110
    stage->addChild(bar);
    auto* lines = DrawNode::create(3);
    lines->drawLine(Vec2(10, 10), Vec2(390, 10), Color4F(1, 1, 0, 1));
    lines->drawDot(Vec2(150, 40), 8, Color4F(1, 0, 1, 1));
    stage->addChild(lines);
    auto* web = WebView::create();
    web->setContentSize(Size(150, 80));
    web->setPosition(240, 180);  // its corner: x 240..390, y 180..260
    web->loadURL("https://example.org/page.html");
    stage->addChild(web);
    // The skeleton is optional: if its files do not load, the other nodes are still drawn and
    // checked.
    if (auto* sk = SkeletonAnimation::createWithJsonFile("spine/Awan.json", "spine/Awan.atlas")) {
        sk->setPosition(120, 150);
        sk->setScale(0.5f);
        sk->setAnimation(0, "AwanIdle", true);
        stage->addChild(sk);
    }
    frame();
    render::Image img = shot();
    // (x, y) from the top-left corner of the picture, design y runs up from the bottom.
    EXPECT_TRUE(near(img.at(30, 20), kRed)) << "the filled half of the bar";
    EXPECT_TRUE(near(img.at(85, 20), kBlack)) << "the empty half of the bar";
    EXPECT_TRUE(near(img.at(200, 290), kYellow)) << "the line";
    EXPECT_TRUE(near(img.at(150, 260), Color4B(255, 0, 255, 255))) << "the dot";
    // The view covers rows 40 to 120, so (380,110) is inside near its lower right corner, while
    // (240,80) lies on its left edge, where the frame is drawn.
    EXPECT_TRUE(near(img.at(380, 110), Color4B(246, 246, 246, 255))) << "the web view's panel";
    EXPECT_TRUE(near(img.at(240, 80), Color4B(60, 60, 60, 255))) << "the web view's frame";
    // The bar, the lines and the web view make three children; a fourth means that the skeleton
    // was loaded.
    if (stage->getChildrenCount() == 4) {
        // The skeleton's colours are not fixed here, so it is enough that one channel is more than
        // 30 away from black.
        EXPECT_FALSE(near(img.at(120, 150), kBlack, 30)) << "the skeleton";
    }
}

}  // namespace
