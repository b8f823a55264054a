// The engine's demo, run until the game library boots instead: two scenes that fade into
// each other by a button, with sprites of a texture pack, a label, sounds and a setting.
#include <climits>

#include "Boot.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/Ease.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/SceneRegistry.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/UserDefault.h"
#include "engine/net/Downloader.h"
#include "engine/net/HttpClient.h"
#include "engine/web/WebView.h"
#include "spine/SkeletonAnimation.h"
#include "KiwadorinSettings.h"

namespace kw {

const char* const kDemoFirstScene = "SceneDemo";

namespace {

constexpr const char* kPack = "tpack/Demo.plist";
constexpr const char* kFont = "fonts/Dimbo.ttf";
constexpr const char* kTouch = "sfx/touch.ogg";
constexpr const char* kMusic = "sfx/demo_music.ogg";

// Once a process, whichever demo scene comes first: the pack, the music, the run counter
// (which shows whether --data carried the settings over from an earlier run).
void prepareDemo() {
    // Both scenes pass here each time they are built; the flag keeps a change of scene from
    // counting another run or starting the music again.
    static bool done = false;
    if (done) return;
    done = true;
    eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kPack);
    auto* settings = eng::UserDefault::getInstance();
    int runs = settings->getIntegerForKey("DemoRuns", 0);  // a stored maximum stays, not overflows
    settings->setIntegerForKey("DemoRuns", runs < INT_MAX ? runs + 1 : runs);
    eng::AudioEngine::getInstance()->playBackgroundMusic(kMusic, true);
}

// A null layer gives a scene without children. The layer gets z-order 0 and tag 1, by which it can
// be found in the scene.
eng::Scene* wrap(eng::Layer* layer) {
    auto* scene = eng::Scene::create();
    if (layer) scene->addChild(layer, 0, 1);
    return scene;
}

// What both demo scenes share. A subclass calls build() first in its init(), gives up if that
// fails, then adds its own nodes and its back key.
class DemoLayer : public eng::Layer {
protected:
    // Background colour, picture, title, button; `go` builds the scene the button fades to.
    bool build(const eng::Color4B& bg, const std::string& title, float fade, eng::SceneRegistry::Factory go) {
        if (!eng::Layer::init()) return false;
        // Has to come before the sprites below, which are made from frame names that the texture
        // pack brings in.
        prepareDemo();
        eng::Size win = eng::Director::getInstance()->getVisibleSize();
        float cx = win.width / 2;

        // The z-orders used in the scenes go from back to front: colour -2, picture -1, moving
        // figures 1, title and web page 2, menu 3.
        addChild(eng::LayerColor::create(bg), -2);
        // A picture that cannot be made is left out, and the scene is built without it.
        if (auto* pic = eng::Sprite::createWithSpriteFrameName("DemoBackground.png")) {
            pic->setPosition(cx, win.height / 2);
            // 96 of 255 is about 38 percent, so the background colour shows through.
            pic->setOpacity(96);
            addChild(pic, -1);
        }
        if (auto* label = eng::Label::createWithTTF(title, kFont, 56)) {
            label->setName("title");
            label->enableOutline(eng::Color4B(0, 0, 0, 255), 3);
            label->setPosition(cx, win.height - 90);
            addChild(label, 2);
        }

        auto* normal = eng::Sprite::createWithSpriteFrameName("DemoButton1.png");
        auto* pressed = eng::Sprite::createWithSpriteFrameName("DemoButton2.png");
        // The button needs both its pictures; without either one there is no menu, and the back
        // key is the only way on.
        if (normal && pressed) {
            // fade and go are captured by value because the callback is called after build() has
            // returned and its parameters are gone.
            auto* button = eng::MenuItemSprite::create(normal, pressed, [fade, go](eng::Ref*) {
                eng::AudioEngine::getInstance()->playEffect(kTouch);
                // The next scene is built on the press and not before. Calling go() during build()
                // would never end, since each scene's go builds the other one.
                if (eng::Scene* next = go()) eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(fade, next));
            });
            button->setName("button");
            button->setPosition(cx, 200);
            auto* menu = eng::Menu::create(button);
            menu->setName("menu");
            // With the menu at the origin, the button's position counts from the layer's corner:
            // it sits at the middle of the width, 200 up.
            menu->setPosition(0, 0);
            addChild(menu, 3);
        }
        // Only a failed base init makes build() fail; missing pictures or fonts do not.
        return true;
    }

    // A named picture of the pack at a point, not yet added; null when the pack lacks the frame.
    static eng::Sprite* picture(const char* frame, const char* name, float x, float y) {
        auto* s = eng::Sprite::createWithSpriteFrameName(frame);
        if (s) {
            s->setName(name);
            s->setPosition(x, y);
        }
        return s;
    }

    // Acts on the release and not on the press, so one push of the key calls onBack once.
    // Executor::backKey sends both events.
    void listenForBack(std::function<void()> onBack) {
        auto* keys = eng::EventListenerKeyboard::create();
        keys->onKeyReleased = [onBack = std::move(onBack)](eng::KeyCode k, eng::Event*) {
            if (k == eng::KeyCode::KEY_BACK) onBack();
        };
        eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    }
};

// The first scene: a turning star and a bobbing monster. Its button fades to SceneDemo2, and its
// back key ends the run.
class SceneDemo : public DemoLayer {
public:
    static eng::Scene* scene() { return wrap(eng::makeAutoreleased<SceneDemo>()); }
    bool init() override;
    const char* getTypeName() const override { return "SceneDemo"; }
};

// The second scene: a pulsing monster, two blinking stars, a skeleton and, with a server named,
// the network pieces. Its button and its back key both fade to a newly built SceneDemo.
class SceneDemo2 : public DemoLayer {
public:
    static eng::Scene* scene() { return wrap(eng::makeAutoreleased<SceneDemo2>()); }
    bool init() override;
    const char* getTypeName() const override { return "SceneDemo2"; }

private:
    // Stays null unless init() finds a content server other than the default.
    std::unique_ptr<eng::net::Downloader> downloader_;  // abandoned with the scene
};

bool SceneDemo::init() {
    if (!build(eng::Color4B(24, 40, 72, 255), "Kiwadorin engine demo", 0.5f, [] { return SceneDemo2::scene(); }))
        return false;
    eng::Size win = eng::Director::getInstance()->getVisibleSize();

    if (auto* star = picture("DemoStar.png", "star", win.width / 2 - 320, 470)) {
        // A full turn every 2 seconds ends at the angle where it began, so the repeat shows no
        // jump.
        star->runAction(eng::RepeatForever::create(eng::RotateBy::create(2, 360)));
        addChild(star, 1);
    }
    if (auto* monster = picture("DemoMonster.png", "monster", win.width / 2 + 320, 360)) {
        // The two moves cancel out: from 360 up to 420 and back in 1.6 seconds. If they differed,
        // the monster would drift further with every round.
        monster->runAction(eng::RepeatForever::create(
            eng::Sequence::create(eng::EaseSineOut::create(eng::MoveBy::create(0.8, eng::Vec2(0, 60))),
                                  eng::EaseSineIn::create(eng::MoveBy::create(0.8, eng::Vec2(0, -60))))));
        addChild(monster, 1);
    }
    // The back key on the first scene ends the run, as it closes the app on a phone.
    listenForBack([] {
        eng::AudioEngine::getInstance()->end();
        eng::Director::getInstance()->end();
    });
    return true;
}

bool SceneDemo2::init() {
    if (!build(eng::Color4B(72, 28, 40, 255), "Second scene", 0.35f, [] { return SceneDemo::scene(); })) return false;
    eng::Size win = eng::Director::getInstance()->getVisibleSize();

    if (auto* monster = picture("DemoMonster.png", "monster", win.width / 2, 430)) {
        monster->setScale(-1, 1);  // facing the other way
        // ScaleTo sets the scale itself, so each step must keep x negative or the monster would
        // turn round. One round takes 0.4 + 0.4 + 0.6 = 1.4 seconds.
        monster->runAction(eng::RepeatForever::create(eng::Sequence::create(
            eng::EaseBackOut::create(eng::ScaleTo::create(0.4, -1.15f, 1.15f)), eng::ScaleTo::create(0.4, -1, 1),
            eng::DelayTime::create(0.6))));
        addChild(monster, 1);
    }
    // The first star stands 260 left of the middle, the second 260 right. Both are named "star",
    // so the name alone does not tell them apart.
    for (int i = 0; i < 2; ++i) {
        if (auto* star = picture("DemoStar.png", "star", win.width / 2 + (i ? 260.0f : -260.0f), 520)) {
            star->runAction(eng::RepeatForever::create(
                eng::Sequence::create(eng::FadeOut::create(0.5), eng::FadeIn::create(0.5))));
            addChild(star, 1);
        }
    }
    if (auto* cloud = eng::SkeletonAnimation::createWithJsonFile("spine/Awan.json", "spine/Awan.atlas")) {
        cloud->setName("cloud");
        cloud->setPosition(win.width / 2, 640);
        cloud->setAnimation(0, "AwanIdle", true);
        // Goes on track 1, apart from the looping idle on track 0, so it plays once without taking
        // the idle's place.
        cloud->addAnimation(1, "AwanKlik", false);
        addChild(cloud, 1);
    }
    // The network pieces only when the run names a server, so that runs without one never
    // wait on the network and stay repeatable.
    const std::string server = kw::settings::contentServer();
    // Settings that give the built-in base address count as no server named; only a different one
    // starts the three requests below.
    if (server != kw::settings::contentServerBaseUrl) {
        if (auto* web = eng::WebView::create()) {
            web->setName("page");
            web->setContentSize(eng::Size(400, 220));
            web->setPosition(win.width / 2, 180);
            addChild(web, 2);
            web->loadURL(server + "/demo.html");
        }
        // The response is dropped, so nothing in the scene depends on whether or when it comes.
        eng::net::HttpClient::getInstance()->get(server + "/demo.txt", [](const eng::net::HttpResponse&) {});
        downloader_ = std::make_unique<eng::net::Downloader>();
        // The file goes to demo/demo.png under the writable folder, so it lands in the run's own
        // data.
        downloader_->createDownloadFileTask(server + "/demo.png",
                                            eng::FileUtils::getInstance()->getWritablePath() + "demo/demo.png",
                                            "demo.png");
    }
    listenForBack([] {
        eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(0.35f, SceneDemo::scene()));
    });
    return true;
}

}  // namespace

// The factory builds a new scene on each call, so a scene shown again starts afresh; only what
// prepareDemo() set up carries over.
KW_REGISTER_SCENE(SceneDemo, [] { return SceneDemo::scene(); });
KW_REGISTER_SCENE(SceneDemo2, [] { return SceneDemo2::scene(); });

}  // namespace kw
