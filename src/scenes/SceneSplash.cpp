#include "scenes/SceneSplash.h"

#include <cstdio>

#include "KiwadorinSettings.h"
#include "app/GameApp.h"
#include "bridge/ParviAds.h"
#include "engine/Actions.h"
#include "engine/ProgressTimer.h"
#include "engine/Random.h"
#include "engine/SceneRegistry.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "engine/UserDefault.h"
#include "engine/net/HttpClient.h"
#include "engine/net/Net.h"
#include "frame/GlobalVar.h"
#include "frame/ParviRes.h"
#include "frame/Routes.h"
#include "services/ParviAudio.h"

KW_SCENE(SceneSplash);

namespace {

// --- tuning
constexpr const char* kJingle = "sfx/parvistudio";
constexpr float kLogoBounce = 50;         // each logo half moves this far and back
constexpr double kLogoStep = 0.3;
constexpr double kLogoFade = 0.6;
constexpr double kOutlineWait = 0.5;      // the jingle starts with the outline
constexpr double kOutlineFade = 0.4;
constexpr double kTextWait = 0.9;
constexpr double kTextMove = 0.6;
constexpr float kLinkDrop = 50;
constexpr double kStreakFirst = 1.5;
constexpr double kStreakGap = 0.2;        // plus up to as much again, drawn per streak
constexpr double kStreakCross = 0.4;
constexpr float kStreakStartX = -350;
constexpr float kStreakTravel = 1600;     // plus both margins: the whole window
constexpr float kStreakLowY = 100, kStreakSpanY = 550;
constexpr double kLoadAfterStreaks = 1.5;
constexpr double kPackStep = 0.05;        // one pack, then the bar moves on

struct Placed {
    const char* frame;
    float x, y;  // content position; rx and ry are added
};
const Placed kBackground{"SceneSplash/Splash.jpg", 512, 384};
const Placed kOutline{"SceneSplash/Stroke.png", 512, 386};
const Placed kStudioName{"SceneSplash/TextParviStudio.png", 517, 318};
constexpr float kStudioNameScale = 0.9f;
const Placed kLinkText{"SceneSplash/TextLink.png", 512, 310};
const Placed kLogoLower{"SceneSplash/LogoB.png", 512, 394};
const Placed kLogoUpper{"SceneSplash/LogoA.png", 512, 428};
constexpr const char* kStreak = "SceneSplash/Line.png";
const Placed kBarPanel{"SceneSplash/LoadingBarPanel.png", 512, 180};
const Placed kBar{"SceneSplash/LoadingBar.png", 512, 180};

// The bar's mark after each pack, as the sequence has always shown them.
constexpr float kBarMarks[6] = {16.666666f, 33.333332f, 50.0f, 66.666664f, 83.33333f, 100.0f};

eng::Sprite* place(eng::Node* parent, const Placed& p) {
    eng::Sprite* s = ParviRes::createSprite(p.frame);
    if (!s) {
        eng::log("SceneSplash: picture %s is missing from the %s pack", p.frame, SceneSplash::kPack);
        return nullptr;
    }
    s->setPosition(GlobalVar::relativeSize.x + p.x, GlobalVar::relativeSize.y + p.y);
    parent->addChild(s);
    return s;
}

void sendReport(const std::string& url) {
    // No callback: the answer is not read, and a late one finds nothing of the splash to reach.
    eng::net::HttpClient::getInstance()->get(url, nullptr);
}

}  // namespace

// --- start reports

std::string SceneSplash::encodeQueryValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string SceneSplash::reportUrl(std::string_view base, std::string_view path, std::string_view key,
                                   std::string_view packageName) {
    std::string url(base);
    url += path;
    url += "?key=";
    url += encodeQueryValue(key);
    url += "&platform=android&package=";
    url += encodeQueryValue(packageName);
    return url;
}

void SceneSplash::sendStartReports() {
    // Launch does this too; the sender makes sure itself, since a failed request's log line
    // repeats the whole address.
    eng::net::addSecretQueryKey("key");
    eng::addSecretValue(kw::settings::contentServerKey);
    const std::string& base = kw::settings::contentServer();
    const std::string packageName = GlobalVar::jniGetPackageName();
    auto* store = eng::UserDefault::getInstance();
    if (store->getBoolForKey(kFirstStartKey, true)) {
        // Cleared before the send: a failed install report is not repeated at the next start.
        store->setBoolForKey(kFirstStartKey, false);
        sendReport(reportUrl(base, kInstallPath, kw::settings::contentServerKey, packageName));
    }
    sendReport(reportUrl(base, kOpenPath, kw::settings::contentServerKey, packageName));
}

SceneSplash::Timing SceneSplash::drawTiming() {
    Timing t;
    double d = kStreakFirst;
    for (int k = 0; k < kStreakCount; ++k) {
        t.streakDelay[static_cast<size_t>(k)] = static_cast<float>(d);
        d += kStreakGap + kStreakGap * eng::random01();
    }
    t.loadAt = static_cast<float>(d + kLoadAfterStreaks);
    return t;
}

// --- build

void SceneSplash::buildContent() {
    sendStartReports();
    reportScreen();
    ParviAds::setBannerToTop();
    ParviAds::hideBanner();
    // Before any scene uses them.
    GameApp::loadPlayerChoices();
    ParviRes::loadTexturePack(kPack);
    ParviAudio::preloadEffect(kJingle);

    const float rx = GlobalVar::relativeSize.x, ry = GlobalVar::relativeSize.y;
    place(this, kBackground);
    std::array<eng::Sprite*, kStreakCount> streaks{};
    for (auto& streak : streaks) {
        // Drawn before the picture is looked at, so a missing one leaves the timing draws alone.
        float y = ry + kStreakLowY + kStreakSpanY * eng::random01();
        streak = place(this, {kStreak, 0, 0});
        if (streak) streak->setPosition(kStreakStartX, y);
    }
    eng::Sprite* outline = place(this, kOutline);
    eng::Sprite* studioName = place(this, kStudioName);
    eng::Sprite* linkText = place(this, kLinkText);
    eng::Sprite* logoLower = place(this, kLogoLower);
    eng::Sprite* logoUpper = place(this, kLogoUpper);

    auto bounce = [](float dy) {
        return eng::Spawn::create(eng::Sequence::create(eng::MoveBy::create(kLogoStep, eng::Vec2(0, dy)),
                                                        eng::MoveBy::create(kLogoStep, eng::Vec2(0, -dy))),
                                  eng::FadeIn::create(kLogoFade));
    };
    if (logoUpper) {
        logoUpper->setOpacity(0);
        logoUpper->runAction(bounce(kLogoBounce));
    }
    if (logoLower) {
        logoLower->setOpacity(0);
        logoLower->runAction(bounce(-kLogoBounce));
    }
    // The jingle is timed on the layer so that it plays even without the outline picture.
    after(kOutlineWait, [this] { playParviStudio(); });
    if (outline) {
        outline->setOpacity(0);
        outline->runAction(eng::Sequence::create(eng::DelayTime::create(kOutlineWait), eng::FadeIn::create(kOutlineFade)));
    }
    if (linkText) {
        linkText->setVisible(false);
        linkText->runAction(eng::Sequence::create(eng::DelayTime::create(kTextWait), eng::Show::create(),
                                                  eng::MoveBy::create(kTextMove, eng::Vec2(0, -kLinkDrop))));
    }
    if (studioName) {
        studioName->setScale(kStudioNameScale);
        studioName->setOpacity(0);
        studioName->runAction(eng::Sequence::create(eng::DelayTime::create(kTextWait), eng::FadeIn::create(kTextMove)));
    }

    const Timing timing = drawTiming();
    for (size_t k = 0; k < streaks.size(); ++k) {
        if (!streaks[k]) continue;
        streaks[k]->runAction(
            eng::Sequence::create(eng::DelayTime::create(timing.streakDelay[k]),
                                  eng::MoveBy::create(kStreakCross, eng::Vec2(2 * rx + kStreakTravel, 0))));
    }
    after(timing.loadAt, [this] { loadAsset(); });
}

void SceneSplash::playParviStudio() { ParviAudio::playEffect(kJingle); }

// --- the packs behind the bar

void SceneSplash::loadAsset() {
    place(this, kBarPanel);
    eng::Sprite* barPicture = ParviRes::createSprite(kBar.frame);
    eng::ProgressTimer* bar = barPicture ? eng::ProgressTimer::create(barPicture) : nullptr;
    if (!bar) {
        // Without the bar the packs still load: every later scene needs them.
        eng::log("SceneSplash: picture %s is missing from the %s pack; loading without the bar", kBar.frame, kPack);
        for (const char* pack : GameApp::kGamePacks) ParviRes::loadTexturePack(pack);
        finish();
        return;
    }
    bar->setType(eng::ProgressTimer::Type::BAR);
    bar->setMidpoint(eng::Vec2(0, 0));
    bar->setBarChangeRate(eng::Vec2(1, 0));
    bar->setPercentage(0);
    bar->setPosition(GlobalVar::relativeSize.x + kBar.x, GlobalVar::relativeSize.y + kBar.y);
    addChild(bar);

    std::vector<eng::FiniteTimeAction*> sequence;
    for (size_t i = 0; i < GameApp::kGamePacks.size(); ++i) {
        const char* pack = GameApp::kGamePacks[i];
        sequence.push_back(eng::CallFunc::create([pack] { ParviRes::loadTexturePack(pack); }));
        sequence.push_back(eng::ProgressTo::create(kPackStep, kBarMarks[i]));
    }
    sequence.push_back(eng::CallFunc::create([this] { finish(); }));
    bar->runAction(eng::Sequence::create(sequence));
}

void SceneSplash::finish() {
    ParviAudio::unloadEffect(kJingle);
    // The splash is still drawn through the fade: its sprites hold their frames and sheet.
    ParviRes::unloadTexturePack(kPack);
    Route next = routeFor(0);
    if (!routes::available(next.scene)) {
        eng::log("SceneSplash: %s is not in this build; the splash stays", next.scene);
        return;
    }
    replaceWith(eng::SceneRegistry::create(next.scene), next.fade);
}

SceneBase::Route SceneSplash::routeFor(int) const { return {routes::kLoading}; }
