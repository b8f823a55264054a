// A texture pack's property list, loaded the way a scene loads one: from a file next to a sheet.
#include "engine/FileUtils.h"
#include "engine/SpriteFrame.h"
#include "fuzz_support.h"

namespace {

std::string pngHeader() {
    // The length is passed explicitly because the text holds zero bytes, where a plain C string
    // would end: 8 of signature, 4 of length, 4 of type, 13 of header data (64 by 64), 4 of
    // checksum.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x40\0\0\0\x40\x08\x06\0\0\0\0\0\0\0", 33);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process: the sheets and the search path stay, and only the property list is
    // rewritten for each input.
    static const std::string dir = [] {
        kwfuzz::quiet();
        std::string d = kwfuzz::scratch() + "pack/";
        std::filesystem::create_directories(d + "tpack");
        for (const char* sheet : {"tpack/Sheet.png", "tpack/Pack.png", "tpack/Demo.png"})
            kwfuzz::writeFile(d + sheet, pngHeader());
        eng::FileUtils::getInstance()->setSearchPaths({d});
        return d;
    }();
    kwfuzz::writeFile(dir + "tpack/Pack.plist", kwfuzz::text(data, size));
    auto* cache = eng::SpriteFrameCache::getInstance();
    if (cache->addSpriteFramesWithFile("tpack/Pack.plist"))
        for (auto& name : cache->getFrameNamesOfFile("tpack/Pack.plist")) (void)cache->findSpriteFrame(name);
    // Both caches outlive the call, so they are emptied here to keep one input's frames from
    // reaching the next.
    cache->removeSpriteFrames();
    eng::TextureCache::getInstance()->removeAllTextures();
    eng::AutoreleasePool::instance().drain();
    return 0;
}
