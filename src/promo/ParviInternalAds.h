// The maker's own cross-promotion service: the catalogue of promoted units downloaded at
// start-up with one picture per unit, the view reports, the retry worker, and the two things it
// draws into a scene (the side panel of the main menu and the exit dialog).
//
// All static: one catalogue per process. Everything but the retry worker runs on the main
// thread; the worker only posts retryDownload there.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Menu.h"
#include "engine/Types.h"

namespace eng {
class Node;
class Sprite;
namespace net {
class Downloader;
}
}  // namespace eng

struct AdsStruct {
    int idUnit = 0;
    int kind = 0;  // 0 icon unit, 1 exit unit
    std::string nameUnit;
    std::string urlImage;
    bool clickable = true;
};

class ParviInternalAds {
public:
    static constexpr int kDownloadSlots = 10;
    // Units kept from a catalogue, the first ones in its order: far more than a menu shows,
    // few enough that a menu build costs the same for any catalogue.
    static constexpr size_t kMaxUnits = 48;
    static constexpr int kKindIcon = 0;
    static constexpr int kKindExit = 1;
    // The exit dialog's picture: Indonesian, English.
    static constexpr int kExitUnitID = 5;
    static constexpr int kExitUnitEN = 6;
    // The exit dialog's unit for the interface language.
    static int exitUnit();

    // The catalogue, in file order; the last document that parsed.
    static std::vector<AdsStruct> adsVector;
    // The next back press on the main menu may show the exit dialog.
    static bool shouldShowExitAds;
    // The exit dialog is on screen.
    static bool isShowingExitAds;

    // --- catalogue
    // Start-up: empties "internal/", starts the retry worker and the catalogue download.
    static void init();
    static void setPackageName(const std::string& name);
    static void setPlatformName(const std::string& name);
    // Lowest free download slot, 0 when all are busy.
    static int getIdleDownloader();
    static void downloadAds();
    // Downloads the catalogue again when something failed since the last retry.
    static void retryDownload();
    // Starts the worker that posts `task` to the main thread at once and then every `interval` ms.
    static void downloadFailScheduler(std::function<void()> task, unsigned interval);
    static void downloadImage(int id, const std::string& url);
    static void parseAds();
    static void registerImpression(int id);
    // Index of the last entry with this id; 0 when there is none.
    static int getAdIdxByID(int id);
    // Whether the unit's picture is here; every true answer is reported as one display.
    static bool isAdLoaded(int id);
    // False for an id not in the catalogue.
    static bool isAdClickable(int id);
    static std::string getAdClickURL(int id);
    static std::string getAdImagePath(int id);
    static eng::Sprite* getAdSprite(int id);
    static std::string getAdTitleID();
    static std::string getAdDescriptionID();
    static std::string getAdTitleEN();
    static std::string getAdDescriptionEN();
    // Opens the unit's click address with the system when it is clickable.
    static void openAd(int id);

    // --- display
    // The side panel: more-games button (type 0 top-left, 1 top-left at 0.7, 2 bottom-left at
    // 0.7) and the store button at storePosition in layer's coordinates, named "LAYER_MORE".
    static void addSideAds(eng::Node* layer, eng::Vec2 storePosition, int zOrder, int type);
    static void setSideAdsVisible(eng::Node* layer, bool visible);
    // The exit dialog ("LAYER_EXIT") over layer; closeButton's callback becomes onClose. The
    // caller has checked isAdLoaded of the exit unit.
    static void showExitAds(eng::Node* layer, eng::MenuItem::Callback onClose, eng::Sprite* dialog,
                            eng::MenuItemSprite* closeButton);
    static void showExitAds(eng::Node* layer, eng::MenuItem::Callback onClose, const std::string& dialogImage,
                            const std::string& closeImage);
    // Animates the dialog away; nothing when layer has none.
    static void hideExitAds(eng::Node* layer);

    // --- life
    // Stops the retry worker and joins it (the run loop's end and a director reset do too).
    static void stopRetryWorker();
    // Does what one period of the retry worker does (tests step it instead of waiting 25 s).
    static void stepRetryWorker();
    // Back to the process-start state: no catalogue, no downloads, no worker.
    static void reset();
    // Downloads waiting for one of the ten slots, in the order they were asked for.
    static size_t queuedDownloads();
    // While held, downloads only queue (tests and benchmarks of the parser); releasing starts them.
    static void holdDownloads(bool held);

private:
    friend struct ParviInternalAdsTest;
    friend struct ParviInternalAdsSlots;

    static std::array<std::unique_ptr<eng::net::Downloader>, kDownloadSlots> _downloader;
    static std::array<bool, kDownloadSlots> _isDownloading;
    static bool _isFailedDownload;
    static std::string _jsonData;
    static std::string _requestURL;
    static std::string _platform;
    static std::string _packageName;
    static std::string _titleID;
    static std::string _titleEN;
    static std::string _descriptionID;
    static std::string _descriptionEN;
};
