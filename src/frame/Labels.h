// The texts the scenes' number labels show (scores padded with zeros, a round's clock) and the
// copy of a label that a button's pressed image carries.
#pragma once

#include <optional>
#include <string>

namespace eng {
class Label;
}

namespace labels {

// `value` with zeros in front up to `digits` places (1 to 4); none for any other count. The
// zeros are chosen on the signed value, so -5 in 3 places reads "00-5".
std::optional<std::string> padded(int value, int digits);

// Minutes and seconds with a colon between, each at least two digits: 125 reads "02:05".
std::string minutesSeconds(int seconds);

// A new label with the same text, font, box, alignments, colours and position; null when the
// engine cannot make it.
eng::Label* copyOf(const eng::Label& label);

}  // namespace labels
