/*
 * Loads texture packs, which are XML property lists describing the frames of a sheet, and keeps
 * their frames by name. PlistReader turns the XML into a tree of PValue, readFrame() turns each
 * frame entry into a FrameData whichever of three layouts it uses, and SpriteFrameCache::load()
 * joins these with the sheet's texture. load() checks everything before it touches the cache, so a
 * refused pack leaves no frames behind. Two maps carry the shared state: frames_ leads from a name
 * to a frame and the key of its pack, and packs_ is keyed by the full path of the property list.
 */
#include "engine/SpriteFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include <pugixml.hpp>

#include "engine/FileUtils.h"
#include "engine/Trace.h"

namespace eng {

// --- SpriteFrame

SpriteFrame* SpriteFrame::create(const std::string& file, const Rect& rect) {
    Texture2D* tex = TextureCache::getInstance()->addImage(file, "SpriteFrame::create");
    return tex ? createWithTexture(tex, rect) : nullptr;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* tex, const Rect& rect) {
    // An untrimmed frame: the rectangle's own size is also the original size, and the offset is
    // zero.
    return createWithTexture(tex, rect, false, Vec2(), rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* tex, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    auto* f = new SpriteFrame();
    f->texture_ = tex;
    f->rect_ = rect;
    f->rotated_ = rotated;
    f->offset_ = offset;
    f->originalSize_ = originalSize;
    // The caller gets no reference of its own and must retain the frame to keep it beyond the
    // autorelease.
    f->autorelease();
    return f;
}

SpriteFrame* SpriteFrame::clone() const {
    // The copy is a separate object that points to the same texture. The name is copied by hand
    // because createWithTexture() does not set one.
    SpriteFrame* f = createWithTexture(texture_.get(), rect_, rotated_, offset_, originalSize_);
    f->name_ = name_;
    return f;
}

// --- property lists

namespace {

// One node of a parsed property list. The type tells which fields count: str for text, num for
// numbers, b for booleans, and the two vectors for containers.
struct PValue {
    enum class T { NONE, STRING, INTEGER, REAL, BOOL, DATE, DATA, DICT, ARRAY };
    T type = T::NONE;
    // Numbers keep their source text here too, which load() uses to show a refused format as it
    // was written.
    std::string str;
    double num = 0;
    bool b = false;
    // A dictionary's keys and values side by side (a vector of pairs would need PValue complete).
    std::vector<std::string> keys;
    std::vector<PValue> values;  // a dictionary's values, or an array's elements

    // For a repeated key the first entry wins. Arrays and scalars have no keys, so looking
    // something up in them gives null and needs no type test first. The pointer leads into this
    // value and lives only as long as it stays unchanged.
    const PValue* find(std::string_view key) const {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) return &values[i];
        return nullptr;
    }
    bool isNumber() const { return type == T::INTEGER || type == T::REAL; }
};

// Turns the XML form of a property list, as pugixml reads it, into values. pugixml keeps
// entities undecoded here so that an unknown one is an error rather than text.
class PlistReader {
public:
    // Only a view is kept, so the text must outlive the reader; line() still counts through it
    // after a failed parse.
    explicit PlistReader(std::string_view src) : src_(src) {}

    bool parse(PValue& root) {
        // The default flags drop comments, the document type and text made up of white space
        // alone, so a string element holding a single blank reads as empty.
        constexpr unsigned kFlags = pugi::parse_default & ~pugi::parse_escapes;
        pugi::xml_parse_result r = doc_.load_buffer(src_.data(), src_.size(), kFlags, pugi::encoding_utf8);
        if (!r) return fail(r.description(), r.offset);
        pugi::xml_node top = doc_.document_element();
        if (!top) return fail("no root element", 0);
        // A document whose root is not plist is read as a bare value.
        if (std::string_view(top.name()) != "plist") return parseValue(top, root, 0);
        pugi::xml_node v = firstElement(top);
        // An empty plist is no error here; root stays NONE, and load() then refuses it for having
        // no frames dictionary.
        if (!v) return true;
        if (!parseValue(v, root, 0)) return false;
        if (pugi::xml_node extra = nextElement(v))
            return fail("<" + std::string(extra.name()) + "> after the value of <plist>", extra);
        return true;
    }

    const std::string& error() const { return error_; }
    int line() const {
        size_t end = std::min(errPos_, src_.size());
        return 1 + static_cast<int>(std::count(src_.begin(), src_.begin() + static_cast<long>(end), '\n'));
    }

private:
    // Steps over text nodes between elements, so stray characters there are ignored.
    static pugi::xml_node firstElement(pugi::xml_node n) {
        pugi::xml_node c = n.first_child();
        while (c && c.type() != pugi::node_element) c = c.next_sibling();
        return c;
    }
    static pugi::xml_node nextElement(pugi::xml_node n) {
        pugi::xml_node c = n.next_sibling();
        while (c && c.type() != pugi::node_element) c = c.next_sibling();
        return c;
    }

    // Keeps only the first error, which is the most exact one, and returns false so that callers
    // can fail and return in one statement.
    bool fail(std::string why, ptrdiff_t offset) {
        if (error_.empty()) {
            error_ = std::move(why);
            errPos_ = offset < 0 ? 0 : static_cast<size_t>(offset);
        }
        return false;
    }
    bool fail(std::string why, pugi::xml_node at) { return fail(std::move(why), at.offset_debug()); }

    // Writes one to four bytes depending on the size of the code point. 0xE9 takes the two-byte
    // form: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9. The caller has already limited cp to
    // 0x10FFFF, the most the four-byte form is used for.
    static void appendUtf8(std::string& out, unsigned long cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Character data with the five predefined entities and character references decoded.
    bool decodeText(std::string_view s, std::string& out, pugi::xml_node at) {
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '&') {
                out += s[i];
                continue;
            }
            size_t semi = s.find(';', i);
            // At most eleven characters may stand between the ampersand and the semicolon. A lone
            // ampersand in plain text is therefore an error, even if a semicolon follows much
            // later.
            if (semi == std::string_view::npos || semi - i > 12) return fail("bad entity", at);
            std::string_view e = s.substr(i + 1, semi - i - 1);
            // Moves to the semicolon, and the loop's own step then passes it.
            i = semi;
            if (e == "amp") out += '&';
            else if (e == "lt") out += '<';
            else if (e == "gt") out += '>';
            else if (e == "quot") out += '"';
            else if (e == "apos") out += '\'';
            else if (e.size() > 1 && e[0] == '#') {
                // For "#x41" the digits are "41", read in base 16 as 65, the letter A. Without the
                // x they are read in base 10.
                bool hex = e[1] == 'x';
                std::string digits(e.substr(hex ? 2 : 1));
                char* end = nullptr;
                unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
                // strtoul accepts a sign and returns 0 for an empty string, so both cases are
                // refused by hand. A value too large for it comes back as the largest unsigned
                // long, which the range test catches.
                if (digits.empty() || *end || cp > 0x10FFFF || digits[0] == '-' || digits[0] == '+')
                    return fail("bad character reference", at);
                appendUtf8(out, cp);
            } else {
                return fail("unknown entity &" + std::string(e) + ";", at);
            }
        }
        return true;
    }

    // The text of an element that holds only text.
    bool readText(pugi::xml_node n, std::string& out) {
        out.clear();
        // Text may come in several pieces, for example around a CDATA section, so the pieces are
        // joined in document order.
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_pcdata) {
                if (!decodeText(c.value(), out, c)) return false;
            } else if (c.type() == pugi::node_cdata) {
                // CDATA is literal by definition, so an ampersand in it is taken as it stands.
                out += c.value();
            } else if (c.type() == pugi::node_element) {
                return fail("<" + std::string(c.name()) + "> inside <" + n.name() + ">", c);
            }
        }
        return true;
    }

    static bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static std::string_view trim(std::string_view s) {
        while (!s.empty() && space(s.front())) s.remove_prefix(1);
        while (!s.empty() && space(s.back())) s.remove_suffix(1);
        return s;
    }

    // Reads one element and, for containers, its children by recursion. out must be a fresh value,
    // since entries are appended to it. On failure it may be partly filled, and the false result
    // travels up to parse().
    bool parseValue(pugi::xml_node n, PValue& out, int depth) {
        // Packs nest three deep; the bound keeps a hostile file from taking the stack.
        if (depth > 64) return fail("nesting too deep", n);
        const std::string_view name = n.name();
        if (name == "dict") {
            out.type = PValue::T::DICT;
            // Elements are taken in pairs: k is the key and v its value. Setting k to v at the end
            // of the body lets the loop step on to the next key.
            for (pugi::xml_node k = firstElement(n); k; k = nextElement(k)) {
                if (std::string_view(k.name()) != "key")
                    return fail("<" + std::string(k.name()) + "> where a <key> was expected", k);
                std::string key;
                if (!readText(k, key)) return false;
                pugi::xml_node v = nextElement(k);
                if (!v) return fail("key \"" + key + "\" without a value", k);
                PValue val;
                if (!parseValue(v, val, depth + 1)) return false;
                // Key and value are added together, only once the value has been read. That keeps
                // keys[i] and values[i] belonging to each other, which find() depends on.
                out.keys.push_back(std::move(key));
                out.values.push_back(std::move(val));
                k = v;
            }
            return true;
        }
        if (name == "array") {
            out.type = PValue::T::ARRAY;
            for (pugi::xml_node v = firstElement(n); v; v = nextElement(v)) {
                PValue val;
                if (!parseValue(v, val, depth + 1)) return false;
                out.values.push_back(std::move(val));
            }
            return true;
        }
        if (name == "true" || name == "false") {
            out.type = PValue::T::BOOL;
            out.b = name == "true";
            // The text is thrown away; reading it only serves to refuse child elements.
            std::string text;
            return readText(n, text);
        }
        // Dates and data are kept as plain text and not interpreted.
        static const std::pair<std::string_view, PValue::T> scalars[] = {
            {"string", PValue::T::STRING}, {"integer", PValue::T::INTEGER}, {"real", PValue::T::REAL},
            {"date", PValue::T::DATE},     {"data", PValue::T::DATA},
        };
        for (auto& [scalar, type] : scalars) {
            if (name != scalar) continue;
            out.type = type;
            if (!readText(n, out.str)) return false;
            if (type == PValue::T::INTEGER || type == PValue::T::REAL) {
                // The number must fill the whole text, so white space around it is removed first:
                // " 12 " is accepted, while "12px" is an error, as is "1.5" in an integer element.
                std::string text(trim(out.str));
                char* end = nullptr;
                // strtod also accepts nan, inf and 1e300. They pass here and are caught later, by
                // FrameNumbers::checked() or by the format test in load().
                out.num = type == PValue::T::INTEGER ? static_cast<double>(std::strtoll(text.c_str(), &end, 10))
                                                     : std::strtod(text.c_str(), &end);
                if (text.empty() || *end) return fail("bad number \"" + text + "\" in <" + std::string(name) + ">", n);
            }
            return true;
        }
        return fail("unknown element <" + std::string(name) + ">", n);
    }

    std::string_view src_;
    pugi::xml_document doc_;
    std::string error_;
    size_t errPos_ = 0;
};

// Far beyond any sheet, yet small enough that sums of a few such numbers stay finite floats.
constexpr double kMaxMagnitude = 1 << 24;

// Reads the numbers of one frame entry. A number that is not finite or beyond kMaxMagnitude
// (as a float it would be infinite, or its conversion undefined) names its key in `bad`, and
// the pack is refused.
struct FrameNumbers {
    const PValue& dict;
    std::string bad;

    float checked(double d, const char* key) {
        if (std::isfinite(d) && std::fabs(d) <= kMaxMagnitude) return static_cast<float>(d);
        // Only the first offending key is kept, and 0 stands in for the number.
        if (bad.empty()) bad = key;
        return 0;
    }

    // The numbers of "{{x,y},{w,h}}", "{x,y}" and the like.
    bool numbersIn(const char* key, float* out, size_t count) {
        // Braces, commas and white space all count as separators, so nesting is not checked:
        // "{{2,4},{64,32}}" gives 2, 4, 64, 32. Text that is no number, or a count other than the
        // one asked for, gives false, and out may then be partly written.
        const PValue* v = dict.find(key);
        if (!v || v->type != PValue::T::STRING) return false;
        size_t found = 0;
        const char* p = v->str.c_str();
        while (*p) {
            if (*p == '{' || *p == '}' || *p == ',' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
                ++p;
                continue;
            }
            char* end = nullptr;
            double d = std::strtod(p, &end);
            if (end == p || found == count) return false;
            out[found++] = checked(d, key);
            p = end;
        }
        return found == count;
    }

    bool rect(const char* key, Rect& r) {
        // Read into a local array first, so that r is untouched when the text does not fit.
        float n[4];
        if (!numbersIn(key, n, 4)) return false;
        r = Rect(n[0], n[1], n[2], n[3]);
        return true;
    }

    // Leaves a and b alone on failure, which lets callers put their default in beforehand and
    // ignore the result.
    bool pair(const char* key, float& a, float& b) {
        float n[2];
        if (!numbersIn(key, n, 2)) return false;
        a = n[0];
        b = n[1];
        return true;
    }

    float number(const char* key, float fallback = 0) {
        const PValue* v = dict.find(key);
        if (!v) return fallback;
        if (v->isNumber()) return checked(v->num, key);
        if (v->type == PValue::T::STRING) {
            char* end = nullptr;
            double d = std::strtod(v->str.c_str(), &end);
            // Unlike the reader's number elements, a string needs only to begin with a number:
            // "12px" gives 12. One that does not begin with a number gives the fallback.
            if (end != v->str.c_str()) return checked(d, key);
        }
        return fallback;
    }
};

// The words are matched exactly, so "True" or "yes" count as false, as does a missing key.
bool boolean(const PValue* v) {
    if (!v) return false;
    if (v->type == PValue::T::BOOL) return v->b;
    if (v->isNumber()) return v->num != 0;
    return v->type == PValue::T::STRING && (v->str == "true" || v->str == "YES" || v->str == "1");
}

struct FrameData {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size original;
    std::vector<std::string> aliases;
};

// The layout is told by the keys the entry has, so a pack whose metadata lacks or misstates
// its format still loads. False for an unknown layout; `bad` names a number out of range.
bool readFrame(const PValue& d, FrameData& f, std::string& bad) {
    // Returns with bad empty, so load() skips such an entry and does not refuse the pack.
    if (d.type != PValue::T::DICT) return false;
    FrameNumbers n{d, {}};
    bool known = false;
    // The first matching layout decides. An entry that has textureRect but cannot be read that way
    // is not tried as one of the others.
    if (d.find("textureRect")) {
        known = n.rect("textureRect", f.rect);
        if (known) {
            // Starts as the rectangle's own size, which stays if spriteSize is missing.
            Size trimmed = f.rect.size;
            n.pair("spriteSize", trimmed.width, trimmed.height);
            // A rectangle without a usable size takes it from spriteSize: {{10,20},{0,0}} with
            // {30,40} becomes 30x40 at (10,20).
            if (f.rect.size.width <= 0 || f.rect.size.height <= 0) f.rect.size = trimmed;
            Size source;
            n.pair("spriteSourceSize", source.width, source.height);
            // Writers disagree on which of the two sizes is the untrimmed one; it is never the
            // smaller.
            f.original = Size(std::max({source.width, trimmed.width, f.rect.size.width}),
                              std::max({source.height, trimmed.height, f.rect.size.height}));
            n.pair("spriteOffset", f.offset.x, f.offset.y);
            f.rotated = boolean(d.find("textureRotated"));
            if (const PValue* al = d.find("aliases"); al && al->type == PValue::T::ARRAY)
                for (auto& a : al->values)
                    if (a.type == PValue::T::STRING && !a.str.empty()) f.aliases.push_back(a.str);
        }
    } else if (d.find("frame")) {
        known = n.rect("frame", f.rect);
        if (known) {
            n.pair("offset", f.offset.x, f.offset.y);
            // Set before the lookup, so a frame without sourceSize counts as untrimmed.
            f.original = f.rect.size;
            n.pair("sourceSize", f.original.width, f.original.height);
            f.rotated = boolean(d.find("rotated"));
        }
    } else if (d.find("x") && d.find("width")) {
        known = true;
        // Only x and width are needed to recognise this layout; a missing y or height reads as 0.
        // The layout has no rotation key here, so rotated stays false.
        f.rect = Rect(n.number("x"), n.number("y"), n.number("width"), n.number("height"));
        f.offset = Vec2(n.number("offsetX"), n.number("offsetY"));
        // A negative original size is taken by its absolute value, and a missing one falls back to
        // the frame's size.
        f.original = Size(std::abs(n.number("originalWidth", f.rect.size.width)),
                          std::abs(n.number("originalHeight", f.rect.size.height)));
    }
    // Handed over even when the layout was not readable, because load() uses it to tell a pack to
    // refuse from an entry to skip.
    bad = n.bad;
    return known && bad.empty();
}

// Keeps the slash, so a file name can be appended directly: "ui/hero.plist" gives "ui/". A path
// without a slash gives an empty string.
std::string dirOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// A relative path with no ".." part.
bool insideFolder(const std::string& path) {
    // The backslash counts as a separator too, here and in the loop.
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    size_t pos = 0;
    // Compares whole parts only: "a/../b" is refused, while "a..b/c" passes. The loop has to end
    // once pos is beyond the size, since compare() throws for such a position.
    while (pos <= path.size()) {
        size_t end = path.find_first_of("/\\", pos);
        if (end == std::string::npos) end = path.size();
        if (path.compare(pos, end - pos, "..") == 0) return false;
        pos = end + 1;
    }
    return true;
}

std::string withPngExtension(const std::string& path) {
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    // A dot ahead of the last slash belongs to a folder: "v1.2/hero" becomes "v1.2/hero.png",
    // whereas "ui/hero.plist" becomes "ui/hero.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".png";
    return path.substr(0, dot) + ".png";
}

}  // namespace

// --- SpriteFrameCache

SpriteFrameCache* SpriteFrameCache::getInstance() {
    // Built on first use and then shared by all callers for the rest of the run.
    static SpriteFrameCache cache;
    return &cache;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) { return load(plist, nullptr, nullptr); }

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    return load(plist, &textureFile, nullptr);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    static const std::string none;
    // A null texture is reported like a missing sheet rather than falling back to the metadata.
    return texture ? load(plist, nullptr, texture) : load(plist, &none, nullptr);
}

// The steps run from cheap to costly: find the file, see whether it is loaded, parse it, check the
// format, get the sheet, read the frames. The maps change only after the last check, so every
// false return leaves the cached frames as they were.
bool SpriteFrameCache::load(const std::string& plist, const std::string* textureFile, Texture2D* texture) {
    static const char* const where = "SpriteFrameCache::addSpriteFramesWithFile";
    TraceEvent ev("asset");
    ev.field("kind", "pack").field("name", plist);
    // Emits the trace event at once, so that it comes before the log line of the same failure.
    auto failed = [&ev]() {
        ev.field("found", false).emit();
        return false;
    };

    auto* fu = FileUtils::getInstance();
    std::string full = fu->fullPathForFilename(plist);
    if (full.empty()) {
        failed();
        log("%s: texture pack %s not found", where, plist.c_str());
        return false;
    }
    // The key is the full path, so two spellings that resolve to one file count as the same pack.
    // A texture or sheet name passed for a loaded pack is not used.
    if (packs_.count(full)) {
        ev.field("found", true);
        return true;
    }

    PValue root;
    std::string text, why;
    if (!fu->readFile(full, text, &why)) {
        failed();
        log("%s: texture pack %s cannot be read (%s)", where, plist.c_str(), why.c_str());
        return false;
    }
    PlistReader reader(text);
    if (!reader.parse(root)) {
        failed();
        log("%s: texture pack %s is not a readable property list (line %d: %s)", where, plist.c_str(),
            reader.line(), reader.error().c_str());
        return false;
    }
    const PValue* frames = root.find("frames");
    if (root.type != PValue::T::DICT || !frames || frames->type != PValue::T::DICT) {
        failed();
        log("%s: texture pack %s has no frames dictionary", where, plist.c_str());
        return false;
    }
    const PValue* meta = root.find("metadata");
    // Metadata of the wrong type is treated as absent. The pack can still load, with its sheet
    // name derived from its own path.
    if (meta && meta->type != PValue::T::DICT) meta = nullptr;
    if (const PValue* fmt = meta ? meta->find("format") : nullptr) {
        // Compared as a double: a format of nan or 1e300 has no int to be cast to.
        double format = -1;
        // The -1 stays for a string that does not begin with a number and for any other type, and
        // the test below then refuses it. A pack without a format entry skips the whole check.
        if (fmt->isNumber()) {
            format = fmt->num;
        } else if (fmt->type == PValue::T::STRING) {
            char* end = nullptr;
            double d = std::strtod(fmt->str.c_str(), &end);
            if (end != fmt->str.c_str()) format = d;
        }
        // Written as a negated list of equalities so that nan, which equals nothing, is refused as
        // well.
        if (!(format == 0 || format == 1 || format == 2 || format == 3)) {
            failed();
            std::string shown = fmt->isNumber() || fmt->type == PValue::T::STRING ? fmt->str : "not a number";
            log("%s: texture pack %s has format %s, which is not one of 0 to 3", where, plist.c_str(),
                shown.c_str());
            return false;
        }
    }

    // Holds a reference for the rest of the call, whether the texture came from the caller or is
    // loaded below.
    RefPtr<Texture2D> sheet(texture);
    if (!sheet) {
        std::string sheetName;
        // A name given by the caller is used as it stands; only names from the metadata are
        // checked and placed under the pack's folder.
        if (textureFile) {
            sheetName = *textureFile;
        } else {
            // The first key holding a non-empty string wins, so textureFileName counts only when
            // realTextureFileName gives nothing.
            for (const char* k : {"realTextureFileName", "textureFileName"}) {
                const PValue* v = meta ? meta->find(k) : nullptr;
                if (v && v->type == PValue::T::STRING && !v->str.empty()) {
                    // The sheet lies in the pack's folder or below: a pack from a kit must not
                    // reach any other file.
                    if (!insideFolder(v->str)) {
                        failed();
                        log("%s: texture pack %s names its sheet %s outside its own folder (field metadata.%s)",
                            where, plist.c_str(), v->str.c_str(), k);
                        return false;
                    }
                    sheetName = dirOf(full) + v->str;
                    break;
                }
            }
            if (sheetName.empty()) sheetName = withPngExtension(full);
        }
        // This text ends the log line below if there is no name to load; otherwise loadImage() is
        // handed the string to report its own reason.
        std::string error = "not given";
        if (!sheetName.empty()) sheet = TextureCache::getInstance()->loadImage(sheetName, &error);
        if (!sheet) {
            failed();
            log("%s: sheet %s of texture pack %s %s", where, sheetName.c_str(), plist.c_str(), error.c_str());
            return false;
        }
    }

    // Frames are collected here first, so that a bad number in the last entry can still refuse the
    // whole pack. The name pointers lead into root, which stays unchanged until the function
    // returns.
    std::vector<std::pair<const std::string*, FrameData>> read;
    int skipped = 0;
    std::string firstSkipped;
    for (size_t i = 0; i < frames->keys.size(); ++i) {
        const std::string& name = frames->keys[i];
        FrameData fd;
        std::string bad;
        // A number out of range refuses the pack, while an unknown layout only skips the entry.
        // Skipped entries are counted and reported in a single line at the end.
        if (!readFrame(frames->values[i], fd, bad)) {
            if (!bad.empty()) {
                failed();
                log("%s: texture pack %s: frame %s: field %s is not a finite number in range", where,
                    plist.c_str(), name.c_str(), bad.c_str());
                return false;
            }
            if (!skipped++) firstSkipped = name;
            continue;
        }
        read.emplace_back(&name, std::move(fd));
    }

    // From here on nothing is refused, and the cache is changed.
    Pack& pack = packs_[full];
    pack.asked = plist;
    pack.texture = sheet;
    for (auto& [namePtr, fd] : read) {
        const std::string& name = *namePtr;
        SpriteFrame* f = SpriteFrame::createWithTexture(sheet.get(), fd.rect, fd.rotated, fd.offset, fd.original);
        f->setName(name);
        // A name that is already there is taken over by this pack. Removing the earlier pack later
        // leaves the new entry alone, because the entry carries the new key.
        frames_[name] = Entry{f, full};
        // Aliases share the frame object, which keeps its main name.
        for (auto& alias : fd.aliases) frames_[alias] = Entry{f, full};
    }
    ev.field("found", true).emit();
    if (skipped)
        log("%s: texture pack %s: %d frame(s) of unknown layout skipped (the first is %s)", where, plist.c_str(),
            skipped, firstSkipped.c_str());
    return true;
}

std::string SpriteFrameCache::packKey(const std::string& plist) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    if (!full.empty() && packs_.count(full)) return full;
    // Falls back to the name used when loading, for a file that no longer resolves to the same
    // path.
    for (auto& [key, pack] : packs_)
        if (pack.asked == plist) return key;
    return "";
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return !packKey(plist).empty();
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    std::string key = packKey(plist);
    if (key.empty()) return;
    // Only the cache's references are dropped; a sprite showing one of these frames keeps it
    // through its own.
    std::erase_if(frames_, [&key](auto& kv) { return kv.second.pack == key; });
    packs_.erase(key);
}

void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    packs_.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    // An aliased frame is held once per name.
    std::unordered_map<const SpriteFrame*, uint32_t> held;
    for (auto& [name, e] : frames_) ++held[e.frame.get()];
    std::erase_if(frames_, [&held](auto& kv) {
        return kv.second.frame->getReferenceCount() == held[kv.second.frame.get()];
    });
    // A pack without any frame left is forgotten too. Otherwise load() would take it for loaded
    // and never read its frames again.
    std::erase_if(packs_, [this](auto& kv) {
        return std::none_of(frames_.begin(), frames_.end(), [&kv](auto& f) { return f.second.pack == kv.first; });
    });
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // A frame that has a name keeps it, so adding it under a second name does not rename it.
    if (frame->getName().empty()) frame->setName(name);
    frames_[name] = Entry{frame, ""};
}

// The pack still counts as loaded, so adding it again does not bring the frame back; the pack has
// to be removed first.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { frames_.erase(name); }

// The lookup for callers that expect the frame to exist: it traces each request and logs a miss,
// with where naming the caller. findSpriteFrame() does the same search silently.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name, const char* where) {
    SpriteFrame* f = findSpriteFrame(name);
    TraceEvent("asset").field("kind", "frame").field("name", name).field("found", f != nullptr);
    if (!f) log("%s: sprite frame %s is not in any loaded texture pack", where, name.c_str());
    return f;
}

SpriteFrame* SpriteFrameCache::findSpriteFrame(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.frame.get();
}

std::vector<std::string> SpriteFrameCache::getFrameNamesOfFile(const std::string& plist) const {
    std::vector<std::string> names;
    std::string key = packKey(plist);
    if (key.empty()) return names;
    // Aliases are listed as names of their own. A name since taken over by another pack appears
    // under that pack instead.
    for (auto& [name, e] : frames_)
        if (e.pack == key) names.push_back(name);
    // Sorted so that the result does not depend on the map's order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace eng
