/*
 * Fits the design space onto the screen, puts scenes on and off stage, and steps the frames.
 * replaceScene only parks a retained scene in next_; step hands it to setNextScene after the
 * scheduler's update, so a scene can ask to be replaced from a scheduled callback without being
 * torn down under it. A fade is itself the running scene while it lasts, and it ends by asking for
 * its incoming scene like any other caller. References are counted by hand: running_ and next_ own
 * one each, and a fade owns one on its incoming and one on its outgoing scene.
 */
#include "engine/Director.h"

#include <algorithm>

#include "engine/Action.h"
#include "engine/EventDispatcher.h"
#include "engine/Scheduler.h"
#include "engine/Trace.h"

namespace eng {

// --- GL view

GLView* GLView::create(const std::string& name) { return createWithFrameSize(name, Size(1920, 1080)); }

namespace {
int g_contextAttrs[6] = {8, 8, 8, 8, 24, 8};
}

// Views that already exist keep the copy they took at creation.
void GLView::setGLContextAttrs(const int (&attrs)[6]) { std::copy(attrs, attrs + 6, g_contextAttrs); }

const int (&GLView::glContextAttrs())[6] { return g_contextAttrs; }

GLView* GLView::createWithFrameSize(const std::string& name, Size frame) {
    auto* v = new GLView();
    v->name_ = name;
    std::copy(g_contextAttrs, g_contextAttrs + 6, v->attrs_);
    v->frame_ = frame;
    v->design_ = v->requestedDesign_ = frame;
    v->apply();
    v->autorelease();
    return v;
}

void GLView::setFrameSize(Size s) {
    frame_ = s;
    apply();
}

void GLView::setDesignResolutionSize(float w, float h, ResolutionPolicy p) {
    requestedDesign_ = Size(w, h);
    policy_ = p;
    apply();
}

// design_ is worked out afresh from the requested size each time, because the two FIXED policies
// overwrite one of its sides.
void GLView::apply() {
    design_ = requestedDesign_;
    // A side of zero or less would lead to a division by zero or a negative scale, so the mapping
    // falls back to scale 1 over the whole frame.
    if (design_.width <= 0 || design_.height <= 0 || frame_.width <= 0 || frame_.height <= 0) {
        scaleX_ = scaleY_ = 1;
        viewport_ = Rect(0, 0, frame_.width, frame_.height);
        return;
    }
    scaleX_ = frame_.width / design_.width;
    scaleY_ = frame_.height / design_.height;
    // For a 1000x1000 design on a 2000x1000 frame the raw scales are 2 and 1. NO_BORDER takes 2
    // and gets a 2000x2000 viewport at (0, -500), cropped above and below; SHOW_ALL takes 1 and
    // gets 1000x1000 at (500, 0), with bars at the sides; FIXED_HEIGHT keeps scale 1 and widens
    // the design to 2000.
    switch (policy_) {
        case ResolutionPolicy::NO_BORDER: scaleX_ = scaleY_ = std::max(scaleX_, scaleY_); break;
        case ResolutionPolicy::SHOW_ALL: scaleX_ = scaleY_ = std::min(scaleX_, scaleY_); break;
        case ResolutionPolicy::FIXED_HEIGHT:
            scaleX_ = scaleY_;
            design_.width = frame_.width / scaleX_;
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            scaleY_ = scaleX_;
            design_.height = frame_.height / scaleY_;
            break;
        case ResolutionPolicy::EXACT_FIT: break;
    }
    float vw = design_.width * scaleX_, vh = design_.height * scaleY_;
    viewport_ = Rect((frame_.width - vw) / 2, (frame_.height - vh) / 2, vw, vh);
}

// Only NO_BORDER pushes part of the design off the screen. In the 2000x1000 example 1000x500
// points stay visible, starting at (0, 250).
Size GLView::getVisibleSize() const {
    if (policy_ == ResolutionPolicy::NO_BORDER)
        return Size(frame_.width / scaleX_, frame_.height / scaleY_);
    return design_;
}

Vec2 GLView::getVisibleOrigin() const {
    if (policy_ == ResolutionPolicy::NO_BORDER)
        return Vec2((design_.width - frame_.width / scaleX_) / 2, (design_.height - frame_.height / scaleY_) / 2);
    return Vec2(0, 0);
}

// Flips y first, since the viewport is measured from the bottom. A pixel in a SHOW_ALL bar gives a
// point outside the design: with the viewport at (500, 0) and scale 1, pixel x 400 becomes -100.
Vec2 GLView::screenToDesign(Vec2 px) const {
    float fromBottom = frame_.height - px.y;
    return Vec2((px.x - viewport_.origin.x) / scaleX_, (fromBottom - viewport_.origin.y) / scaleY_);
}

void GLView::setContextAttrs(int r, int g, int b, int a, int depth, int stencil) {
    int v[6] = {r, g, b, a, depth, stencil};
    std::copy(v, v + 6, attrs_);
}

// --- scenes

Scene* Scene::create() { return makeAutoreleased<Scene>(); }

namespace {
int g_scenesOnStage = 0;
}  // namespace

void Scene::onEnter() {
    // The running flag is tested before the base call, and onExit uses the opposite test, so that
    // each count up is matched by one count down.
    if (countsOnStage_ && !isRunning()) ++g_scenesOnStage;
    Node::onEnter();
}

void Scene::onExit() {
    if (countsOnStage_ && isRunning()) --g_scenesOnStage;
    Node::onExit();
}

int Scene::onStageCount() { return g_scenesOnStage; }

bool Scene::init() {
    ignoreAnchor_ = true;
    anchor_ = Vec2(0.5f, 0.5f);
    // Taken once, at creation: a scene made before the director has a view gets the 1366x768
    // fallback.
    size_ = Director::getInstance()->getWinSize();
    return true;
}

TransitionFade* TransitionFade::create(float duration, Scene* scene, Color3B color) {
    return makeAutoreleasedWith<TransitionFade>(
        [&](TransitionFade& t) { return t.init() && t.initFade(duration, scene, color); });
}

bool TransitionFade::initFade(float d, Scene* s, Color3B c) {
    if (!s) return false;
    // Must be set before the fade enters, or onStageCount would include the fade itself.
    countsOnStage_ = false;
    duration_ = d;
    in_ = s;
    in_->retain();
    color_ = c;
    return true;
}

TransitionFade::~TransitionFade() {
    if (in_) in_->release();
    if (out_) out_->release();
}

// With a duration of 1, elapsed 0.25 and 0.75 both give 0.5 and so 127. The clamp matters when the
// last step overshoots the duration: the value would turn negative, which must not be cast to an
// unsigned byte.
uint8_t TransitionFade::getFadeOpacity() const {
    if (duration_ <= 0) return 0;
    float half = duration_ / 2;
    float f = elapsed_ < half ? elapsed_ / half : 1 - (elapsed_ - half) / half;
    return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255);
}

// Without an outgoing scene, as when a fade is the first scene run, the incoming one is shown from
// the start.
Scene* TransitionFade::getShownScene() const {
    if (out_ && elapsed_ < duration_ / 2) return out_;
    return in_;
}

void TransitionFade::onEnter() {
    Scene::onEnter();
    in_->onEnter();
    schedule([this](float dt) { step(dt); }, "__fade");
    // A fade without length still goes through replaceScene, so the switch to its incoming scene
    // comes with the next animated frame.
    if (duration_ <= 0) finish();
}

void TransitionFade::step(float dt) {
    if (finished_) return;
    elapsed_ += dt;
    // The epsilon keeps rounding in the summed frame times from costing an extra frame.
    if (elapsed_ + kTimeEpsilon >= duration_) finish();
}

void TransitionFade::finish() {
    if (finished_) return;
    finished_ = true;
    unschedule("__fade");
    // The incoming scene becomes the running one directly; the transition and the outgoing
    // scene leave the stage when the director switches.
    Director::getInstance()->replaceScene(in_);
}

// Drops the reference to the outgoing scene that setNextScene handed over; clearing out_ keeps the
// destructor from releasing it again.
void TransitionFade::onExit() {
    Scene::onExit();
    if (out_) {
        if (out_->isRunning()) out_->onExit();
        out_->cleanup();
        out_->release();
        out_ = nullptr;
    }
}

// --- director

namespace {
// Holds a pointer rather than the object, so reset can delete the director and getInstance can
// build another.
Director*& instanceRef() {
    static Director* d = nullptr;
    return d;
}
}  // namespace

Director* Director::getInstance() {
    auto& d = instanceRef();
    if (!d) d = new Director();
    return d;
}

void Director::reset() {
    auto& d = instanceRef();
    if (!d) return;
    Director* old = d;
    // First, while everything they might post to still stands; their last posts still run below.
    old->scheduler_->stopAllWorkers();
    Scene* running = old->running_;
    Scene* next = old->next_;
    old->running_ = old->next_ = nullptr;
    if (running) {
        if (running->isRunning()) running->onExit();
        running->cleanup();
        running->release();
    }
    if (next) {
        next->cleanup();
        next->release();
    }
    // Drained here and again below, both times before the scheduler and dispatcher are deleted, so
    // that destructors can still reach them.
    AutoreleasePool::instance().drain();
    old->actionManager_->removeAll();
    old->scheduler_->unscheduleAll();
    old->scheduler_->update(0);  // frees dead entries
    old->dispatcher_->removeAllEventListeners();
    AutoreleasePool::instance().drain();
    if (old->view_) old->view_->release();
    old->view_ = nullptr;
    // Cleared only now: code run by the teardown above that calls getInstance gets this director
    // instead of creating a second one.
    d = nullptr;
    delete old;
}

// The action manager is borrowed from the scheduler, so scheduler_ must stay declared before it,
// and the destructor deletes only the scheduler.
Director::Director()
    : scheduler_(new Scheduler()), actionManager_(scheduler_->getActionManager()), dispatcher_(new EventDispatcher()) {}

Director::~Director() {
    delete dispatcher_;
    delete scheduler_;
}

void Director::setOpenGLView(GLView* v) {
    // Retaining first keeps the view alive when the same one is set again.
    if (v) v->retain();
    if (view_) view_->release();
    view_ = v;
}

Size Director::getWinSize() const { return view_ ? view_->getDesignResolutionSize() : Size(1366, 768); }
Size Director::getVisibleSize() const { return view_ ? view_->getVisibleSize() : getWinSize(); }
Vec2 Director::getVisibleOrigin() const { return view_ ? view_->getVisibleOrigin() : Vec2(); }
Size Director::getWinSizeInPixels() const { return view_ ? view_->getFrameSize() : getWinSize(); }

void Director::runWithScene(Scene* s) {
    if (!s) return;
    if (running_) {
        log("runWithScene: a scene is already running; replacing it");
        replaceScene(s);
        return;
    }
    if (onReplaceAsked) onReplaceAsked(s, 0);
    s->retain();
    next_ = s;
    // The first scene enters at once, not at the next step.
    setNextScene();
}

void Director::replaceScene(Scene* s) {
    if (!s) return;
    if (s == running_) return;
    auto* fade = dynamic_cast<TransitionFade*>(s);
    // A fade asking for its own incoming scene is not reported, because onReplaceAsked already
    // heard of that scene when the fade was requested.
    bool endOfFade = running_ && dynamic_cast<TransitionFade*>(running_) &&
                     static_cast<TransitionFade*>(running_)->getInScene() == s;
    if (onReplaceAsked && !endOfFade) onReplaceAsked(fade ? fade->getInScene() : s, fade ? fade->getDuration() : 0);
    // Of several requests in one frame the last wins. Retaining before releasing lets the same
    // scene be asked for twice.
    s->retain();
    if (next_) next_->release();
    next_ = s;
}

Scene* Director::getCurrentScene() const {
    if (auto* f = dynamic_cast<TransitionFade*>(running_)) return f->getInScene();
    return running_;
}

bool Director::isInTransition() const { return dynamic_cast<TransitionFade*>(running_) != nullptr; }

void Director::setNextScene() {
    Scene* incoming = next_;
    // Cleared before any callback runs, so a scene requested from one of them is kept for the next
    // frame.
    next_ = nullptr;
    Scene* outgoing = running_;
    auto* inFade = dynamic_cast<TransitionFade*>(incoming);
    auto* outFade = dynamic_cast<TransitionFade*>(outgoing);

    // What the game sees as leaving: a fade that is cut short hands on its incoming scene.
    Scene* leaving = outgoing;
    if (outFade) {
        leaving = outFade->in_;
        // Releasing the fade below may destroy it along with its hold on this scene, so a
        // reference is taken first.
        leaving->retain();
        outFade->onExitTransitionDidStart();
        outFade->onExit();  // takes its own outgoing scene off stage
        outFade->cleanup();
        outgoing->release();
        if (leaving == incoming) {
            // the normal end of a fade: the incoming scene already is on stage
            running_ = incoming;
            // running_ now owns the reference that came through next_, which makes the one taken
            // above surplus.
            leaving->release();
            incoming->onEnterTransitionDidFinish();
            if (onSceneShown) onSceneShown(running_);
            return;
        }
    }
    // Set before the callbacks: a fade of zero length calls replaceScene from its onEnter and must
    // be found as the running scene there.
    running_ = incoming;
    if (inFade) {
        // the leaving scene stays on stage inside the fade until it ends
        inFade->out_ = leaving;
        // No release here: the reference to the leaving scene now belongs to the fade. It is null
        // when nothing was running.
        if (leaving) leaving->onExitTransitionDidStart();
        inFade->onEnter();
        return;
    }
    // In a direct switch the old scene is off stage before the new one enters, so the two never
    // overlap.
    if (leaving) {
        leaving->onExitTransitionDidStart();
        if (leaving->isRunning()) leaving->onExit();
        leaving->cleanup();
        leaving->release();
    }
    incoming->onEnter();
    incoming->onEnterTransitionDidFinish();
    if (onSceneShown) onSceneShown(running_);
}

void Director::end() {
    // Scenes stay as they are; only reset takes them down.
    ended_ = true;
    scheduler_->stopAllWorkers();
    scheduler_->closeMainThreadQueue();
}

Scheduler::WorkerId Director::startWorker(std::string name, std::chrono::milliseconds period,
                                          std::function<void()> fn) {
    return scheduler_->startWorker(std::move(name), period, std::move(fn));
}

void Director::stopWorker(Scheduler::WorkerId id) { scheduler_->stopWorker(id); }

size_t Director::workerCount() const { return scheduler_->workerCount(); }

void Director::step(float dt) {
    if (!animating_) {
        // Even with drawing stopped, other threads' posts must not pile up unseen: the host's
        // resume event, which starts the animation again, arrives through this queue.
        scheduler_->runMainThreadQueue();
        AutoreleasePool::instance().drain();
        return;
    }
    // Time and frame count move only while animating, and before the update, so callbacks see the
    // new values.
    totalTime_ += dt;
    ++frames_;
    scheduler_->update(dt);
    // Comes after the update, so a scene requested there is switched in and drawn within the same
    // frame.
    if (next_) setNextScene();
    if (onDraw && running_) onDraw(running_);
    AutoreleasePool::instance().drain();
}

}  // namespace eng
