#include "spine/SkeletonData.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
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

bool toNumber(std::string_view s, double& out) {
    if (s.empty()) return false;
    std::string tmp(s);
    char* end = nullptr;
    out = std::strtod(tmp.c_str(), &end);
    return end == tmp.c_str() + tmp.size();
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

float num(const Value& obj, const char* key, float def = 0) {
    auto it = obj.FindMember(key);
    return it != obj.MemberEnd() && it->value.IsNumber() ? static_cast<float>(it->value.GetDouble()) : def;
}

std::string str(const Value& obj, const char* key, const std::string& def = "") {
    auto it = obj.FindMember(key);
    return it != obj.MemberEnd() && it->value.IsString()
               ? std::string(it->value.GetString(), it->value.GetStringLength())
               : def;
}

// The latest key time anywhere under an animation: every timeline (bones, slots, deform,
// constraints, events, draw order, in old and new layouts) keeps its keys as objects with an
// optional "time" (absent means 0), so a walk over the whole tree finds them all.
double latestKey(const Value& v) {
    double t = 0;
    if (v.IsObject()) {
        for (auto& m : v.GetObject()) {
            if (m.value.IsNumber() && std::string_view(m.name.GetString()) == "time")
                t = std::max(t, m.value.GetDouble());
            else if (m.value.IsObject() || m.value.IsArray())
                t = std::max(t, latestKey(m.value));
        }
    } else if (v.IsArray()) {
        for (auto& e : v.GetArray())
            if (e.IsObject() || e.IsArray()) t = std::max(t, latestKey(e));
    }
    return t;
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
    SkeletonData* d = parse(fu->getStringFromFile(jsonPath), fu->getStringFromFile(atlasPath), error);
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
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError()) {
        error = std::string(rapidjson::GetParseError_En(doc.GetParseError())) + " at offset " +
                std::to_string(doc.GetErrorOffset());
        return false;
    }
    if (!doc.IsObject()) {
        error = "the document is not an object";
        return false;
    }

    if (auto it = doc.FindMember("skeleton"); it != doc.MemberEnd() && it->value.IsObject()) {
        x_ = num(it->value, "x");
        y_ = num(it->value, "y");
        width_ = num(it->value, "width");
        height_ = num(it->value, "height");
    }

    auto bonesIt = doc.FindMember("bones");
    if (bonesIt == doc.MemberEnd() || !bonesIt->value.IsArray() || bonesIt->value.Empty()) {
        error = "no bones";
        return false;
    }
    for (auto& b : bonesIt->value.GetArray()) {
        if (!b.IsObject() || str(b, "name").empty()) {
            error = "a bone without a name";
            return false;
        }
        BoneData bd;
        bd.name = str(b, "name");
        bd.x = num(b, "x");
        bd.y = num(b, "y");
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

    if (auto it = doc.FindMember("slots"); it != doc.MemberEnd()) {
        if (!it->value.IsArray()) {
            error = "'slots' is not an array";
            return false;
        }
        for (auto& s : it->value.GetArray()) {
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
        for (auto& sm : slotsObj.GetObject()) {
            std::string slotName(sm.name.GetString(), sm.name.GetStringLength());
            int slot = findSlot(slotName);
            if (slot < 0) {
                error = "skin '" + name + "' names an unknown slot '" + slotName + "'";
                return false;
            }
            if (!sm.value.IsObject()) {
                error = "skin '" + name + "' slot '" + slotName + "' is not an object";
                return false;
            }
            for (auto& am : sm.value.GetObject()) {
                if (!am.value.IsObject()) continue;
                AttachmentData a;
                a.name = std::string(am.name.GetString(), am.name.GetStringLength());
                a.type = str(am.value, "type", "region");
                std::string regionName = str(am.value, "name", a.name);
                a.path = str(am.value, "path", regionName);
                a.width = num(am.value, "width");
                a.height = num(am.value, "height");
                // Meshes keep their size only as nonessential data; the region knows it too.
                if (a.width == 0 && a.height == 0)
                    if (const AtlasRegion* r = atlas_.findRegion(a.path)) {
                        a.width = static_cast<float>(r->originalWidth);
                        a.height = static_cast<float>(r->originalHeight);
                    }
                skin.attachments[{slot, a.name}] = std::move(a);
            }
        }
        skins_.push_back(std::move(skin));
        return true;
    };
    if (auto it = doc.FindMember("skins"); it != doc.MemberEnd()) {
        if (it->value.IsObject()) {  // before 3.8: {"default": {slot: {...}}}
            for (auto& m : it->value.GetObject())
                if (!readSkin(std::string(m.name.GetString(), m.name.GetStringLength()), m.value)) return false;
        } else if (it->value.IsArray()) {  // 3.8 on: [{"name": "default", "attachments": {...}}]
            for (auto& s : it->value.GetArray()) {
                if (!s.IsObject() || str(s, "name").empty()) {
                    error = "a skin without a name";
                    return false;
                }
                auto att = s.FindMember("attachments");
                if (att == s.MemberEnd()) {
                    skins_.push_back(SkinData{str(s, "name"), {}});
                    continue;
                }
                if (!readSkin(str(s, "name"), att->value)) return false;
            }
        } else {
            error = "'skins' is neither an object nor an array";
            return false;
        }
    }

    if (auto it = doc.FindMember("animations"); it != doc.MemberEnd()) {
        if (!it->value.IsObject()) {
            error = "'animations' is not an object";
            return false;
        }
        for (auto& m : it->value.GetObject()) {
            if (!m.value.IsObject()) {
                error = "animation '" + std::string(m.name.GetString()) + "' is not an object";
                return false;
            }
            animations_.push_back(
                AnimationData{std::string(m.name.GetString(), m.name.GetStringLength()),
                              static_cast<float>(latestKey(m.value))});
        }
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
