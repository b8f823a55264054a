#include "engine/SpriteFrame.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "engine/FileUtils.h"
#include "engine/Trace.h"

namespace eng {

// --- SpriteFrame

SpriteFrame* SpriteFrame::create(const std::string& file, const Rect& rect) {
    Texture2D* tex = TextureCache::getInstance()->addImage(file, "SpriteFrame::create");
    return tex ? createWithTexture(tex, rect) : nullptr;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* tex, const Rect& rect) {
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
    f->autorelease();
    return f;
}

SpriteFrame* SpriteFrame::clone() const {
    SpriteFrame* f = createWithTexture(texture_.get(), rect_, rotated_, offset_, originalSize_);
    f->name_ = name_;
    return f;
}

// --- property lists

namespace {

struct PValue {
    enum class T { NONE, STRING, INTEGER, REAL, BOOL, DATE, DATA, DICT, ARRAY };
    T type = T::NONE;
    std::string str;
    double num = 0;
    bool b = false;
    std::vector<std::pair<std::string, PValue>> dict;
    std::vector<PValue> array;

    const PValue* find(std::string_view key) const {
        for (auto& [k, v] : dict)
            if (k == key) return &v;
        return nullptr;
    }
    bool isNumber() const { return type == T::INTEGER || type == T::REAL; }
};

// Reads the XML form of property lists. Only what the format uses: elements without
// attributes that matter, the five predefined entities and character references, CDATA,
// comments, the XML declaration and the doctype.
class PlistReader {
public:
    explicit PlistReader(std::string_view src) : src_(src) {}

    bool parse(PValue& root) {
        if (src_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        Tag t;
        if (!nextTag(t)) return fail("no root element");
        if (t.name == "plist" && !t.closing) {
            if (t.selfClosing) return true;
            Tag v;
            if (!nextTag(v)) return fail("unterminated <plist>");
            if (v.closing) return v.name == "plist" ? true : fail("unexpected </" + v.name + ">");
            if (!parseValue(v, root, 0)) return false;
            Tag end;
            if (!nextTag(end) || !end.closing || end.name != "plist")
                return fail("expected </plist>");
            return true;
        }
        if (t.closing) return fail("unexpected </" + t.name + ">");
        return parseValue(t, root, 0);
    }

    const std::string& error() const { return error_; }
    int line() const { return 1 + static_cast<int>(std::count(src_.begin(), src_.begin() + static_cast<long>(errPos_), '\n')); }

private:
    struct Tag {
        std::string name;
        bool closing = false;
        bool selfClosing = false;
    };

    bool fail(std::string why) {
        if (error_.empty()) {
            error_ = std::move(why);
            errPos_ = std::min(pos_, src_.size());
        }
        return false;
    }
    bool starts(std::string_view s) const { return src_.substr(pos_, s.size()) == s; }
    bool skipPast(std::string_view end) {
        size_t p = src_.find(end, pos_);
        if (p == std::string_view::npos) return false;
        pos_ = p + end.size();
        return true;
    }
    static bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Whitespace, comments, processing instructions and the doctype between elements.
    bool skipMisc() {
        while (true) {
            while (pos_ < src_.size() && space(src_[pos_])) ++pos_;
            if (starts("<?")) {
                if (!skipPast("?>")) return fail("unterminated <?");
            } else if (starts("<!--")) {
                if (!skipPast("-->")) return fail("unterminated comment");
            } else if (starts("<!DOCTYPE")) {
                int bracket = 0;
                for (; pos_ < src_.size(); ++pos_) {
                    char c = src_[pos_];
                    if (c == '[') ++bracket;
                    if (c == ']') --bracket;
                    if (c == '>' && bracket <= 0) break;
                }
                if (pos_ >= src_.size()) return fail("unterminated doctype");
                ++pos_;
            } else {
                return true;
            }
        }
    }

    bool nextTag(Tag& t) { return skipMisc() && readTag(t); }

    bool readTag(Tag& t) {
        if (pos_ >= src_.size()) return fail("unexpected end of file");
        if (src_[pos_] != '<') return fail("text where an element was expected");
        ++pos_;
        t = Tag();
        if (pos_ < src_.size() && src_[pos_] == '/') {
            t.closing = true;
            ++pos_;
        }
        size_t start = pos_;
        while (pos_ < src_.size() && !space(src_[pos_]) && src_[pos_] != '>' && src_[pos_] != '/') ++pos_;
        t.name = std::string(src_.substr(start, pos_ - start));
        if (t.name.empty()) return fail("element without a name");
        char quote = 0;
        for (; pos_ < src_.size(); ++pos_) {
            char c = src_[pos_];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                t.selfClosing = pos_ > 0 && src_[pos_ - 1] == '/';
                ++pos_;
                return true;
            }
        }
        return fail("unterminated <" + t.name + ">");
    }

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

    bool decodeEntity(std::string& out) {
        size_t semi = src_.find(';', pos_);
        if (semi == std::string_view::npos || semi - pos_ > 12) return fail("bad entity");
        std::string_view e = src_.substr(pos_ + 1, semi - pos_ - 1);
        pos_ = semi + 1;
        if (e == "amp") out += '&';
        else if (e == "lt") out += '<';
        else if (e == "gt") out += '>';
        else if (e == "quot") out += '"';
        else if (e == "apos") out += '\'';
        else if (e.size() > 1 && e[0] == '#') {
            std::string digits(e.substr(e[1] == 'x' ? 2 : 1));
            char* end = nullptr;
            unsigned long cp = std::strtoul(digits.c_str(), &end, e[1] == 'x' ? 16 : 10);
            if (digits.empty() || *end || cp > 0x10FFFF) return fail("bad character reference");
            appendUtf8(out, cp);
        } else {
            return fail("unknown entity &" + std::string(e) + ";");
        }
        return true;
    }

    // Character data up to the closing tag of `name`.
    bool readText(const std::string& name, std::string& out) {
        out.clear();
        while (pos_ < src_.size()) {
            char c = src_[pos_];
            if (c == '&') {
                if (!decodeEntity(out)) return false;
            } else if (c == '<') {
                if (starts("<![CDATA[")) {
                    size_t end = src_.find("]]>", pos_);
                    if (end == std::string_view::npos) return fail("unterminated CDATA");
                    out.append(src_.substr(pos_ + 9, end - pos_ - 9));
                    pos_ = end + 3;
                } else if (starts("<!--")) {
                    if (!skipPast("-->")) return fail("unterminated comment");
                } else {
                    Tag t;
                    if (!readTag(t)) return false;
                    if (!t.closing || t.name != name) return fail("<" + t.name + "> inside <" + name + ">");
                    return true;
                }
            } else {
                out += c;
                ++pos_;
            }
        }
        return fail("unterminated <" + name + ">");
    }

    static std::string_view trim(std::string_view s) {
        while (!s.empty() && space(s.front())) s.remove_prefix(1);
        while (!s.empty() && space(s.back())) s.remove_suffix(1);
        return s;
    }

    bool parseValue(const Tag& open, PValue& out, int depth) {
        if (open.closing) return fail("unexpected </" + open.name + ">");
        if (depth > 64) return fail("nesting too deep");
        const std::string& n = open.name;
        if (n == "dict") {
            out.type = PValue::T::DICT;
            if (open.selfClosing) return true;
            while (true) {
                Tag t;
                if (!nextTag(t)) return false;
                if (t.closing && t.name == "dict") return true;
                if (t.name != "key" || t.closing) return fail("<" + t.name + "> where a <key> was expected");
                std::string key;
                if (!t.selfClosing && !readText("key", key)) return false;
                Tag v;
                if (!nextTag(v)) return false;
                if (v.closing) return fail("key \"" + key + "\" without a value");
                PValue val;
                if (!parseValue(v, val, depth + 1)) return false;
                out.dict.emplace_back(std::move(key), std::move(val));
            }
        }
        if (n == "array") {
            out.type = PValue::T::ARRAY;
            if (open.selfClosing) return true;
            while (true) {
                Tag t;
                if (!nextTag(t)) return false;
                if (t.closing && t.name == "array") return true;
                PValue val;
                if (!parseValue(t, val, depth + 1)) return false;
                out.array.push_back(std::move(val));
            }
        }
        if (n == "true" || n == "false") {
            out.type = PValue::T::BOOL;
            out.b = n == "true";
            if (open.selfClosing) return true;
            std::string text;
            return readText(n, text);
        }
        static const std::pair<const char*, PValue::T> scalars[] = {
            {"string", PValue::T::STRING}, {"integer", PValue::T::INTEGER}, {"real", PValue::T::REAL},
            {"date", PValue::T::DATE},     {"data", PValue::T::DATA},
        };
        for (auto& [name, type] : scalars) {
            if (n != name) continue;
            out.type = type;
            if (!open.selfClosing && !readText(n, out.str)) return false;
            if (type == PValue::T::INTEGER || type == PValue::T::REAL) {
                std::string text(trim(out.str));
                char* end = nullptr;
                out.num = type == PValue::T::INTEGER ? static_cast<double>(std::strtoll(text.c_str(), &end, 10))
                                                     : std::strtod(text.c_str(), &end);
                if (text.empty() || *end) return fail("bad number \"" + text + "\" in <" + n + ">");
            }
            return true;
        }
        return fail("unknown element <" + n + ">");
    }

    std::string_view src_;
    size_t pos_ = 0;
    std::string error_;
    size_t errPos_ = 0;
};

// The numbers of "{{x,y},{w,h}}", "{x,y}" and the like.
bool numbersIn(const PValue* v, float* out, size_t count) {
    if (!v || v->type != PValue::T::STRING) return false;
    std::string s = v->str;
    size_t found = 0;
    const char* p = s.c_str();
    while (*p) {
        if (*p == '{' || *p == '}' || *p == ',' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
            ++p;
            continue;
        }
        char* end = nullptr;
        float f = std::strtof(p, &end);
        if (end == p || found == count) return false;
        out[found++] = f;
        p = end;
    }
    return found == count;
}

bool readRect(const PValue* v, Rect& r) {
    float n[4];
    if (!numbersIn(v, n, 4)) return false;
    r = Rect(n[0], n[1], n[2], n[3]);
    return true;
}

bool readPair(const PValue* v, float& a, float& b) {
    float n[2];
    if (!numbersIn(v, n, 2)) return false;
    a = n[0];
    b = n[1];
    return true;
}

float number(const PValue* v, float fallback = 0) {
    if (!v) return fallback;
    if (v->isNumber()) return static_cast<float>(v->num);
    if (v->type == PValue::T::STRING) {
        char* end = nullptr;
        float f = std::strtof(v->str.c_str(), &end);
        if (end != v->str.c_str()) return f;
    }
    return fallback;
}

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
// its format still loads.
bool readFrame(const PValue& d, FrameData& f) {
    if (d.type != PValue::T::DICT) return false;
    if (const PValue* tr = d.find("textureRect")) {
        if (!readRect(tr, f.rect)) return false;
        Size trimmed = f.rect.size;
        readPair(d.find("spriteSize"), trimmed.width, trimmed.height);
        if (f.rect.size.width <= 0 || f.rect.size.height <= 0) f.rect.size = trimmed;
        Size source;
        readPair(d.find("spriteSourceSize"), source.width, source.height);
        // Writers disagree on which of the two sizes is the untrimmed one; it is never the
        // smaller.
        f.original = Size(std::max({source.width, trimmed.width, f.rect.size.width}),
                          std::max({source.height, trimmed.height, f.rect.size.height}));
        readPair(d.find("spriteOffset"), f.offset.x, f.offset.y);
        f.rotated = boolean(d.find("textureRotated"));
        if (const PValue* al = d.find("aliases"); al && al->type == PValue::T::ARRAY)
            for (auto& a : al->array)
                if (a.type == PValue::T::STRING && !a.str.empty()) f.aliases.push_back(a.str);
        return true;
    }
    if (const PValue* fr = d.find("frame")) {
        if (!readRect(fr, f.rect)) return false;
        readPair(d.find("offset"), f.offset.x, f.offset.y);
        f.original = f.rect.size;
        readPair(d.find("sourceSize"), f.original.width, f.original.height);
        f.rotated = boolean(d.find("rotated"));
        return true;
    }
    if (d.find("x") && d.find("width")) {
        f.rect = Rect(number(d.find("x")), number(d.find("y")), number(d.find("width")), number(d.find("height")));
        f.offset = Vec2(number(d.find("offsetX")), number(d.find("offsetY")));
        f.original = Size(std::abs(number(d.find("originalWidth"), f.rect.size.width)),
                          std::abs(number(d.find("originalHeight"), f.rect.size.height)));
        return true;
    }
    return false;
}

std::string dirOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string withPngExtension(const std::string& path) {
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".png";
    return path.substr(0, dot) + ".png";
}

}  // namespace

// --- SpriteFrameCache

SpriteFrameCache* SpriteFrameCache::getInstance() {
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

bool SpriteFrameCache::load(const std::string& plist, const std::string* textureFile, Texture2D* texture) {
    static const char* const where = "SpriteFrameCache::addSpriteFramesWithFile";
    TraceEvent ev("asset");
    ev.field("kind", "pack").field("name", plist);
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
    if (packs_.count(full)) {
        ev.field("found", true);
        return true;
    }

    PValue root;
    const std::string text = fu->getStringFromFile(full);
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
    if (meta && meta->type != PValue::T::DICT) meta = nullptr;
    if (const PValue* fmt = meta ? meta->find("format") : nullptr) {
        int format = static_cast<int>(number(fmt, -1));
        if (format < 0 || format > 3) {
            failed();
            log("%s: texture pack %s has format %d, which is not one of 0 to 3", where, plist.c_str(), format);
            return false;
        }
    }

    RefPtr<Texture2D> sheet(texture);
    if (!sheet) {
        std::string sheetName;
        if (textureFile) {
            sheetName = *textureFile;
        } else {
            for (const char* k : {"realTextureFileName", "textureFileName"}) {
                const PValue* v = meta ? meta->find(k) : nullptr;
                if (v && v->type == PValue::T::STRING && !v->str.empty()) {
                    sheetName = FileUtils::isAbsolutePath(v->str) ? v->str : dirOf(full) + v->str;
                    break;
                }
            }
            if (sheetName.empty()) sheetName = withPngExtension(full);
        }
        std::string error = "not given";
        if (!sheetName.empty()) sheet = TextureCache::getInstance()->loadImage(sheetName, &error);
        if (!sheet) {
            failed();
            log("%s: sheet %s of texture pack %s %s", where, sheetName.c_str(), plist.c_str(), error.c_str());
            return false;
        }
    }

    Pack& pack = packs_[full];
    pack.asked = plist;
    pack.texture = sheet;
    int skipped = 0;
    std::string firstSkipped;
    for (auto& [name, entry] : frames->dict) {
        FrameData fd;
        if (!readFrame(entry, fd)) {
            if (!skipped++) firstSkipped = name;
            continue;
        }
        SpriteFrame* f = SpriteFrame::createWithTexture(sheet.get(), fd.rect, fd.rotated, fd.offset, fd.original);
        f->setName(name);
        frames_[name] = Entry{f, full};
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
    std::erase_if(packs_, [this](auto& kv) {
        return std::none_of(frames_.begin(), frames_.end(), [&kv](auto& f) { return f.second.pack == kv.first; });
    });
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    if (frame->getName().empty()) frame->setName(name);
    frames_[name] = Entry{frame, ""};
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { frames_.erase(name); }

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
    for (auto& [name, e] : frames_)
        if (e.pack == key) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace eng
