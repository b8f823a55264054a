// The skeleton JSON reader, with a small valid atlas beside it.
#include "fuzz_support.h"
#include "spine/SkeletonData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (kwfuzz::quiet(), true);
    (void)ready;
    static const std::string atlas = "Body.png\nsize: 64,64\nfilter: Linear,Linear\nbody\n  bounds: 0,0,32,32\n";
    std::string error;
    (void)eng::SkeletonData::parse(kwfuzz::text(data, size), atlas, error);
    eng::AutoreleasePool::instance().drain();
    return 0;
}
