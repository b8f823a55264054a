#include "engine/Texture.h"

#include <array>
#include <fstream>

#include "engine/FileUtils.h"
#include "engine/Trace.h"

namespace eng {

namespace {

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool readPng(std::istream& in, ImageInfo& out, std::string& error) {
    // signature (8), IHDR length (4), "IHDR" (4), width (4), height (4)
    std::array<uint8_t, 24> h{};
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) {
        error = "truncated PNG header";
        return false;
    }
    if (h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R') {
        error = "PNG without IHDR chunk first";
        return false;
    }
    uint32_t w = be32(&h[16]), ht = be32(&h[20]);
    if (w == 0 || ht == 0 || w > 0x7fffffff || ht > 0x7fffffff) {
        error = "PNG with an invalid size";
        return false;
    }
    out = {ImageFormat::PNG, static_cast<int>(w), static_cast<int>(ht)};
    return true;
}

// Walks the marker segments up to the first start-of-frame; the size sits there, possibly
// after large metadata segments, so the file is read segment by segment rather than whole.
bool readJpeg(std::istream& in, ImageInfo& out, std::string& error) {
    in.seekg(2);
    while (in) {
        int c = in.get();
        if (c != 0xFF) break;
        int marker;
        do marker = in.get();
        while (marker == 0xFF);  // fill bytes
        if (marker == EOF) break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) break;  // end of image or scan data before any frame
        uint8_t lenBytes[2];
        if (!in.read(reinterpret_cast<char*>(lenBytes), 2)) break;
        uint16_t len = be16(lenBytes);
        if (len < 2) break;
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            uint8_t f[5];
            if (len < 7 || !in.read(reinterpret_cast<char*>(f), 5)) break;
            int ht = be16(&f[1]), w = be16(&f[3]);
            if (w == 0 || ht == 0) {
                error = "JPEG with an invalid size";
                return false;
            }
            out = {ImageFormat::JPEG, w, ht};
            return true;
        }
        in.seekg(len - 2, std::ios::cur);
    }
    error = "JPEG without a readable frame header";
    return false;
}

}  // namespace

bool readImageInfo(const std::string& fullPath, ImageInfo& out, std::string* error) {
    std::string err;
    std::ifstream in(fullPath, std::ios::binary);
    bool ok = false;
    if (!in) {
        err = "cannot be opened";
    } else {
        uint8_t sig[8] = {};
        in.read(reinterpret_cast<char*>(sig), sizeof sig);
        static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        if (in.gcount() == 8 && std::equal(sig, sig + 8, png)) {
            ok = readPng(in, out, err);
        } else if (in.gcount() >= 3 && sig[0] == 0xFF && sig[1] == 0xD8 && sig[2] == 0xFF) {
            in.clear();
            ok = readJpeg(in, out, err);
        } else {
            err = "not a PNG or JPEG picture";
        }
    }
    if (!ok && error) *error = err;
    return ok;
}

// --- Texture2D

Texture2D* Texture2D::createWithFile(const std::string& fullPath, std::string* error) {
    ImageInfo info;
    if (!readImageInfo(fullPath, info, error)) return nullptr;
    auto* t = new Texture2D();
    t->path_ = fullPath;
    t->name_ = fullPath;
    t->info_ = info;
    t->autorelease();
    return t;
}

Texture2D* Texture2D::createWithSize(const std::string& name, int pixelsWide, int pixelsHigh) {
    auto* t = new Texture2D();
    t->name_ = name;
    t->info_ = {ImageFormat::UNKNOWN, std::max(0, pixelsWide), std::max(0, pixelsHigh)};
    t->autorelease();
    return t;
}

// --- TextureCache

TextureCache* TextureCache::getInstance() {
    static TextureCache cache;
    return &cache;
}

Texture2D* TextureCache::loadImage(const std::string& name, std::string* error) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(name);
    if (full.empty()) {
        if (error) *error = "not found";
        return nullptr;
    }
    auto it = textures_.find(full);
    if (it != textures_.end()) return it->second.get();
    Texture2D* tex = Texture2D::createWithFile(full, error);
    if (!tex) return nullptr;
    tex->setName(name);
    textures_.emplace(full, tex);
    return tex;
}

Texture2D* TextureCache::addImage(const std::string& name, const char* where) {
    std::string error;
    Texture2D* tex = loadImage(name, &error);
    TraceEvent("asset").field("kind", "file").field("name", name).field("found", tex != nullptr);
    if (!tex) log("%s: picture %s %s", where, name.c_str(), error.c_str());
    return tex;
}

std::string TextureCache::keyFor(const std::string& key) const {
    if (textures_.count(key)) return key;
    return FileUtils::getInstance()->fullPathForFilename(key);
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = textures_.find(keyFor(key));
    return it == textures_.end() ? nullptr : it->second.get();
}

void TextureCache::removeTextureForKey(const std::string& key) { textures_.erase(keyFor(key)); }

void TextureCache::removeTexture(Texture2D* tex) {
    std::erase_if(textures_, [tex](auto& kv) { return kv.second.get() == tex; });
}

void TextureCache::removeUnusedTextures() {
    std::erase_if(textures_, [](auto& kv) { return kv.second->getReferenceCount() == 1; });
}

void TextureCache::removeAllTextures() { textures_.clear(); }

}  // namespace eng
