/*
 * Turns a file name, a texture or a sprite frame into the picture state of a node. The factories
 * run init() and then one initialiser on a new object. Initialisers and setters find the picture
 * first and then hand it to show(), which writes texture, rectangle, offset and untrimmed size
 * together and sets the content size. show() also drops the cached frame and leaves the resource
 * name alone, so callers store those two after it. getSpriteFrame() refills the frame cache on
 * demand from the same fields.
 */
#include "engine/Sprite.h"

#include "engine/Json.h"
#include "engine/Trace.h"

namespace eng {

namespace {

// init() runs before the initialiser, so the base node and the anchor are set up when the picture
// arrives. A false result from either one fails the creation.
template <class F>
Sprite* build(F&& initialise) {
    return makeAutoreleasedWith<Sprite>([&](Sprite& s) { return s.init() && initialise(&s); });
}

Rect wholeOf(const Texture2D* tex) { return Rect(Vec2(), tex->getContentSize()); }

}  // namespace

Sprite* Sprite::create() { return makeAutoreleased<Sprite>(); }

Sprite* Sprite::create(const std::string& file) {
    return build([&](Sprite* s) {
        Texture2D* tex = TextureCache::getInstance()->addImage(file, "Sprite::create");
        if (!tex) return false;
        s->show(tex, wholeOf(tex), false, Vec2(), tex->getContentSize());
        s->resource_ = file;
        return true;
    });
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
    return build([&](Sprite* s) {
        Texture2D* tex = TextureCache::getInstance()->addImage(file, "Sprite::create");
        if (!tex) return false;
        s->show(tex, rect, false, Vec2(), rect.size);
        s->resource_ = file;
        return true;
    });
}

Sprite* Sprite::createWithTexture(Texture2D* tex) {
    return build([&](Sprite* s) { return s->initWithTexture(tex); });
}

Sprite* Sprite::createWithTexture(Texture2D* tex, const Rect& rect, bool rotated) {
    return build([&](Sprite* s) { return s->initWithTexture(tex, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return build([&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    return build([&](Sprite* s) {
        SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName(name, "Sprite::createWithSpriteFrameName");
        if (!f) return false;
        s->initWithSpriteFrame(f);
        // The cache may have found the frame under an alias while the frame carries its main name,
        // so the name asked for replaces the one initWithSpriteFrame() has just stored.
        s->resource_ = name;
        return true;
    });
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool Sprite::initWithFile(const std::string& file) {
    Texture2D* tex = TextureCache::getInstance()->addImage(file, "Sprite::initWithFile");
    if (!tex) return false;
    show(tex, wholeOf(tex), false, Vec2(), tex->getContentSize());
    resource_ = file;
    return true;
}

bool Sprite::initWithFile(const std::string& file, const Rect& rect) {
    Texture2D* tex = TextureCache::getInstance()->addImage(file, "Sprite::initWithFile");
    if (!tex) return false;
    show(tex, rect, false, Vec2(), rect.size);
    resource_ = file;
    return true;
}

bool Sprite::initWithTexture(Texture2D* tex) {
    // The test has to come before wholeOf(), which reads the size through the pointer.
    if (!tex) {
        log("Sprite::initWithTexture: no texture given");
        return false;
    }
    return initWithTexture(tex, wholeOf(tex), false);
}

bool Sprite::initWithTexture(Texture2D* tex, const Rect& rect, bool rotated) {
    if (!tex) {
        log("Sprite::initWithTexture: no texture given");
        return false;
    }
    show(tex, rect, rotated, Vec2(), rect.size);
    resource_ = tex->getName();
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        log("Sprite::initWithSpriteFrame: no sprite frame given");
        return false;
    }
    // show() clears frame_, which may hold the last reference to this very frame, as when a sprite
    // is given its own getSpriteFrame() result. The extra reference keeps the frame alive until
    // its name has been read.
    RefPtr<SpriteFrame> keep(frame);
    show(frame->getTexture(), frame->getRect(), frame->isRotated(), frame->getOffset(), frame->getOriginalSize());
    // Stored after show(), which would otherwise reset it to null.
    frame_ = frame;
    if (!frame->getName().empty())
        resource_ = frame->getName();
    else
        resource_ = frame->getTexture() ? frame->getTexture()->getName() : std::string();
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& name) {
    SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName(name, "Sprite::initWithSpriteFrameName");
    if (!f) return false;
    initWithSpriteFrame(f);
    resource_ = name;
    return true;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    // Tested here as well as in initWithSpriteFrame(), so that the log line can tell what the
    // sprite was showing.
    if (!frame) {
        log("Sprite::setSpriteFrame: no sprite frame given (sprite showing '%s')", resource_.c_str());
        return;
    }
    initWithSpriteFrame(frame);
}

void Sprite::setSpriteFrame(const std::string& name) {
    SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName(name, "Sprite::setSpriteFrame");
    if (!f) return;
    initWithSpriteFrame(f);
    resource_ = name;
}

SpriteFrame* Sprite::getSpriteFrame() const {
    // The frame is built from the current fields and kept, so repeated calls return the same
    // object until show() or a null texture drops it.
    if (!frame_ && texture_) frame_ = SpriteFrame::createWithTexture(texture_.get(), rect_, rotated_, frameOffset_, untrimmed_);
    return frame_.get();
}

bool Sprite::isFrameDisplayed(const SpriteFrame* frame) const {
    // Offset and untrimmed size are not compared: two frames that cut the same rectangle from the
    // same texture both count as displayed.
    return frame && frame->getTexture() == texture_.get() && frame->getRect() == rect_ &&
           frame->isRotated() == rotated_;
}

void Sprite::setTexture(const std::string& file) {
    Texture2D* tex = TextureCache::getInstance()->addImage(file, "Sprite::setTexture");
    if (!tex) return;
    show(tex, wholeOf(tex), false, Vec2(), tex->getContentSize());
    resource_ = file;
}

void Sprite::setTexture(Texture2D* tex) {
    if (!tex) {
        // Keeps its size and place; there is just nothing left to draw.
        texture_ = nullptr;
        // Without this getSpriteFrame() would go on returning the frame of the removed picture.
        frame_ = nullptr;
        resource_.clear();
        return;
    }
    show(tex, wholeOf(tex), false, Vec2(), tex->getContentSize());
    resource_ = tex->getName();
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    // The trim offset goes back to zero, while the resource name stays that of the picture set
    // before.
    show(texture_.get(), rect, rotated, Vec2(), untrimmedSize);
}

void Sprite::show(Texture2D* tex, const Rect& rect, bool rotated, const Vec2& offset, const Size& untrimmed) {
    texture_ = tex;
    rect_ = rect;
    rotated_ = rotated;
    frameOffset_ = offset;
    untrimmed_ = untrimmed;
    frame_ = nullptr;
    setContentSize(untrimmed);
}

Rect Sprite::getDrawRect() const {
    float w = rect_.size.width, h = rect_.size.height;
    float ox = flippedX_ ? -frameOffset_.x : frameOffset_.x;
    float oy = flippedY_ ? -frameOffset_.y : frameOffset_.y;
    // The trimmed picture is centred in the untrimmed area and then moved by the offset. With
    // 60x40 in 100x80 and offset (5,-3) it starts at (25,17); flipped in x it starts at (15,17).
    return Rect((untrimmed_.width - w) * 0.5f + ox, (untrimmed_.height - h) * 0.5f + oy, w, h);
}

void Sprite::describe(JsonWriter& w) const { w.field("frame", resource_); }

}  // namespace eng
