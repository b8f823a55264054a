#include "promo/SceneMore.h"

#include "KiwadorinSettings.h"
#include "engine/Sprite.h"
#include "engine/web/WebView.h"
#include "frame/GlobalVar.h"
#include "services/ParviAudio.h"

KW_SCENE(SceneMore);

namespace {

constexpr const char* kPagePath = "/brand/pirunandfriends?lang=";
constexpr const char* kHeaders[2] = {"internal/MoreApps/ID_HeaderMore.png", "internal/MoreApps/EN_HeaderMore.png"};
constexpr eng::Color3B kLoaderTint{255, 102, 0};
constexpr const char* kTouch = "sfx/touch";

bool english() { return GlobalVar::language == 1; }

}  // namespace

SceneMore::Look SceneMore::look() const {
    Look page;
    page.address = kw::settings::moreAppsServer() + kPagePath + (english() ? "en" : "id");
    page.headerImage = kHeaders[english() ? 1 : 0];
    page.loaderTint = kLoaderTint;
    page.loaderAt = visibleCentre();
    page.webCentre = visibleCentre();
    page.webSize = eng::Director::getInstance()->getVisibleSize();
    return page;
}

void SceneMore::arrangeButtons() {
    url = look().address;
    // Hidden and its buttons disabled, but the menu itself stays enabled: that is how
    // buttonCloseCb tells a page still open from one already closing.
    if (header) header->setVisible(false);
    menu->setVisible(false);
    if (closeButton) closeButton->setEnabled(false);
    if (reloadButton) reloadButton->setEnabled(false);
}

bool SceneMore::allowNavigation(const std::string& link) {
    if (link.find(kExitLink) != std::string::npos) {
        buttonCloseCb(nullptr);
        return false;
    }
    if (pageLoaded) {
        // The link is the system's now: were the old view to follow it as well, a market: link
        // would fail in it and show the failure box over the new page.
        if (!handToSystem(link)) return false;
        pageLoaded = false;
        replaceWith(SceneMore::scene(), 0);
        return false;
    }
    // The first page is still on its way (a redirect): it stays in the view.
    showLoading();
    return true;
}

void SceneMore::buttonReloadCb(eng::Ref*) {
    pageLoaded = false;
    ParviAudio::playEffect(kTouch);
    if (webView) webView->loadURL(url);
}
