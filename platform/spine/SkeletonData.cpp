#include "spine/SkeletonData.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/FileUtils.h"

namespace eng {

namespace {

using Value = rapidjson::Value;

using CacheKey = std::pair<std::string, std::string>;
std::map<CacheKey, SkeletonData*>& cache() {
    static std::map<CacheKey, SkeletonData*> c;
    return c;
}

std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

std::string_view skipBom(std::string_view s) {
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    return s;
}

std::vector<std::string_view> splitValues(std::string_view v) {
    std::vector<std::string_view> out;
    while (true) {
        size_t c = v.find(',');
        out.push_back(trim(v.substr(0, c)));
        if (c == std::string_view::npos) break;
        v.remove_prefix(c + 1);
    }
    return out;
}

// Far beyond any picture or skeleton, yet small enough that sums and products of a few such
// numbers stay finite as floats and fit an int.
constexpr double kMaxMagnitude = 1 << 24;

// Only finite numbers within kMaxMagnitude: strtod also takes "nan", "inf" and 1e39, which
// would turn into infinities or undefined conversions further on.
bool toNumber(std::string_view s, double& out) {
    if (s.empty()) return false;
    std::string tmp(s);
    char* end = nullptr;
    out = std::strtod(tmp.c_str(), &end);
    return end == tmp.c_str() + tmp.size() && std::isfinite(out) && std::fabs(out) <= kMaxMagnitude;
}

// Reads exactly n comma-separated numbers.
bool numbers(std::string_view value, size_t n, double* out) {
    auto parts = splitValues(value);
    if (parts.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!toNumber(parts[i], out[i])) return false;
    return true;
}

int toInt(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }

// Member lookup and iteration without comparing RapidJSON's member iterators, which clang
// warns about in C++20 (their operators are ambiguous once reversed).
const Value* member(const Value& obj, const char* key) {
    if (!obj.IsObject() || !obj.HasMember(key)) return nullptr;
    return &obj[key];
}

template <class F>
bool eachMember(const Value& obj, F&& f) {
    auto first = obj.MemberBegin();
    for (rapidjson::SizeType i = 0; i < obj.MemberCount(); ++i)
        if (!f(first[i])) return false;
    return true;
}

std::string_view nameOf(const Value& name) { return {name.GetString(), name.GetStringLength()}; }

// A number of the file, which must be finite and within kMaxMagnitude: 1e39 as a float is
// infinity, and the drawing would hand it on. `field` names it for the error.
bool num(const Value& obj, const char* key, float& out, const std::string& field, std::string& error) {
    const Value* v = member(obj, key);
    if (!v || !v->IsNumber()) return true;
    double d = v->GetDouble();
    if (!std::isfinite(d) || std::fabs(d) > kMaxMagnitude) {
        error = "field '" + field + "." + key + "' is out of range (" + std::to_string(d) + ")";
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

std::string str(const Value& obj, const char* key, const std::string& def = "") {
    const Value* v = member(obj, key);
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : def;
}

// The latest key time anywhere under an animation: every timeline (bones, slots, deform,
// constraints, events, draw order, in old and new layouts) keeps its keys as objects with an
// optional "time" (absent means 0), so a walk over the whole tree finds them all. The walk
// keeps its own stack: a file may nest deeper than the thread's stack would take. False with
// `error` for a time that is not a finite number in range.
bool latestKey(const Value& root, double& latest, const std::string& field, std::string& error) {
    latest = 0;
    std::vector<const Value*> todo{&root};
    while (!todo.empty()) {
        const Value* v = todo.back();
        todo.pop_back();
        if (v->IsObject()) {
            auto first = v->MemberBegin();
            for (rapidjson::SizeType i = 0; i < v->MemberCount(); ++i) {
                const auto& m = first[i];
                if (m.value.IsNumber() && nameOf(m.name) == "time") {
                    double t = m.value.GetDouble();
                    if (!std::isfinite(t) || std::fabs(t) > kMaxMagnitude) {
                        error = "field '" + field + "' has a key time out of range (" + std::to_string(t) + ")";
                        return false;
                    }
                    latest = std::max(latest, t);
                } else if (m.value.IsObject() || m.value.IsArray()) {
                    todo.push_back(&m.value);
                }
            }
        } else if (v->IsArray()) {
            for (const Value& e : v->GetArray())
                if (e.IsObject() || e.IsArray()) todo.push_back(&e);
        }
    }
    return true;
}

// -1 when no element has that name.
template <class T>
int indexByName(const std::vector<T>& items, std::string_view name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return static_cast<int>(i);
    return -1;
}

template <class T>
const T* byName(const std::vector<T>& items, std::string_view name) {
    int i = indexByName(items, name);
    return i < 0 ? nullptr : &items[static_cast<size_t>(i)];
}

}  // namespace

// --- atlas

const AtlasRegion* Atlas::findRegion(std::string_view name) const { return byName(regions, name); }

bool parseAtlas(std::string_view text, Atlas& out, std::string& error) {
    out = Atlas();
    text = skipBom(text);
    bool pageNext = true;  // the first line, and the first after a blank one, names a page
    bool inRegion = false;
    bool hasOrig = false;
    auto finishRegion = [&] {
        if (!inRegion) return;
        AtlasRegion& r = out.regions.back();
        if (!hasOrig) {
            r.originalWidth = r.width;
            r.originalHeight = r.height;
        }
        inRegion = false;
    };
    std::vector<std::string_view> lines;
    for (size_t pos = 0; pos <= text.size();) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        lines.push_back(trim(text.substr(pos, nl - pos)));
        pos = nl + 1;
    }
    int lineNo = 0;
    for (std::string_view line : lines) {
        ++lineNo;
        if (line.empty()) {
            finishRegion();
            pageNext = true;
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            finishRegion();
            if (pageNext) {
                out.pages.push_back(AtlasPage{});
                out.pages.back().name = std::string(line);
                pageNext = false;
            } else {
                out.regions.push_back(AtlasRegion{});
                out.regions.back().name = std::string(line);
                out.regions.back().page = static_cast<int>(out.pages.size()) - 1;
                inRegion = true;
                hasOrig = false;
            }
            continue;
        }
        if (pageNext) {
            error = "line " + std::to_string(lineNo) + ": a property where a page name belongs";
            return false;
        }
        std::string_view key = trim(line.substr(0, colon));
        std::string_view value = trim(line.substr(colon + 1));
        double v[4];
        auto bad = [&] {
            error = "line " + std::to_string(lineNo) + ": bad '" + std::string(key) + "' value '" +
                    std::string(value) + "'";
            return false;
        };
        if (inRegion) {
            AtlasRegion& r = out.regions.back();
            if (key == "bounds") {
                if (!numbers(value, 4, v)) return bad();
                r.x = toInt(v[0]), r.y = toInt(v[1]), r.width = toInt(v[2]), r.height = toInt(v[3]);
            } else if (key == "offsets") {
                if (!numbers(value, 4, v)) return bad();
                r.offsetX = static_cast<float>(v[0]), r.offsetY = static_cast<float>(v[1]);
                r.originalWidth = toInt(v[2]), r.originalHeight = toInt(v[3]);
                hasOrig = true;
            } else if (key == "xy") {
                if (!numbers(value, 2, v)) return bad();
                r.x = toInt(v[0]), r.y = toInt(v[1]);
            } else if (key == "size") {
                if (!numbers(value, 2, v)) return bad();
                r.width = toInt(v[0]), r.height = toInt(v[1]);
            } else if (key == "orig") {
                if (!numbers(value, 2, v)) return bad();
                r.originalWidth = toInt(v[0]), r.originalHeight = toInt(v[1]);
                hasOrig = true;
            } else if (key == "offset") {
                if (!numbers(value, 2, v)) return bad();
                r.offsetX = static_cast<float>(v[0]), r.offsetY = static_cast<float>(v[1]);
            } else if (key == "rotate") {
                if (value == "true")
                    r.degrees = 90;
                else if (value == "false")
                    r.degrees = 0;
                else if (numbers(value, 1, v))
                    r.degrees = toInt(v[0]);
                else
                    return bad();
            } else if (key == "index") {
                if (!numbers(value, 1, v)) return bad();
                r.index = toInt(v[0]);
            }
            // split, pad and custom name/value pairs carry nothing a node needs
        } else {
            AtlasPage& p = out.pages.back();
            if (key == "size") {
                if (!numbers(value, 2, v)) return bad();
                p.width = toInt(v[0]), p.height = toInt(v[1]);
            } else if (key == "format") {
                p.format = std::string(value);
            } else if (key == "filter") {
                auto parts = splitValues(value);
                if (parts.size() != 2) return bad();
                p.minFilter = std::string(parts[0]);
                p.magFilter = std::string(parts[1]);
            } else if (key == "repeat") {
                p.repeat = std::string(value);
            } else if (key == "pma") {
                if (value != "true" && value != "false") return bad();
                p.pma = value == "true";
            }
        }
    }
    finishRegion();
    if (out.pages.empty()) {
        error = "no page";
        return false;
    }
    return true;
}

// --- skeleton data

const AttachmentData* SkinData::find(int slot, std::string_view name) const {
    auto it = attachments.find({slot, std::string(name)});
    return it == attachments.end() ? nullptr : &it->second;
}

SkeletonData::~SkeletonData() {
    if (!cached_) return;
    auto it = cache().find(cacheKey_);
    if (it != cache().end() && it->second == this) cache().erase(it);
}

size_t SkeletonData::cachedCount() { return cache().size(); }

SkeletonData* SkeletonData::parse(std::string_view jsonText, std::string_view atlasText, std::string& error) {
    auto* d = new SkeletonData();
    std::string atlasError;
    if (!parseAtlas(atlasText, d->atlas_, atlasError)) {
        error = "atlas not valid: " + atlasError;
        delete d;
        return nullptr;
    }
    if (!d->readJson(jsonText, error)) {
        error = "json not valid: " + error;
        delete d;
        return nullptr;
    }
    d->autorelease();
    return d;
}

SkeletonData* SkeletonData::load(const std::string& jsonFile, const std::string& atlasFile, std::string& error) {
    auto* fu = FileUtils::getInstance();
    std::string jsonPath = fu->fullPathForFilename(jsonFile);
    std::string atlasPath = fu->fullPathForFilename(atlasFile);
    if (jsonPath.empty()) {
        error = "json file not found";
        return nullptr;
    }
    if (atlasPath.empty()) {
        error = "atlas file not found";
        return nullptr;
    }
    CacheKey key{jsonPath, atlasPath};
    if (auto it = cache().find(key); it != cache().end()) return it->second;
    std::string json, atlas, why;
    if (!fu->readFile(jsonPath, json, &why)) {
        error = "json file cannot be read (" + why + ")";
        return nullptr;
    }
    if (!fu->readFile(atlasPath, atlas, &why)) {
        error = "atlas file cannot be read (" + why + ")";
        return nullptr;
    }
    SkeletonData* d = parse(json, atlas, error);
    if (!d) return nullptr;
    d->jsonFile_ = jsonFile;
    d->atlasFile_ = atlasFile;
    d->cacheKey_ = key;
    d->cached_ = true;
    cache()[key] = d;
    return d;
}

bool SkeletonData::readJson(std::string_view text, std::string& error) {
    text = skipBom(text);
    rapidjson::Document doc;
    // Iterative: a file nested a few hundred thousand deep would overflow the stack otherwise.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError()) {
        error = std::string(rapidjson::GetParseError_En(doc.GetParseError())) + " at offset " +
                std::to_string(doc.GetErrorOffset());
        return false;
    }
    if (!doc.IsObject()) {
        error = "the document is not an object";
        return false;
    }

    if (const Value* sk = member(doc, "skeleton"); sk && sk->IsObject()) {
        if (!num(*sk, "x", x_, "skeleton", error) || !num(*sk, "y", y_, "skeleton", error) ||
            !num(*sk, "width", width_, "skeleton", error) || !num(*sk, "height", height_, "skeleton", error))
            return false;
    }

    const Value* bones = member(doc, "bones");
    if (!bones || !bones->IsArray() || bones->Empty()) {
        error = "no bones";
        return false;
    }
    for (auto& b : bones->GetArray()) {
        if (!b.IsObject() || str(b, "name").empty()) {
            error = "a bone without a name";
            return false;
        }
        BoneData bd;
        bd.name = str(b, "name");
        if (!num(b, "x", bd.x, "bones." + bd.name, error) || !num(b, "y", bd.y, "bones." + bd.name, error))
            return false;
        std::string parent = str(b, "parent");
        if (!parent.empty()) {
            bd.parent = indexByName(bones_, parent);
            if (bd.parent < 0) {
                error = "bone '" + bd.name + "' has an unknown parent '" + parent + "'";
                return false;
            }
        } else if (!bones_.empty()) {
            error = "bone '" + bd.name + "' has no parent; only the first bone is the root";
            return false;
        }
        bones_.push_back(std::move(bd));
    }

    if (const Value* slots = member(doc, "slots")) {
        if (!slots->IsArray()) {
            error = "'slots' is not an array";
            return false;
        }
        for (auto& s : slots->GetArray()) {
            if (!s.IsObject() || str(s, "name").empty()) {
                error = "a slot without a name";
                return false;
            }
            SlotData sd;
            sd.name = str(s, "name");
            std::string bone = str(s, "bone");
            sd.bone = indexByName(bones_, bone);
            if (sd.bone < 0) {
                error = "slot '" + sd.name + "' is on an unknown bone '" + bone + "'";
                return false;
            }
            sd.attachment = str(s, "attachment");
            slots_.push_back(std::move(sd));
        }
    }

    // slot name -> attachment name -> attachment
    auto readSkin = [this, &error](const std::string& name, const Value& slotsObj) {
        if (!slotsObj.IsObject()) {
            error = "skin '" + name + "' is not an object";
            return false;
        }
        SkinData skin;
        skin.name = name;
        bool ok = eachMember(slotsObj, [&](const auto& sm) {
            std::string slotName(nameOf(sm.name));
            int slot = findSlot(slotName);
            if (slot < 0) {
                error = "skin '" + name + "' names an unknown slot '" + slotName + "'";
                return false;
            }
            if (!sm.value.IsObject()) {
                error = "skin '" + name + "' slot '" + slotName + "' is not an object";
                return false;
            }
            return eachMember(sm.value, [&](const auto& am) {
                if (!am.value.IsObject()) return true;
                AttachmentData a;
                a.name = std::string(nameOf(am.name));
                a.type = str(am.value, "type", "region");
                std::string regionName = str(am.value, "name", a.name);
                a.path = str(am.value, "path", regionName);
                std::string field = "skins." + name + "." + slotName + "." + a.name;
                if (!num(am.value, "width", a.width, field, error) || !num(am.value, "height", a.height, field, error))
                    return false;
                // Meshes keep their size only as nonessential data; the region knows it too.
                if (a.width == 0 && a.height == 0)
                    if (const AtlasRegion* r = atlas_.findRegion(a.path)) {
                        a.width = static_cast<float>(r->originalWidth);
                        a.height = static_cast<float>(r->originalHeight);
                    }
                skin.attachments[{slot, a.name}] = std::move(a);
                return true;
            });
        });
        if (!ok) return false;
        skins_.push_back(std::move(skin));
        return true;
    };
    if (const Value* skins = member(doc, "skins")) {
        if (skins->IsObject()) {  // before 3.8: {"default": {slot: {...}}}
            if (!eachMember(*skins, [&](const auto& m) { return readSkin(std::string(nameOf(m.name)), m.value); }))
                return false;
        } else if (skins->IsArray()) {  // 3.8 on: [{"name": "default", "attachments": {...}}]
            for (auto& s : skins->GetArray()) {
                if (!s.IsObject() || str(s, "name").empty()) {
                    error = "a skin without a name";
                    return false;
                }
                const Value* att = member(s, "attachments");
                if (!att) {
                    skins_.push_back(SkinData{str(s, "name"), {}});
                    continue;
                }
                if (!readSkin(str(s, "name"), *att)) return false;
            }
        } else {
            error = "'skins' is neither an object nor an array";
            return false;
        }
    }

    if (const Value* anims = member(doc, "animations")) {
        if (!anims->IsObject()) {
            error = "'animations' is not an object";
            return false;
        }
        return eachMember(*anims, [&](const auto& m) {
            std::string name(nameOf(m.name));
            if (!m.value.IsObject()) {
                error = "animation '" + name + "' is not an object";
                return false;
            }
            double latest = 0;
            if (!latestKey(m.value, latest, "animations." + name, error)) return false;
            animations_.push_back(AnimationData{name, static_cast<float>(latest)});
            return true;
        });
    }
    return true;
}

int SkeletonData::findSlot(std::string_view name) const { return indexByName(slots_, name); }

const AnimationData* SkeletonData::findAnimation(std::string_view name) const { return byName(animations_, name); }

const SkinData* SkeletonData::findSkin(std::string_view name) const { return byName(skins_, name); }

const AttachmentData* SkeletonData::findAttachment(int slot, std::string_view name) const {
    const SkinData* skin = findSkin("default");
    return skin ? skin->find(slot, name) : nullptr;
}

}  // namespace eng
