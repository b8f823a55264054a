// The PNG and JPEG header reader that gives every texture its size.
#include "engine/Texture.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = kwfuzz::scratch() + "picture";
    kwfuzz::writeFile(path, kwfuzz::text(data, size));
    eng::ImageInfo info;
    std::string error;
    if (eng::readImageInfo(path, info, &error) && (info.width <= 0 || info.height <= 0)) __builtin_trap();
    return 0;
}
