// Sprite frames (a picture inside a packed sheet) and the cache of texture packs.
//
// A texture pack is a property list in the XML form texture packers write (formats 0 to 3)
// naming each frame's rectangle in the sheet, whether it is stored turned, how it was trimmed,
// and in its metadata the sheet's file.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Ref.h"
#include "engine/Texture.h"
#include "engine/Types.h"

namespace eng {

class SpriteFrame : public Ref {
public:
    // The whole of `rect` of a picture file loaded through the texture cache (traced).
    static SpriteFrame* create(const std::string& file, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* tex, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* tex, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);
    SpriteFrame* clone() const;

    Texture2D* getTexture() const { return texture_.get(); }
    void setTexture(Texture2D* t) { texture_ = t; }
    // The picture's place in the sheet, in pixels from the sheet's top-left corner (y down, as
    // packers write it). The size is that of the upright picture: a rotated frame covers
    // height × width pixels of the sheet, holding the picture turned 90° clockwise.
    const Rect& getRect() const { return rect_; }
    void setRect(const Rect& r) { rect_ = r; }
    bool isRotated() const { return rotated_; }
    void setRotated(bool r) { rotated_ = r; }
    // Centre of the trimmed picture relative to the centre of the untrimmed one (y up).
    const Vec2& getOffset() const { return offset_; }
    void setOffset(const Vec2& o) { offset_ = o; }
    // The untrimmed picture's size; a sprite showing this frame has it as content size.
    const Size& getOriginalSize() const { return originalSize_; }
    void setOriginalSize(const Size& s) { originalSize_ = s; }
    // The name it is known by in the cache ("" for a frame made by hand).
    const std::string& getName() const { return name_; }
    void setName(const std::string& n) { name_ = n; }

private:
    SpriteFrame() = default;
    RefPtr<Texture2D> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    std::string name_;
};

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();

    // Loads a texture pack: the sheet named by its metadata (next to the property list), or
    // the given texture file or texture. Traces the request (asset, kind "pack", the name as
    // asked); a missing or unreadable pack or sheet loads nothing, and gives one log line.
    // Loading a pack again changes nothing. A frame name already in the cache is taken over by
    // the pack loaded last.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    // Unloads exactly the frames that pack brought (not those another pack took over since).
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFrames();
    // Drops the frames nothing but the cache holds.
    void removeUnusedSpriteFrames();

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    void removeSpriteFrameByName(const std::string& name);
    // Traces the request (asset, kind "frame"); a missing name gives null and one log line
    // naming `where`.
    SpriteFrame* getSpriteFrameByName(const std::string& name) {
        return getSpriteFrameByName(name, "SpriteFrameCache::getSpriteFrameByName");
    }
    SpriteFrame* getSpriteFrameByName(const std::string& name, const char* where);
    // Untraced and silent.
    SpriteFrame* findSpriteFrame(const std::string& name) const;
    size_t getSpriteFrameCount() const { return frames_.size(); }
    // The names of the frames a loaded pack brought and still owns, sorted.
    std::vector<std::string> getFrameNamesOfFile(const std::string& plist) const;

private:
    struct Entry {
        RefPtr<SpriteFrame> frame;
        std::string pack;  // key of the owning pack, "" for frames added by hand
    };
    struct Pack {
        std::string asked;
        RefPtr<Texture2D> texture;
    };
    bool load(const std::string& plist, const std::string* textureFile, Texture2D* texture);
    // Key of a loaded pack asked for by `plist` (its full path, or the name as asked when the
    // file has gone since); "" when not loaded.
    std::string packKey(const std::string& plist) const;

    std::unordered_map<std::string, Entry> frames_;
    std::map<std::string, Pack> packs_;
};

}  // namespace eng
