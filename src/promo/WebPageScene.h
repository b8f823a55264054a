// What the more-apps page and the store page share: a white page with a header, a turning
// loader, a close and a reload button, and a web view that is shown once its page has loaded.
// Neither page has an opening or closing animation; both go back to the main menu.
#pragma once

#include <string>

#include "frame/SceneBase.h"

namespace eng {
class Sprite;
class WebView;
}  // namespace eng

class WebPageScene : public SceneBase {
public:
    // Leaves the page: once only (the menu is disabled on the way), the web view first, so no
    // event of it arrives during the fade.
    virtual void buttonCloseCb(eng::Ref* sender);
    virtual void buttonReloadCb(eng::Ref* sender) = 0;
    // Back to the main menu through the pages' fade.
    void finish();
    // The fade into and out of either page.
    static constexpr float kPageFade = 0.25f;

    eng::Sprite* loader = nullptr;
    eng::Sprite* header = nullptr;
    eng::WebView* webView = nullptr;  // null once removed
    eng::MenuItemSprite* closeButton = nullptr;
    eng::MenuItemSprite* reloadButton = nullptr;

    static constexpr const char* kFailMessage = "Connection Failed";
    static constexpr const char* kFailTitle = "Could not connect to server.\nCheck your internet connection";

protected:
    // How one page looks and where it goes.
    struct Look {
        std::string address;
        const char* headerImage;
        eng::Color3B loaderTint;
        eng::Vec2 loaderAt;
        eng::Vec2 webCentre;
        eng::Size webSize;
    };
    virtual Look look() const = 0;
    // Whether the web view may follow a link or redirect to url.
    virtual bool allowNavigation(const std::string& url) = 0;
    virtual void pageFinished() {}
    // Runs after the buttons exist and before the web view is made.
    virtual void arrangeButtons() {}

    void buildContent() override;
    Route routeFor(int code) const override;
    bool hasLayoutShift() const override { return false; }
    bool hasTouchListener() const override { return false; }
    int menuZOrder() const override { return 5; }
    void onBackKey() override;

    // Hands a link to the system's open-URL: http and https addresses that every reader takes
    // apart alike, and the store's own market: links. Any other scheme (intent:, javascript:,
    // file:, ...) could start another app or run code past the parental gate: refused with a
    // log line. Returns whether the link went to the system.
    bool handToSystem(const std::string& url);
    // The loading state: loader turning, web view hidden; and the loaded one.
    void showLoading();
    void showPage();
    // Takes the web view out of the scene; the handle goes with it.
    void removeWebView();
    eng::Vec2 visibleCentre() const;
};
