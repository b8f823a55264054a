// The text atlas reader.
#include "fuzz_support.h"
#include "spine/SkeletonData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::Atlas atlas;
    std::string error;
    // The lookups run only on an atlas that parsed, each region searched by the name the input
    // gave it.
    if (eng::parseAtlas(kwfuzz::text(data, size), atlas, error))
        for (auto& r : atlas.regions) (void)atlas.findRegion(r.name);
    return 0;
}
