// The house-ads catalogue: any text read twice gives the same catalogue (a second parse replaces
// the first with what the first gave), and what it keeps stays within its bounds.
#include <cstdlib>

#include "fuzz_support.h"
#include "promo/Catalogue.h"

namespace {

// A broken promise is a crash, so the fuzzer keeps the input.
void require(bool ok) {
    if (!ok) std::abort();
}

bool same(const promo::Catalogue& a, const promo::Catalogue& b) {
    if (a.units.size() != b.units.size() || a.hasPicture != b.hasPicture || a.unitsListed != b.unitsListed)
        return false;
    for (size_t i = 0; i < a.units.size(); ++i) {
        const AdsStruct &x = a.units[i], &y = b.units[i];
        if (x.idUnit != y.idUnit || x.kind != y.kind || x.nameUnit != y.nameUnit || x.urlImage != y.urlImage ||
            x.clickable != y.clickable)
            return false;
    }
    return a.titleID == b.titleID && a.titleEN == b.titleEN && a.descriptionID == b.descriptionID &&
           a.descriptionEN == b.descriptionEN;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = kwfuzz::text(data, size);
    // A small bound, so that mutations reach past it.
    constexpr size_t kBound = 4;
    promo::CatalogueRead first = promo::readCatalogue(text, kBound);
    promo::CatalogueRead second = promo::readCatalogue(text, kBound);
    require(first.error == second.error);
    if (first.error != promo::CatalogueError::None) return 0;
    const promo::Catalogue& c = first.catalogue;
    require(same(c, second.catalogue));
    require(c.units.size() <= kBound);
    require(c.hasPicture.size() == c.units.size());
    require(c.unitsListed >= c.units.size());
    require(c.unitsListed == c.units.size() || c.units.size() == kBound);
    for (size_t i = 0; i < c.units.size(); ++i) {
        const AdsStruct& u = c.units[i];
        require(u.kind == ParviInternalAds::kKindIcon || u.kind == ParviInternalAds::kKindExit);
        require(u.kind == ParviInternalAds::kKindIcon || u.nameUnit.compare(0, 4, "exit") == 0);
        // Only the unit's own "url_image" puts a picture in the download queue.
        require(c.hasPicture[i] || u.urlImage.empty());
    }
    return 0;
}
