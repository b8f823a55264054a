/*
 * Turns the text of a house-ads catalogue into texts and a bounded list of units in one streaming
 * pass. RapidJSON sends its parse events to a handler, which uses the nesting depth and the last
 * key to decide which values count. A unit's fields gather in optionals and become an AdsStruct
 * when its object closes. readCatalogue runs the parse and hands the result over only if it
 * succeeded.
 */
#include "promo/Catalogue.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <climits>
#include <cstdint>

namespace promo {

namespace {

// The document as a stream of events; the rest is skipped, nothing kept past maxUnits units.
class CatalogueReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, CatalogueReader> {
public:
    explicit CatalogueReader(size_t maxUnits) : maxUnits_(maxUnits) {}
    Catalogue out;
    bool tooDeep = false;

    bool StartObject() {
        if (!open()) return false;
        if (depth_ == 1) rootIsObject_ = true;
        // Depth 1 is the root object, 2 the "ads" array and 3 a unit in it, so an object nested
        // inside a unit (depth 4 or more) starts nothing.
        if (depth_ == 3 && inAds_) startUnit();
        key_.clear();
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        if (depth_ == 3 && inUnit_) endUnit();
        return close();
    }
    bool StartArray() {
        if (!open()) return false;
        // Only the first array under a root-level "ads" is read; adsSeen_ stays set, so a later
        // one is passed over.
        if (depth_ == 2 && rootIsObject_ && key_ == "ads" && !adsSeen_) inAds_ = adsSeen_ = true;
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        if (depth_ == 2) inAds_ = false;
        return close();
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        key_.assign(text, length);
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        std::string value(text, length);
        if (depth_ == 1 && rootIsObject_) {
            takeOnce(key_ == "title_id", out.titleID, value);
            takeOnce(key_ == "title_en", out.titleEN, value);
            takeOnce(key_ == "desc_id", out.descriptionID, value);
            takeOnce(key_ == "desc_en", out.descriptionEN, value);
        } else if (unitLevel()) {
            takeOnce(key_ == "name_unit", name_, value);
            takeOnce(key_ == "url_image", picture_, value);
        }
        return true;
    }
    // Numbers: "id_unit" counts when it fits in 32 bits, "clickable" when it fits in 64.
    bool Int(int v) { return number(v, true, true); }
    // 3000000000 is too large for an id, yet it still sets clickable to true.
    bool Uint(unsigned v) { return number(v, v <= unsigned(INT_MAX), true); }
    bool Int64(int64_t v) { return number(v, false, true); }
    bool Uint64(uint64_t v) { return number(static_cast<int64_t>(v), false, v <= uint64_t(INT64_MAX)); }

private:
    bool open() {
        // Sixteen levels pass and the seventeenth is refused. Returning false makes RapidJSON stop
        // with an error, and tooDeep tells that stop from a syntax error.
        if (depth_ >= kMaxCatalogueNesting) {
            tooDeep = true;
            return false;
        }
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }
    bool unitLevel() const { return inUnit_ && depth_ == 3; }
    template <class T>
    static void takeOnce(bool match, std::optional<T>& slot, const T& value) {
        if (match && !slot) slot = value;
    }
    bool number(int64_t v, bool fitsInt, bool fitsInt64) {
        if (!unitLevel()) return true;
        if (key_ == "id_unit" && fitsInt) takeOnce(true, id_, static_cast<int>(v));
        if (key_ == "clickable" && fitsInt64) takeOnce(true, clickable_, v != 0);
        return true;
    }
    void startUnit() {
        inUnit_ = true;
        id_.reset();
        clickable_.reset();
        name_.reset();
        picture_.reset();
    }
    void endUnit() {
        inUnit_ = false;
        // Counted before the bound is tested, so unitsListed reaches the full number: with a bound
        // of 48 and 60 units in the file it ends at 60, with 48 kept.
        if (++out.unitsListed > maxUnits_) return;
        AdsStruct unit;
        // Ids 7, absent, 9 come out as 7, 7, 9; a first unit without an id gets 0.
        unit.idUnit = id_.value_or(previousId_);
        if (name_) {
            unit.nameUnit = *name_;
            unit.kind = std::string_view(unit.nameUnit).substr(0, 4) == "exit" ? ParviInternalAds::kKindExit
                                                                               : ParviInternalAds::kKindIcon;
        }
        if (clickable_) unit.clickable = *clickable_;
        if (picture_) unit.urlImage = *picture_;
        // Pushed together with the unit, after the same early return, so both vectors keep the
        // same length and index.
        out.hasPicture.push_back(picture_.has_value());
        previousId_ = unit.idUnit;
        out.units.push_back(std::move(unit));
    }

    size_t maxUnits_;
    int depth_ = 0;
    bool rootIsObject_ = false, inAds_ = false, adsSeen_ = false, inUnit_ = false;
    std::string key_;
    std::optional<int> id_;
    std::optional<bool> clickable_;
    std::optional<std::string> name_, picture_;
    int previousId_ = 0;
};

}  // namespace


CatalogueRead readCatalogue(std::string_view json, size_t maxUnits) {
    CatalogueRead read;
    CatalogueReader handler(maxUnits);
    rapidjson::MemoryStream bytes(json.data(), json.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(bytes);
    rapidjson::Reader reader;
    // Iterative: a hostile catalogue nested a hundred thousand deep must not exhaust the stack.
    rapidjson::ParseResult result = reader.Parse<rapidjson::kParseIterativeFlag>(in, handler);
    read.offset = result.Offset();
    // Tested first, since a refused level also makes the parse result an error.
    if (handler.tooDeep)
        read.error = CatalogueError::TooDeep;
    else if (result.IsError())
        read.error = CatalogueError::NotJson;
    else
        read.catalogue = std::move(handler.out);
    return read;
}

}  // namespace promo
