#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/runtime/date_time.h"

namespace orn {

// A value of any simple type, or an array of such values counted from 0. The default is Null.
struct TVariant
    : std::variant<std::monostate, bool, int32_t, double, TDateTime, std::u16string, std::vector<TVariant>> {
    using variant::variant;

    bool IsNull() const { return std::holds_alternative<std::monostate>(*this); }

    // Null gives the empty text; an array throws EConvertError.
    std::u16string ToText() const;
};

using TVariantArray = std::vector<TVariant>;

}  // namespace orn
