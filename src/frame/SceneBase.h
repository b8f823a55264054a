// The skeleton every scene shares: factory, build steps in their fixed order, opening,
// closing, freeze, routes, the back key and the layout shift (the mini-games add theirs in
// MiniGame).
// A scene derives from it and adds only what is its own:
//
//     // SceneFoo.h
//     class SceneFoo : public SceneBase {
//     public:
//         KW_SCENE_MEMBERS;               // scene() and the class name
//     protected:
//         void buildContent() override;
//         Route routeFor(int code) const override;
//     };
//
//     // SceneFoo.cpp
//     KW_SCENE(SceneFoo);                 // defines them and registers the class by its name
#pragma once

#include <functional>
#include <string>

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/SceneRegistry.h"
#include "frame/Routes.h"
#include "frame/Steps.h"

class SceneBase : public eng::Layer {
public:
    // Tag of the game layer inside its engine scene, and of children the layout shift skips.
    static constexpr int kLayerTag = 1;
    static constexpr int kNoShiftTag = 7;

    // A new engine scene holding a new layer of class T with tag 1.
    template <class T>
    static eng::Scene* createScene() {
        auto* scene = eng::Scene::create();
        auto* layer = new T();
        if (!layer->init()) {
            delete layer;
            return scene;
        }
        layer->autorelease();
        layer->setTag(kLayerTag);
        scene->addChild(layer);
        return scene;
    }

    // The build step: engine layer init, the analytics report, listeners, freeze/goTo reset,
    // the scene's content, the layout shift, afterLayout(), then playOpening().
    bool init() override;

    // The class name, as reported to analytics and shown by the runner.
    const char* getTypeName() const override = 0;

    bool freeze = false;
    int goTo = 0;
    eng::Menu* menu = nullptr;                   // the scene menu
    eng::MenuItemSprite* homeButton = nullptr;  // what the back key presses

    // The home button of the game selection and the mini-games: leaves by route 0.
    virtual void ButtonHomeCallback(eng::Ref* sender);

    // Where a goTo code leads: the registered class of the next scene (null for none) and the
    // fade, 0 for a cut.
    struct Route {
        const char* scene = nullptr;
        float fade = routes::kSceneFade;
    };
    // What a closing stops: the whole tree (layerCleanup) or only the layer's own actions.
    enum class Cleanup { Tree, OwnActions };

    // Whether the route of a code leads to a scene that is in this build.
    bool hasRoute(int code) const { return routes::available(routeFor(code).scene); }

protected:
    // --- what a scene configures
    virtual void buildContent() = 0;
    virtual Route routeFor(int code) const = 0;
    virtual bool hasLayoutShift() const { return true; }
    virtual bool hasTouchListener() const { return true; }
    virtual bool hasKeyListener() const { return true; }
    // Name reported to analytics (the class name unless a scene says otherwise).
    virtual const char* screenName() const { return getTypeName(); }
    // Whether the build step reports the screen; a scene that must do something first (the
    // splash reports to its server) says no and calls reportScreen() itself.
    virtual bool reportsScreenAtBuild() const { return true; }
    void reportScreen();
    // z-order of the scene menu.
    virtual int menuZOrder() const { return 1; }
    virtual Cleanup closingCleanup() const { return Cleanup::Tree; }

    // --- lifecycle (each scene overrides only the steps it changes)
    // Runs after the layout shift and before the opening: content placed here is not shifted.
    virtual void afterLayout() {}
    virtual void playOpening();   // freeze, entrance, then afterOpening at once by default
    virtual void afterOpening();  // ends in unfreeze()
    virtual void playClosing();   // freeze, then afterClosing at once by default
    virtual void afterClosing();  // cleanup, stop effects, onLeave, then the route of goTo
    // What a scene does on its way out (music, ads): after its effects stop, so that a sound
    // started here is heard, and before the next scene is built.
    virtual void onLeave() {}
    // The one way a scene thaws; a scene that must stay frozen (a round handed to the result
    // panel) overrides it.
    virtual void unfreeze();

    // The general button press: ignored while frozen (unless ignoreFreeze, for the buttons
    // that answer regardless); sets goTo, closes, plays "sfx/touch".
    void pressButton(int code, bool ignoreFreeze = false);
    // The same press where the route may lead to a scene that is not in this build: then the
    // press is heard and logged ("<scene>: <next> is not in this build; <staying>") and the scene
    // stays as it is, usable.
    void pressRouted(int code, bool ignoreFreeze = false, const char* staying = "staying");
    // Replaces the running scene, with a fade when fade > 0.
    static void replaceWith(eng::Scene* next, float fade);

    // --- buttons
    // A plain two-image button: its own pressed picture, not the grey copy. Null (logged) when
    // either picture is missing.
    eng::MenuItemSprite* twoImageButton(const std::string& normal, const std::string& pressed,
                                        eng::MenuItem::Callback callback) const;
    // "ButtonHome1.png" / "ButtonHome2.png" at pos in the scene menu, pressing
    // ButtonHomeCallback; it becomes homeButton. Null (logged) when it cannot be built.
    eng::MenuItemSprite* addHomeButton(eng::Vec2 pos);

    // --- timed steps on the layer (they stop with the layer's actions)
    eng::Action* after(double delay, std::function<void()> fn) { return steps::after(this, delay, std::move(fn)); }
    eng::Action* runSteps(std::vector<steps::Step> list) { return steps::run(this, std::move(list)); }

    // --- input
    virtual bool onTouchBegan(eng::Touch*, eng::Event*) { return true; }
    virtual void onTouchMoved(eng::Touch*, eng::Event*) {}
    virtual void onTouchEnded(eng::Touch*, eng::Event*) {}
    virtual void onTouchCancelled(eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); }
    virtual void onKeyPressed(eng::KeyCode key, eng::Event*);
    virtual void onKeyReleased(eng::KeyCode, eng::Event*) {}
    // The back key (code 6, shared with Escape): presses homeButton when there is one.
    virtual void onBackKey();

private:
    eng::Menu* createMenu();
};

// In a scene's class body (public): its factory and its class name.
#define KW_SCENE_MEMBERS         \
    static eng::Scene* scene(); \
    const char* getTypeName() const override

// In the scene's source: defines the factory and the name, and registers the class by its name
// so that routes, the runner and tests can build it.
#define KW_SCENE(Class)                                                         \
    eng::Scene* Class::scene() { return SceneBase::createScene<Class>(); }     \
    const char* Class::getTypeName() const { return #Class; }                  \
    KW_REGISTER_SCENE(Class, [] { return Class::scene(); })
