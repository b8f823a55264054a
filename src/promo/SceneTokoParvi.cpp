/*
 * Points the shared page scene at the store page of the running app. WebPageScene::buildContent
 * asks look() for address and places, calls arrangeButtons once the buttons exist, and sends load
 * requests to allowNavigation. A reload does not refresh the web view but replaces the whole
 * scene.
 */
#include "promo/SceneTokoParvi.h"

#include "KiwadorinSettings.h"
#include "engine/Actions.h"
#include "engine/web/WebView.h"
#include "frame/GlobalVar.h"
#include "frame/Layout.h"
#include "promo/PromoUrls.h"
#include "services/ParviAudio.h"

KW_SCENE(SceneTokoParvi);

namespace {

constexpr const char* kHeaders[2] = {"internal/ParviStore/ID_HeaderStore.png",
                                     "internal/ParviStore/EN_HeaderStore.png"};
constexpr eng::Color3B kLoaderTint{121, 38, 0};
constexpr float kCentreX = 512;  // from the layout margin
constexpr float kLoaderY = 324;
constexpr float kWebCentreY = 321.5f;
// Centred at 321.5, the web area reaches from y 0 to 643.
constexpr float kWebHeight = 643;  // below the header and the buttons
constexpr float kPulseTime = 1;
constexpr float kPulseLow = 0.8f;
constexpr const char* kTouch = "sfx/touch";

}  // namespace

SceneTokoParvi::Look SceneTokoParvi::look() const {
    Look page;
    // The package name is one encoded path segment: com.example.app gives the server address
    // followed by /com.example.app/android.
    page.address = kw::settings::storeServer() + "/" + promo::encodePathSegment(GlobalVar::jniGetPackageName()) +
                   "/android";
    page.headerImage = kHeaders[GlobalVar::language == 1 ? 1 : 0];
    page.loaderTint = kLoaderTint;
    page.loaderAt = {layout::content(kCentreX), kLoaderY};
    page.webCentre = {layout::content(kCentreX), kWebCentreY};
    page.webSize = {eng::Director::getInstance()->getVisibleSize().width, kWebHeight};
    return page;
}

void SceneTokoParvi::arrangeButtons() {
    for (eng::MenuItemSprite* button : {closeButton, reloadButton}) {
        // Either button may be null when its picture could not be built.
        if (!button) continue;
        button->runAction(eng::RepeatForever::create(eng::Sequence::create(
            eng::ScaleTo::create(kPulseTime, 1), eng::ScaleTo::create(kPulseTime, kPulseLow))));
    }
}

bool SceneTokoParvi::allowNavigation(const std::string& link) {
    // Only the maker's own host stays inside; the domain's name in a path or query proves nothing.
    if (!promo::isMakerAddress(link, kw::settings::maker())) {
        handToSystem(link);
        return false;
    }
    showLoading();
    return true;
}

void SceneTokoParvi::onBackKey() {
    // The view is null once removeWebView has run, hence the first test.
    if (webView && webView->canGoBack()) {
        webView->goBack();
        return;
    }
    buttonCloseCb(nullptr);
}

void SceneTokoParvi::buttonReloadCb(eng::Ref*) {
    ParviAudio::playEffect(kTouch);
    // The old view is stopped and removed before the new scene takes over.
    removeWebView();
    replaceWith(SceneTokoParvi::scene(), 0);
}
