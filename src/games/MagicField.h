// The magic field without any nodes: nine plots, each with its growth stage, the request it
// shows, the creature planted in it and the form that creature's skeleton has, the request
// beat every planted plot keeps, the sun and the end check. The scene mirrors a plot's stage
// into the plot sprite's tag and its request into the bubble's tag, and turns what each
// operation reports into sprites, skeleton reactions and actions.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/Types.h"
#include "frame/RandomSource.h"

class MagicField {
public:
    static constexpr int kPlots = 9;
    static constexpr int kCreatures = 15;    // creature numbers 1..15
    static constexpr int kIngredients = 16;  // ingredient numbers 1..16

    // Growth stages (a plot sprite's tag).
    static constexpr int kEmpty = 1;
    static constexpr int kBabySun = 4;     // 2, 3: a baby asking for ingredients
    static constexpr int kChildFirst = 5;  // 5..9: a child asking for ingredients
    static constexpr int kChildSun = 10;
    static constexpr int kGrown = 11;

    // Requests (a bubble's tag): 1..16 an ingredient, and the two sun requests.
    static constexpr int kNoRequest = 0;
    static constexpr int kSunForBaby = 17;
    static constexpr int kSunForChild = 18;
    static constexpr bool isSunRequest(int r) { return r > kIngredients; }

    // Whole seconds between two beats of a plot, drawn once at planting.
    static constexpr int kMinBeat = 5;
    static constexpr int kMaxBeat = 10;

    enum class Form { None, Bayi, Anak, Monster };
    // The form string ("Bayi", "Anak", "Monster"; "" for none).
    static const char* formName(Form f);
    // A reaction or idle name of a creature's skeleton: "Bayi7" + what ("Klik", "Benar" ...).
    static std::string animation(Form f, int creature, const char* what);

    // Where a plot stands in the 1024-wide content frame (the scene adds its layout margin).
    struct Place {
        eng::Vec2 at;
        float scale;
    };
    static Place place(int plot);

    struct Plot {
        int stage = kEmpty;
        int request = kNoRequest;
        int creature = 0;         // 0: nothing planted
        Form form = Form::None;   // the skeleton the creature has now
        bool busy = false;        // a reaction or a growth is under way: taps are ignored
        bool morphing = false;    // from the sun tap until the new skeleton is on
        bool growing = false;     // from the sun tap until the growth's last step
        int beat = 0;             // seconds between beats; 0 before planting
        double sinceBeat = 0;     // seconds counted since the last beat (or the planting)
        bool beatPaused = false;
        bool planted() const { return creature != 0; }
        // Done counts only once the growth has ended, not when the stage first says grown.
        bool done() const { return stage >= kGrown && !growing; }
    };

    // A list of plots, in the order an operation met them.
    struct PlotList {
        std::array<int, kPlots> plots{};
        int count = 0;
        void push(int p) { plots[static_cast<size_t>(count++)] = p; }
        const int* begin() const { return plots.data(); }
        const int* end() const { return plots.data() + count; }
        bool empty() const { return count == 0; }
    };
    // Each plot's box in scene space, as the walks test them.
    using Boxes = std::array<eng::Rect, kPlots>;

    // Where numbers come from: a whole number in [lo, hi]. The default draws from the engine's
    // shared random engine.
    void setRandom(RandomSource r) { random_ = std::move(r); }

    const Plot& plot(int i) const { return plots_[static_cast<size_t>(i)]; }

    // --- the baby above the seed box
    bool seedOut = false;     // a baby is out, waiting or dragged
    bool allPlanted = false;  // set for good once no plot is empty
    // One tick of the offering: whether a new baby comes now (then seedOut is set).
    bool offerBaby();
    // A creature number for the next baby.
    int drawCreature();
    // The baby went back into the box.
    void babyWithdrawn() { seedOut = false; }

    // --- planting: plots 0..8, the first empty plot whose (shrunk) box meets the baby's; -1 for none
    int plantingPlot(const Boxes& shrunkPlots, const eng::Rect& baby) const;
    // The plot takes the creature as a baby: stage 2, the beat drawn, the seed box free again.
    void plant(int plot, int creature);

    // --- the request beat
    // Moves every running beat on by dt; the plots whose beat fell, in plot order.
    PlotList advanceBeats(double dt);
    // A beat without an open request: opens one for the stage and returns it, or kNoRequest
    // once the plot has no more to ask (or already asks).
    int openRequest(int plot);

    // --- feeding: plots 8..0, planted ones, the first whose box meets the icon's and which has
    // a request; -1 for none. Plots met without a request are passed over.
    int feedingPlot(const Boxes& plots, const eng::Rect& icon) const;
    // Whether the ingredient is the one asked for; a right one closes the request and grows the
    // stage by one. A sun request never takes an ingredient.
    bool feed(int plot, int ingredient);

    // --- the sun
    bool sunBusy = false;
    struct SunTap {
        bool accepted = false;  // false while the sun is still reacting
        PlotList grown;         // plots whose sun request the tap answered
    };
    // Answers every sun request at once: babies become children (their beat pauses), children
    // become monsters; each grown creature is busy until its new form is on.
    SunTap tapSun();
    void sunReactionEnded() { sunBusy = false; }
    // The new skeleton is on: the form follows the stage, taps reach it again and a child's
    // beat goes on. When the new skeleton could not be loaded (`took` false) the creature keeps
    // the form it has, so that its reactions still name animations it owns.
    void formLoaded(int plot, bool took = true);
    // The growth's last step.
    void growthEnded(int plot);

    // --- creature reactions
    // A tap on a planted, idle creature: it becomes busy (true); otherwise nothing (false).
    bool tapCreature(int plot);
    // A reaction on the creature's track 1 ended. Through a growth the creature stays busy
    // until its new form is on.
    void reactionEnded(int plot);

    // --- the end
    bool allDone() const;

private:
    Plot& at(int i) { return plots_[static_cast<size_t>(i)]; }
    int roll(int lo, int hi);

    std::array<Plot, kPlots> plots_{};
    RandomSource random_;
};
