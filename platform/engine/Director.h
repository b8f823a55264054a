// The director: runs one scene at a time, replaces it directly or through a fade, steps
// frames, and owns the scheduler, the action manager, the event dispatcher and the GL view.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "engine/Node.h"
#include "engine/Scheduler.h"

namespace eng {

class ActionManager;
class EventDispatcher;

enum class ResolutionPolicy { EXACT_FIT, NO_BORDER, SHOW_ALL, FIXED_HEIGHT, FIXED_WIDTH };

// The GL view stand-in: screen size in pixels and how the design space maps onto it.
class GLView : public Ref {
public:
    static GLView* create(const std::string& name);
    static GLView* createWithFrameSize(const std::string& name, Size frame);
    const std::string& getViewName() const { return name_; }
    Size getFrameSize() const { return frame_; }
    void setFrameSize(Size s);
    void setDesignResolutionSize(float w, float h, ResolutionPolicy p);
    Size getDesignResolutionSize() const { return design_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Where the design rectangle lands on the screen, in pixels from the lower-left corner.
    Rect getViewPortRect() const { return viewport_; }
    // Screen pixels (origin top-left, as windows report them) to design points.
    Vec2 screenToDesign(Vec2 px) const;
    bool isOpenGLReady() const { return true; }
    // The surface bits (red, green, blue, alpha, depth, stencil) every view created from now on
    // asks for; an application sets them before its view exists.
    static void setGLContextAttrs(const int (&attrs)[6]);
    static const int (&glContextAttrs())[6];
    void setContextAttrs(int r, int g, int b, int a, int depth, int stencil);
    int contextAttr(int i) const { return attrs_[i]; }

private:
    void apply();
    std::string name_;
    Size frame_{1920, 1080};
    Size design_{1920, 1080};
    Size requestedDesign_{1920, 1080};
    ResolutionPolicy policy_ = ResolutionPolicy::SHOW_ALL;
    float scaleX_ = 1, scaleY_ = 1;
    Rect viewport_;
    int attrs_[6] = {8, 8, 8, 8, 24, 8};
};

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    const char* getTypeName() const override { return "Scene"; }
    void onEnter() override;
    void onExit() override;
    // Scenes on stage right now, fades not counted: one, two while a fade runs (the runner's
    // monkey checks it).
    static int onStageCount();

protected:
    bool countsOnStage_ = true;
};

// Fades the outgoing scene to a colour, then the incoming one in from it. The incoming scene
// enters at the start; touches are not dispatched until the end, when the outgoing scene is
// released.
class TransitionFade : public Scene {
public:
    static TransitionFade* create(float duration, Scene* scene, Color3B color = Color3B::BLACK);
    ~TransitionFade() override;
    const char* getTypeName() const override { return "TransitionFade"; }
    Scene* getInScene() const { return in_; }
    Scene* getOutScene() const { return out_; }
    float getDuration() const { return duration_; }
    float getElapsed() const { return elapsed_; }
    Color3B getFadeColor() const { return color_; }
    // Opacity of the fade colour over everything: 0 → 255 in the first half, back in the second.
    uint8_t getFadeOpacity() const;
    // The scene shown at this moment: the outgoing one in the first half, then the incoming one.
    Scene* getShownScene() const;

    void onEnter() override;
    void onExit() override;
    void step(float dt);

private:
    friend class Director;
    bool initFade(float d, Scene* s, Color3B c);
    void finish();
    Scene* in_ = nullptr;
    Scene* out_ = nullptr;
    float duration_ = 0, elapsed_ = 0;
    Color3B color_;
    bool finished_ = false;
};

class Director {
public:
    static Director* getInstance();
    // Tears everything down and builds a fresh director (tests, and the runner between runs).
    static void reset();

    Scheduler* getScheduler() const { return scheduler_; }
    ActionManager* getActionManager() const { return actionManager_; }
    EventDispatcher* getEventDispatcher() const { return dispatcher_; }

    GLView* getOpenGLView() const { return view_; }
    void setOpenGLView(GLView* v);
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Size getWinSizeInPixels() const;

    void runWithScene(Scene* s);
    void replaceScene(Scene* s);
    Scene* getRunningScene() const { return running_; }
    // The scene the game considers current: the incoming one while a fade brings it in.
    Scene* getCurrentScene() const;
    bool isInTransition() const;

    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void setDisplayStats(bool on) { stats_ = on; }
    bool isDisplayStats() const { return stats_; }
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // Asks the run loop to end after this frame. Stops and joins every worker thread and closes
    // the run-on-main-thread queue: nothing posts into an ended engine.
    void end();
    bool hasEnded() const { return ended_; }

    // A worker thread of the game's own (a retry timer, say): calls `fn` on its own thread at once
    // and then every `period` of real time, until the run loop ends, the director is reset or
    // stopWorker(id) is called; each of these waits for a call in progress to finish. `fn` must
    // leave the game's state alone and hand its work to the main thread:
    //     director->startWorker("ads-retry", std::chrono::seconds(25), [] {
    //         eng::Director::getInstance()->getScheduler()->performFunctionInMainThread(retry);
    //     });
    // (the director outlives its workers, so the lookup is safe there). Main thread. Returns 0,
    // with a log line, once the run loop has ended or for a period under 1 ms.
    Scheduler::WorkerId startWorker(std::string name, std::chrono::milliseconds period, std::function<void()> fn);
    void stopWorker(Scheduler::WorkerId id);
    size_t workerCount() const;

    // One frame: main-thread queue, schedules and actions, scene switch, drawing, autorelease pool.
    void step(float dt);
    double getTotalTime() const { return totalTime_; }
    unsigned getTotalFrames() const { return frames_; }

    // Called when a scene becomes the running one (the runner traces it), and when it is asked.
    std::function<void(Scene*)> onSceneShown;
    std::function<void(Scene*, float fade)> onReplaceAsked;
    // Drawing back end, if any: called once per frame after the update.
    std::function<void(Scene*)> onDraw;
    // Name of the scene for traces and dumps (the runner sets it to the game layer's class).
    std::function<std::string(Scene*)> sceneName;

private:
    Director();
    ~Director();
    friend class TransitionFade;
    void setNextScene();

    Scheduler* scheduler_;
    ActionManager* actionManager_;
    EventDispatcher* dispatcher_;
    GLView* view_ = nullptr;
    Scene* running_ = nullptr;
    Scene* next_ = nullptr;
    double interval_ = 1.0 / 60;
    double totalTime_ = 0;
    unsigned frames_ = 0;
    bool animating_ = true;
    bool ended_ = false;
    bool stats_ = false;
};

}  // namespace eng
