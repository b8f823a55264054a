/*
 * Builds and runs a full-screen web page with header, loader and two buttons, leaving address,
 * places and link rules to the derived scenes. buildContent asks look() once and shows the loader
 * until the view reports a finished load. Leaving goes through buttonCloseCb, which removes the
 * view before finish() replaces the scene. The menu's enabled state doubles as the mark that a
 * close has begun, and a null webView means the view is gone.
 */
#include "promo/WebPageScene.h"

#include "bridge/ParviAds.h"
#include "engine/Actions.h"
#include "engine/Application.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "engine/net/Net.h"
#include "engine/web/WebView.h"
#include "frame/GlobalVar.h"
#include "frame/Layout.h"
#include "frame/ParviRes.h"
#include "frame/Routes.h"
#include "services/ParviAudio.h"

namespace {

constexpr const char* kLoaderImage = "internal/Loader.png";
constexpr const char* kCloseImage = "internal/ButtonClose.png";
constexpr const char* kReloadImage = "internal/ButtonReload.png";
constexpr const char* kTouch = "sfx/touch";
constexpr float kHeaderX = 512, kHeaderY = 698;
constexpr int kHeaderZ = 4;
constexpr int kLoaderZ = 10;
constexpr float kLoaderScale = 0.75f;
constexpr float kLoaderTick = 0.075f;
constexpr float kLoaderTurn = 30;
constexpr eng::Vec2 kCloseAt{44, 726};
constexpr float kReloadRightX = 980, kReloadY = 726;  // from 2 x the layout margin

}  // namespace

void WebPageScene::buildContent() {
    ParviAds::hideBanner();
    Look page = look();

    auto* white = eng::LayerColor::create(eng::Color4B(255, 255, 255, 255));
    white->setPosition(0, 0);
    addChild(white);

    header = eng::Sprite::create(page.headerImage);
    if (header) {
        header->setPosition(layout::content(kHeaderX), kHeaderY);
        addChild(header, kHeaderZ);
    }

    loader = eng::Sprite::create(kLoaderImage);
    if (loader) {
        loader->setScale(kLoaderScale);
        loader->setColor(page.loaderTint);
        loader->setPosition(page.loaderAt);
        // Turns in steps of 30 degrees every 0.075 seconds, so twelve steps make a full turn in
        // 0.9 seconds.
        loader->runAction(eng::RepeatForever::create(eng::Sequence::create(
            eng::DelayTime::create(kLoaderTick),
            eng::CallFuncN::create([](eng::Node* n) { n->setRotation(n->getRotation() + kLoaderTurn); }))));
        addChild(loader, kLoaderZ);
    }

    closeButton = ParviRes::createButton(kCloseImage, [this](eng::Ref* s) { buttonCloseCb(s); }, 0, 1);
    reloadButton = ParviRes::createButton(kReloadImage, [this](eng::Ref* s) { buttonReloadCb(s); }, 0, 1);
    if (closeButton) {
        closeButton->setPosition(kCloseAt);
        menu->addChild(closeButton);
    } else {
        eng::log("%s: the close button %s could not be built; the back key still leaves", getTypeName(), kCloseImage);
    }
    if (reloadButton) {
        reloadButton->setPosition(layout::fromRightEdge(kReloadRightX), kReloadY);
        menu->addChild(reloadButton);
    } else {
        eng::log("%s: the reload button %s could not be built", getTypeName(), kReloadImage);
    }
    // Called after both buttons were tried but before the web view exists, so an override may meet
    // null buttons and must not use webView.
    arrangeButtons();

    webView = eng::WebView::create();
    webView->setAnchorPoint({0.5f, 0.5f});
    webView->setContentSize(page.webSize);
    webView->setPosition(page.webCentre);
    webView->setScalesPageToFit(true);
    // Hidden until a load finishes, so the loader is seen instead of a half-built page.
    webView->setVisible(false);
    webView->loadURL(page.address);
    webView->setOnShouldStartLoading([this](eng::WebView*, const std::string& url) { return allowNavigation(url); });
    webView->setOnDidFinishLoading([this](eng::WebView*, const std::string&) {
        // The page is made visible before the derived scene is told.
        showPage();
        pageFinished();
    });
    webView->setOnDidFailLoading([this](eng::WebView*, const std::string&) {
        // Back to the loader with the view hidden, so a failed page is not left on the screen
        // behind the box.
        showLoading();
        eng::messageBox(kFailMessage, kFailTitle);
    });
    addChild(webView);
}

WebPageScene::Route WebPageScene::routeFor(int) const { return {routes::kMenu, kPageFade}; }

void WebPageScene::buttonCloseCb(eng::Ref*) {
    if (menu && !menu->isEnabled()) return;  // a close is already under way
    // Checked before the menu is disabled and the view removed, so that without a menu scene the
    // page stays usable.
    if (!hasRoute(0)) {
        ParviAudio::playEffect(kTouch);
        eng::log("%s: %s is not in this build; the page stays", getTypeName(), routes::kMenu);
        return;
    }
    if (menu) menu->setEnabled(false);
    ParviAudio::playEffect(kTouch);
    removeWebView();
    finish();
}

void WebPageScene::finish() {
    Route route = routeFor(0);
    eng::Scene* next = eng::SceneRegistry::create(route.scene);
    if (!next) {
        eng::log("%s::finish: %s could not be built", getTypeName(), route.scene);
        return;
    }
    replaceWith(next, route.fade);
}

void WebPageScene::onBackKey() { buttonCloseCb(nullptr); }

bool WebPageScene::handToSystem(const std::string& url) {
    const std::string scheme = eng::net::urlScheme(url);
    bool allowed = false;
    if (scheme == "http" || scheme == "https") {
        // A web link must also parse as an address; the scheme alone is not enough.
        allowed = eng::net::parseWebAddress(url).has_value();
    } else if (scheme == "market") {
        allowed = true;
        for (char c : url) allowed = allowed && static_cast<unsigned char>(c) > 0x20 && c != 0x7f && c != '\\';
    }
    if (!allowed) {
        eng::log("%s: the link %s is not handed to the system (only http, https and market: links are)",
                 getTypeName(), eng::net::redact(url).substr(0, 200).c_str());
        return false;
    }
    GlobalVar::jniShowUrl(url);
    return true;
}

void WebPageScene::showLoading() {
    // The loader is null when its picture is missing, and the view is null after removeWebView.
    if (loader) loader->setVisible(true);
    if (webView) webView->setVisible(false);
}

void WebPageScene::showPage() {
    if (loader) loader->setVisible(false);
    if (webView) webView->setVisible(true);
}

void WebPageScene::removeWebView() {
    if (!webView) return;
    eng::WebView* view = webView;
    // Cleared before loading is stopped, so a callback arriving meanwhile finds no view to show,
    // and a second call returns at once.
    webView = nullptr;
    view->stopLoading();
    view->removeFromParent();
}

eng::Vec2 WebPageScene::visibleCentre() const {
    auto* director = eng::Director::getInstance();
    eng::Vec2 origin = director->getVisibleOrigin();
    eng::Size size = director->getVisibleSize();
    // The visible area need not start at 0: origin (0, 96) with size 1024 x 576 gives (512, 384).
    return {origin.x + size.width * 0.5f, origin.y + size.height * 0.5f};
}
