#include "platform/mapi/error.h"

namespace orn::mapi {

std::u16string HexCode(uint32_t code) {
    std::u16string text(8, u'0');
    for (size_t index = 8; index-- > 0; code >>= 4) text[index] = u"0123456789ABCDEF"[code & 0xF];
    return text;
}

std::u16string HexBytes(std::string_view bytes) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        hex += kDigits[static_cast<unsigned char>(byte) >> 4];
        hex += kDigits[static_cast<unsigned char>(byte) & 15];
    }
    return hex;
}

void Fail(long result, std::u16string_view call) {
    throw EMapiError(u"MAPI-Aufruf " + std::u16string(call) + u" ist fehlgeschlagen (Fehlercode 0x" +
                         HexCode(static_cast<uint32_t>(result)) + u").",
                     static_cast<int32_t>(result));
}

void Check(long result, std::u16string_view call) {
    if (result < 0) Fail(result, call);
}

}  // namespace orn::mapi
