/*
 * Runs the main menu: a title that drops in and plays its jingle, characters that pop in one by
 * one and answer taps, the play, music and settings buttons, and the exit dialog behind the back
 * key. Each character loops its idle on animation track 0 and plays its tap on track 1; a busy
 * flag is set at the tap and cleared when track 1 ends. Input is guarded by freeze, by exitState
 * for the dialog and by titleReady for the title. Leaving goes through route codes that routeFor
 * maps to scenes.
 */
#include "scenes/SceneMenu.h"

#include <cstdio>

#include "bridge/ParviAds.h"
#include "engine/Actions.h"
#include "engine/Ease.h"
#include "engine/Particles.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "frame/GlobalVar.h"
#include "frame/ParviRes.h"
#include "promo/LinkGate.h"
#include "promo/ParviInternalAds.h"
#include "scenes/ScenePieces.h"
#include "services/ParviAudio.h"
#include "spine/SkeletonAnimation.h"

KW_SCENE(SceneMenu);

// Tap order: cloud, sun, Rilo, Pirun, then the monsters. Positions in the content frame.
const std::array<SceneMenu::CharacterEntry, SceneMenu::kCharacterCount> SceneMenu::kCharacters = {{
    {"spine/Awan", 1.0f, "AwanIdle", {732.9715f, 487.82993f}, 0.0f, "AwanKlik", "sfx/awan_menu", false},
    {"spine/Matahari", 1.0f, "MatahariIdle", {850.1122f, 620.9438f}, 0.2f, "MatahariKlik", "sfx/matahari_menu", false},
    {"spine/Rilo", 0.5f, "RiloIdle", {554.5977f, 225.5943f}, 0.6f, "RiloKlik%d", "sfx/rilo_menu", false},
    {"spine/Pirun", 0.5f, "PirunIdle", {221.8125f, 136.4080f}, 0.4f, "PirunKlik%d", "sfx/pirun_menu", false},
    {"spine/Monster/Anak6", 1.0f, "Anak6Idle", {414.8284f, 119.1025f}, 0.8f, "Anak6Klik", "sfx/monster1", false},
    {"spine/Monster/Anak7", 1.0f, "Anak7Idle", {299.0189f, 44.5583f}, 1.0f, "Anak7Klik", "sfx/monster2", false},
    {"spine/Monster/Anak11", 1.0f, "Anak11Idle", {703.6860f, 84.4926f}, 1.2f, "Anak11Klik", "sfx/monster3", false},
    {"spine/Monster/Anak13", 1.0f, "Anak13Idle", {79.3797f, 277.5085f}, 1.4f, "Anak13Klik", "sfx/monster4", true},
    {"spine/Monster/Monster9", 1.0f, "Monster9Idle", {823.4890f, 281.5018f}, 1.6f, "Monster9Klik", "sfx/monster5", false},
    {"spine/Monster/Anak14", 1.0f, "Anak14Idle", {546.6111f, 52.5449f}, 1.8f, "Anak14Klik", "sfx/monster6", false},
}};

namespace {

// --- tuning
// Positions are in the content frame; the layout shift adds rx to everything built with the
// layer. The music and settings buttons add rx once more, so they end 54 points from the right
// edge of any window.
constexpr const char* kBackgroundFrame = "BackgroundMenu.jpg";
const eng::Vec2 kBackgroundAt{512, 384};
constexpr const char* kTitleFrame = "Title.png";
const eng::Vec2 kTitleAt{356, 770};
const eng::Vec2 kTitleAnchor{0.5f, 0};
constexpr float kTitleRotation = -3;
constexpr float kTitleScale = 0.8f;
constexpr const char* kForegroundFrame = "ForegroundMenu.png";
const eng::Vec2 kForegroundAt{510, 80};
const eng::Vec2 kPlayAt{376, 275};
// With rx 100 the button is built at 1070 and shifted to 1170, in a window 1024 + 200 = 1224 wide:
// 54 from the right edge.
constexpr float kRightColumnX = 970;  // plus rx, before the shift
constexpr float kMusicY = 142, kSettingsY = 54;
// The side ads are added after the shift, so their x carries both rx at once. With rx 100 that is
// 964 + 200 = 1164, 60 from the right edge.
constexpr float kSideAdsStoreX = 964;  // plus twice rx: after the shift
constexpr float kSideAdsStoreY = 708;
constexpr int kSideAdsZ = 99, kSideAdsType = 0;
constexpr float kTabletShift = 100;     // title and cloud, on a tablet
constexpr int kCloudZ = 1;

constexpr double kGrowTime = 0.25;      // every character pops in from scale 0
// The last character appears at 1.8 seconds, so by now every one has been built. Raising an
// appearsAt past this value means raising this one too.
constexpr double kListenersAt = 2.0;
constexpr double kInputAt = 2.0;
constexpr double kTitleDropWait = 0.25, kTitleDropTime = 0.75;
// The title is built with its bottom centre at y 770, above the 768-point window, and comes to
// rest at 770 - 350 = 420.
constexpr float kTitleDrop = 350;
constexpr double kTitleSquashTime = 0.35, kTitleStretchTime = 0.45, kTitleHold = 1.5;
constexpr float kTitleSquash = 0.6f;
constexpr double kTitleReadyAfter = 3.0;  // after the sub-title
// The drop ends at 0.25 + 0.75 = 1.0 and aniTitle takes 0.35 + 0.45 + 1.5 = 2.3 seconds, so the
// sub-title comes at 3.3 and the hopping starts just after it. The title accepts its first tap at
// about 6.3.
constexpr double kTitleIdleAt = 3.35;
// One round of hopping lasts 0.8 + 0.2 + 3.0 = 4 seconds.
constexpr double kIdleHighTime = 0.8, kIdleLowTime = 0.2, kIdlePause = 3.0;
constexpr float kIdleHigh = 70, kIdleLow = 15;
constexpr double kPlayGrowWait = 1.5, kPlayGrowTime = 0.5;
constexpr double kExitDialogTime = 0.5;

// Both tap bursts.
constexpr float kBurstRotation = 180, kBurstLife = 1.5f, kBurstDuration = 0.3f, kBurstSpeed = 150.5f;
const eng::Color4F kBurstStart{3.5f, 3.5f, 3.5f, 3}, kBurstStartVar{3.5f, 3.5f, 3.5f, 3};
const eng::Color4F kBurstEnd{3.1f, 3.1f, 3.1f, 3.2f};
const eng::Vec2 kCloudBurstOffset{0, 30};
// The steps add up to zero (-10 + 20 - 15 + 5), so after four steps of 0.25 seconds the burst is
// back where it began.
const eng::Vec2 kCloudShake[4] = {{-10, 0}, {20, 0}, {-15, 0}, {5, 0}};
constexpr double kCloudShakeStep = 0.25;

constexpr const char* kTouch = "sfx/touch";
constexpr const char* kTheme = "sfx/theme";
constexpr const char* kDialogFrame = "PanelDialog.png";
constexpr const char* kCloseFrame = "ButtonClose1.png";

eng::Sprite* picture(const char* frame, eng::Vec2 at) { return scenes::placedPicture("SceneMenu", frame, at); }

// Sets what the cloud's and the sun's bursts share. A burst emits for 0.3 seconds and removes
// itself once its particles have died, so the callers keep no pointer to it.
void burstLook(eng::ParticleSystem* p, eng::Vec2 at) {
    p->setRotation(kBurstRotation);
    p->setLife(kBurstLife);
    p->setDuration(kBurstDuration);
    p->setSpeed(kBurstSpeed);
    p->setPosition(at);
    p->setAutoRemoveOnFinish(true);
    p->setStartColor(kBurstStart);
    p->setStartColorVar(kBurstStartVar);
    p->setEndColor(kBurstEnd);
}

// The music switch's state: its picture for both normal and pressed.
eng::MenuItemSprite* switchState(const char* frame) {
    eng::Sprite* normal = ParviRes::createSprite(frame);  // one request after the other on every target
    return eng::MenuItemSprite::create(normal, ParviRes::createSprite(frame));
}

}  // namespace

// --- the tap model

int SceneMenu::firstToReact(const std::array<TapTarget, kCharacterCount>& targets, eng::Vec2 point) {
    // The lowest index wins where boxes overlap, but a character that is not ready is passed over
    // rather than blocking the tap. If the cloud is still busy and the sun lies under the same
    // point, the sun reacts.
    for (int c = 0; c < kCharacterCount; ++c) {
        const TapTarget& t = targets[static_cast<size_t>(c)];
        if (t.ready && t.box.containsPoint(point)) return c;
    }
    return -1;
}

// The table's tap text serves as the format. Only the texts of Rilo and Pirun hold a %d: Rilo with
// tap 2 gives "RiloKlik2", while the cloud gives "AwanKlik" for any number, since a surplus
// argument is ignored. An index outside the table gives an empty name.
std::string SceneMenu::tapAnimation(int character, int tapNumber) {
    if (character < 0 || character >= kCharacterCount) return "";
    char name[48];
    std::snprintf(name, sizeof name, kCharacters[static_cast<size_t>(character)].tap, tapNumber);
    return name;
}

// Returns a reference, so callers both read and set the flag through it. The index must be a valid
// character: whatever is not one of the four named ones is taken as a monster, counted from
// kMonster1.
bool& SceneMenu::busyFlag(int character) {
    switch (character) {
        case kCloud: return cloudBusy;
        case kSun: return sunBusy;
        case kRilo: return riloBusy;
        case kPirun: return pirunBusy;
        default: return monsterBusy[static_cast<size_t>(character - kMonster1)];
    }
}

// --- build

void SceneMenu::buildContent() {
    ParviAds::hideBanner();
    ParviAds::showInterstitial(false);

    titleReady = false;
    cloudBusy = sunBusy = riloBusy = pirunBusy = false;
    monsterBusy.fill(false);
    exitState = kNoExitDialog;
    riloTap = pirunTap = 1;

    if ((background = picture(kBackgroundFrame, kBackgroundAt))) addChild(background);
    if ((title = picture(kTitleFrame, kTitleAt))) {
        title->setAnchorPoint(kTitleAnchor);
        title->setRotation(kTitleRotation);
        title->setScale(kTitleScale);
        addChild(title);
    }
    // The cloud is the one entry with an appearance time of 0. It is built here, and the loop
    // below skips it, so it is not built twice. afterLayout also needs it to exist already for the
    // tablet shift.
    if (eng::SkeletonAnimation* cloud = buildCharacter(kCloud)) addChild(cloud, kCloudZ);

    for (int c = 0; c < kCharacterCount; ++c) {
        float at = kCharacters[static_cast<size_t>(c)].appearsAt;
        if (at > 0) after(at, [this, c] { showCharacter(c); });
    }
    after(kListenersAt, [this] { attachEndListeners(); });

    if ((foreground = picture(kForegroundFrame, kForegroundAt))) addChild(foreground);

    const float rx = GlobalVar::relativeSize.x;
    playButton = twoImageButton("ButtonPlay1.png", "ButtonPlay2.png", [this](eng::Ref* s) { ButtonPlayCallback(s); });
    // C++ leaves open in which order arguments are evaluated, so each state is built in a
    // statement of its own. Their order in the toggle sets the index: 0 is on, 1 is off.
    eng::MenuItemSprite* musicOn = switchState("ButtonMusic1.png");  // on first, whatever the target
    eng::MenuItemSprite* musicOff = switchState("ButtonMusic2.png");
    musicSwitch = eng::MenuItemToggle::createWithCallback([this](eng::Ref* s) { ButtonMusikCallback(s); }, musicOn, musicOff);
    settingsButton =
        twoImageButton("ButtonSetting1.png", "ButtonSetting2.png", [this](eng::Ref* s) { ButtonParentCallback(s); });
    // Brings the picture in line with the stored setting, as a new toggle starts at index 0, which
    // is on.
    if (musicSwitch && !ParviAudio::isMusicEnabled()) musicSwitch->setSelectedIndex(1);
    if (playButton) {
        playButton->setPosition(kPlayAt);
        menu->addChild(playButton);
        // Hidden by its scale until playOpening grows it in.
        playButton->setScale(0);
    }
    if (musicSwitch) {
        musicSwitch->setPosition(rx + kRightColumnX, kMusicY);
        menu->addChild(musicSwitch);
    } else {
        eng::log("SceneMenu: the music switch could not be built");
    }
    if (settingsButton) {
        settingsButton->setPosition(rx + kRightColumnX, kSettingsY);
        menu->addChild(settingsButton);
    }
}

eng::SkeletonAnimation* SceneMenu::buildCharacter(int c) {
    const CharacterEntry& ch = kCharacters[static_cast<size_t>(c)];
    const std::string files = ch.files;
    // This scale applies to the skeleton data as it is loaded and is separate from the node's
    // scale below. Rilo is loaded at 0.5, and his node still grows to a full 1.
    auto* s = eng::SkeletonAnimation::createWithJsonFile(files + ".json", files + ".atlas", ch.skeletonScale);
    if (!s) {
        eng::log("SceneMenu: character %s could not be built", ch.files);
        return nullptr;
    }
    s->setAnimation(0, ch.idle, true);
    s->setPosition(GlobalVar::relativeSize.x + ch.position.x, ch.position.y);
    s->setScale(0);
    // A mirrored character grows to -1 in x and 1 in y, so it comes out flipped left to right at
    // its normal size.
    s->runAction(eng::EaseBackOut::create(eng::ScaleTo::create(kGrowTime, ch.mirrored ? -1.0f : 1.0f, 1.0f)));
    // Touches, end listeners and the tablet shift find the character through this array; a failed
    // build leaves its entry unset.
    characters[static_cast<size_t>(c)] = s;
    return s;
}

void SceneMenu::showCharacter(int c) {
    // Added after the layout shift: the rx of its position is the only shift it gets.
    if (eng::SkeletonAnimation* s = buildCharacter(c)) addChild(s);
}

// Runs once. A character built after this call would get no listener, and its busy flag would stay
// set after the first tap.
void SceneMenu::attachEndListeners() {
    for (int c = 0; c < kCharacterCount; ++c) {
        eng::SkeletonAnimation* s = characters[static_cast<size_t>(c)];
        if (!s) continue;
        // Only the tap track: the idle loop on track 0 says nothing about being busy.
        s->setTrackEndListener([this, c](int track) {
            if (track == 1) busyFlag(c) = false;
        });
    }
}

void SceneMenu::afterLayout() {
    if (GlobalVar::jniIsTablet()) {
        for (eng::Node* n : {static_cast<eng::Node*>(title), static_cast<eng::Node*>(characters[kCloud])})
            if (n) n->setPositionX(n->getPositionX() + kTabletShift);
    }
    const float rx = GlobalVar::relativeSize.x;
    ParviInternalAds::addSideAds(this, eng::Vec2(2 * rx + kSideAdsStoreX, kSideAdsStoreY), kSideAdsZ, kSideAdsType);
    // Has to follow addSideAds, because putting the dialog back hides the side ads, which must be
    // there by then.
    if (linkgate::comebackFor(getTypeName()) == linkgate::Comeback::ExitDialog) reopenExitDialog();
}

// --- opening

void SceneMenu::playOpening() {
    freeze = true;
    if (title)
        title->runAction(eng::Sequence::create(
            eng::DelayTime::create(kTitleDropWait),
            eng::EaseSineIn::create(eng::EaseBounceOut::create(eng::MoveBy::create(kTitleDropTime, eng::Vec2(0, -kTitleDrop)))),
            eng::CallFunc::create([this] { aniTitle(); })));
    if (playButton) {
        // The play button answers as soon as it has grown, before input opens for the rest.
        playButton->setScale(0);
        // Fully grown at 1.5 + 0.5 = 2.0 seconds.
        scenes::growIn(playButton, kPlayGrowWait, kPlayGrowTime);
    }
    after(kTitleIdleAt, [this] { aniTitleIdle(); });
    after(kInputAt, [this] { afterOpening(); });
}

void SceneMenu::afterOpening() {
    // A dialog put up again at the build answers once input opens, as the menu does.
    if (exitState == kExitDialogMoving) exitState = kExitDialogShown;
    SceneBase::afterOpening();
}

// Runs at the end of the drop and again on each accepted title tap. It starts the whole chain:
// squash to 0.6, stretch back to the resting 0.8, then the sub-title, the theme and a title that
// can be tapped again. From a tap to the next accepted one takes 2.3 + 3.0 = 5.3 seconds.
void SceneMenu::aniTitle() {
    ParviAudio::playEffect("sfx/title");
    if (!title) return;
    title->runAction(eng::Sequence::create(eng::ScaleTo::create(kTitleSquashTime, kTitleSquash),
                                           eng::EaseBackOut::create(eng::ScaleTo::create(kTitleStretchTime, kTitleScale)),
                                           eng::DelayTime::create(kTitleHold), eng::CallFunc::create([this] { sTitleSub(); })));
}

void SceneMenu::sTitleSub() {
    char name[32];
    std::snprintf(name, sizeof name, "sfx/title_sub%d", GlobalVar::getRandom(1, 2));
    ParviAudio::playEffect(name);
    ParviAudio::playMainTheme();
    after(kTitleReadyAfter, [this] { bTitleEnd(); });
}

void SceneMenu::bTitleEnd() { titleReady = true; }

void SceneMenu::aniTitleIdle() {
    if (!title) return;
    // The jumps have no displacement and land where they began, so the title does not drift
    // however long this repeats. They change only the position and can run beside aniTitle, which
    // changes only the scale.
    title->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::JumpBy::create(kIdleHighTime, eng::Vec2(0, 0), kIdleHigh, 1),
                              eng::JumpBy::create(kIdleLowTime, eng::Vec2(0, 0), kIdleLow, 1),
                              eng::DelayTime::create(kIdlePause))));
}

// --- play rules

bool SceneMenu::onTouchBegan(eng::Touch* touch, eng::Event*) {
    if (freeze || exitState != kNoExitDialog) return false;
    // The boxes below are in this layer's coordinates, so the touch has to be brought into them
    // first.
    const eng::Vec2 p = convertToNodeSpace(touch->getLocation());
    // A title tap does not end the search: the same touch can also set off a character under that
    // point.
    if (titleReady && title && title->getBoundingBox().containsPoint(p)) {
        // Cleared at once so that further taps cannot start a second chain; bTitleEnd sets it
        // again.
        titleReady = false;
        aniTitle();
    }
    std::array<TapTarget, kCharacterCount> targets;
    for (int c = 0; c < kCharacterCount; ++c) {
        eng::SkeletonAnimation* s = characters[static_cast<size_t>(c)];
        // The boxes are read afresh at each touch, so they follow the characters' current place
        // and size.
        if (s) targets[static_cast<size_t>(c)] = {s->getBoundingBox(), !busyFlag(c)};
    }
    int c = firstToReact(targets, p);
    if (c >= 0) react(c);
    return true;
}

// Expects a character that has been built and is not busy, as onTouchBegan picks it. Cloud and sun
// have functions of their own because they add a particle burst.
void SceneMenu::react(int c) {
    if (c == kCloud) return aniAwan();
    if (c == kSun) return aniMatahari();
    eng::SkeletonAnimation* s = characters[static_cast<size_t>(c)];
    const CharacterEntry& ch = kCharacters[static_cast<size_t>(c)];
    ParviAudio::playEffect(ch.sound);
    busyFlag(c) = true;
    int number = 1;
    if (c == kRilo) {
        // The current number is taken before it is flipped, so successive taps play 1, 2, 1 and so
        // on. Rilo and Pirun keep separate counts.
        number = riloTap;
        riloTap = riloTap == 1 ? 2 : 1;
    } else if (c == kPirun) {
        number = pirunTap;
        pirunTap = pirunTap == 1 ? 2 : 1;
    }
    // Queued without a loop, so the track comes to an end and the listener can clear the busy
    // flag.
    s->addAnimation(1, tapAnimation(c, number), false);
}

void SceneMenu::aniAwan() {
    eng::SkeletonAnimation* cloud = characters[kCloud];
    cloudBusy = true;
    ParviAudio::playEffect(kCharacters[kCloud].sound);
    cloud->addAnimation(1, kCharacters[kCloud].tap, false);

    auto* burst = eng::ParticleFireworks::create();
    if (!burst) return;
    burstLook(burst, cloud->getPosition() + kCloudBurstOffset);
    // Takes away the pull that the fireworks preset brings along, so the sparks do not fall.
    burst->setGravity(eng::Vec2(0, 0));
    burst->setBlendAdditive(true);
    addChild(burst);
    std::vector<eng::FiniteTimeAction*> shake;
    for (const eng::Vec2& d : kCloudShake) shake.push_back(eng::MoveBy::create(kCloudShakeStep, d));
    burst->runAction(eng::Sequence::create(shake));
}

void SceneMenu::aniMatahari() {
    eng::SkeletonAnimation* sun = characters[kSun];
    sunBusy = true;
    ParviAudio::playEffect(kCharacters[kSun].sound);
    sun->addAnimation(1, kCharacters[kSun].tap, false);

    auto* burst = eng::ParticleGalaxy::create();
    if (!burst) return;
    burstLook(burst, sun->getPosition());
    addChild(burst);
}

// --- buttons

void SceneMenu::leaveFor(int code, bool ignoreFreeze) {
    pressRouted(code, ignoreFreeze, "the press leaves the menu as it is");
}

// Grown in during the opening, it answers before input opens.
void SceneMenu::ButtonPlayCallback(eng::Ref*) { leaveFor(kToGameSelection, true); }

void SceneMenu::ButtonParentCallback(eng::Ref*) { leaveFor(kToGate, false); }

// The switch has already changed state; it answers while the opening still freezes the scene.
void SceneMenu::ButtonMusikCallback(eng::Ref*) {
    ParviAudio::playEffect(kTouch);
    // The index is the state after the tap, so 1 means the music has just been turned off.
    if (musicSwitch && musicSwitch->getSelectedIndex() == 1) {
        ParviAudio::setMusicEnabled(false);
        ParviAudio::stopBackgroundMusic();
    } else {
        ParviAudio::setMusicEnabled(true);
        ParviAudio::playBackgroundMusic(kTheme, true);
    }
}

void SceneMenu::ButtonCloseCb(eng::Ref*) {
    // Acts only on a dialog at rest. While it is moving, this does nothing, which also keeps the
    // activation from hideExitAds from closing it twice.
    if (!freeze && exitState == kExitDialogShown) showExit(false);
}

// --- the exit dialog

void SceneMenu::onBackKey() {
    if (freeze) return;
    // kExitDialogMoving matches neither branch, so a back key during a change is dropped.
    if (exitState == kNoExitDialog)
        showExit(true);
    else if (exitState == kExitDialogShown)
        showExit(false);
}

void SceneMenu::showExit(bool show) {
    if (show) {
        if (exitState != kNoExitDialog) return;
        const int unit = ParviInternalAds::exitUnit();
        // The dialog is offered at most every other time: showing it clears shouldShowExitAds.
        const bool dialog = ParviInternalAds::shouldShowExitAds && ParviInternalAds::isAdLoaded(unit);
        // Checked before anything is frozen or disabled, so when there is neither a picture nor an
        // exit scene the menu simply goes on working.
        if (!dialog && !hasRoute(kToExit)) {
            eng::log("SceneMenu: %s is not in this build; the back key leaves the menu as it is",
                     routeFor(kToExit).scene);
            ParviAudio::playEffect(kTouch);
            return;
        }
        freeze = true;
        // Keeps the menu's buttons from answering beneath the dialog; the closing branch enables
        // them again.
        menu->setEnabled(false);
        exitState = kExitDialogMoving;
        if (dialog) {
            buildExitDialog();
            after(kExitDialogTime, [this] {
                unfreeze();
                exitState = kExitDialogShown;
            });
        } else {
            // Choosing the exit scene makes the dialog eligible again, so with a loaded picture
            // the two take turns from one back key to the next.
            ParviInternalAds::shouldShowExitAds = true;
            // Set before the closing starts, since onLeave reads it to decide about the banner.
            goTo = kToExit;
            playClosing();
        }
        ParviAudio::playEffect(kTouch);
        return;
    }

    if (exitState != kExitDialogShown || !ParviInternalAds::isShowingExitAds) return;
    freeze = true;
    // Set before hideExitAds, whose activation of the close button must then find nothing to do.
    exitState = kExitDialogMoving;
    ParviInternalAds::setSideAdsVisible(this, true);
    ParviInternalAds::hideExitAds(this);
    // Mirrors the opening: the scene stays frozen for half a second, and only then do the menu and
    // the back key start from the plain state again.
    after(kExitDialogTime, [this] {
        unfreeze();
        exitState = kNoExitDialog;
        menu->setEnabled(true);
    });
    ParviAudio::playEffect(kTouch);
}

// Only puts up the dialog's nodes. Both callers set exitState and disable the menu themselves, and
// the side ads hidden here return when showExit(false) runs.
void SceneMenu::buildExitDialog() {
    ParviInternalAds::setSideAdsVisible(this, false);
    eng::Sprite* panel = ParviRes::createSprite(kDialogFrame);
    eng::MenuItemSprite* close = ParviRes::createButton(kCloseFrame, 0, 0);
    ParviInternalAds::showExitAds(this, [this](eng::Ref* s) { ButtonCloseCb(s); }, panel, close);
}

void SceneMenu::reopenExitDialog() {
    const int unit = ParviInternalAds::exitUnit();
    if (!ParviInternalAds::isAdLoaded(unit)) {
        // The picture went away meanwhile: the plain menu, as after the dialog closed.
        eng::log("SceneMenu: the exit picture of unit %d is gone; the dialog does not come back", unit);
        ParviInternalAds::isShowingExitAds = false;
        return;
    }
    // Frozen by the opening; afterOpening lets the dialog answer. The alternation stays where the
    // dialog left it (shouldShowExitAds already cleared).
    menu->setEnabled(false);
    // No timer is started here, unlike in showExit: the dialog counts as moving until afterOpening
    // marks it as shown, 2 seconds into the opening.
    exitState = kExitDialogMoving;
    buildExitDialog();
}

// --- closing

void SceneMenu::onLeave() {
    ParviAudio::playMainTheme();
    // buildContent hid the banner, and only the way to the game selection brings it back; the gate
    // and the exit scene are entered without this call.
    if (goTo == kToGameSelection) {
        ParviAds::setBannerToTop();
        ParviAds::showBanner();
    }
}

// Gives scenes only and leaves the fade to Route's default; an unknown code gets an empty route.
SceneBase::Route SceneMenu::routeFor(int code) const {
    switch (code) {
        case kToGameSelection: return {routes::kGameSelection};
        case kToGate: return {routes::kParentalGate};
        case kToExit: return {routes::kExit};
        default: return {};
    }
}
