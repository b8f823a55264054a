/*
 * Turns the text of an atlas and of a skeleton JSON into one SkeletonData object that nodes can
 * share, and samples its keyed values. load resolves both paths and looks in the cache; on a miss
 * it calls parse, which reads the atlas first and then the JSON. readJson goes through the
 * sections in a fixed order (bones, constraints, slots, skins, linked meshes, animations), because
 * later ones turn names into indices or pointers into the earlier ones. A reader returns false
 * with `error` filled when the data cannot be used, and parse then deletes the half-built object.
 * Content that is understood but not applied is collected through note instead, and the load goes
 * on.
 */
#include "spine/SkeletonData.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "engine/FileUtils.h"

namespace eng {

namespace {

using Value = rapidjson::Value;

using CacheKey = std::pair<std::string, std::string>;
// Shared by load, ~SkeletonData and cachedCount. The pointers are plain ones without a retain, so
// the cache does not keep data alive; the destructor takes the entry out. The key is the pair of
// resolved paths, JSON first. No lock guards the map, so its users have to stay on one thread.
std::map<CacheKey, SkeletonData*>& cache() {
    static std::map<CacheKey, SkeletonData*> c;
    return c;
}

// Stripping '\r' matters as much as the blanks: lines are cut at '\n', so a file with CRLF line
// ends leaves one on each line, and a blank line would not count as empty. The result points into
// the text of `s` and must not outlive it.
std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// Without this a UTF-8 byte order mark at the start of an atlas would become part of the first
// page's name, as trim does not remove it.
std::string_view skipBom(std::string_view s) {
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    return s;
}

// Gives one part more than there are commas, so empty parts count: "1,,2" yields "1", "", "2", and
// an empty text yields one empty part. Callers rely on this when they compare the number of parts.
std::vector<std::string_view> splitValues(std::string_view v) {
    std::vector<std::string_view> out;
    while (true) {
        size_t c = v.find(',');
        // With no comma left c is npos, and substr(0, npos) takes the whole remainder, so the last
        // value is pushed before the loop breaks.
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
    // Needed because strtod reads nothing from an empty text, which puts `end` at the start and
    // also at the end of the string: the test below would accept it as 0.
    if (s.empty()) return false;
    // strtod needs a terminated string, which a view into the middle of the atlas text is not.
    std::string tmp(s);
    char* end = nullptr;
    out = std::strtod(tmp.c_str(), &end);
    // The end test demands that the whole text was used, so "12px" fails though strtod reads 12
    // from it. `out` has been written by then even when the result is false.
    return end == tmp.c_str() + tmp.size() && std::isfinite(out) && std::fabs(out) <= kMaxMagnitude;
}

// Reads exactly n comma-separated numbers.
bool numbers(std::string_view value, size_t n, double* out) {
    auto parts = splitValues(value);
    // Too many values fail just as too few do. When a later value is bad, the earlier ones are
    // already in `out`, so callers must not use it after false.
    if (parts.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!toNumber(parts[i], out[i])) return false;
    return true;
}

// Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3,
// since the cast cuts towards zero. The argument has to fit an int, which toNumber's limit ensures
// for atlas values.
int toInt(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }

// Member lookup and iteration without comparing RapidJSON's member iterators, which clang
// warns about in C++20 (their operators are ambiguous once reversed).
// One walk over the members (HasMember and [] were two), the first of that name.
const Value* member(const Value& obj, const char* key) {
    // Null for something that is not an object lets callers look up a key in an element of an
    // array without testing its type first.
    if (!obj.IsObject()) return nullptr;
    const size_t n = std::strlen(key);
    auto first = obj.MemberBegin();
    for (rapidjson::SizeType i = 0; i < obj.MemberCount(); ++i) {
        const Value& name = first[i].name;
        // Compares length and bytes, because a JSON name may itself contain a zero character,
        // where a C string comparison would stop early.
        if (name.GetStringLength() == n && std::memcmp(name.GetString(), key, n) == 0) return &first[i].value;
    }
    return nullptr;
}

// Walks the members in file order until `f` returns false, and passes that false on; an empty
// object gives true. `obj` must be an object, which callers test before. `f` has to fill `error`
// itself when it stops the walk on a failure.
template <class F>
bool eachMember(const Value& obj, F&& f) {
    auto first = obj.MemberBegin();
    for (rapidjson::SizeType i = 0; i < obj.MemberCount(); ++i)
        if (!f(first[i])) return false;
    return true;
}

// Also used for string values, not just names. The view points into the RapidJSON document and is
// good only while that lives, so names that are kept are copied into a std::string.
std::string_view nameOf(const Value& name) { return {name.GetString(), name.GetStringLength()}; }

// A number of the file, which must be finite and within kMaxMagnitude: 1e39 as a float is
// infinity, and the drawing would hand it on. `field` names it for the error.
bool num(const Value& obj, const char* key, float& out, const std::string& field, std::string& error) {
    const Value* v = member(obj, key);
    // A value that is missing or of another type is not an error: `out` keeps what the caller put
    // there, which is how defaults work throughout. False is left for a number that is out of
    // range.
    if (!v || !v->IsNumber()) return true;
    double d = v->GetDouble();
    if (!std::isfinite(d) || std::fabs(d) > kMaxMagnitude) {
        error = "field '" + field + "." + key + "' is out of range (" + std::to_string(d) + ")";
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

// A value of another type reads like a missing one. Callers use the "" this gives to mean that no
// name was written, for example for a root bone's parent.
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
    // The pointers go into the parsed document, which is not changed during the walk, so they stay
    // good while the vector grows.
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
                    // `latest` starts at 0, so negative key times cannot bring it below that, and
                    // a tree without any "time" gives 0. Keys at 0.5, 2 and 1.25 give 2, whichever
                    // order the stack visits them in.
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
    // With duplicate names the first one wins. The position found serves as the item's identity
    // elsewhere (bone, slot, constraint, region), so the vectors must not be reordered once
    // indices into them were handed out.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return static_cast<int>(i);
    return -1;
}

template <class T>
const T* byName(const std::vector<T>& items, std::string_view name) {
    // The pointer goes into the vector itself and is lost when the vector grows; take it only once
    // the list is complete.
    int i = indexByName(items, name);
    return i < 0 ? nullptr : &items[static_cast<size_t>(i)];
}

// A colour written as hex digits RRGGBB or RRGGBBAA; false for anything else.
bool hexColor(std::string_view s, Rgba& out) {
    if (s.size() != 6 && s.size() != 8) return false;
    // Six digits leave the fourth channel at 1, which is opaque.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < s.size() / 2; ++i) {
        int v = 0;
        for (size_t k = 0; k < 2; ++k) {
            char ch = s[2 * i + k];
            int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        // Two digits make 0 to 255, scaled to 0 to 1: "80" is 8 * 16 + 0 = 128, about 0.502. `out`
        // is written after the last digit has passed, so a bad text leaves it as it was.
        c[i] = static_cast<float>(v) / 255;
    }
    out = Rgba{c[0], c[1], c[2], c[3]};
    return true;
}

bool color(const Value& obj, const char* key, Rgba& out, const std::string& field, std::string& error) {
    const Value* v = member(obj, key);
    if (!v) return true;
    // Stricter than num: a colour may be missing, keeping `out`, but one that is there and is not
    // a proper hex string fails the load.
    if (!v->IsString() || !hexColor(nameOf(*v), out)) {
        error = "field '" + field + "." + key + "' is not a colour";
        return false;
    }
    return true;
}

// An array of numbers, each finite and within kMaxMagnitude.
bool numArray(const Value& obj, const char* key, std::vector<float>& out, const std::string& field,
              std::string& error) {
    // Clearing first makes a missing key give an empty array and true; the caller then decides
    // whether empty will do, as readAttachment does for meshes.
    out.clear();
    const Value* v = member(obj, key);
    if (!v) return true;
    if (!v->IsArray()) {
        error = "field '" + field + "." + key + "' is not an array";
        return false;
    }
    out.reserve(v->Size());
    for (const Value& e : v->GetArray()) {
        // NAN stands in for an element that is not a number, so that the single test below rejects
        // wrong types and bad values alike.
        double d = e.IsNumber() ? e.GetDouble() : NAN;
        if (!std::isfinite(d) || std::fabs(d) > kMaxMagnitude) {
            error = "field '" + field + "." + key + "' holds something other than a number in range";
            return false;
        }
        out.push_back(static_cast<float>(d));
    }
    return true;
}

bool boolean(const Value& obj, const char* key, bool def) {
    const Value* v = member(obj, key);
    return v && v->IsBool() ? v->GetBool() : def;
}

// Shared by the "inherit" and "transform" fields, which use the same words. An empty or unknown
// word gives Normal.
Inherit inheritOf(std::string_view s) {
    if (s == "onlyTranslation") return Inherit::OnlyTranslation;
    if (s == "noRotationOrReflection") return Inherit::NoRotationOrReflection;
    if (s == "noScale") return Inherit::NoScale;
    if (s == "noScaleOrReflection") return Inherit::NoScaleOrReflection;
    return Inherit::Normal;
}

// One curve of the key at `k` to the next. 3.x: "stepped", [c1, c2, c3, c4] or curve c1 with
// c2, c3, c4 beside it, all fractions of the interval; 4.x: "stepped" or per channel cx1, cy1,
// cx2, cy2 in time and value. Fractions are kept in `pending` until the next key is known.
struct PendingCurve {
    // Tells readKeys that `c` holds fractions it still has to turn into times and values.
    // readCurve resets it for each key.
    bool fraction = false;
    float c[4] = {0, 0, 1, 1};
};

bool readCurve(const Value& key, int generation, CurveKeys& out, size_t k, PendingCurve& pending,
               const std::string& field, std::string& error) {
    const Value* c = member(key, "curve");
    out.kinds[k] = CurveKeys::Linear;
    pending.fraction = false;
    // No curve, or one of a shape not known here, means straight interpolation; false is kept for
    // a number out of range.
    if (!c) return true;
    if (c->IsString()) {
        if (nameOf(*c) == "stepped") out.kinds[k] = CurveKeys::Stepped;
        return true;
    }
    std::vector<float> nums;
    if (c->IsNumber()) {
        float c1 = 0, c2 = 0, c3 = 1, c4 = 1;
        // Members that are missing keep their defaults, so a key with just "curve": 0.25 gives the
        // control points (0.25, 0) and (1, 1).
        if (!num(key, "curve", c1, field, error) || !num(key, "c2", c2, field, error) ||
            !num(key, "c3", c3, field, error) || !num(key, "c4", c4, field, error))
            return false;
        nums = {c1, c2, c3, c4};
    } else if (c->IsArray()) {
        if (!numArray(key, "curve", nums, field, error)) return false;
    } else {
        return true;
    }
    size_t ch = static_cast<size_t>(out.channels);
    out.kinds[k] = CurveKeys::Bezier;
    // The 4.x form needs four numbers per channel: a translate key with x and y carries eight.
    // They are already times and values, so they go straight to where sample reads them, channel
    // after channel within the key's block.
    if (generation >= 4 && nums.size() >= 4 * ch) {
        std::copy(nums.begin(), nums.begin() + static_cast<long>(4 * ch), out.beziers.begin() + static_cast<long>(k * 4 * ch));
    } else if (nums.size() >= 4) {
        // One set of four fractions serves all channels of the key. The next key's time and values
        // are needed to scale it, and they have not been read yet.
        pending.fraction = true;
        std::copy(nums.begin(), nums.begin() + 4, pending.c);
    } else {
        out.kinds[k] = CurveKeys::Linear;
    }
    return true;
}

// Reads keys of `channels` values named by `names` (a value missing takes `defaults`, or with
// `copyFrom` >= 0 for it the value of that channel). False with `error` for a bad number.
bool readKeys(const Value& arr, int generation, int channels, const char* const* names, const float* defaults,
              const int* copyFrom, CurveKeys& out, const std::string& field, std::string& error,
              const std::function<bool(const Value&, size_t)>& extra = {}) {
    if (!arr.IsArray()) {
        error = "field '" + field + "' is not an array of keys";
        return false;
    }
    // The arrays are sized up front so that key k and channel c are found by arithmetic: the value
    // at k * ch + c, its four curve numbers at (k * ch + c) * 4. Three keys of two channels take 6
    // values and 24 curve numbers, whether or not a key has a curve.
    size_t n = arr.Size(), ch = static_cast<size_t>(channels);
    out.channels = channels;
    out.times.assign(n, 0);
    out.values.assign(n * ch, 0);
    out.kinds.assign(n, CurveKeys::Linear);
    out.beziers.assign(n * ch * 4, 0);
    std::vector<PendingCurve> pending(n);
    size_t k = 0;
    for (const Value& key : arr.GetArray()) {
        if (!key.IsObject()) {
            error = "field '" + field + "' has a key that is not an object";
            return false;
        }
        if (!num(key, "time", out.times[k], field, error)) return false;
        // sample searches the times by halving, which needs them ascending. Equal times are let
        // through: two keys at one moment make a jump.
        if (k > 0 && out.times[k] < out.times[k - 1]) {
            error = "field '" + field + "' has keys out of time order";
            return false;
        }
        for (size_t c = 0; c < ch; ++c) {
            float v = defaults[c];
            // The channel copied from must have a lower number than c, as its value for this key
            // has to be stored already.
            if (copyFrom && copyFrom[c] >= 0 && !member(key, names[c])) v = out.values[k * ch + static_cast<size_t>(copyFrom[c])];
            // rotate keys: "value" from 4.0 on, "angle" before
            if (names[c][0] == '@') {
                // "@" asks for either name. num leaves `v` alone for the missing one, so the two
                // calls read whichever is there; if a key has both, "angle" is read last and wins.
                if (!num(key, "value", v, field, error) || !num(key, "angle", v, field, error)) return false;
            } else if (!num(key, names[c], v, field, error)) {
                return false;
            }
            out.values[k * ch + c] = v;
        }
        if (!readCurve(key, generation, out, k, pending[k], field, error)) return false;
        // Runs once per key in file order, after the key's values and curve are stored. Callbacks
        // that append to their own vectors thereby end up with one element per key.
        if (extra && !extra(key, k)) return false;
        ++k;
    }
    // 3.x turns the short way between rotation keys: written so here, keys are read as 4.x's.
    if (generation < 4 && names[0][0] == '@')
        for (size_t i = 1; i < n; ++i) {
            // Each key is compared with the one before it as already rewritten. Keys 0, 350, 340
            // become 0, -10, -20: 350 lies 350 ahead, less one full turn is -10; 340 lies 350
            // ahead of -10, which gives -20. This has to come before the fractions are converted
            // below, because they scale the difference between neighbouring values.
            float d = out.values[i] - out.values[i - 1];
            out.values[i] = out.values[i - 1] + d - 360 * std::round(d / 360);
        }
    // Stops before the last key: it has no interval to scale, and sample returns its value without
    // looking at its curve.
    for (size_t i = 0; i + 1 < n; ++i) {
        if (!pending[i].fraction) continue;
        float t0 = out.times[i], t1 = out.times[i + 1];
        for (size_t c = 0; c < ch; ++c) {
            float v0 = out.values[i * ch + c], v1 = out.values[(i + 1) * ch + c];
            float* b = &out.beziers[(i * ch + c) * 4];
            const float* f = pending[i].c;
            // Fractions of the interval become absolute positions. From time 1 to 3 and value 10
            // to 20, the fractions 0.25, 0, 0.75, 1 become the points (1.5, 10) and (2.5, 20), the
            // same form the 4.x numbers have.
            b[0] = t0 + f[0] * (t1 - t0), b[1] = v0 + f[1] * (v1 - v0);
            b[2] = t0 + f[2] * (t1 - t0), b[3] = v0 + f[3] * (v1 - v0);
        }
    }
    return true;
}

}  // namespace

// Placement, colour and (for meshes) geometry of one attachment.
bool readAttachment(const Value& v, AttachmentData& a, const std::string& field, std::string& error) {
    // False is kept for a number or colour that cannot be used, which fails the whole load. A mesh
    // whose geometry does not fit together returns true with `drawable` off, so one bad mesh does
    // not cost the skeleton.
    if (!num(v, "x", a.x, field, error) || !num(v, "y", a.y, field, error) ||
        !num(v, "rotation", a.rotation, field, error) || !num(v, "scaleX", a.scaleX, field, error) ||
        !num(v, "scaleY", a.scaleY, field, error) || !color(v, "color", a.color, field, error))
        return false;
    if (a.type == "region") {
        a.drawable = true;
        return true;
    }
    // Just the names are noted here, since the parent may stand further on in the file.
    // resolveMeshes copies its geometry once the skins are complete.
    if (a.type == "linkedmesh") {
        a.parentMesh = str(v, "parent");
        a.parentSkin = str(v, "skin", "default");
        return true;
    }
    if (a.type != "mesh") return true;
    std::vector<float> tris, verts;
    if (!numArray(v, "uvs", a.uvs, field, error) || !numArray(v, "triangles", tris, field, error) ||
        !numArray(v, "vertices", verts, field, error))
        return false;
    size_t n = a.uvs.size() / 2;
    a.vertexCount = static_cast<int>(n);
    // The limit of 65535 vertices comes from the triangle indices, which are stored as 16-bit
    // numbers. They are read as floats, which are exact for whole numbers of this size, and
    // checked to be whole and below n before the cast.
    bool ok = a.uvs.size() % 2 == 0 && n > 0 && n <= 65535 && tris.size() % 3 == 0 && !tris.empty();
    for (float t : tris) ok = ok && t >= 0 && t < static_cast<float>(n) && t == std::floor(t);
    if (ok) {
        a.triangles.reserve(tris.size());
        for (float t : tris) a.triangles.push_back(static_cast<uint16_t>(t));
    }
    // The array's length tells the two layouts apart: plain meshes have x and y per vertex. A
    // weighted vertex takes one number plus four for each bone, at least five with one bone, so a
    // mesh weighted throughout is longer than 2 * n.
    if (ok && verts.size() == 2 * n) {
        a.vertices = std::move(verts);
    } else if (ok) {
        // Weighted: per vertex a count, then bone, x, y, weight for each.
        a.weighted = true;
        // `i` is the read position in `verts`. Its bound is tested ahead of each read, because the
        // counts come from the file and may point past the end.
        size_t i = 0;
        for (size_t k = 0; k < n && ok; ++k) {
            ok = i < verts.size() && verts[i] >= 0 && verts[i] <= 1000 && verts[i] == std::floor(verts[i]);
            if (!ok) break;
            int count = static_cast<int>(verts[i++]);
            // weightBones keeps the counts between the bone indices, and weights gets x, y and
            // weight for each bone. A vertex on bones 3 and 5 adds 2, 3, 5 to the first and six
            // floats to the second. Readers have to walk both from the start, as resolveMeshes
            // does with the first.
            a.weightBones.push_back(count);
            for (int j = 0; j < count && ok; ++j) {
                ok = i + 4 <= verts.size() && verts[i] >= 0 && verts[i] == std::floor(verts[i]);
                if (!ok) break;
                a.weightBones.push_back(static_cast<int>(verts[i]));
                a.weights.insert(a.weights.end(), {verts[i + 1], verts[i + 2], verts[i + 3]});
                i += 4;
            }
        }
        // Numbers left over mean the counts did not match the vertices, so the mesh counts as
        // malformed too.
        ok = ok && i == verts.size();
    }
    a.drawable = ok;
    if (!ok) {
        // Removes what was read up to the fault, so that no half-filled list stays behind. The
        // attachment itself remains in the skin and can still be found by name.
        a.triangles.clear(), a.vertices.clear(), a.weightBones.clear(), a.weights.clear();
        a.weighted = false;
    }
    return true;
}

// --- keyed values

bool CurveKeys::sample(float t, float* out) const {
    size_t n = times.size(), ch = static_cast<size_t>(channels);
    // Before the first key the timeline has no say: false, with `out` untouched, tells the caller
    // to keep the value it has.
    if (n == 0 || t < times[0]) return false;
    // upper_bound finds the first key later than t, and the one before it is in force. For times
    // 0, 1, 1, 2 and t = 1 that is index 2, so of two keys at the same time the later one counts.
    // The subtraction cannot go below zero, since t is not before times[0].
    size_t i = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    const float* v0 = &values[i * ch];
    // The last key holds from its time on. This also keeps the code below from reading past the
    // arrays.
    if (i + 1 >= n || kinds[i] == Stepped) {
        std::copy(v0, v0 + ch, out);
        return true;
    }
    const float* v1 = &values[(i + 1) * ch];
    float t0 = times[i], t1 = times[i + 1];
    if (t1 <= t0) {
        std::copy(v1, v1 + ch, out);
        return true;
    }
    if (kinds[i] == Linear) {
        // f runs from 0 to 1 over the interval: between 10 at time 1 and 20 at time 2, t = 1.25
        // gives f = 0.25 and the value 12.5.
        float f = (t - t0) / (t1 - t0);
        for (size_t c = 0; c < ch; ++c) out[c] = v0[c] + (v1[c] - v0[c]) * f;
        return true;
    }
    // Each channel has control times of its own, so the curve parameter has to be found for each
    // one separately.
    for (size_t c = 0; c < ch; ++c) {
        const float* b = &beziers[(i * ch + c) * 4];
        // Control times kept inside the interval make the curve's time run one way, so the
        // parameter where it reaches `t` is found by halving.
        float x1 = std::clamp(b[0], t0, t1), x2 = std::clamp(b[2], t0, t1);
        float lo = 0, hi = 1, s = 0.5f;
        // Twenty halvings bring s to about a millionth of the true parameter. A fixed number of
        // steps gives every sample the same cost.
        for (int it = 0; it < 20; ++it) {
            s = (lo + hi) / 2;
            float u = 1 - s;
            float x = u * u * u * t0 + 3 * u * u * s * x1 + 3 * u * s * s * x2 + s * s * s * t1;
            (x < t ? lo : hi) = s;
        }
        float u = 1 - s;
        // The value uses the same s with the control values b[1] and b[3]. Unlike the times these
        // are not clamped, so a curve may swing beyond the values of its two keys.
        out[c] = u * u * u * v0[c] + 3 * u * u * s * b[1] + 3 * u * s * s * b[3] + s * s * s * v1[c];
    }
    return true;
}

// --- atlas

const AtlasRegion* Atlas::findRegion(std::string_view name) const { return byName(regions, name); }

// -1 when the atlas has no such region. Of regions that share a name the first is found.
int Atlas::findRegionIndex(std::string_view name) const { return indexByName(regions, name); }

// Reads line by line: a line without a colon names a page or a region, one with a colon is a
// property of the latest of these, and a blank line makes the next name a page. `out` is cleared
// at the start and may be partly filled when the result is false.
bool parseAtlas(std::string_view text, Atlas& out, std::string& error) {
    out = Atlas();
    text = skipBom(text);
    bool pageNext = true;  // the first line, and the first after a blank one, names a page
    bool inRegion = false;
    bool hasOrig = false;
    // Closes the region being read, if one is open. It runs at each name, at each blank line and
    // after the last line, because only then is it known that no original size will follow; the
    // packed size is used in its place.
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
    // The <= gives a text without a final line break its last line, and an empty text one empty
    // line. It ends because pos moves past the size: for "a\nb", of size 3, it takes the values 0,
    // 2 and 4.
    for (size_t pos = 0; pos <= text.size();) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        lines.push_back(trim(text.substr(pos, nl - pos)));
        pos = nl + 1;
    }
    int lineNo = 0;
    for (std::string_view line : lines) {
        // Counts from 1 and includes blank lines, so the number in an error matches what an editor
        // shows.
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
                // The latest page is the region's. One exists by now, because pageNext starts out
                // true and the first name therefore made a page.
                out.regions.back().page = static_cast<int>(out.pages.size()) - 1;
                inRegion = true;
                hasOrig = false;
            }
            continue;
        }
        // Refusing this also guards the page branch below, which takes pages.back() and needs a
        // page to be there.
        if (pageNext) {
            error = "line " + std::to_string(lineNo) + ": a property where a page name belongs";
            return false;
        }
        std::string_view key = trim(line.substr(0, colon));
        std::string_view value = trim(line.substr(colon + 1));
        double v[4];
        // Returns false so that a caller can fill `error` and leave in one `return bad()`.
        auto bad = [&] {
            error = "line " + std::to_string(lineNo) + ": bad '" + std::string(key) + "' value '" +
                    std::string(value) + "'";
            return false;
        };
        if (inRegion) {
            AtlasRegion& r = out.regions.back();
            // Two generations of keys are read here: "bounds" and "offsets" pack into one line
            // what "xy", "size", "offset" and "orig" spread over four. Unknown keys are passed
            // over without an error.
            if (key == "bounds") {
                if (!numbers(value, 4, v)) return bad();
                r.x = toInt(v[0]), r.y = toInt(v[1]), r.width = toInt(v[2]), r.height = toInt(v[3]);
            } else if (key == "offsets") {
                if (!numbers(value, 4, v)) return bad();
                r.offsetX = static_cast<float>(v[0]), r.offsetY = static_cast<float>(v[1]);
                r.originalWidth = toInt(v[2]), r.originalHeight = toInt(v[3]);
                // Keeps finishRegion from overwriting the original size with the packed one.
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
                // Accepts the words as well as a plain number of degrees: "true" is 90, "false" is
                // 0, and "270" is taken as it stands.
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
            // No region has been named since the page, so the property is the page's own. "size"
            // occurs for both, and inRegion decides which one it means.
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
    // The last region often has no blank line after it, and would otherwise be left without an
    // original size.
    finishRegion();
    if (out.pages.empty()) {
        error = "no page";
        return false;
    }
    return true;
}

// --- skeleton data

const AttachmentData* SkinData::find(int slot, std::string_view name) const {
    // The same name may stand for different attachments in different slots, so the slot is part of
    // the key. Null when the skin has nothing there.
    auto it = attachments.find({slot, std::string(name)});
    return it == attachments.end() ? nullptr : &it->second;
}

SkeletonData::~SkeletonData() {
    // Data made by parse alone was never put in the cache and has nothing to remove.
    if (!cached_) return;
    auto it = cache().find(cacheKey_);
    // Removes the entry only if it points at this object, so that the entry of another object
    // under the same key survives.
    if (it != cache().end() && it->second == this) cache().erase(it);
}

size_t SkeletonData::cachedCount() { return cache().size(); }

SkeletonData* SkeletonData::parse(std::string_view jsonText, std::string_view atlasText, std::string& error) {
    auto* d = new SkeletonData();
    std::string atlasError;
    // The atlas comes first because reading the skins looks up region indices in it.
    if (!parseAtlas(atlasText, d->atlas_, atlasError)) {
        error = "atlas not valid: " + atlasError;
        // Nothing else holds the object yet, so it is deleted directly; autorelease comes only
        // after both texts have been read.
        delete d;
        return nullptr;
    }
    if (!d->readJson(jsonText, error)) {
        error = "json not valid: " + error;
        delete d;
        return nullptr;
    }
    // The caller gets a pointer it does not own and has to retain it to keep it, as
    // SkeletonAnimation notes for its data_.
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
    // The resolved paths are the key, so two names that lead to the same files share one object.
    // On a hit the object keeps the file names it was first loaded under.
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
    // A failed load leaves no entry behind, so the next call reads the files again.
    if (!d) return nullptr;
    d->jsonFile_ = jsonFile;
    d->atlasFile_ = atlasFile;
    // The destructor needs both the key and the flag to take the entry out; without them the cache
    // would hold a pointer to freed memory.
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
        std::string version = str(*sk, "spine");
        // Looks at the first digit alone: "4.1.23" gives 4, "3.8.99" gives 3, as does a missing
        // version. It must be known before the animations are read, since readKeys and readCurve
        // choose their layout by it.
        generation_ = !version.empty() && version[0] >= '4' && version[0] <= '9' ? 4 : 3;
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
        std::string bf = "bones." + bd.name;
        if (!num(b, "x", bd.x, bf, error) || !num(b, "y", bd.y, bf, error) ||
            !num(b, "rotation", bd.rotation, bf, error) || !num(b, "scaleX", bd.scaleX, bf, error) ||
            !num(b, "scaleY", bd.scaleY, bf, error) || !num(b, "shearX", bd.shearX, bf, error) ||
            !num(b, "shearY", bd.shearY, bf, error) || !num(b, "length", bd.length, bf, error))
            return false;
        // The newest field is tried first; the two old switches count only when neither word is
        // there, and each is on when missing.
        if (member(b, "inherit"))  // 4.2 on
            bd.inherit = inheritOf(str(b, "inherit"));
        else if (member(b, "transform"))  // 3.5 to 4.1
            bd.inherit = inheritOf(str(b, "transform"));
        else {  // before 3.5: two switches
            bool rot = boolean(b, "inheritRotation", true), scale = boolean(b, "inheritScale", true);
            bd.inherit = !rot && !scale ? Inherit::OnlyTranslation
                         : !rot         ? Inherit::NoRotationOrReflection
                         : !scale       ? Inherit::NoScale
                                        : Inherit::Normal;
        }
        std::string parent = str(b, "parent");
        if (!parent.empty()) {
            // Searches just the bones read so far, so a parent has a lower index than its
            // children, and a pass in index order meets parents first. A bone naming itself or a
            // later bone fails here.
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

    // Needs the complete bone list for its names, and has to run before the animations, which look
    // up constraints and event defaults.
    if (!readConstraints(&doc, error)) return false;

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
            // A missing bone name ends here as well: it reads as "", and no bone has an empty
            // name.
            sd.bone = indexByName(bones_, bone);
            if (sd.bone < 0) {
                error = "slot '" + sd.name + "' is on an unknown bone '" + bone + "'";
                return false;
            }
            sd.attachment = str(s, "attachment");
            if (!color(s, "color", sd.color, "slots." + sd.name, error)) return false;
            std::string blend = str(s, "blend");
            // A missing or unknown word draws as Normal.
            sd.blend = blend == "additive" ? SlotBlend::Additive
                       : blend == "multiply" ? SlotBlend::Multiply
                       : blend == "screen"   ? SlotBlend::Screen
                                             : SlotBlend::Normal;
            slots_.push_back(std::move(sd));
        }
    }

    // slot name -> attachment name -> attachment
    auto readSkin = [this, &error](const std::string& name, const Value& slotsObj) {
        // Reads one skin for both file layouts below. The skin is added to skins_ only after all
        // its slots were read without error.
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
                // An entry that is not an object is skipped without an error; the walk goes on
                // with the next.
                if (!am.value.IsObject()) return true;
                AttachmentData a;
                a.name = std::string(nameOf(am.name));
                a.type = str(am.value, "type", "region");
                // The region is found by "path", else "name", else the attachment's own key. For
                // the key "head" with "name": "head-front" and no path, the region is "head-front"
                // while a.name stays "head", the name that slots and animation keys use.
                std::string regionName = str(am.value, "name", a.name);
                a.path = str(am.value, "path", regionName);
                std::string field = "skins." + name + "." + slotName + "." + a.name;
                if (!num(am.value, "width", a.width, field, error) || !num(am.value, "height", a.height, field, error))
                    return false;
                if (!readAttachment(am.value, a, field, error)) return false;
                // -1 when the atlas lacks the region. That does not fail the load; the attachment
                // is kept with that index.
                a.region = atlas_.findRegionIndex(a.path);
                if (a.type == "clipping") note("clipping attachments are drawn unclipped");
                else if (a.type == "mesh" && !a.drawable) note("mesh '" + a.name + "' is malformed and not drawn");
                // Meshes keep their size only as nonessential data; the region knows it too.
                if (a.width == 0 && a.height == 0)
                    if (const AtlasRegion* r = atlas_.findRegion(a.path)) {
                        a.width = static_cast<float>(r->originalWidth);
                        a.height = static_cast<float>(r->originalHeight);
                    }
                // The key copies a.name before the assignment moves `a` away. A second entry of
                // the same slot and name replaces the first.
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
                    // Kept although empty, so that findSkin still knows the name.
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

    // Waits for all skins, as a linked mesh may name a parent in a later one. From here on skins_
    // must not grow: the attachment keys of the animations point into it.
    resolveMeshes();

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
            // The duration is the latest key of the whole tree, including timelines that are noted
            // as not applied. An animation whose longest part is a deform timeline therefore keeps
            // its full length.
            if (!latestKey(m.value, latest, "animations." + name, error)) return false;
            AnimationData anim;
            anim.name = name;
            anim.duration = static_cast<float>(latest);
            if (!readAnimation(name, &m.value, anim, error)) return false;
            animations_.push_back(std::move(anim));
            return true;
        });
    }
    return true;
}

void SkeletonData::note(const std::string& what) {
    // Each message is kept once, so a hundred animations with the same unapplied key kind add one
    // entry.
    if (std::find(unsupported_.begin(), unsupported_.end(), what) == unsupported_.end()) unsupported_.push_back(what);
}

void SkeletonData::resolveMeshes() {
    for (SkinData& skin : skins_)
        for (auto& [key, a] : skin.attachments) {
            if (a.type != "linkedmesh") continue;
            // The parent is looked up in the same slot as the linked mesh. The skin it names may
            // be another one, and is "default" when the file gives none.
            const SkinData* ps = findSkin(a.parentSkin);
            const AttachmentData* p = ps ? ps->find(key.first, a.parentMesh) : nullptr;
            // The parent must be a mesh with geometry of its own; a chain through another linked
            // mesh is not followed. That makes the result independent of the order in which this
            // loop meets the meshes.
            if (!p || p->type != "mesh" || !p->drawable) {
                note("linked mesh '" + a.name + "' has no drawable parent and is not drawn");
                continue;
            }
            // The geometry is copied, so the two meshes share nothing afterwards. Region, colour
            // and name stay the linked mesh's own, which is how it shows another picture on the
            // same shape.
            a.vertexCount = p->vertexCount, a.weighted = p->weighted, a.uvs = p->uvs, a.triangles = p->triangles;
            a.vertices = p->vertices, a.weightBones = p->weightBones, a.weights = p->weights;
            a.drawable = true;
            if (a.width == 0 && a.height == 0) a.width = p->width, a.height = p->height;
        }
    // Weighted meshes name bones by index: out of range they are not drawn.
    int nb = static_cast<int>(bones_.size());
    // A second pass, after the copying, so that linked meshes are tested along with the others.
    for (SkinData& skin : skins_)
        for (auto& [key, a] : skin.attachments) {
            if (!a.weighted || !a.drawable) continue;
            // Walks the list of counts and indices: 2, 3, 5, 1, 0 is a vertex on bones 3 and 5,
            // then one on bone 0. readAttachment made sure that the counts match the list and that
            // no index is negative.
            for (size_t i = 0; i < a.weightBones.size();) {
                int count = a.weightBones[i++];
                for (int j = 0; j < count; ++j, ++i)
                    if (a.weightBones[i] >= nb) a.drawable = false;
            }
            if (!a.drawable) note("mesh '" + a.name + "' is weighted to a bone the skeleton lacks and is not drawn");
        }
}

bool SkeletonData::readConstraints(const void* docPtr, std::string& error) {
    const Value& doc = *static_cast<const Value*>(docPtr);
    auto boneList = [&](const Value& c, const std::string& field, std::vector<int>& out) {
        const Value* list = member(c, "bones");
        // A missing list is no error here and leaves `out` empty. The ik branch rejects that
        // itself; a transform constraint may have none.
        if (list && list->IsArray())
            for (const Value& b : list->GetArray()) {
                int i = b.IsString() ? indexByName(bones_, nameOf(b)) : -1;
                if (i < 0) {
                    error = "'" + field + "' names an unknown bone";
                    return false;
                }
                out.push_back(i);
            }
        return true;
    };
    auto targetOf = [&](const Value& c, const std::string& field, int& out) {
        out = indexByName(bones_, str(c, "target"));
        if (out < 0) error = "'" + field + "' has an unknown target bone";
        return out >= 0;
    };
    if (const Value* ik = member(doc, "ik"); ik && ik->IsArray())
        for (const Value& c : ik->GetArray()) {
            if (!c.IsObject()) continue;
            IkConstraintData d;
            d.name = str(c, "name");
            std::string f = "ik." + d.name;
            float order = 0;
            if (!num(c, "order", order, f, error) || !boneList(c, f, d.bones) || !targetOf(c, f, d.target) ||
                !num(c, "mix", d.mix, f, error) || !num(c, "softness", d.softness, f, error))
                return false;
            // With two bones the second must be the direct child of the first, in that order.
            if (d.bones.empty() || d.bones.size() > 2 ||
                (d.bones.size() == 2 && bones_[static_cast<size_t>(d.bones[1])].parent != d.bones[0])) {
                error = "'" + f + "' needs one bone, or a bone and its child";
                return false;
            }
            d.order = static_cast<int>(order);
            d.bend = boolean(c, "bendPositive", true) ? 1 : -1;
            d.compress = boolean(c, "compress", false), d.stretch = boolean(c, "stretch", false);
            d.uniform = boolean(c, "uniform", false);
            ik_.push_back(std::move(d));
        }
    if (const Value* tc = member(doc, "transform"); tc && tc->IsArray())
        for (const Value& c : tc->GetArray()) {
            if (!c.IsObject()) continue;
            TransformConstraintData d;
            d.name = str(c, "name");
            std::string f = "transform." + d.name;
            float order = 0;
            if (!num(c, "order", order, f, error) || !boneList(c, f, d.bones) || !targetOf(c, f, d.target) ||
                !num(c, "rotation", d.rotation, f, error) || !num(c, "x", d.x, f, error) ||
                !num(c, "y", d.y, f, error) || !num(c, "scaleX", d.scaleX, f, error) ||
                !num(c, "scaleY", d.scaleY, f, error) || !num(c, "shearY", d.shearY, f, error))
                return false;
            d.order = static_cast<int>(order);
            // One old name is enough to read the constraint in the 3.x way. The four old mixes are
            // spread over the six channels rotate, x, y, scaleX, scaleY, shearY: rotateMix 0.5 and
            // translateMix 0 alone give 0.5, 0, 0, 1, 1, 1.
            if (member(c, "rotateMix") || member(c, "translateMix") || member(c, "scaleMix") || member(c, "shearMix")) {
                float r = 1, t = 1, sc = 1, sh = 1;  // 3.x names
                if (!num(c, "rotateMix", r, f, error) || !num(c, "translateMix", t, f, error) ||
                    !num(c, "scaleMix", sc, f, error) || !num(c, "shearMix", sh, f, error))
                    return false;
                float m[6] = {r, t, t, sc, sc, sh};
                std::copy(m, m + 6, d.mix);
            } else {
                const char* names[6] = {"mixRotate", "mixX", "mixY", "mixScaleX", "mixScaleY", "mixShearY"};
                for (int i = 0; i < 6; ++i) {
                    // Must come before num, which leaves the value alone when the name is missing:
                    // mixX 0.3 without mixY gives 0.3 for both.
                    if (i == 2 || i == 4) d.mix[i] = d.mix[i - 1];  // y follows x unless given
                    if (!num(c, names[i], d.mix[i], f, error)) return false;
                }
            }
            d.local = boolean(c, "local", false), d.relative = boolean(c, "relative", false);
            transforms_.push_back(std::move(d));
        }
    if (const Value* p = member(doc, "path"); p && p->IsArray() && !p->Empty())
        note("path constraints are not applied");
    if (const Value* p = member(doc, "physics"); p && p->IsArray() && !p->Empty())
        note("physics constraints are not applied");
    if (const Value* ev = member(doc, "events"); ev && ev->IsObject())
        eachMember(*ev, [&](const auto& m) {
            EventKey e;
            e.name = std::string(nameOf(m.name));
            if (m.value.IsObject()) {
                const Value* i = member(m.value, "int");
                if (i && i->IsInt()) e.intValue = i->GetInt();
                num(m.value, "float", e.floatValue, "events", error);
                e.stringValue = str(m.value, "string");
            }
            // Values written once for the skeleton; readAnimation starts each event key from them.
            eventDefaults_[e.name] = e;
            return true;
        });
    return true;
}

namespace {
const char* const kXY[] = {"x", "y"};
const char* const kValue[] = {"value"};
// The marker readKeys tests for. It also switches on the turning the short way for 3.x files.
const char* const kRotate[] = {"@"};  // "value", or "angle" before 4.0
// Six long, for the six mixes of a transform timeline; narrower timelines use the first values.
const float kZero[] = {0, 0, 0, 0, 0, 0};
const float kOne[] = {1, 1, 1, 1, 1, 1};
}  // namespace

bool SkeletonData::readAnimation(const std::string& name, const void* valuePtr, AnimationData& out,
                                 std::string& error) {
    const Value& anim = *static_cast<const Value*>(valuePtr);
    const std::string base = "animations." + name;
    // Reads one array of keys into a new timeline and appends it, or returns null with `error`
    // filled and nothing appended. The pointer goes into out.timelines and is good only until the
    // next push.
    auto push = [&](Timeline::Type type, int target, const Value& keys, int channels, const char* const* names,
                    const float* defs, const std::string& field, const int* copyFrom = nullptr,
                    const std::function<bool(const Value&, size_t)>& extra = {}) -> Timeline* {
        Timeline t;
        t.type = type;
        t.target = target;
        if (!readKeys(keys, generation_, channels, names, defs, copyFrom, t.keys, field, error, extra)) return nullptr;
        out.timelines.push_back(std::move(t));
        return &out.timelines.back();
    };

    if (const Value* bones = member(anim, "bones"); bones && bones->IsObject()) {
        bool ok = eachMember(*bones, [&](const auto& bm) {
            int bone = indexByName(bones_, nameOf(bm.name));
            std::string bf = base + ".bones." + std::string(nameOf(bm.name));
            // An unknown bone fails the load, while an unknown kind of timeline further down is
            // just noted.
            if (bone < 0) {
                error = "'" + bf + "' is not a bone of the skeleton";
                return false;
            }
            if (!bm.value.IsObject()) return true;
            return eachMember(bm.value, [&](const auto& tm) {
                std::string_view kind = nameOf(tm.name);
                std::string f = bf + "." + std::string(kind);
                if (kind == "rotate") return push(Timeline::Rotate, bone, tm.value, 1, kRotate, kZero, f) != nullptr;
                if (kind == "translate") return push(Timeline::Translate, bone, tm.value, 2, kXY, kZero, f) != nullptr;
                if (kind == "scale") return push(Timeline::Scale, bone, tm.value, 2, kXY, kOne, f) != nullptr;
                if (kind == "shear") return push(Timeline::Shear, bone, tm.value, 2, kXY, kZero, f) != nullptr;
                // The one-axis timelines differ only in type and default, so a table serves them:
                // offsets and shears default to 0, scales to 1.
                struct One {
                    const char* name;
                    Timeline::Type type;
                    const float* def;
                };
                static const One kOnes[] = {{"translatex", Timeline::TranslateX, kZero}, {"translatey", Timeline::TranslateY, kZero},
                                            {"scalex", Timeline::ScaleX, kOne},           {"scaley", Timeline::ScaleY, kOne},
                                            {"shearx", Timeline::ShearX, kZero},          {"sheary", Timeline::ShearY, kZero}};
                for (const One& o : kOnes)
                    if (kind == o.name) return push(o.type, bone, tm.value, 1, kValue, o.def, f) != nullptr;
                note("bone timelines of kind '" + std::string(kind) + "' are not applied");
                return true;
            });
        });
        if (!ok) return false;
    }

    if (const Value* slots = member(anim, "slots"); slots && slots->IsObject()) {
        bool ok = eachMember(*slots, [&](const auto& sm) {
            int slot = findSlot(nameOf(sm.name));
            std::string sf = base + ".slots." + std::string(nameOf(sm.name));
            if (slot < 0) {
                error = "'" + sf + "' is not a slot of the skeleton";
                return false;
            }
            if (!sm.value.IsObject()) return true;
            return eachMember(sm.value, [&](const auto& tm) {
                std::string_view kind = nameOf(tm.name);
                std::string f = sf + "." + std::string(kind);
                // Tested before the kinds are told apart, because the attachment branch calls
                // GetArray directly, which needs an array.
                if (!tm.value.IsArray()) {
                    error = "field '" + f + "' is not an array of keys";
                    return false;
                }
                if (kind == "attachment") {
                    AttachmentKeys keys;
                    keys.slot = slot;
                    for (const Value& k : tm.value.GetArray()) {
                        if (!k.IsObject()) continue;
                        float t = 0;
                        if (!num(k, "time", t, f, error)) return false;
                        std::string att = str(k, "name");
                        keys.times.push_back(t);
                        // A null pointer empties the slot. It results from a missing name and also
                        // from a name that the default skin does not have in this slot.
                        keys.attachments.push_back(att.empty() ? nullptr : findAttachment(slot, att));
                    }
                    if (!std::is_sorted(keys.times.begin(), keys.times.end())) {
                        error = "field '" + f + "' has keys out of time order";
                        return false;
                    }
                    out.attachments.push_back(std::move(keys));
                    return true;
                }
                // Colours: sampled as channels from the hex strings of the keys.
                const char* colorKey = nullptr;
                // colorKey stays null for a kind that is not a colour. Of the two-colour kinds the
                // "light" colour is read and the dark one is not; the kinds without alpha use
                // three channels.
                Timeline::Type type = Timeline::Rgba4;
                int channels = 4;
                if (kind == "color" || kind == "rgba") colorKey = "color";
                else if (kind == "twoColor" || kind == "rgba2") colorKey = "light";
                else if (kind == "rgb") colorKey = "color", type = Timeline::Rgb3, channels = 3;
                else if (kind == "rgb2") colorKey = "light", type = Timeline::Rgb3, channels = 3;
                if (kind == "alpha") return push(Timeline::Alpha1, slot, tm.value, 1, kValue, kOne, f) != nullptr;
                if (!colorKey) {
                    note("slot timelines of kind '" + std::string(kind) + "' are not applied");
                    return true;
                }
                static const char* const kNone[] = {"-", "-", "-", "-"};
                std::vector<Rgba> cols;
                Timeline* t = push(type, slot, tm.value, channels, kNone, kOne, f, nullptr, [&](const Value& k, size_t) {
                    Rgba c;
                    if (!color(k, colorKey, c, f, error)) return false;
                    cols.push_back(c);
                    return true;
                });
                if (!t) return false;
                size_t ch = static_cast<size_t>(channels);
                for (size_t i = 0; i < cols.size() && i < t->keys.times.size(); ++i) {
                    const float vals[4] = {cols[i].r, cols[i].g, cols[i].b, cols[i].a};
                    for (size_t c = 0; c < ch; ++c) t->keys.values[i * ch + c] = vals[c];
                }
                return true;
            });
        });
        if (!ok) return false;
    }

    // One reader for both groups, as they share the lookup by name and the error; `ik` picks the
    // list and the layout. A group that is missing counts as read.
    auto constraintKeys = [&](const char* key, bool ik) {
        const Value* group = member(anim, key);
        if (!group || !group->IsObject()) return true;
        return eachMember(*group, [&](const auto& cm) {
            std::string cname(nameOf(cm.name));
            std::string f = base + "." + key + "." + cname;
            int index = ik ? indexByName(ik_, cname) : indexByName(transforms_, cname);
            if (index < 0) {
                error = "'" + f + "' is not a constraint of the skeleton";
                return false;
            }
            if (ik) {
                static const char* const kIk[] = {"mix", "softness"};
                static const float kIkDef[] = {1, 0};
                // Bend direction and flags are switches that cannot be interpolated, so they stay
                // outside the channels, in vectors with one element per key.
                std::vector<int8_t> bend;
                std::vector<uint8_t> flags;
                Timeline* t = push(Timeline::Ik, index, cm.value, 2, kIk, kIkDef, f, nullptr, [&](const Value& k, size_t) {
                    bend.push_back(boolean(k, "bendPositive", true) ? 1 : -1);
                    // Bit 1 is compress and bit 2 is stretch; both together give 3.
                    flags.push_back(static_cast<uint8_t>((boolean(k, "compress", false) ? 1 : 0) |
                                                         (boolean(k, "stretch", false) ? 2 : 0)));
                    return true;
                });
                if (!t) return false;
                t->bend = std::move(bend);
                t->ikFlags = std::move(flags);
                return true;
            }
            // Decided for the whole timeline: one key with an old name makes all its keys be read
            // by the old names.
            bool old = false;
            if (cm.value.IsArray())
                for (const Value& k : cm.value.GetArray())
                    old = old || member(k, "rotateMix") || member(k, "translateMix") || member(k, "scaleMix") ||
                          member(k, "shearMix");
            if (old) {
                // translateMix and scaleMix stand twice so that one number fills both the x and
                // the y channel.
                static const char* const kOld[] = {"rotateMix", "translateMix", "translateMix", "scaleMix", "scaleMix", "shearMix"};
                return push(Timeline::Transform, index, cm.value, 6, kOld, kOne, f) != nullptr;
            }
            static const char* const kNew[] = {"mixRotate", "mixX", "mixY", "mixScaleX", "mixScaleY", "mixShearY"};
            // For each channel the one it copies when its own name is missing: mixY takes mixX
            // (1), mixScaleY takes mixScaleX (3), and -1 means the default.
            static const int kCopy[] = {-1, -1, 1, -1, 3, -1};
            return push(Timeline::Transform, index, cm.value, 6, kNew, kOne, f, kCopy) != nullptr;
        });
    };
    if (!constraintKeys("ik", true) || !constraintKeys("transform", false)) return false;
    for (const char* k : {"path", "paths", "physics"})
        if (member(anim, k)) note("path and physics constraint keys are not applied");
    if (member(anim, "deform") || member(anim, "attachments")) note("deform keys are not applied");

    const Value* order = member(anim, "drawOrder");
    if (!order) order = member(anim, "draworder");
    if (order && order->IsArray()) {
        size_t n = slots_.size();
        for (const Value& k : order->GetArray()) {
            if (!k.IsObject()) continue;
            DrawOrderKey key;
            if (!num(k, "time", key.time, base + ".drawOrder", error)) return false;
            const Value* offsets = member(k, "offsets");
            if (offsets && offsets->IsArray() && !offsets->Empty()) {
                // Maps a position to the slot drawn there, with -1 for a position still free.
                // Without offsets key.order stays empty.
                std::vector<int> placed(n, -1);
                std::vector<bool> moved(n, false);
                for (const Value& o : offsets->GetArray()) {
                    int slot = findSlot(str(o, "slot"));
                    float off = 0;
                    if (!num(o, "offset", off, base + ".drawOrder", error)) return false;
                    // The offset counts from the slot's own index, its place in the setup order.
                    long to = static_cast<long>(slot) + static_cast<long>(off);
                    // slot < 0 is tested first, so that moved is not indexed with -1. A position
                    // taken twice or a slot moved twice is refused, which leaves as many free
                    // positions as unmoved slots for the loop below.
                    if (slot < 0 || to < 0 || to >= static_cast<long>(n) || placed[static_cast<size_t>(to)] >= 0 ||
                        moved[static_cast<size_t>(slot)]) {
                        error = "field '" + base + ".drawOrder' moves a slot out of the order";
                        return false;
                    }
                    placed[static_cast<size_t>(to)] = slot;
                    moved[static_cast<size_t>(slot)] = true;
                }
                // The unmoved slots fill the gaps in their old order. With four slots and slot 0
                // moved by 2, position 2 holds 0 and the rest take 1, 2 and 3: the order becomes
                // 1, 2, 0, 3.
                size_t next = 0;
                for (size_t i = 0; i < n; ++i) {
                    if (placed[i] >= 0) continue;
                    while (moved[next]) ++next;
                    placed[i] = static_cast<int>(next++);
                }
                key.order = std::move(placed);
            }
            out.drawOrder.push_back(std::move(key));
        }
        // Keys out of order are sorted here rather than refused as for other timelines. The stable
        // sort keeps keys of the same time in file order.
        std::stable_sort(out.drawOrder.begin(), out.drawOrder.end(), [](auto& a, auto& b) { return a.time < b.time; });
    }

    if (const Value* events = member(anim, "events"); events && events->IsArray()) {
        for (const Value& k : events->GetArray()) {
            if (!k.IsObject()) continue;
            std::string ename = str(k, "name");
            auto def = eventDefaults_.find(ename);
            // Starts from the skeleton's event of that name, or from an empty one, and replaces
            // just what the key itself gives. A key with only "int" keeps the default float and
            // string.
            EventKey e = def != eventDefaults_.end() ? def->second : EventKey{};
            e.name = ename;
            if (!num(k, "time", e.time, base + ".events", error)) return false;
            if (const Value* i = member(k, "int"); i && i->IsInt()) e.intValue = i->GetInt();
            if (!num(k, "float", e.floatValue, base + ".events", error)) return false;
            if (member(k, "string")) e.stringValue = str(k, "string");
            out.events.push_back(std::move(e));
        }
        // Stable, so that events at the same time stay in the order the file lists them.
        std::stable_sort(out.events.begin(), out.events.end(), [](auto& a, auto& b) { return a.time < b.time; });
    }
    return true;
}

int SkeletonData::findSlot(std::string_view name) const { return indexByName(slots_, name); }

const AnimationData* SkeletonData::findAnimation(std::string_view name) const { return byName(animations_, name); }

const SkinData* SkeletonData::findSkin(std::string_view name) const { return byName(skins_, name); }

const AttachmentData* SkeletonData::findAttachment(int slot, std::string_view name) const {
    // Looks in the "default" skin alone. An attachment that exists in another skin only gives
    // null, as does a skeleton without a default skin.
    const SkinData* skin = findSkin("default");
    return skin ? skin->find(slot, name) : nullptr;
}

}  // namespace eng
