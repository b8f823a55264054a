/*
 * Measures text with FreeType and breaks it into lines. loadFont() takes a face from a shared
 * cache, then relayout() decodes the text, splits and wraps it, and stores lines, widths and
 * content size. The order matters, as relayout() measures with whatever face_ holds, and a setter
 * that changes a measured value has to end in relayout(). Without a face the widths are estimated,
 * so a label still gets its lines and a size.
 */
#include "engine/Label.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "engine/FileUtils.h"
#include "engine/Json.h"
#include "engine/Trace.h"

namespace eng {

namespace {

// Metrics are read unscaled (font units) and scaled by hand, so one face serves every size
// and the result does not depend on hinting.
struct Font {
    FT_Face face = nullptr;
    double unitsPerEm = 1000;
    double height = 1200;  // baseline to baseline, font units
    bool kerning = false;
    // Wrapping measures the same characters over and over, so glyph indices and advances are
    // looked up once per font.
    std::unordered_map<uint32_t, FT_UInt> glyphs;
    std::unordered_map<FT_UInt, long> advances;

    FT_UInt glyph(uint32_t cp) {
        auto it = glyphs.find(cp);
        if (it != glyphs.end()) return it->second;
        // FreeType answers 0 for a character the font lacks; that is remembered too, and the text
        // is measured with the advance of glyph 0.
        FT_UInt g = FT_Get_Char_Index(face, cp);
        glyphs.emplace(cp, g);
        return g;
    }
    long advance(FT_UInt g) {
        auto it = advances.find(g);
        if (it != advances.end()) return it->second;
        FT_Fixed a = 0;
        // FT_LOAD_NO_SCALE yields font units, the same unit as kern(). A failure counts as zero
        // width and is not tried again.
        if (FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &a) != 0) a = 0;
        advances.emplace(g, static_cast<long>(a));
        return static_cast<long>(a);
    }
    long kern(FT_UInt left, FT_UInt right) {
        // Index 0 stands for a missing glyph and, in Measurer::width(), for the start of a run;
        // neither forms a pair.
        if (!kerning || left == 0 || right == 0) return 0;
        FT_Vector d{};
        if (FT_Get_Kerning(face, left, right, FT_KERNING_UNSCALED, &d) != 0) return 0;
        return static_cast<long>(d.x);
    }
};

// Owns the faces for the life of the process. Labels keep plain pointers to the Font objects,
// which works because entries are never removed and the unique_ptr keeps a Font in place when the
// map rehashes.
class FontCache {
public:
    static FontCache& get() {
        static FontCache c;
        return c;
    }
    ~FontCache() {
        // Faces go before the library: FT_Done_FreeType frees the faces still open, and releasing
        // them afterwards would touch freed memory.
        for (auto& [path, f] : fonts_)
            if (f) FT_Done_Face(f->face);
        if (lib_) FT_Done_FreeType(lib_);
    }
    // The face of a font file by full path; null when FreeType cannot read it (remembered).
    Font* open(const std::string& fullPath) {
        auto it = fonts_.find(fullPath);
        if (it != fonts_.end()) return it->second.get();
        std::unique_ptr<Font> font;
        // FreeType starts with the first font asked for. After a failure lib_ is null again, so
        // the next new path retries and the destructor skips it.
        if (!lib_ && FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
        FT_Face face = nullptr;
        if (lib_ && FT_New_Face(lib_, fullPath.c_str(), 0, &face) == 0) {
            font = std::make_unique<Font>();
            font->face = face;
            // Widths are divided by this, so a face that reports 0 keeps the default of 1000.
            if (face->units_per_EM > 0) font->unitsPerEm = face->units_per_EM;
            // The descender is normally negative, so subtracting adds it: 800 - (-200) = 1000.
            font->height = face->height > 0 ? face->height : (face->ascender - face->descender);
            if (font->height <= 0) font->height = font->unitsPerEm * 1.2;
            font->kerning = FT_HAS_KERNING(face);
        }
        // Taken before the move below, which leaves `font` empty.
        Font* raw = font.get();
        fonts_.emplace(fullPath, std::move(font));
        return raw;
    }

private:
    FontCache() = default;
    FT_Library lib_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Font>> fonts_;
};

// Decodes UTF-8; a malformed sequence counts as one replacement character.
std::vector<uint32_t> codepoints(const std::string& s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The number of continuation bytes, read from the top bits of the lead byte: 110 means 1,
        // 1110 means 2, 11110 means 3. A stray continuation byte gives -1.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + static_cast<size_t>(n) >= s.size()) {
            out.push_back(0xFFFD);
            // Skipping a single byte lets decoding pick up at the next good lead byte;
            // continuation bytes left behind become replacements of their own.
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte, 0x1F for n = 1. For C3 A9 that leaves
        // 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
        uint32_t cp = n == 0 ? c : (c & (0x3F >> n));
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc >> 6) != 2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(n) + 1;
    }
    return out;
}

std::string utf8(const std::vector<uint32_t>& cps, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) utf8Append(out, static_cast<char32_t>(cps[i]));
    return out;
}

// Widths of runs of one line, in points.
struct Measurer {
    Font* font;
    float size;
    // Without a font every character is taken as half the size wide.
    float width(const std::vector<uint32_t>& cps, size_t from, size_t to) const {
        if (!font) return 0.5f * size * static_cast<float>(to - from);
        long units = 0;
        FT_UInt prev = 0;
        for (size_t i = from; i < to; ++i) {
            FT_UInt g = font->glyph(cps[i]);
            units += font->kern(prev, g) + font->advance(g);
            prev = g;
        }
        // Units are summed as integers and scaled once, so rounding does not pile up: 1000 units
        // at size 24 with 2000 per em are 12 points.
        return static_cast<float>(units * size / font->unitsPerEm);
    }
    float lineHeight() const {
        return font ? static_cast<float>(font->height * size / font->unitsPerEm) : 1.2f * size;
    }
};

}  // namespace

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    Label* l = makeAutoreleased<Label>();
    if (!l) return nullptr;
    l->text_ = text;
    l->config_ = TTFConfig(fontFile, fontSize);
    l->dimensions_ = dimensions;
    l->hAlign_ = hAlign;
    l->vAlign_ = vAlign;
    l->loadFont("createWithTTF");
    l->relayout();
    return l;
}

Label* Label::createWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlign,
                            int maxLineWidth) {
    Label* l = makeAutoreleased<Label>();
    if (!l) return nullptr;
    l->text_ = text;
    l->config_ = config;
    l->hAlign_ = hAlign;
    if (maxLineWidth > 0) l->dimensions_ = Size(static_cast<float>(maxLineWidth), 0);
    l->loadFont("createWithTTF");
    l->relayout();
    return l;
}

bool Label::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void Label::loadFont(const char* where) {
    const std::string& name = config_.fontFilePath;
    std::string full = FileUtils::getInstance()->fullPathForFilename(name);
    Font* font = full.empty() ? nullptr : FontCache::get().open(full);
    face_ = font;
    fontLoaded_ = font != nullptr;
    TraceEvent("asset").field("kind", "font").field("name", name).field("found", fontLoaded_);
    if (full.empty())
        log("Label::%s: font %s not found (text \"%s\"); its size is estimated", where, name.c_str(),
            text_.c_str());
    else if (!font)
        log("Label::%s: font %s is not a font FreeType can read (text \"%s\"); its size is estimated", where,
            name.c_str(), text_.c_str());
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setTTFConfig(const TTFConfig& config) {
    // Compared before config_ is overwritten. A new size alone needs no new face, as the metrics
    // are unscaled.
    bool newFont = config.fontFilePath != config_.fontFilePath;
    config_ = config;
    if (newFont) loadFont("setTTFConfig");
    relayout();
}

void Label::enableOutline(const Color4B& color, int outlineSize) {
    outlineColor_ = color;
    // A change of colour alone moves nothing, so it skips the layout.
    if (outlineSize >= 0 && outlineSize != config_.outlineSize) {
        config_.outlineSize = outlineSize;
        relayout();
    }
}

void Label::disableEffect() {
    if (config_.outlineSize == 0) return;
    config_.outlineSize = 0;
    relayout();
}

void Label::setDimensions(float width, float height) {
    // Negative sides become 0, which stands for a free side.
    Size d(std::max(0.0f, width), std::max(0.0f, height));
    if (d == dimensions_) return;
    dimensions_ = d;
    relayout();
}

void Label::relayout() {
    Measurer m{static_cast<Font*>(face_), config_.fontSize};
    lines_.clear();
    lineWidths_.clear();
    lineHeight_ = m.lineHeight();
    float outline = static_cast<float>(std::max(0, config_.outlineSize));
    // The outline takes room on both sides: a box 200 wide with outline 2 wraps at 196. If nothing
    // is left, the width is not positive and the text is not wrapped at all.
    float wrapWidth = dimensions_.width > 0 ? dimensions_.width - 2 * outline : 0;
    // Tolerance for float rounding, so text exactly as wide as the box stays on one line.
    constexpr float kSlack = 1e-3f;

    std::vector<uint32_t> cps = codepoints(text_);
    auto addLine = [&](size_t from, size_t to) {
        lines_.push_back(utf8(cps, from, to));
        lineWidths_.push_back(m.width(cps, from, to));
    };
    size_t start = 0;
    // The <= gives a trailing newline its empty last line: "a\n" makes two lines. Empty text makes
    // none.
    while (!text_.empty() && start <= cps.size()) {
        size_t end = start;
        while (end < cps.size() && cps[end] != '\n') ++end;
        if (wrapWidth <= 0 || m.width(cps, start, end) <= wrapWidth + kSlack) {
            addLine(start, end);
        } else {
            // Greedy word wrap at spaces. A word wider than the box keeps its line whole and
            // overflows, as engines do: a timer such as "02:59" must never split in two.
            size_t lineStart = start;
            while (lineStart < end) {
                size_t fit = lineStart;  // end of the longest prefix that fits
                // `end` means that no space was found.
                size_t lastSpace = end;
                // Prefixes are measured whole, so kerning counts. If 8 characters of "one two
                // three" fit, fit is 8 and lastSpace is 7; the line becomes "one two" and the next
                // starts at "three".
                for (size_t i = lineStart + 1; i <= end; ++i) {
                    if (m.width(cps, lineStart, i) > wrapWidth + kSlack) break;
                    fit = i;
                    if (i < end && cps[i] == ' ') lastSpace = i;
                }
                size_t cut;
                if (fit == end)
                    cut = end;
                else if (lastSpace != end && lastSpace > lineStart)
                    cut = lastSpace;
                else {
                    // Not even the first word fits. Taking at least one character guarantees
                    // progress, and the line then runs on to the next space.
                    cut = lineStart + 1;
                    while (cut < end && cps[cut] != ' ') ++cut;
                }
                addLine(lineStart, cut);
                // Spaces at a break belong to neither line; those at the start of the text line
                // are kept.
                lineStart = cut;
                while (lineStart < end && cps[lineStart] == ' ') ++lineStart;
            }
        }
        // Steps over the newline; after the last line it passes cps.size() and ends the loop.
        start = end + 1;
    }

    float widest = 0;
    for (float w : lineWidths_) widest = std::max(widest, w);
    Size natural;
    if (!lines_.empty()) {
        // Rounded up to whole points: a widest line of 96.3 with outline 2 gives 100.3, so 101.
        natural.width = std::ceil(widest + 2 * outline);
        natural.height = std::ceil(lineHeight_ * static_cast<float>(lines_.size()) + 2 * outline);
    }
    // The sides are chosen separately, so a box with a width only grows in height with its lines,
    // and an overflowing word does not widen it.
    setContentSize(Size(dimensions_.width > 0 ? dimensions_.width : natural.width,
                        dimensions_.height > 0 ? dimensions_.height : natural.height));
}

void Label::describe(JsonWriter& w) const {
    Node::describe(w);
    w.field("text", text_);
}

}  // namespace eng
