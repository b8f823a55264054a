// House ads: parsing a catalogue of 1000 units, and one of 880 000 (110 MB), on the main thread,
// their picture downloads only queued (held), as the start-up's parse would order them. Only the
// first units are kept, so the rest costs the reading of its text and nothing more.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Trace.h"
#include "promo/ParviInternalAds.h"

struct ParviInternalAdsTest {
    static void parse(const std::string& text) {
        ParviInternalAds::_jsonData = text;
        ParviInternalAds::parseAds();
    }
};

namespace {

std::string catalogue(int units) {
    std::string s = R"({"title_id":"Aplikasi lain","title_en":"More apps","desc_id":"-","desc_en":"-","ads":[)";
    for (int id = 1; id <= units; ++id) {
        if (id > 1) s += ",";
        s += R"({"id_unit":)" + std::to_string(id) + R"(,"name_unit":")" + (id % 50 == 5 ? "exit" : "icon") +
             "_unit_" + std::to_string(id) + R"(","clickable":)" + (id % 7 ? "1" : "0") +
             R"(,"url_image":"https://cdn.kiwadorin.example/cross/images/)" + std::to_string(id) + R"(.png"})";
    }
    return s + "]}";
}

void parseCatalogue(benchmark::State& state, int units) {
    eng::setLogToStderr(false);
    eng::Director::reset();
    auto* files = eng::FileUtils::getInstance();
    const std::string oldWritable = files->getWritablePath();
    files->setWritablePath("/tmp/kw-bench-promo/");  // never written: the downloads stay queued
    const std::string doc = catalogue(units);
    for (auto _ : state) {
        state.PauseTiming();
        ParviInternalAds::reset();
        ParviInternalAds::holdDownloads(true);
        state.ResumeTiming();
        ParviInternalAdsTest::parse(doc);
        benchmark::DoNotOptimize(ParviInternalAds::adsVector.data());
    }
    if (ParviInternalAds::adsVector.size() != ParviInternalAds::kMaxUnits ||
        ParviInternalAds::queuedDownloads() != ParviInternalAds::kMaxUnits)
        state.SkipWithError("the catalogue did not keep its first units with their pictures queued");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
    ParviInternalAds::reset();
    files->setWritablePath(oldWritable);
    eng::Director::reset();
}

void BM_ParseCatalogue1000(benchmark::State& state) { parseCatalogue(state, 1000); }
BENCHMARK(BM_ParseCatalogue1000)->Unit(benchmark::kMicrosecond);

void BM_ParseCatalogue880000(benchmark::State& state) { parseCatalogue(state, 880000); }
BENCHMARK(BM_ParseCatalogue880000)->Unit(benchmark::kMillisecond);

}  // namespace
