/*
 * Formats numbers and times as label text, and duplicates a label property by property. The text
 * functions keep no state and leave setting the label to the caller.
 */
#include "frame/Labels.h"

#include <cstdio>

#include "engine/Label.h"

namespace labels {

std::optional<std::string> padded(int value, int digits) {
    // Rows are digits - 1, columns the value's length - 1: 42 with digits 4 takes "00%d" and gives
    // 0042. Longer values are never cut.
    static const char* const kFormats[4][4] = {
        {"%d", "%d", "%d", "%d"},
        {"0%d", "%d", "%d", "%d"},
        {"00%d", "0%d", "%d", "%d"},
        {"000%d", "00%d", "0%d", "%d"},
    };
    if (digits < 1 || digits > 4) return std::nullopt;
    int column = value <= 9 ? 0 : value <= 99 ? 1 : value <= 999 ? 2 : 3;
    char buf[32];
    std::snprintf(buf, sizeof buf, kFormats[digits - 1][column], value);
    return std::string(buf);
}

std::string minutesSeconds(int seconds) {
    int minutes = seconds / 60;
    int rest = seconds % 60;
    // Minutes may pass two digits: 6000 seconds gives 100:00.
    const char* fmt = minutes <= 9 ? (rest <= 9 ? "0%d:0%d" : "0%d:%d") : (rest <= 9 ? "%d:0%d" : "%d:%d");
    char buf[48];
    std::snprintf(buf, sizeof buf, fmt, minutes, rest);
    return buf;
}

eng::Label* copyOf(const eng::Label& label) {
    eng::Label* copy =
        eng::Label::createWithTTF(label.getTTFConfig(), label.getString(), label.getHorizontalAlignment());
    if (!copy) return nullptr;
    copy->setDimensions(label.getDimensions());
    copy->setAlignment(label.getHorizontalAlignment(), label.getVerticalAlignment());
    copy->setColor(label.getColor());
    copy->setTextColor(label.getTextColor());
    // Only a label that has an outline gets one on its copy.
    if (label.getTTFConfig().outlineSize > 0) copy->enableOutline(label.getOutlineColor());
    copy->setPosition(label.getPosition());
    return copy;
}

}  // namespace labels
