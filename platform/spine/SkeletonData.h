// Skeleton data read from a Spine JSON export and its text atlas: what the skeleton node needs
// to know about bones, slots, skins, animations and atlas regions. Geometry is kept at the
// exported size; each node applies its own skeleton scale, so one parsed file pair serves nodes
// of every scale.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Ref.h"

namespace eng {

struct AtlasPage {
    std::string name;  // image file, relative to the atlas
    int width = 0, height = 0;
    std::string format = "RGBA8888";
    std::string minFilter = "Nearest", magFilter = "Nearest";
    std::string repeat = "none";
    bool pma = false;
};

struct AtlasRegion {
    std::string name;
    int page = 0;  // index into Atlas::pages
    int x = 0, y = 0, width = 0, height = 0;  // packed bounds on the page
    float offsetX = 0, offsetY = 0;          // whitespace stripped left and below
    int originalWidth = 0, originalHeight = 0;
    int index = -1;
    int degrees = 0;  // packing rotation; the old `rotate: true` is 90
};

struct Atlas {
    std::vector<AtlasPage> pages;
    std::vector<AtlasRegion> regions;
    const AtlasRegion* findRegion(std::string_view name) const;
};

// Reads both spellings of the text atlas (`bounds`/`offsets` and the older `xy`/`size`/`orig`/
// `offset`). False with a reason naming the line when the text is not an atlas.
bool parseAtlas(std::string_view text, Atlas& out, std::string& error);

struct BoneData {
    std::string name;
    int parent = -1;
    float x = 0, y = 0;
};

struct SlotData {
    std::string name;
    int bone = 0;
    std::string attachment;  // setup attachment, empty for none
};

struct AttachmentData {
    std::string name;  // the key slots and setAttachment use
    std::string type = "region";
    std::string path;  // atlas region name
    float width = 0, height = 0;
};

struct SkinData {
    std::string name;
    std::map<std::pair<int, std::string>, AttachmentData> attachments;  // (slot, name)
    const AttachmentData* find(int slot, std::string_view name) const;
};

struct AnimationData {
    std::string name;
    float duration = 0;  // the latest key of any timeline
};

class SkeletonData : public Ref {
public:
    // The data of a file pair, shared while any node holds it; null when a file is missing or not
    // valid (`error` says which and why). Traces and logs nothing: the caller knows the context.
    static SkeletonData* load(const std::string& jsonFile, const std::string& atlasFile, std::string& error);
    // Parses texts directly (not cached). Autoreleased; null with `error` on failure.
    static SkeletonData* parse(std::string_view jsonText, std::string_view atlasText, std::string& error);
    // How many file pairs are loaded at the moment.
    static size_t cachedCount();

    ~SkeletonData() override;

    // The names the first request used.
    const std::string& getJsonFile() const { return jsonFile_; }
    const std::string& getAtlasFile() const { return atlasFile_; }

    float getX() const { return x_; }
    float getY() const { return y_; }
    float getWidth() const { return width_; }
    float getHeight() const { return height_; }
    const std::vector<BoneData>& getBones() const { return bones_; }
    const BoneData& getRootBone() const { return bones_.front(); }
    const std::vector<SlotData>& getSlots() const { return slots_; }
    const std::vector<SkinData>& getSkins() const { return skins_; }
    const std::vector<AnimationData>& getAnimations() const { return animations_; }
    const Atlas& getAtlas() const { return atlas_; }

    int findSlot(std::string_view name) const;  // -1 when missing
    const AnimationData* findAnimation(std::string_view name) const;
    const SkinData* findSkin(std::string_view name) const;
    // Looks in the default skin, the one a skeleton without a chosen skin uses.
    const AttachmentData* findAttachment(int slot, std::string_view name) const;

private:
    SkeletonData() = default;
    bool readJson(std::string_view text, std::string& error);

    std::string jsonFile_, atlasFile_;
    std::pair<std::string, std::string> cacheKey_;
    bool cached_ = false;
    float x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    std::vector<BoneData> bones_;
    std::vector<SlotData> slots_;
    std::vector<SkinData> skins_;
    std::vector<AnimationData> animations_;
    Atlas atlas_;
};

}  // namespace eng
