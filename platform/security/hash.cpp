/*
 * Spells bytes as hexadecimal text; taking them as unsigned char keeps 0x80 and above from
 * indexing kDigits negatively.
 */
#include "platform/security/hash.h"

namespace orn {

std::string HexDigits(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (const unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

}  // namespace orn
