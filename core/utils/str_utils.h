#pragma once

#include <string>
#include <string_view>

namespace orn {

class TOrnStrUtils {
public:
    // The text before the first separator; all of it when there is none.
    static std::u16string GetLValue(std::u16string_view S, char16_t Separator);
    // The text behind the first separator; empty when there is none.
    static std::u16string GetRValue(std::u16string_view S, char16_t Separator);
};

}  // namespace orn
