// Skeleton data read from a Spine JSON export and its text atlas: what the skeleton node needs
// to know about bones, slots, skins, animations and atlas regions. Geometry is kept at the
// exported size; each node applies its own skeleton scale, so one parsed file pair serves nodes
// of every scale.
#pragma once

#include <cstdint>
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
    int findRegionIndex(std::string_view name) const;  // -1 when missing
};

// Reads both spellings of the text atlas (`bounds`/`offsets` and the older `xy`/`size`/`orig`/
// `offset`). False with a reason naming the line when the text is not an atlas.
bool parseAtlas(std::string_view text, Atlas& out, std::string& error);

// How a bone takes on its parent's transform: the 3.x `transform` and 4.2 `inherit` values.
enum class Inherit : uint8_t { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
};

struct BoneData {
    std::string name;
    int parent = -1;
    float x = 0, y = 0;
    float rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0, length = 0;
    Inherit inherit = Inherit::Normal;
};

enum class SlotBlend : uint8_t { Normal, Additive, Multiply, Screen };

struct SlotData {
    std::string name;
    int bone = 0;
    std::string attachment;  // setup attachment, empty for none
    Rgba color;
    SlotBlend blend = SlotBlend::Normal;
};

struct AttachmentData {
    std::string name;  // the key slots and setAttachment use
    std::string type = "region";
    std::string path;  // atlas region name
    float width = 0, height = 0;
    // Regions: placement on the bone.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    Rgba color;
    int region = -1;  // index into the atlas' regions, -1 when the atlas has none of `path`
    // Meshes: per vertex a texture coordinate of the region (0..1, v down) and a position,
    // either on the slot's bone (`vertices` x, y) or weighted: per vertex its influence count in
    // `weightBones` followed by that many bone indices, and per influence x, y, weight in `weights`.
    int vertexCount = 0;
    bool weighted = false;
    bool drawable = false;  // a region, or a mesh whose arrays agree with each other
    std::vector<float> uvs;
    std::vector<uint16_t> triangles;
    std::vector<float> vertices;
    std::vector<int> weightBones;
    std::vector<float> weights;
    std::string parentMesh, parentSkin;  // linked meshes take their parent's geometry
};

struct SkinData {
    std::string name;
    std::map<std::pair<int, std::string>, AttachmentData> attachments;  // (slot, name)
    const AttachmentData* find(int slot, std::string_view name) const;
};

struct IkConstraintData {
    std::string name;
    int order = 0;
    std::vector<int> bones;  // one or two, parent first
    int target = 0;
    float mix = 1, softness = 0;
    int bend = 1;
    bool compress = false, stretch = false, uniform = false;
};

struct TransformConstraintData {
    std::string name;
    int order = 0;
    std::vector<int> bones;
    int target = 0;
    float rotation = 0, x = 0, y = 0, scaleX = 0, scaleY = 0, shearY = 0;  // offsets
    float mix[6] = {1, 1, 1, 1, 1, 1};  // rotate, x, y, scale x, scale y, shear y
    bool local = false, relative = false;
};

// Keyed values with the curve from each key to the next: linear, stepped, or a bezier whose
// control points are kept in time and value (3.x curves, given as fractions, are turned into
// these when read). Values are in the exported units.
struct CurveKeys {
    enum Kind : uint8_t { Linear, Stepped, Bezier };
    int channels = 1;
    std::vector<float> times;
    std::vector<float> values;   // times.size() × channels
    std::vector<uint8_t> kinds;  // per key
    std::vector<float> beziers;  // per key × channels: cx1, cy1, cx2, cy2
    // The values at `t` into out[channels]; false before the first key.
    bool sample(float t, float* out) const;
};

struct Timeline {
    enum Type : uint8_t {
        Rotate, Translate, TranslateX, TranslateY, Scale, ScaleX, ScaleY, Shear, ShearX, ShearY,
        Rgba4, Rgb3, Alpha1, Ik, Transform
    };
    Type type = Rotate;
    int target = 0;  // bone, slot or constraint index
    CurveKeys keys;
    std::vector<int8_t> bend;       // IK: per key
    std::vector<uint8_t> ikFlags;   // IK: per key, 1 compress, 2 stretch
};

struct AttachmentKeys {
    int slot = 0;
    std::vector<float> times;
    std::vector<const AttachmentData*> attachments;  // null: none
};

struct DrawOrderKey {
    float time = 0;
    std::vector<int> order;  // slot indices front to back of drawing; empty: the setup order
};

struct EventKey {
    float time = 0;
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct AnimationData {
    std::string name;
    float duration = 0;  // the latest key of any timeline
    std::vector<Timeline> timelines;
    std::vector<AttachmentKeys> attachments;
    std::vector<DrawOrderKey> drawOrder;
    std::vector<EventKey> events;  // by time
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
    const std::vector<IkConstraintData>& getIkConstraints() const { return ik_; }
    const std::vector<TransformConstraintData>& getTransformConstraints() const { return transforms_; }
    // 4 for exports of 4.0 on (their curves and rotations read differently), else 3.
    int getGeneration() const { return generation_; }
    // What the file has that the skeleton does not pose or draw (path and physics constraints,
    // clipping, deform keys, malformed meshes), one line each; the first node logs them.
    const std::vector<std::string>& getUnsupported() const { return unsupported_; }
    bool takeUnsupportedLog() {
        bool first = !unsupportedLogged_;
        unsupportedLogged_ = true;
        return first && !unsupported_.empty();
    }

    int findSlot(std::string_view name) const;  // -1 when missing
    const AnimationData* findAnimation(std::string_view name) const;
    const SkinData* findSkin(std::string_view name) const;
    // Looks in the default skin, the one a skeleton without a chosen skin uses.
    const AttachmentData* findAttachment(int slot, std::string_view name) const;

private:
    SkeletonData() = default;
    bool readJson(std::string_view text, std::string& error);
    bool readConstraints(const void* doc, std::string& error);
    bool readAnimation(const std::string& name, const void* value, AnimationData& out, std::string& error);
    void resolveMeshes();
    void note(const std::string& what);

    std::string jsonFile_, atlasFile_;
    std::pair<std::string, std::string> cacheKey_;
    bool cached_ = false;
    float x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    std::vector<BoneData> bones_;
    std::vector<SlotData> slots_;
    std::vector<SkinData> skins_;
    std::vector<AnimationData> animations_;
    std::vector<IkConstraintData> ik_;
    std::vector<TransformConstraintData> transforms_;
    std::map<std::string, EventKey> eventDefaults_;
    std::vector<std::string> unsupported_;
    bool unsupportedLogged_ = false;
    int generation_ = 3;
    Atlas atlas_;
};

}  // namespace eng
