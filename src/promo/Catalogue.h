// The house-ads catalogue file read into units: the reader on its own, with no engine behind it,
// so that the fuzzer can drive it alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "promo/ParviInternalAds.h"

namespace promo {

// No catalogue has a reason to nest deeper; a deeper one is refused before it costs memory.
inline constexpr int kMaxCatalogueNesting = 16;

struct Catalogue {
    // The catalogue-wide texts that were there as strings.
    std::optional<std::string> titleID, titleEN, descriptionID, descriptionEN;
    // The first units, at most the bound asked for, in the file's order.
    std::vector<AdsStruct> units;
    // By unit: "url_image" was there, so its picture is to be fetched.
    std::vector<bool> hasPicture;
    // Every unit object the file lists, those past the bound included.
    size_t unitsListed = 0;
};

enum class CatalogueError { None, NotJson, TooDeep };

struct CatalogueRead {
    Catalogue catalogue;  // only meaningful without an error
    CatalogueError error = CatalogueError::None;
    size_t offset = 0;  // where the error stopped the reading
};

// Reads the text as one JSON document in one pass over it, picking up what the game uses as it
// passes and building no tree of it: a document of any size or shape costs little more than its
// text. Values of the wrong type count as absent, the first of a repeated key counts, a unit
// without "id_unit" takes the previous unit's.
CatalogueRead readCatalogue(std::string_view json, size_t maxUnits);

}  // namespace promo
