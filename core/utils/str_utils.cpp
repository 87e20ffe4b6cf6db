#include "core/utils/str_utils.h"

namespace orn {

std::u16string TOrnStrUtils::GetLValue(std::u16string_view S, char16_t Separator) {
    return std::u16string(S.substr(0, S.find(Separator)));
}

std::u16string TOrnStrUtils::GetRValue(std::u16string_view S, char16_t Separator) {
    const size_t at = S.find(Separator);
    return at == S.npos ? u"" : std::u16string(S.substr(at + 1));
}

}  // namespace orn
