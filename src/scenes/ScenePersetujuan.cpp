/*
 * Shows the gate's question and answers and turns presses into changes of them. The ParentalGate
 * member holds the state: a colour or undo press changes it first, then the answer slot is
 * redrawn, then cek() sets the buttons from the new state. With links gated, judge() follows each
 * colour and may swap the question or close the scene. Leaving goes through leave(), whose code
 * decides what onLeave(), afterClosing() and routeFor() do. Those three also read the press taken
 * in buildContent(), so it has to stay held until the closing is over.
 */
#include "scenes/ScenePersetujuan.h"

#include <cstdio>

#include "bridge/ParviAds.h"
#include "engine/Actions.h"
#include "engine/Ease.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "frame/ParviRes.h"
#include "scenes/ScenePieces.h"
#include "services/ParviAudio.h"

KW_SCENE(ScenePersetujuan);

namespace {

// --- tuning (content-frame positions; the layout shift adds the margin)
const eng::Vec2 kBackgroundAt{512, 384};
// Start places above the final ones; the entrance lowers each by its own By offset. The card goes
// from 1100 by 700 to 400, the caption from 1060 by 500 to 560, and the panel from 885 by 500 to
// 385, level with kSlotY. Change a start and its offset together, or the piece lands off its
// place.
const eng::Vec2 kDialogStart{512, 1100};
const eng::Vec2 kCaptionStart{512, 1060};
const eng::Vec2 kPanelStart{512, 885};
// Shared by the question pictures and the answer slots, so answer i stands straight below picture
// i, at 385 under 480.
constexpr std::array<float, ParentalGate::kPlaces> kPlaceX = {347, 512, 677};
constexpr float kSlotY = 385;
constexpr float kQuestionY = 480;
const eng::Vec2 kCloseAt{850, 640};
const eng::Vec2 kUndoAt{780, 385};
// The open button lies under colour C: it takes that place once the colours are hidden.
const eng::Vec2 kOpenAt{512, 260};
constexpr float kColourY = 260;
constexpr std::array<float, ParentalGate::kColours> kColourX = {282, 397, 512, 627, 742};

// Entrance: the card drops in, the buttons grow one after the other.
constexpr double kDialogDelay = 0.25;
constexpr double kDialogDrop = 1.0;
// An offset rather than a target: the margin the layout shift adds to the start is still there
// when the move ends.
const eng::Vec2 kDialogBy{0, -700};
constexpr double kCaptionDrop = 1.0;
const eng::Vec2 kCaptionBy{0, -500};
constexpr double kPanelDelay = 0.5;
constexpr double kPanelDrop = 0.5;
const eng::Vec2 kPanelBy{0, -500};
constexpr double kGrowTime = 0.5;
// The growths overlap, each lasting kGrowTime: the last colour starts at 0.9 and is whole at 1.4,
// the last question picture at 2.1, the open button at 2.5.
constexpr std::array<double, ParentalGate::kColours> kColourGrowDelay = {0.5, 0.6, 0.7, 0.8, 0.9};
constexpr double kCloseGrowDelay = 1.0;
constexpr std::array<double, ParentalGate::kPlaces> kQuestionGrowDelay = {1.2, 1.4, 1.6};
constexpr double kOpenGrowDelay = 2.0;
// A new question after a wrong answer: its pictures grow again, one after the other.
constexpr std::array<double, ParentalGate::kPlaces> kQuestionRegrowDelay = {0, 0.1, 0.2};

// Button pictures of the colours A..E (codes 1..5).
constexpr std::array<const char*, ParentalGate::kColours> kColourNames = {"Blue", "Brown", "Green", "Red", "White"};

constexpr const char* kTouchSound = "sfx/touch";

// The pattern must hold exactly one %d, as n is the only argument. A result over 31 characters is
// cut short rather than written past the buffer; "Quest%d.png" with 3 needs 10.
std::string numbered(const char* pattern, int n) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

eng::Sprite* placedSprite(const std::string& name, eng::Vec2 at) {
    return scenes::placedPicture("ScenePersetujuan", name, at);
}

// Grows a node from nothing after its delay.
void growIn(eng::Node* node, double delay) { scenes::growIn(node, delay, kGrowTime); }

}  // namespace

// --- build

void ScenePersetujuan::buildContent() {
    ParviAds::hideBanner();
    // Taken once per build and kept in the member, because the closing steps later choose their
    // way by whether a press is held.
    press = linkgate::take();
    // The question has to be drawn before the loop below, which names its pictures after
    // gate.question.
    gate = ParentalGate(ParentalGate::drawQuestion());

    background = placedSprite("BackgroundMenu.jpg", kBackgroundAt);
    dialog = placedSprite("PanelDialog.png", kDialogStart);
    answerPanel = placedSprite("PanelPersetujuan.png", kPanelStart);
    caption = placedSprite("TextParentOnly.png", kCaptionStart);
    for (eng::Sprite* s : {background, dialog, answerPanel, caption})
        if (s) addChild(s);
    for (size_t i = 0; i < ParentalGate::kPlaces; ++i) {
        // Empty until a colour fills the place.
        answerSlots[i] = eng::Sprite::create();
        answerSlots[i]->setPosition(kPlaceX[i], kSlotY);
        addChild(answerSlots[i]);
        questionPictures[i] = placedSprite(numbered("Quest%d.png", gate.question[i]), {kPlaceX[i], kQuestionY});
        if (questionPictures[i]) {
            questionPictures[i]->setScale(0);
            addChild(questionPictures[i]);
        }
    }

    closeButton = twoImageButton("ButtonClose1.png", "ButtonClose2.png", [this](eng::Ref* s) { ButtonCloseCallback(s); });
    undoButton = twoImageButton("ButtonUndo1.png", "ButtonUndo2.png", [this](eng::Ref* s) { ButtonUndoCallback(s); });
    openButton = twoImageButton("ButtonOpen1.png", "ButtonOpen2.png", [this](eng::Ref* s) { ButtonOpenCallback(s); });
    using Callback = void (ScenePersetujuan::*)(eng::Ref*);
    // Same order as kColourNames, so index 0 joins the Blue picture to ButtonChooseACallback. The
    // callbacks are virtual, and a call through a member pointer still reaches an override.
    static constexpr std::array<Callback, ParentalGate::kColours> kCallbacks = {
        &ScenePersetujuan::ButtonChooseACallback, &ScenePersetujuan::ButtonChooseBCallback,
        &ScenePersetujuan::ButtonChooseCCallback, &ScenePersetujuan::ButtonChooseDCallback,
        &ScenePersetujuan::ButtonChooseECallback,
    };
    for (size_t i = 0; i < colourButtons.size(); ++i) {
        Callback cb = kCallbacks[i];
        std::string name = std::string("Button") + kColourNames[i];
        colourButtons[i] = twoImageButton(name + "1.png", name + "2.png", [this, cb](eng::Ref* s) { (this->*cb)(s); });
    }

    if (closeButton) {
        closeButton->setPosition(kCloseAt);
        closeButton->setScale(0);
    }
    // Undo is the one button left at full scale: no growth runs on it, and cek() only switches its
    // visibility.
    if (undoButton) {
        undoButton->setPosition(kUndoAt);
        undoButton->setVisible(false);
    }
    if (openButton) {
        openButton->setPosition(kOpenAt);
        openButton->setVisible(false);
        openButton->setScale(0);
    }
    for (size_t i = 0; i < colourButtons.size(); ++i) {
        if (!colourButtons[i]) continue;
        colourButtons[i]->setPosition(kColourX[i], kColourY);
        colourButtons[i]->setScale(0);
    }
    for (eng::MenuItemSprite* b : {closeButton, undoButton, openButton}) menu->addChild(b);
    for (eng::MenuItemSprite* b : colourButtons) menu->addChild(b);
    homeButton = closeButton;
}

// --- opening

void ScenePersetujuan::playOpening() {
    freeze = true;
    if (dialog)
        dialog->runAction(eng::Sequence::create(eng::DelayTime::create(kDialogDelay),
                                                eng::EaseBackOut::create(eng::MoveBy::create(kDialogDrop, kDialogBy))));
    if (caption) caption->runAction(eng::EaseSineOut::create(eng::MoveBy::create(kCaptionDrop, kCaptionBy)));
    if (answerPanel)
        answerPanel->runAction(eng::Sequence::create(eng::DelayTime::create(kPanelDelay),
                                                     eng::EaseSineOut::create(eng::MoveBy::create(kPanelDrop, kPanelBy))));
    for (size_t i = 0; i < colourButtons.size(); ++i) growIn(colourButtons[i], kColourGrowDelay[i]);
    growIn(closeButton, kCloseGrowDelay);
    for (size_t i = 0; i < questionPictures.size(); ++i) growIn(questionPictures[i], kQuestionGrowDelay[i]);
    // Grown while still hidden, so it is whole when the answers reveal it.
    growIn(openButton, kOpenGrowDelay);
    // Called at once instead of after the last growth, so the opening counts as done while the
    // pieces are still moving.
    afterOpening();
}

// --- play rules

void ScenePersetujuan::choose(int colour) {
    // The buttons' hidden and disabled states keep presses in range on screen; a press that
    // arrives all the same (a fourth colour) changes nothing and makes no sound.
    if (!gate.choose(colour)) {
        eng::log("ScenePersetujuan: colour %d pressed with %d answers given; ignored", colour, gate.answerCount);
        return;
    }
    ParviAudio::playEffect(kTouchSound);
    // The gate has already counted this answer, so its slot is one below the count: the first
    // answer makes the count 1 and fills slot 0.
    eng::Sprite* slot = answerSlots[static_cast<size_t>(gate.answerCount - 1)];
    slot->setVisible(true);
    ParviRes::initSprite(slot, numbered("Text%d.png", gate.lastChoice));
    // The buttons follow the answer before it is judged; judge() calls cek() again when it draws a
    // new question.
    cek();
    if (linkgate::kOn) judge();
}

// The strict gate: a child tapping at random must not get through by trying long enough.
void ScenePersetujuan::judge() {
    // Judging changes the gate itself. On Redrawn gate.question is already the new one, and only
    // the slots, pictures and buttons are left to bring in line.
    switch (gate.judgeStrictly()) {
        case ParentalGate::Verdict::Asking:
            return;
        case ParentalGate::Verdict::Redrawn:
            for (eng::Sprite* slot : answerSlots) slot->setVisible(false);
            showNewQuestion();
            cek();
            return;
        case ParentalGate::Verdict::Exhausted:
            eng::log("ScenePersetujuan: %d wrong answers; the gate closes", gate.wrongAnswers);
            // The same way out as a press on close, so a held press is not carried out; the
            // callback ignores its sender, hence the null.
            ButtonCloseCallback(nullptr);
            return;
    }
}

void ScenePersetujuan::showNewQuestion() {
    for (size_t i = 0; i < questionPictures.size(); ++i) {
        eng::Sprite* picture = questionPictures[i];
        if (!picture) continue;
        ParviRes::initSprite(picture, numbered("Quest%d.png", gate.question[i]));
        // A quick wrong answer can come while the entrance growth is still waiting or running.
        // Left alive, it would work on the same scale as the new growth.
        picture->stopAllActions();
        picture->setScale(0);
        growIn(picture, kQuestionRegrowDelay[i]);
    }
}

void ScenePersetujuan::ButtonChooseACallback(eng::Ref*) { choose(ParentalGate::Blue); }
void ScenePersetujuan::ButtonChooseBCallback(eng::Ref*) { choose(ParentalGate::Brown); }
void ScenePersetujuan::ButtonChooseCCallback(eng::Ref*) { choose(ParentalGate::Green); }
void ScenePersetujuan::ButtonChooseDCallback(eng::Ref*) { choose(ParentalGate::Red); }
void ScenePersetujuan::ButtonChooseECallback(eng::Ref*) { choose(ParentalGate::White); }

void ScenePersetujuan::ButtonUndoCallback(eng::Ref*) {
    if (!gate.undo()) {
        eng::log("ScenePersetujuan: undo pressed with no answer given; ignored");
        return;
    }
    ParviAudio::playEffect(kTouchSound);
    // The count has already dropped, so it is now the index of the answer taken back: undoing the
    // third leaves 2 and hides slot 2.
    answerSlots[static_cast<size_t>(gate.answerCount)]->setVisible(false);
    cek();
}

void ScenePersetujuan::cek() {
    // Nothing is remembered here; the whole button state is derived from the gate. Any code that
    // changes the answers must therefore call this afterwards. The build does not, and hides undo
    // and open itself.
    const ParentalGate::Buttons b = gate.buttons();
    if (undoButton) undoButton->setVisible(b.undoShown);
    if (openButton) openButton->setVisible(b.openShown);
    for (eng::MenuItemSprite* c : colourButtons) {
        if (!c) continue;
        c->setVisible(b.coloursShown);
        c->setEnabled(b.coloursEnabled);
    }
}

// --- closing

void ScenePersetujuan::leave(int code) { pressRouted(code, true); }

void ScenePersetujuan::ButtonOpenCallback(eng::Ref*) { leave(kToSettings); }
void ScenePersetujuan::ButtonCloseCallback(eng::Ref*) { leave(kToMenu); }

void ScenePersetujuan::onLeave() {
    // Passing does the held press's work once, however often open is pressed during the fade.
    if (!press || goTo != kToSettings || !press->act) return;
    std::function<void()> act = std::move(press->act);
    // A moved-from std::function is not guaranteed to be empty, so it is cleared by hand. Doing
    // this before the call means that a second onLeave(), even one set off by the action itself,
    // finds nothing to run.
    press->act = nullptr;
    act();
}

void ScenePersetujuan::afterClosing() {
    // Anything but a page leads back to where the press came from, which shows again what it
    // showed; the scene reads that while the base builds it.
    const bool toPage = press && goTo == kToSettings && press->page;
    // Covers close as well as open for a press without a page. The note must be set before the
    // base call below.
    if (press && !toPage) linkgate::comeBack(press->from, press->comeback);
    SceneBase::afterClosing();
    // Dropped only after the base call, since the scene being built in it reads the note.
    linkgate::forgetComeback();
}

// With a press held, open leads to its page if it has one; open without a page and close both lead
// to the scene it came from. Without a press the two codes mean settings and menu. Any other code
// gives an empty route.
SceneBase::Route ScenePersetujuan::routeFor(int code) const {
    if (press) {
        if (code == kToSettings && press->page) return {press->page, press->pageFade};
        if (code == kToSettings || code == kToMenu) return {press->from};
        return {};
    }
    if (code == kToMenu) return {routes::kMenu};
    if (code == kToSettings) return {routes::kSettings};
    return {};
}
