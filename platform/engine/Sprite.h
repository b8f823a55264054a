// A sprite: a node that shows a picture, either a whole file or a frame of a texture pack.
//
// Its content size is the untrimmed size of what it shows; the anchor is its centre. A
// renderer draws it from the public state: texture, rectangle in the sheet, rotated flag,
// where the trimmed picture lies in the node (getDrawRect), flips, displayed colour and
// opacity, blend function.
#pragma once

#include <string>

#include "engine/Node.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

namespace eng {

class Sprite : public Node {
public:
    // An empty sprite: no picture, size zero.
    static Sprite* create();
    // From a picture file (through the texture cache); null and one log line when missing.
    static Sprite* create(const std::string& file);
    static Sprite* create(const std::string& file, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* tex);
    static Sprite* createWithTexture(Texture2D* tex, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // From a frame of a loaded texture pack; null and one log line when the name is not there.
    static Sprite* createWithSpriteFrameName(const std::string& name);

    bool init() override;
    // The initialisers may be applied to a sprite that exists already; on failure it is left
    // as it was.
    bool initWithFile(const std::string& file);
    bool initWithFile(const std::string& file, const Rect& rect);
    bool initWithTexture(Texture2D* tex);
    bool initWithTexture(Texture2D* tex, const Rect& rect, bool rotated = false);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithSpriteFrameName(const std::string& name);

    // A name or frame that is not there leaves the sprite as it was (one log line).
    void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& name);
    // What the sprite shows as a frame (made on demand for a sprite of a whole picture); null
    // for an empty sprite.
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(const SpriteFrame* frame) const;

    // A new picture, shown whole.
    void setTexture(const std::string& file);
    void setTexture(Texture2D* tex);
    Texture2D* getTexture() const { return texture_.get(); }

    // The part of the texture shown, and the untrimmed size it belongs to (the content size).
    void setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rotated_; }
    // Centre of the trimmed picture relative to the untrimmed one's, unflipped.
    const Vec2& getOffsetPosition() const { return frameOffset_; }
    // Where the trimmed picture is drawn in node space, flips applied to its place.
    Rect getDrawRect() const;

    void setFlippedX(bool f) { flippedX_ = f; }
    void setFlippedY(bool f) { flippedY_ = f; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    void setBlendFunc(const BlendFunc& b) { blend_ = b; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    // The frame name, or the file path exactly as it was asked for ("" for an empty sprite).
    const std::string& getResourceName() const { return resource_; }

    const char* getTypeName() const override { return "Sprite"; }
    void describe(JsonWriter& w) const override;

private:
    void show(Texture2D* tex, const Rect& rect, bool rotated, const Vec2& offset, const Size& untrimmed);

    RefPtr<Texture2D> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 frameOffset_;
    Size untrimmed_;
    mutable RefPtr<SpriteFrame> frame_;  // what setSpriteFrame gave, or the one made on demand
    bool flippedX_ = false, flippedY_ = false;
    BlendFunc blend_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    std::string resource_;
};

}  // namespace eng
