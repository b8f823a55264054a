// The more-apps page: the maker's list of apps in a web view. Every link followed after the
// page has loaded goes to the system (browser or store) and the page starts again; the exit
// link and the back key leave. It shows no header and no buttons.
#pragma once

#include "promo/WebPageScene.h"

class SceneMore : public WebPageScene {
public:
    KW_SCENE_MEMBERS;

    static constexpr const char* kExitLink = "velmora:exit";

    void buttonReloadCb(eng::Ref* sender) override;

    std::string url;
    bool pageLoaded = false;

protected:
    Look look() const override;
    bool allowNavigation(const std::string& link) override;
    void pageFinished() override { pageLoaded = true; }
    void arrangeButtons() override;
};
