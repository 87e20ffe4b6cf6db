/*
 * Converts between UTF-16 and Windows-1252 bytes and changes case, whatever the process locale is.
 * Both ANSI functions first copy the text unit for unit, then correct the non-ASCII positions
 * through one table, built on first use and shared afterwards.
 */
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <array>

#include "platform/runtime/text.h"

namespace orn {
namespace {

// Like Windows, this gives the five unassigned bytes the character of their own value.
std::array<char16_t, 256> ReadCodePage1252() {
    std::array<char16_t, 256> characters;
    iconv_t converter = iconv_open("UTF-16LE", "CP1252");
    for (size_t i = 0; i < characters.size(); ++i) {
        // Set before the call because iconv writes nothing for a byte it rejects: 0x81 stays
        // U+0081, while 0x80 is overwritten with U+20AC.
        characters[i] = static_cast<char16_t>(i);
        char byte = static_cast<char>(i);
        char* in = &byte;
        char* out = reinterpret_cast<char*>(&characters[i]);
        size_t inLeft = 1;
        size_t outLeft = sizeof(char16_t);
        iconv(converter, &in, &inLeft, &out, &outLeft);
    }
    iconv_close(converter);
    return characters;
}

std::u16string_view AnsiCharacters() {
    static const auto characters = ReadCodePage1252();
    return {characters.data(), characters.size()};
}

std::u16string MapCase(std::u16string_view text, wint_t (*map)(wint_t, locale_t)) {
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    std::u16string result(text);
    // Each unit is mapped by itself, so the length never changes.
    for (char16_t& c : result) c = static_cast<char16_t>(map(c, unicode));
    return result;
}

}  // namespace

std::string AnsiEncode(std::u16string_view text) {
    std::string bytes = Narrow(text);
    for (size_t i = 0; (i += AsciiPrefixLength(text.substr(i))) < text.size(); ++i) {
        const size_t byte = AnsiCharacters().rfind(text[i]);
        bytes[i] = byte == text.npos ? '?' : static_cast<char>(byte);
    }
    return bytes;
}

std::u16string AnsiDecode(std::string_view bytes) {
    std::u16string text = Widen(bytes);
    for (size_t i = 0; (i += AsciiPrefixLength(bytes.substr(i))) < bytes.size(); ++i) {
        // Widen left the byte's value here, so it serves as the index.
        text[i] = AnsiCharacters()[text[i]];
    }
    return text;
}

std::u16string UnicodeUpperCase(std::u16string_view text) { return MapCase(text, towupper_l); }
std::u16string UnicodeLowerCase(std::u16string_view text) { return MapCase(text, towlower_l); }

}  // namespace orn
