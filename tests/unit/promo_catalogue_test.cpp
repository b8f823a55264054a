// The house-ads catalogue without a network: the parser against hostile documents, the lookups,
// the download queue, the addresses, and the address helpers of the web pages.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KiwadorinSettings.h"
#include "engine/Application.h"
#include "engine/net/Net.h"
#include "frame_fixture.h"
#include "promo/ParviInternalAds.h"
#include "promo/PromoUrls.h"

// Reaches the service's private state, as the parser reads it.
struct ParviInternalAdsTest {
    static void parse(const std::string& text) {
        ParviInternalAds::_jsonData = text;
        ParviInternalAds::parseAds();
    }
    static const std::string& requestURL() { return ParviInternalAds::_requestURL; }
    static int busySlots() {
        int n = 0;
        for (bool b : ParviInternalAds::_isDownloading) n += b;
        return n;
    }
    static bool failed() { return ParviInternalAds::_isFailedDownload; }
};

namespace {

using T = ParviInternalAdsTest;

struct Unit {
    int id, kind;
    std::string name, url;
    bool clickable;
};

std::vector<Unit> catalogue() {
    std::vector<Unit> out;
    for (const AdsStruct& a : ParviInternalAds::adsVector)
        out.push_back({a.idUnit, a.kind, a.nameUnit, a.urlImage, a.clickable});
    return out;
}

std::string describe(const std::vector<Unit>& units) {
    std::string s;
    for (const Unit& u : units)
        s += "{" + std::to_string(u.id) + "," + std::to_string(u.kind) + "," + u.name + "," + u.url + "," +
             (u.clickable ? "c" : "-") + "} ";
    return s;
}

class PromoCatalogueTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ParviInternalAds::reset();
        // Nothing here may reach a network: pictures only queue.
        ParviInternalAds::holdDownloads(true);
        savedServer = kw::settings::crossPromotionServer();
        savedPackage = eng::DesktopHost::get().packageName;
        kw::settings::crossPromotionServer() = "https://cross.test";
        eng::DesktopHost::get().packageName = "com.kiwadorin.test";
        app = std::make_unique<TestApp>();
    }
    void TearDown() override {
        ParviInternalAds::reset();
        eng::net::shutdown();
        app.reset();
        kw::settings::crossPromotionServer() = savedServer;
        eng::DesktopHost::get().packageName = savedPackage;
        FrameTest::TearDown();
    }
    struct TestApp : eng::Application {
        bool applicationDidFinishLaunching() override { return true; }
    };
    std::unique_ptr<TestApp> app;
    std::string savedServer, savedPackage;
};

// One unit of twelve, with a picture.
std::string units(int count, int firstId = 1) {
    std::string s = R"({"ads":[)";
    for (int i = 0; i < count; ++i) {
        int id = firstId + i;
        if (i) s += ",";
        s += R"({"id_unit":)" + std::to_string(id) + R"(,"name_unit":")" + (id == 5 || id == 6 ? "exit" : "icon") +
             std::to_string(id) + R"(","url_image":"https://img.test/)" + std::to_string(id) + R"(.png"})";
    }
    return s + "]}";
}

}  // namespace

TEST_F(PromoCatalogueTest, HostileDocumentsNeverCrashTheParserAndWrongTypesCountAsAbsent) {
    const std::string before = R"({"ads":[{"id_unit":42,"name_unit":"iconOld"}]})";
    const std::vector<Unit> old = {{42, 0, "iconOld", "", true}};
    struct Case {
        const char* what;
        std::string doc;
        std::vector<Unit> expect;
        size_t downloads;
    };
    const std::vector<Case> cases = {
        {"empty text changes nothing", "", old, 0},
        {"no JSON changes nothing", "{\"ads\":[{\"id_unit\":1", old, 0},
        {"garbage changes nothing", "\xff\xfe<html>", old, 0},
        {"an empty object empties the catalogue", "{}", {}, 0},
        {"a root that is no object", "[1,2,3]", {}, 0},
        {"a bare number", "7", {}, 0},
        {"ads that is no array", R"({"ads":{"id_unit":1}})", {}, 0},
        {"elements that are no objects are skipped", R"({"ads":[1,"x",null,[],{"id_unit":3}]})",
         {{3, 0, "", "", true}}, 0},
        {"values of the wrong type are absent",
         R"({"ads":[{"id_unit":"7","name_unit":5,"clickable":"0","url_image":3}]})", {{0, 0, "", "", true}}, 0},
        {"id out of 32-bit range or fractional is absent",
         R"({"ads":[{"id_unit":4294967296},{"id_unit":1.5},{"id_unit":-3}]})",
         {{0, 0, "", "", true}, {0, 0, "", "", true}, {-3, 0, "", "", true}}, 0},
        {"a missing id takes the previous unit's", R"({"ads":[{"id_unit":4},{"name_unit":"exit"}]})",
         {{4, 0, "", "", true}, {4, 1, "exit", "", true}}, 0},
        {"kind from the first four characters",
         R"({"ads":[{"id_unit":1,"name_unit":"exit_promo"},{"id_unit":2,"name_unit":"iconA"},)"
         R"({"id_unit":3,"name_unit":"banner"},{"id_unit":4,"name_unit":"ex"},{"id_unit":5,"name_unit":""},)"
         R"({"id_unit":6,"name_unit":"Exit"},{"id_unit":7,"name_unit":"exi"}]})",
         {{1, 1, "exit_promo", "", true},
          {2, 0, "iconA", "", true},
          {3, 0, "banner", "", true},
          {4, 0, "ex", "", true},
          {5, 0, "", "", true},
          {6, 0, "Exit", "", true},
          {7, 0, "exi", "", true}},
         0},
        {"clickable is any integer but 0; a boolean counts as absent",
         R"({"ads":[{"id_unit":1,"clickable":0},{"id_unit":2,"clickable":2},{"id_unit":3},)"
         R"({"id_unit":4,"clickable":false},{"id_unit":5,"clickable":-1}]})",
         {{1, 0, "", "", false}, {2, 0, "", "", true}, {3, 0, "", "", true}, {4, 0, "", "", true},
          {5, 0, "", "", true}},
         0},
        {"a picture address starts its download", R"({"ads":[{"id_unit":9,"url_image":"https://img.test/9.png"}]})",
         {{9, 0, "", "https://img.test/9.png", true}}, 1},
        {"nesting deeper than any catalogue needs changes nothing", std::string(200000, '[') + std::string(200000, ']'),
         old, 0},
        {"unterminated deep nesting changes nothing", std::string(200000, '{'), old, 0},
        {"a NUL inside a name", std::string(R"({"ads":[{"id_unit":1,"name_unit":"exit\u0000x"}]})"),
         {{1, 1, std::string("exit\0x", 6), "", true}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParviInternalAds::reset();
        ParviInternalAds::holdDownloads(true);
        T::parse(before);
        T::parse(c.doc);
        auto got = catalogue();
        EXPECT_EQ(describe(got), describe(c.expect));
        EXPECT_EQ(ParviInternalAds::queuedDownloads(), c.downloads);
    }
}

// A catalogue of any size keeps its first units only, so a menu build (a file-system call per
// icon unit) costs the same for any; one nested past what a catalogue needs is refused early.
TEST_F(PromoCatalogueTest, AHugeCatalogueKeepsItsFirstUnitsAndADeeplyNestedOneIsRefusedEarly) {
    captureTrace();
    std::string huge = R"({"ads":[)";
    constexpr int kListed = 880000;
    for (int id = 1; id <= kListed; ++id) huge += R"({"id_unit":)" + std::to_string(id) + (id < kListed ? "}," : "}");
    huge += "]}";
    T::parse(huge);
    ASSERT_EQ(ParviInternalAds::adsVector.size(), ParviInternalAds::kMaxUnits);
    EXPECT_EQ(ParviInternalAds::adsVector.back().idUnit, static_cast<int>(ParviInternalAds::kMaxUnits));
    EXPECT_EQ(countTraced("lists 880000 units; the first 48 are kept"), 1u);

    // Past the bound no picture is queued either.
    T::parse(units(200));
    EXPECT_EQ(ParviInternalAds::adsVector.size(), ParviInternalAds::kMaxUnits);
    EXPECT_EQ(ParviInternalAds::queuedDownloads(), ParviInternalAds::kMaxUnits);

    // Sixteen megabytes of '[': refused at its first levels, the catalogue as it was.
    T::parse(std::string(size_t(16) << 20, '['));
    EXPECT_EQ(ParviInternalAds::adsVector.size(), ParviInternalAds::kMaxUnits);
    EXPECT_EQ(countTraced("nests deeper than"), 1u);
}

TEST_F(PromoCatalogueTest, TitlesAreCopiedWhenTheyAreStringsAndOtherwiseKept) {
    T::parse(R"({"title_id":"Judul","title_en":"Title","desc_id":"Isi","desc_en":"Text"})");
    T::parse(R"({"title_id":"Baru","title_en":7,"desc_id":null})");
    EXPECT_EQ(ParviInternalAds::getAdTitleID(), "Baru");
    EXPECT_EQ(ParviInternalAds::getAdTitleEN(), "Title");
    EXPECT_EQ(ParviInternalAds::getAdDescriptionID(), "Isi");
    EXPECT_EQ(ParviInternalAds::getAdDescriptionEN(), "Text");
}

TEST_F(PromoCatalogueTest, ASecondParseReplacesTheCatalogueAndQueuesNoFileTwice) {
    T::parse(units(12));
    T::parse(units(12));
    EXPECT_EQ(ParviInternalAds::adsVector.size(), 12u);
    EXPECT_EQ(ParviInternalAds::getAdIdxByID(12), 11);
    // The second parse found every picture already queued.
    EXPECT_EQ(ParviInternalAds::queuedDownloads(), 12u);

    T::parse(R"({"ads":[{"id_unit":3},{"id_unit":8},{"id_unit":3,"clickable":0}]})");
    EXPECT_EQ(ParviInternalAds::adsVector.size(), 3u);
    EXPECT_EQ(ParviInternalAds::getAdIdxByID(3), 2);  // the last entry of an id
    EXPECT_FALSE(ParviInternalAds::isAdClickable(3));
}

TEST_F(PromoCatalogueTest, AtMostTenDownloadsRunAndTheRestWaitInOrder) {
    T::parse(units(12));
    EXPECT_EQ(T::busySlots(), 0);
    ParviInternalAds::holdDownloads(false);
    EXPECT_EQ(T::busySlots(), 10);
    EXPECT_EQ(ParviInternalAds::queuedDownloads(), 2u);
    EXPECT_EQ(ParviInternalAds::getIdleDownloader(), 0);  // all busy
    // A file that is downloading is not started again; the catalogue waits behind the pictures.
    T::parse(units(12));
    ParviInternalAds::downloadAds();
    EXPECT_EQ(ParviInternalAds::queuedDownloads(), 3u);
    ParviInternalAds::downloadAds();
    EXPECT_EQ(ParviInternalAds::queuedDownloads(), 3u);
}

TEST_F(PromoCatalogueTest, UnknownIdsAreNotClickableAndOpenNothing) {
    captureTrace();
    EXPECT_FALSE(ParviInternalAds::isAdClickable(5));  // empty catalogue
    ParviInternalAds::openAd(5);
    T::parse(R"({"ads":[{"id_unit":1,"clickable":1},{"id_unit":2,"clickable":0}]})");
    EXPECT_FALSE(ParviInternalAds::isAdClickable(99));
    ParviInternalAds::openAd(99);
    ParviInternalAds::openAd(2);
    EXPECT_EQ(countTraced(R"("ev":"url")"), 0u);

    ParviInternalAds::init();  // takes the package name
    ParviInternalAds::openAd(1);
    auto urls = events("url");
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_NE(urls[0].find("https://cross.test/cross/v1/ads_click/1/com.kiwadorin.test/android"), std::string::npos)
        << urls[0];
}

TEST_F(PromoCatalogueTest, AddressesCarryThePackageNameAsOnePathSegment) {
    struct Case {
        std::string package, segment;
    };
    const std::vector<Case> cases = {
        {"com.example.app", "com.example.app"},
        {"com.kiwadorin.game_2", "com.kiwadorin.game_2"},
        {"../../admin", "..%2F..%2Fadmin"},
        {"a b?c=d#e", "a%20b%3Fc%3Dd%23e"},
        {"..", "%2E%2E"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        eng::DesktopHost::get().packageName = c.package;
        ParviInternalAds::init();
        EXPECT_EQ(T::requestURL(), "https://cross.test/cross/v1/ads_request/" + c.segment + "/android");
        EXPECT_EQ(ParviInternalAds::getAdClickURL(7), "https://cross.test/cross/v1/ads_click/7/" + c.segment + "/android");
        EXPECT_EQ(ParviInternalAds::getAdClickURL(-2),
                  "https://cross.test/cross/v1/ads_click/-2/" + c.segment + "/android");
    }
}

TEST_F(PromoCatalogueTest, StartUpEmptiesTheLocalFolderAndPicturesCountOnlyWithBytes) {
    namespace fs = std::filesystem;
    fs::create_directories(dir + "internal/sub");
    std::ofstream(dir + "internal/unit5_ads.png") << "old";
    std::ofstream(dir + "internal/sub/x") << "x";
    ParviInternalAds::init();
    EXPECT_FALSE(fs::exists(dir + "internal/unit5_ads.png"));
    EXPECT_FALSE(fs::exists(dir + "internal/sub"));
    EXPECT_EQ(ParviInternalAds::getAdImagePath(5), dir + "internal/unit5_ads.png");

    fs::create_directories(dir + "internal");
    std::ofstream(dir + "internal/unit5_ads.png").flush();  // 0 bytes
    EXPECT_FALSE(ParviInternalAds::isAdLoaded(5));
    EXPECT_FALSE(ParviInternalAds::isAdLoaded(6));
}

TEST_F(PromoCatalogueTest, TheRetryWorkerRunsOnceAndStopsWithTheRunLoop) {
    ParviInternalAds::init();
    EXPECT_EQ(director()->workerCount(), 1u);
    ParviInternalAds::init();  // a second start replaces the worker
    EXPECT_EQ(director()->workerCount(), 1u);
    director()->end();
    EXPECT_EQ(director()->workerCount(), 0u);
    ParviInternalAds::stopRetryWorker();  // nothing left to stop
    ParviInternalAds::stepRetryWorker();
    EXPECT_EQ(director()->workerCount(), 0u);
}

TEST(PromoUrls, TheMakersOwnHostIsTheDomainOrASubDomainAndNothingElse) {
    struct Case {
        const char* url;
        bool own;
    };
    const Case cases[] = {
        {"https://kiwadorin.example/shop", true},
        {"http://kiwadorin.example", true},
        {"https://shop.kiwadorin.example/a?b=c", true},
        {"HTTPS://Shop.KIWADORIN.Example/", true},
        {"https://a.b.kiwadorin.example:8443/x", true},
        {"https://kiwadorin.example./x", true},
        {"https://evil.test/?next=kiwadorin.example", false},
        {"https://evil.test/kiwadorin.example", false},
        {"https://evil.test#kiwadorin.example", false},
        {"https://kiwadorin.example.evil.test/", false},
        {"https://evilkiwadorin.example/", false},
        {"https://kiwadorin.example@evil.test/", false},
        {"https://user:pw@kiwadorin.example/", false},
        {"https://kiwadorin.example:pw@evil.test/", false},
        {"https://evil.test\\@kiwadorin.example/", false},
        {"http://kiwadorin.example:80\\@evil.test/", false},
        {"http://kiwadorin.example\\.evil.test/", false},
        {"http://kiwadorin.example/\\@evil.test/", false},
        {"http://kiwadorin.example\t@evil.test/", false},
        {"http://kiwadorin.example @evil.test/", false},
        {"http://kiwadorin.example%2eevil.test/", false},
        {"http://kiwadorin.example\xc2\xa0/", false},
        {"https://kiwadorin.example/path with blank", false},
        {"https://kiwadorin.example:80x/", false},
        {"ftp://kiwadorin.example/", false},
        {"javascript://kiwadorin.example/%0aalert(1)", false},
        {"intent://kiwadorin.example", false},
        {"velmora:exit", false},
        {"//kiwadorin.example/", false},
        {"https:kiwadorin.example", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(promo::isMakerAddress(c.url, "kiwadorin.example"), c.own) << c.url;
    EXPECT_FALSE(promo::isMakerAddress("https://kiwadorin.example/", ""));
}
