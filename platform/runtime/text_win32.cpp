/*
 * Converts between UTF-16 and the system's ANSI code page through the Windows API, and changes
 * case in a copy of the text. ASCII input skips the API, and a failed conversion throws through
 * RaiseLastOSError.
 */
#include "platform/runtime/win32.h"

#include "platform/runtime/text.h"

namespace orn {

std::string AnsiEncode(std::u16string_view text) {
    if (IsAscii(text)) return Narrow(text);
    auto convert = [&](char* out, int size) {
        const int count = WideCharToMultiByte(CP_ACP, 0, Wide(text.data()), text.size(), out, size, nullptr, nullptr);
        if (count == 0) RaiseLastOSError();
        return count;
    };
    // The first call, with size 0, only returns the byte count needed; the second fills the
    // buffer.
    std::string bytes(convert(nullptr, 0), '\0');
    convert(bytes.data(), bytes.size());
    return bytes;
}

std::u16string AnsiDecode(std::string_view bytes) {
    if (IsAscii(bytes)) return Widen(bytes);
    // One unit per byte is enough; a double-byte character leaves a surplus, which the resize cuts
    // off.
    std::u16string text(bytes.size(), u'\0');
    const int count = MultiByteToWideChar(CP_ACP, 0, bytes.data(), bytes.size(), Wide(text.data()), text.size());
    if (count == 0) RaiseLastOSError();
    text.resize(count);
    return text;
}

std::u16string UnicodeUpperCase(std::u16string_view text) {
    std::u16string result(text);
    CharUpperBuffW(Wide(result.data()), result.size());
    return result;
}

std::u16string UnicodeLowerCase(std::u16string_view text) {
    std::u16string result(text);
    CharLowerBuffW(Wide(result.data()), result.size());
    return result;
}

}  // namespace orn
