// The skeleton every scene shares: factory, build steps in their fixed order, opening,
// closing, freeze, routes, the back key, the layout shift and the music keeper.
// A scene derives from it and adds only what is its own.
#pragma once

#include <string>

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/SceneRegistry.h"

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
    // the scene's content, the layout shift, then playOpening().
    bool init() override;

    // The class name, as reported to analytics and shown by the runner.
    const char* getTypeName() const override = 0;

    bool freeze = false;
    int goTo = 0;
    eng::Menu* menu = nullptr;                   // the scene menu
    eng::MenuItemSprite* homeButton = nullptr;  // what the back key presses

protected:
    // --- what a scene configures
    virtual void buildContent() = 0;
    virtual bool hasLayoutShift() const { return true; }
    virtual bool hasTouchListener() const { return true; }
    virtual bool hasKeyListener() const { return true; }
    // Name reported to analytics (the class name unless a scene says otherwise).
    virtual const char* screenName() const { return getTypeName(); }
    // z-order of the scene menu.
    virtual int menuZOrder() const { return 1; }

    // --- lifecycle (each scene overrides only the steps it changes)
    virtual void playOpening();   // freeze, entrance, then afterOpening at once by default
    virtual void afterOpening();  // unfreeze
    virtual void playClosing();   // freeze, then afterClosing at once by default
    virtual void afterClosing();  // cleanup, stop effects, onLeave, then the route of goTo
    // What a scene does on its way out (music, ads): after its effects stop, so that a sound
    // started here is heard, and before the next scene is built.
    virtual void onLeave() {}
    virtual void unfreeze();
    // The scene to open for a goTo code and its fade; null for no route (the scene stays frozen).
    virtual eng::Scene* routeFor(int code, float& fade) = 0;

    // The general button press: ignored while frozen; sets goTo, closes, plays "sfx/touch".
    void pressButton(int code);
    // Replaces the running scene, with a fade when fade > 0.
    static void replaceWith(eng::Scene* next, float fade);
    // Creates the scene menu at (0, 0) (called by init before buildContent).
    eng::Menu* createMenu();

    // --- input
    virtual bool onTouchBegan(eng::Touch*, eng::Event*) { return true; }
    virtual void onTouchMoved(eng::Touch*, eng::Event*) {}
    virtual void onTouchEnded(eng::Touch*, eng::Event*) {}
    virtual void onTouchCancelled(eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); }
    virtual void onKeyPressed(eng::KeyCode key, eng::Event*);
    virtual void onKeyReleased(eng::KeyCode, eng::Event*) {}
    // The back key (code 6, shared with Escape).
    virtual void onBackKey() {}

    // --- music keeper of the mini-games: checkMusic every 0.5 s
    void startMusicKeeper();
    virtual void checkMusic(float dt);
};

// Registers a scene class by its name so the runner and tests can build it.
#define KW_SCENE(Class) KW_REGISTER_SCENE(Class, [] { return Class::scene(); })
