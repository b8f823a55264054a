// The settings file: read at start, every value through every getter, then one write.
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        kwfuzz::quiet();
        std::string d = kwfuzz::scratch() + "settings/";
        std::filesystem::create_directories(d);
        eng::FileUtils::getInstance()->setWritablePath(d);
        return d;
    }();
    kwfuzz::writeFile(dir + eng::UserDefault::kFileName, kwfuzz::text(data, size));
    eng::UserDefault::reset();
    auto* ud = eng::UserDefault::getInstance();
    // The seeds use these keys, so mutations keep hitting stored values.
    for (const char* key : {"lang", "EFFECT", "MUSIC", "f_st", "n", "x", "s"}) {
        (void)ud->getBoolForKey(key, true);
        (void)ud->getIntegerForKey(key, 1);
        (void)ud->getFloatForKey(key, 1.5f);
        (void)ud->getStringForKey(key, "d");
    }
    if (size % 7 == 0) ud->setBoolForKey("EFFECT", size % 2 == 0);
    eng::UserDefault::reset();
    return 0;
}
