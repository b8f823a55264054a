// The skeleton JSON reader, with a small valid atlas beside it; a file that reads is posed and
// drawn for a few frames of each animation.
#include "fuzz_support.h"
#include "spine/SkeletonAnimation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (kwfuzz::quiet(), true);
    (void)ready;
    static const std::string atlas = "Body.png\nsize: 64,64\nfilter: Linear,Linear\nbody\n  bounds: 0,0,32,32\n";
    std::string error;
    if (eng::SkeletonData* d = eng::SkeletonData::parse(kwfuzz::text(data, size), atlas, error)) {
        eng::SkeletonAnimation* s = eng::SkeletonAnimation::createWithData(d);
        eng::SkeletonAnimation::DrawList list;
        for (const auto& a : d->getAnimations()) {
            s->setAnimation(0, a.name, true);
            for (float dt : {0.0f, 0.37f, 1.1f}) {
                s->update(dt);
                s->buildDrawList(list);
            }
            (void)s->getBoundingBox();
        }
    }
    eng::AutoreleasePool::instance().drain();
    return 0;
}
