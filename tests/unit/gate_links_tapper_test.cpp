// A child at the parental gate: a seeded tapper presses the gate's live buttons (shown and
// enabled, found by touch as a finger finds them) at random, visit after visit, and counts the
// visits that get through. With links out behind the gate the gate must hold; without it the
// gate has unlimited tries and only patience stands between a child and the settings.
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "KiwadorinSettings.h"
#include "engine/EventDispatcher.h"
#include "engine/Random.h"
#include "frame_fixture.h"
#include "scenes/ScenePersetujuan.h"
#include "services/ParviAudio.h"

namespace {

eng::Scene* emptyScene() {
    auto* s = eng::Scene::create();
    auto* l = eng::Layer::create();
    l->setTag(SceneBase::kLayerTag);
    s->addChild(l);
    return s;
}

// Every visit in an ordinary build, whose pass-rate figures these are; where a visit costs some
// thirty times more (the sanitizers, emulation) the build asks for a tenth, which still passes,
// fails and closes the gate many times over.
#ifndef KW_TAPPER_VISITS
#define KW_TAPPER_VISITS 10000
#endif
constexpr int kVisits = KW_TAPPER_VISITS;
// A persistent tapper's ceiling on one visit; an unlimited gate is passed long before it.
constexpr long kTapCeiling = 200000;

struct Tally {
    int visits = 0, passed = 0;
    long taps = 0, tapsInPasses = 0;
    std::vector<long> tapsToPass;
    double passRate() const { return visits ? static_cast<double>(passed) / visits : 0; }
    double meanTapsToPass() const { return passed ? static_cast<double>(tapsInPasses) / passed : 0; }
    long medianTapsToPass() {
        if (tapsToPass.empty()) return 0;
        std::nth_element(tapsToPass.begin(), tapsToPass.begin() + static_cast<long>(tapsToPass.size() / 2),
                         tapsToPass.end());
        return tapsToPass[tapsToPass.size() / 2];
    }
};

class GateTapper : public FrameTest {
protected:
    // One visit: the gate comes in, the tapper presses live buttons until the gate leaves.
    // `withClose`: close is among the buttons it may press (else it never looks for the way out).
    bool visit(bool withClose, long& taps) {
        director()->replaceScene(ScenePersetujuan::scene());
        director()->step(2.5f);  // the whole opening in one step: every button has grown
        auto* gate = dynamic_cast<ScenePersetujuan*>(director()->getRunningScene()->getChildByTag(SceneBase::kLayerTag));
        if (!gate) {
            ADD_FAILURE() << "no gate";
            return false;
        }
        auto* dispatcher = director()->getEventDispatcher();
        std::vector<eng::MenuItem*> live;
        for (taps = 0; taps < kTapCeiling; ) {
            live.clear();
            for (eng::Node* n : gate->menu->getChildren()) {
                auto* item = dynamic_cast<eng::MenuItem*>(n);
                if (!item || !item->isVisible() || !item->isEnabled()) continue;
                if (!withClose && item == gate->closeButton) continue;
                live.push_back(item);
            }
            if (live.empty()) {
                ADD_FAILURE() << "no live button left";
                return false;
            }
            std::uniform_int_distribution<size_t> pick(0, live.size() - 1);
            const eng::Vec2 at = live[pick(rng)]->convertToWorldSpaceAR(eng::Vec2(0, 0));
            dispatcher->touchBegan(0, at);
            dispatcher->touchEnded(0, at);
            ++taps;
            if (gate->freeze) return gate->goTo == ScenePersetujuan::kToSettings;
        }
        return false;
    }

    Tally run(bool withClose) {
        Tally t;
        for (int v = 0; v < kVisits; ++v) {
            long taps = 0;
            const bool passed = visit(withClose, taps);
            ++t.visits;
            t.taps += taps;
            if (passed) {
                ++t.passed;
                t.tapsInPasses += taps;
                t.tapsToPass.push_back(taps);
            }
            if (::testing::Test::HasFatalFailure()) break;
        }
        return t;
    }

    void SetUp() override {
        FrameTest::SetUp();
        // The sounds off (a stored switch, put back with the sandbox): ten million taps heard
        // would only measure the file lookups of the sound.
        ParviAudio::setEffectEnabled(false);
        eng::RandomEngine::seed(2024);
        rng.seed(77);
    }

    std::mt19937 rng;  // the tapper's own, apart from the engine's that draws the questions
    SceneStandIn menuStandIn{"SceneMenu", emptyScene};
    SceneStandIn settingsStandIn{"SceneSetting", emptyScene};
};

void report(const char* what, Tally& t) {
    std::printf("[tapper] %s, gate %s: %d of %d visits passed (%.2f %%), %.1f taps a visit; taps to pass: mean %.1f, "
                "median %ld\n",
                what, kw::settings::gateLinksOut ? "strict" : "unlimited", t.passed, t.visits, 100 * t.passRate(),
                static_cast<double>(t.taps) / std::max(1, t.visits), t.meanTapsToPass(), t.medianTapsToPass());
}

TEST_F(GateTapper, ATapperThatNeverLooksForCloseIsHeldByTheStrictGateAndOnlySlowedByTheUnlimitedOne) {
    Tally t = run(false);
    report("close never pressed", t);
    ASSERT_EQ(t.visits, kVisits);
    if (kw::settings::gateLinksOut) {
        // Three full answers a visit, each right by chance once in 125: about 2.4 %.
        EXPECT_LT(t.passRate(), 0.05);
        EXPECT_GT(t.passed, 0) << "the right answer must still open the gate";
    } else {
        EXPECT_EQ(t.passed, kVisits) << "unlimited tries: every visit passes in the end";
        EXPECT_GT(t.meanTapsToPass(), 100) << "yet only after many taps";
    }
}

TEST_F(GateTapper, ATapperThatMayAlsoPressCloseRarelyGetsThroughEitherWay) {
    Tally t = run(true);
    report("close among the buttons", t);
    ASSERT_EQ(t.visits, kVisits);
    EXPECT_LT(t.passRate(), 0.05);
    EXPECT_GT(t.passed, 0);
}

}  // namespace
