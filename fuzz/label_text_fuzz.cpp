// Label text: UTF-8 decoding, line breaking and measuring with the kit's font. The first byte
// picks the wrapping width and alignment, the rest is the text.
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        kwfuzz::quiet();
        eng::FileUtils::getInstance()->setSearchPaths({KW_ASSETS_DIR});
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    int width = (data[0] & 0x7f) * 8;
    auto align = static_cast<eng::TextHAlignment>(data[0] >> 7);
    eng::TTFConfig config("fonts/Dimbo.ttf", 24);
    if (eng::Label* l = eng::Label::createWithTTF(config, kwfuzz::text(data + 1, size - 1), align, width)) {
        (void)l->getContentSize();
        l->setString(kwfuzz::text(data, size));
        (void)l->getContentSize();
    }
    eng::AutoreleasePool::instance().drain();
    return 0;
}
