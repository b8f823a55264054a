// House ads: parsing a catalogue of 1000 units on the main thread, its picture downloads only
// queued (held), as the start-up's parse would order them.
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

void BM_ParseCatalogue1000(benchmark::State& state) {
    eng::setLogToStderr(false);
    eng::Director::reset();
    auto* files = eng::FileUtils::getInstance();
    const std::string oldWritable = files->getWritablePath();
    files->setWritablePath("/tmp/kw-bench-promo/");  // never written: the downloads stay queued
    const std::string doc = catalogue(1000);
    for (auto _ : state) {
        state.PauseTiming();
        ParviInternalAds::reset();
        ParviInternalAds::holdDownloads(true);
        state.ResumeTiming();
        ParviInternalAdsTest::parse(doc);
        benchmark::DoNotOptimize(ParviInternalAds::adsVector.data());
    }
    if (ParviInternalAds::adsVector.size() != 1000 || ParviInternalAds::queuedDownloads() != 1000)
        state.SkipWithError("the catalogue did not parse into 1000 units with 1000 queued pictures");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
    ParviInternalAds::reset();
    files->setWritablePath(oldWritable);
    eng::Director::reset();
}
BENCHMARK(BM_ParseCatalogue1000)->Unit(benchmark::kMicrosecond);

}  // namespace
