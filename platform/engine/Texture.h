// Pictures and their cache.
//
// A texture here is a picture file known by its path and its pixel size, read from the PNG or
// JPEG header. Pixels are never decoded by the core: a renderer loads them from the path when
// it first draws the texture, and may hang its own data on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace eng {

// Blend factors, with the values OpenGL gives them.
namespace blend {
inline constexpr uint32_t ZERO = 0;
inline constexpr uint32_t ONE = 1;
inline constexpr uint32_t SRC_COLOR = 0x0300;
inline constexpr uint32_t ONE_MINUS_SRC_COLOR = 0x0301;
inline constexpr uint32_t SRC_ALPHA = 0x0302;
inline constexpr uint32_t ONE_MINUS_SRC_ALPHA = 0x0303;
inline constexpr uint32_t DST_ALPHA = 0x0304;
inline constexpr uint32_t ONE_MINUS_DST_ALPHA = 0x0305;
inline constexpr uint32_t DST_COLOR = 0x0306;
inline constexpr uint32_t ONE_MINUS_DST_COLOR = 0x0307;
}  // namespace blend

struct BlendFunc {
    uint32_t src = blend::SRC_ALPHA;
    uint32_t dst = blend::ONE_MINUS_SRC_ALPHA;
    constexpr bool operator==(const BlendFunc&) const = default;
    static const BlendFunc DISABLE, ALPHA_PREMULTIPLIED, ALPHA_NON_PREMULTIPLIED, ADDITIVE;
};
inline constexpr BlendFunc BlendFunc::DISABLE{blend::ONE, blend::ZERO};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{blend::ONE, blend::ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{blend::SRC_ALPHA, blend::ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ADDITIVE{blend::SRC_ALPHA, blend::ONE};

enum class ImageFormat { UNKNOWN, PNG, JPEG };

struct ImageInfo {
    ImageFormat format = ImageFormat::UNKNOWN;
    int width = 0;
    int height = 0;
};

// Reads the pixel size from the header of a PNG or JPEG file. False (with the reason in
// `error`) when the file cannot be read or is neither.
bool readImageInfo(const std::string& fullPath, ImageInfo& out, std::string* error = nullptr);

class Texture2D : public Ref {
public:
    // Null (with the reason in `error`) when the file is missing or not a PNG or JPEG picture.
    static Texture2D* createWithFile(const std::string& fullPath, std::string* error = nullptr);
    // A texture of a given size with no file behind it (tests, generated pictures).
    static Texture2D* createWithSize(const std::string& name, int pixelsWide, int pixelsHigh);

    // The full path of the file ("" for a texture without file).
    const std::string& getPath() const { return path_; }
    // The name the texture was first asked for by (what dumps show).
    const std::string& getName() const { return name_; }
    void setName(const std::string& n) { name_ = n; }
    int getPixelsWide() const { return info_.width; }
    int getPixelsHigh() const { return info_.height; }
    // One pixel is one design point.
    Size getContentSize() const { return Size(static_cast<float>(info_.width), static_cast<float>(info_.height)); }
    ImageFormat getFormat() const { return info_.format; }
    bool hasPremultipliedAlpha() const { return false; }

    // Whatever the renderer keeps for this texture (its GPU handle); dropped with the texture.
    const std::shared_ptr<void>& getRendererData() const { return rendererData_; }
    void setRendererData(std::shared_ptr<void> d) { rendererData_ = std::move(d); }

private:
    Texture2D() = default;
    std::string path_;
    std::string name_;
    ImageInfo info_;
    std::shared_ptr<void> rendererData_;
};

// Textures by full path. Misses are never remembered: a picture downloaded later loads then.
class TextureCache {
public:
    static TextureCache* getInstance();

    // Resolves `name` through the search paths and loads it once. Traces the request (asset,
    // kind "file"); a missing or unreadable file gives null and one log line naming `where`.
    Texture2D* addImage(const std::string& name) { return addImage(name, "TextureCache::addImage"); }
    Texture2D* addImage(const std::string& name, const char* where);
    // Untraced and silent, for callers that trace and report the request themselves (a texture
    // pack's sheet). The reason of a failure goes to `error`.
    Texture2D* loadImage(const std::string& name, std::string* error = nullptr);

    // By name or full path; null when not loaded. No trace.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeTexture(Texture2D* tex);
    // Drops the textures nothing but the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t getTextureCount() const { return textures_.size(); }

private:
    std::string keyFor(const std::string& key) const;
    std::unordered_map<std::string, RefPtr<Texture2D>> textures_;
};

}  // namespace eng
