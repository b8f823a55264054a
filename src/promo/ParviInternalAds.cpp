// The catalogue side of the house-ads service: start-up, downloads, parsing, the lookups the
// display asks, the view reports and the retry worker. The drawing is in ParviInternalAdsDisplay.cpp.
#include "promo/ParviInternalAds.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>

#include "app/GameApp.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/Scheduler.h"
#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "engine/PictureCheck.h"
#include "engine/Trace.h"
#include "engine/net/Downloader.h"
#include "engine/net/HttpClient.h"
#include "frame/GlobalVar.h"
#include "KiwadorinSettings.h"
#include "promo/Catalogue.h"
#include "promo/PromoUrls.h"

namespace {

constexpr const char* kInternalDir = "internal";
constexpr const char* kCatalogueFile = "PRVAds.json";
constexpr const char* kPlatform = "android";
constexpr unsigned kRetryIntervalMs = 25000;

// What a hostile or broken server can make the folder hold: pictures that really decode and fit
// in kMaxPictureSide, none over kPictureMaxBytes, all of them with the catalogue within
// kFolderBytes. A picture is started only when the folder has room for the largest it may be.
constexpr int kMaxPictureSide = 4096;
constexpr uint64_t kPictureMaxBytes = uint64_t(3) << 20;  // ten of them fit: all slots can run
constexpr uint64_t kFolderBytes = uint64_t(32) << 20;

// A download waiting for a free slot, in the order it was asked for.
struct PendingDownload {
    std::string url;
    std::string path;
    std::string identifier;
    bool catalogue;
};
std::deque<PendingDownload> g_queue;
bool g_held = false;

// The retry worker: an engine worker thread, so the run loop's end and a director reset stop
// it and nothing posts into an ended engine. The director it runs on tells a stale id apart.
struct RetryWorker {
    eng::Director* director = nullptr;
    eng::Scheduler::WorkerId id = 0;
    std::function<void()> task;

    void stop() {
        if (id && director == eng::Director::getInstance()) director->stopWorker(id);
        director = nullptr;
        id = 0;
    }
} g_worker;

std::string internalDir() { return eng::FileUtils::getInstance()->getWritablePath() + kInternalDir + "/"; }

std::string pictureName(int id) {
    char name[40];
    std::snprintf(name, sizeof name, "unit%d_ads.png", id);
    return name;
}

// "/cross/v1/<what>/<id>/<package>/android" on the cross-promotion server.
std::string unitAddress(const char* what, int id, const std::string& packageName) {
    return kw::settings::crossPromotionServer() + "/cross/v1/" + what + "/" + std::to_string(id) + "/" +
           promo::encodePathSegment(packageName) + "/android";
}

// Destinations queued or downloading, so a file is never fetched twice at once.
std::unordered_set<std::string> g_inFlight;

// The folder's bytes: the catalogue, the pictures in place (by path) and the room held for each
// picture on its way.
uint64_t g_catalogueBytes = 0;
std::map<std::string, uint64_t> g_pictureBytes;
uint64_t g_reservedBytes = 0;

uint64_t folderBytesBesides(const std::string& path) {
    uint64_t used = g_catalogueBytes + g_reservedBytes;
    for (const auto& [p, bytes] : g_pictureBytes)
        if (p != path) used += bytes;
    return used;
}

void notePictureBytes(const std::string& path) {
    long size = eng::FileUtils::getInstance()->getFileSize(path);
    if (size > 0)
        g_pictureBytes[path] = static_cast<uint64_t>(size);
    else
        g_pictureBytes.erase(path);
}

void pumpQueue();

struct Installer {
    Installer() { GameApp::setHouseAdsInit(&ParviInternalAds::init); }
} g_installer;

}  // namespace

std::vector<AdsStruct> ParviInternalAds::adsVector;
bool ParviInternalAds::shouldShowExitAds = true;
bool ParviInternalAds::isShowingExitAds = false;
std::array<std::unique_ptr<eng::net::Downloader>, ParviInternalAds::kDownloadSlots> ParviInternalAds::_downloader;
std::array<bool, ParviInternalAds::kDownloadSlots> ParviInternalAds::_isDownloading{};
bool ParviInternalAds::_isFailedDownload = false;
std::string ParviInternalAds::_jsonData;
std::string ParviInternalAds::_requestURL;
std::string ParviInternalAds::_platform;
std::string ParviInternalAds::_packageName;
std::string ParviInternalAds::_titleID;
std::string ParviInternalAds::_titleEN;
std::string ParviInternalAds::_descriptionID;
std::string ParviInternalAds::_descriptionEN;

// The slot machinery lives in a helper with access to the private members.
struct ParviInternalAdsSlots {
    enum class Start { Started, Busy, NoRoom };

    static bool anyRunning() {
        for (bool busy : ParviInternalAds::_isDownloading)
            if (busy) return true;
        return false;
    }

    // Starts `d` in a free slot. Busy when all slots are, or when the folder has no room for
    // the picture until one on its way arrives; NoRoom when it will have none.
    static Start start(const PendingDownload& d) {
        // The lowest free slot; slot 0 still busy means all are.
        const int slot = ParviInternalAds::getIdleDownloader();
        auto s = static_cast<size_t>(slot);
        if (ParviInternalAds::_isDownloading[s]) return Start::Busy;
        if (!d.catalogue) {
            // The download replaces what stands under its name.
            const uint64_t used = folderBytesBesides(d.path);
            if (used + kPictureMaxBytes > kFolderBytes) return anyRunning() ? Start::Busy : Start::NoRoom;
            g_reservedBytes += kPictureMaxBytes;
        }
        // The slot is idle, so replacing its downloader abandons nothing.
        auto downloader = std::make_unique<eng::net::Downloader>();
        const bool catalogue = d.catalogue;
        if (!catalogue) {
            downloader->setMaxBytes(kPictureMaxBytes);
            // An error page or a captive portal's answer arrives with status 200 too, and a
            // header can claim any size: only a picture that decodes, within the bound, counts.
            // One that does not is deleted, and the downloader's log line says why.
            downloader->checkContent = [](const eng::net::DownloadTask& task, std::string& why) {
                if (eng::decodesAsPicture(task.storagePath, kMaxPictureSide, kMaxPictureSide, nullptr, &why))
                    return true;
                why = "no picture that can be shown, deleted: " + why;
                return false;
            };
        }
        downloader->onFileTaskSuccess = [slot, catalogue](const eng::net::DownloadTask& task) {
            finished(slot, catalogue, task, true);
        };
        downloader->onTaskError = [slot, catalogue](const eng::net::DownloadTask& task, int, const std::string&) {
            finished(slot, catalogue, task, false);
        };
        ParviInternalAds::_downloader[s] = std::move(downloader);
        ParviInternalAds::_isDownloading[s] = true;
        ParviInternalAds::_downloader[s]->createDownloadFileTask(d.url, d.path, d.identifier);
        return Start::Started;
    }

    static void finished(int slot, bool catalogue, const eng::net::DownloadTask& task, bool ok) {
        auto s = static_cast<size_t>(slot);
        ParviInternalAds::_isDownloading[s] = false;
        g_inFlight.erase(task.storagePath);
        if (!catalogue) {
            g_reservedBytes -= std::min(g_reservedBytes, kPictureMaxBytes);
            notePictureBytes(task.storagePath);
        }
        if (!ok) {
            ParviInternalAds::_isFailedDownload = true;
        } else if (catalogue) {
            ParviInternalAds::_jsonData = eng::FileUtils::getInstance()->getStringFromFile(task.storagePath);
            g_catalogueBytes = ParviInternalAds::_jsonData.size();
            ParviInternalAds::parseAds();
        }
        pumpQueue();
    }
};

namespace {

// Pictures the folder has no room for are dropped from the queue with one line; the catalogue
// download stays in it.
void dropPicturesWithoutRoom() {
    size_t dropped = 0;
    for (auto it = g_queue.begin(); it != g_queue.end();) {
        if (it->catalogue) {
            ++it;
            continue;
        }
        g_inFlight.erase(it->path);
        it = g_queue.erase(it);
        ++dropped;
    }
    eng::log("ParviInternalAds: the house-ads folder holds its %llu MiB; %zu pictures are not fetched",
             static_cast<unsigned long long>(kFolderBytes >> 20), dropped);
}

void pumpQueue() {
    while (!g_held && !g_queue.empty()) {
        auto started = ParviInternalAdsSlots::start(g_queue.front());
        if (started == ParviInternalAdsSlots::Start::Busy) break;
        if (started == ParviInternalAdsSlots::Start::NoRoom) {
            dropPicturesWithoutRoom();
            continue;
        }
        g_queue.pop_front();
    }
}

void enqueue(PendingDownload d) {
    if (!g_inFlight.insert(d.path).second) return;
    g_queue.push_back(std::move(d));
    pumpQueue();
}

}  // namespace

void ParviInternalAds::init() {
    _packageName = GlobalVar::jniGetPackageName();
    _platform = kPlatform;
    _requestURL = kw::settings::crossPromotionServer() + "/cross/v1/ads_request/" +
                  promo::encodePathSegment(_packageName) + "/" + _platform;
    auto* files = eng::FileUtils::getInstance();
    std::string dir = files->getWritablePath() + kInternalDir;
    if (files->isDirectoryExist(dir) && !files->removeDirectory(dir))
        eng::log("ParviInternalAds::init: could not empty %s; old pictures may show", dir.c_str());
    downloadFailScheduler(&ParviInternalAds::retryDownload, kRetryIntervalMs);
    downloadAds();
}

void ParviInternalAds::setPackageName(const std::string& name) { _packageName = name; }

void ParviInternalAds::setPlatformName(const std::string& name) { _platform = name; }

int ParviInternalAds::getIdleDownloader() {
    for (int i = 0; i < kDownloadSlots; ++i)
        if (!_isDownloading[static_cast<size_t>(i)]) return i;
    return 0;
}

void ParviInternalAds::downloadAds() {
    enqueue({_requestURL, internalDir() + kCatalogueFile, kCatalogueFile, true});
}

void ParviInternalAds::retryDownload() {
    if (!_isFailedDownload) return;
    _isFailedDownload = false;
    downloadAds();
}

void ParviInternalAds::downloadFailScheduler(std::function<void()> task, unsigned interval) {
    g_worker.stop();
    g_worker.task = std::move(task);
    g_worker.director = eng::Director::getInstance();
    auto* scheduler = g_worker.director->getScheduler();
    // The firing at start is posted from here, not from the thread: posted from the thread it
    // landed on the first or the second frame as the threads happened to run, and the same run
    // did not always give the same trace. The thread only posts; the task runs on the main thread.
    scheduler->performFunctionInMainThread(g_worker.task);
    auto skipFirst = std::make_shared<bool>(true);
    g_worker.id = g_worker.director->startWorker("ads-retry", std::chrono::milliseconds(interval),
                                                 [task = g_worker.task, skipFirst] {
                                                     if (std::exchange(*skipFirst, false)) return;
                                                     eng::Director::getInstance()->getScheduler()->performFunctionInMainThread(task);
                                                 });
}

void ParviInternalAds::downloadImage(int id, const std::string& url) {
    std::string name = pictureName(id);
    enqueue({url, internalDir() + name, name, false});
}

void ParviInternalAds::parseAds() {
    if (_jsonData.empty()) return;
    promo::CatalogueRead read = promo::readCatalogue(_jsonData, kMaxUnits);
    if (read.error == promo::CatalogueError::TooDeep) {
        eng::log("ParviInternalAds::parseAds: the catalogue nests deeper than %d levels (at byte %zu); kept the old one",
                 promo::kMaxCatalogueNesting, read.offset);
        return;
    }
    if (read.error != promo::CatalogueError::None) {
        eng::log("ParviInternalAds::parseAds: the catalogue is no JSON document (error at byte %zu); kept the old one",
                 read.offset);
        return;
    }
    promo::Catalogue& catalogue = read.catalogue;
    if (catalogue.titleID) _titleID = *catalogue.titleID;
    if (catalogue.titleEN) _titleEN = *catalogue.titleEN;
    if (catalogue.descriptionID) _descriptionID = *catalogue.descriptionID;
    if (catalogue.descriptionEN) _descriptionEN = *catalogue.descriptionEN;
    if (catalogue.unitsListed > kMaxUnits)
        eng::log("ParviInternalAds::parseAds: the catalogue lists %zu units; the first %zu are kept, the rest skipped",
                 catalogue.unitsListed, kMaxUnits);
    // A retry downloads the same catalogue again: it replaces the list, or every retry would
    // grow it and multiply the view reports.
    adsVector = std::move(catalogue.units);
    for (size_t i = 0; i < adsVector.size(); ++i)
        if (catalogue.hasPicture[i]) downloadImage(adsVector[i].idUnit, adsVector[i].urlImage);
}

void ParviInternalAds::registerImpression(int id) {
    eng::net::HttpClient::getInstance()->get(unitAddress("ads_view", id, _packageName), nullptr, "ads_view");
}

int ParviInternalAds::getAdIdxByID(int id) {
    for (size_t i = adsVector.size(); i-- > 0;)
        if (adsVector[i].idUnit == id) return static_cast<int>(i);
    return 0;
}

bool ParviInternalAds::isAdLoaded(int id) {
    if (eng::FileUtils::getInstance()->getFileSize(getAdImagePath(id)) < 1) return false;
    // Each true answer is one display as far as the server's count goes.
    registerImpression(id);
    return true;
}

bool ParviInternalAds::isAdClickable(int id) {
    // getAdIdxByID answers 0 for an unknown id; that would lend it the first unit's flag.
    int idx = getAdIdxByID(id);
    if (adsVector.empty() || adsVector[static_cast<size_t>(idx)].idUnit != id) return false;
    return adsVector[static_cast<size_t>(idx)].clickable;
}

int ParviInternalAds::exitUnit() { return GlobalVar::language == 1 ? kExitUnitEN : kExitUnitID; }

std::string ParviInternalAds::getAdClickURL(int id) { return unitAddress("ads_click", id, _packageName); }

std::string ParviInternalAds::getAdImagePath(int id) { return internalDir() + pictureName(id); }

eng::Sprite* ParviInternalAds::getAdSprite(int id) { return eng::Sprite::create(getAdImagePath(id)); }

std::string ParviInternalAds::getAdTitleID() { return _titleID; }
std::string ParviInternalAds::getAdDescriptionID() { return _descriptionID; }
std::string ParviInternalAds::getAdTitleEN() { return _titleEN; }
std::string ParviInternalAds::getAdDescriptionEN() { return _descriptionEN; }

void ParviInternalAds::openAd(int id) {
    if (!isAdClickable(id)) return;
    auto* app = eng::Application::getInstance();
    if (!app) {
        eng::log("ParviInternalAds::openAd: no application object to open unit %d", id);
        return;
    }
    app->openURL(getAdClickURL(id));
}

void ParviInternalAds::stopRetryWorker() { g_worker.stop(); }

void ParviInternalAds::stepRetryWorker() {
    if (!g_worker.id || g_worker.director != eng::Director::getInstance() || !g_worker.task) return;
    // What one period of the worker does.
    g_worker.director->getScheduler()->performFunctionInMainThread(g_worker.task);
}

size_t ParviInternalAds::queuedDownloads() { return g_queue.size(); }

void ParviInternalAds::holdDownloads(bool held) {
    g_held = held;
    pumpQueue();
}

void ParviInternalAds::reset() {
    g_worker.stop();
    g_worker.task = nullptr;
    g_queue.clear();
    g_held = false;
    for (auto& d : _downloader) d.reset();  // abandons what runs: no callback arrives for it
    _isDownloading.fill(false);
    g_inFlight.clear();
    g_catalogueBytes = 0;
    g_pictureBytes.clear();
    g_reservedBytes = 0;
    adsVector.clear();
    shouldShowExitAds = true;
    isShowingExitAds = false;
    _isFailedDownload = false;
    _jsonData.clear();
    _requestURL.clear();
    _platform.clear();
    _packageName.clear();
    _titleID.clear();
    _titleEN.clear();
    _descriptionID.clear();
    _descriptionEN.clear();
}
