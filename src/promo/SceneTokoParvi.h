// The store page: the maker's web store in a web view, below a header with a close and a reload
// button. The maker's own addresses stay inside; every other link goes to the system. The back
// key walks the page history before it leaves.
#pragma once

#include "promo/WebPageScene.h"

class SceneTokoParvi : public WebPageScene {
public:
    KW_SCENE_MEMBERS;

    void buttonReloadCb(eng::Ref* sender) override;

protected:
    Look look() const override;
    bool allowNavigation(const std::string& link) override;
    void arrangeButtons() override;
    void onBackKey() override;
};
