// A text label in a TrueType font. Its content size follows the text and the font (measured
// with FreeType), or the box dimensions where they are given; long lines wrap inside a box
// of given width.
#pragma once

#include <string>
#include <vector>

#include "engine/Node.h"

namespace eng {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12;
    int outlineSize = 0;
    TTFConfig() = default;
    TTFConfig(std::string path, float size, int outline = 0)
        : fontFilePath(std::move(path)), fontSize(size), outlineSize(outline) {}
};

class Label : public Node {
public:
    // Null only when the text cannot be laid out at all; a missing font still gives a label
    // (with an estimated size) and one log line.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size(0, 0), TextHAlignment hAlign = TextHAlignment::LEFT,
                                TextVAlignment vAlign = TextVAlignment::TOP);
    // maxLineWidth > 0 wraps lines at that width (the box then has that width, free height).
    static Label* createWithTTF(const TTFConfig& config, const std::string& text,
                                TextHAlignment hAlign = TextHAlignment::LEFT, int maxLineWidth = 0);
    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    void setTTFConfig(const TTFConfig& config);
    const TTFConfig& getTTFConfig() const { return config_; }
    // False when the font file was missing or unreadable (the size is then an estimate).
    bool isFontLoaded() const { return fontLoaded_; }

    void setTextColor(const Color4B& c) { textColor_ = c; }
    const Color4B& getTextColor() const { return textColor_; }
    // A negative size keeps the current one.
    void enableOutline(const Color4B& color, int outlineSize = -1);
    const Color4B& getOutlineColor() const { return outlineColor_; }
    // Removes the outline (and with it the room it took).
    void disableEffect();

    void setDimensions(float width, float height);
    void setDimensions(const Size& s) { setDimensions(s.width, s.height); }
    const Size& getDimensions() const { return dimensions_; }
    void setWidth(float w) { setDimensions(w, dimensions_.height); }
    void setHeight(float h) { setDimensions(dimensions_.width, h); }
    void setMaxLineWidth(float w) { setWidth(w); }

    void setAlignment(TextHAlignment h) { hAlign_ = h; }
    void setAlignment(TextHAlignment h, TextVAlignment v) { hAlign_ = h; vAlign_ = v; }
    void setHorizontalAlignment(TextHAlignment h) { hAlign_ = h; }
    void setVerticalAlignment(TextVAlignment v) { vAlign_ = v; }
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    TextVAlignment getVerticalAlignment() const { return vAlign_; }

    // The laid-out lines (after '\n' splits and wrapping) and their widths, for drawing.
    const std::vector<std::string>& getLines() const { return lines_; }
    const std::vector<float>& getLineWidths() const { return lineWidths_; }
    int getStringNumLines() const { return static_cast<int>(lines_.size()); }
    float getLineHeight() const { return lineHeight_; }

    const char* getTypeName() const override { return "Label"; }
    void describe(JsonWriter& w) const override;

private:
    void loadFont(const char* where);
    void relayout();

    std::string text_;
    TTFConfig config_;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::LEFT;
    TextVAlignment vAlign_ = TextVAlignment::TOP;
    Color4B textColor_;
    Color4B outlineColor_{0, 0, 0, 255};
    bool fontLoaded_ = false;
    void* face_ = nullptr;  // the shared, cached face; not owned
    std::vector<std::string> lines_;
    std::vector<float> lineWidths_;
    float lineHeight_ = 0;
};

}  // namespace eng
