// Numbers in texts, read and written by the hosts' rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/system.h"

namespace orn {

// The integer at the front of the text, behind blanks and a sign; hexadecimal behind "$", "x" or "0x". Reading stops
// before the digit that would make the number larger than `largest`. 0 when there is none.
int64_t LeadingInteger(std::u16string_view text, int64_t largest);

struct TLeadingFloat {
    double Value;
    size_t Length;  // where reading stopped
};

// The number at the front of the text, with "." as its decimal point. 0 when there is none.
TLeadingFloat LeadingFloat(std::u16string_view text);

// By a picture such as "#,##0.0#": "0" is a digit, "#" a digit where needed, "," asks for thousands separators, and
// text before or behind the digits is copied. An empty picture gives up to 15 significant digits.
std::u16string FormatFloat(std::u16string_view picture, double value, const TFormatSettings& settings);

}  // namespace orn
