// Layers: full-window nodes placed by their lower-left corner, and the plain colour layer.
#pragma once

#include "engine/Node.h"
#include "engine/Texture.h"

namespace eng {

class Layer : public Node {
public:
    static Layer* create();
    // The window's size; placed by its lower-left corner whatever the anchor (the centre).
    bool init() override;
    const char* getTypeName() const override { return "Layer"; }
};

// A rectangle of one colour: the node's colour, and its opacity as the colour's alpha.
class LayerColor : public Layer {
public:
    // Transparent black, window-sized.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool init() override;
    bool initWithColor(const Color4B& color);
    bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float w) { setContentSize(Size(w, size_.height)); }
    void changeHeight(float h) { setContentSize(Size(size_.width, h)); }
    void changeWidthAndHeight(float w, float h) { setContentSize(Size(w, h)); }

    void setBlendFunc(const BlendFunc& b) { blend_ = b; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    const char* getTypeName() const override { return "LayerColor"; }

private:
    BlendFunc blend_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

}  // namespace eng
