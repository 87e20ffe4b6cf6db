#include "platform/runtime/win32.h"

#include "platform/security/charset.h"

namespace orn {
namespace {

// These code pages refuse the flags that make a conversion report what it could not convert.
bool TakesNoFlags(unsigned page) {
    return page == 65000 || (page >= 50220 && page <= 50229) || page == 52936 || page == 54936;
}

// Wine lacks some code pages that Windows has; these stand in with a close relative.
unsigned Available(unsigned page) {
    if (IsValidCodePage(page)) return page;
    if (page == 54936) return 936;
    if (page == 51932) return 20932;
    return page;
}

// JIS X 0208 in escapes is EUC-JP with the high bits cleared; this lets ISO-2022-JP work where the system lacks it.
std::string Iso2022ToEuc(std::string_view bytes) {
    std::string out;
    bool twoByte = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1B' && i + 2 < bytes.size()) {
            const std::string_view escape = bytes.substr(i + 1, 2);
            if (escape == "$B" || escape == "$@") {
                twoByte = true;
                i += 2;
                continue;
            }
            if (escape == "(B" || escape == "(J") {
                twoByte = false;
                i += 2;
                continue;
            }
        }
        if (twoByte && bytes[i] >= 0x21 && bytes[i] <= 0x7E && i + 1 < bytes.size()) {
            out += static_cast<char>(bytes[i] | 0x80);
            out += static_cast<char>(bytes[i + 1] | 0x80);
            ++i;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

std::string EucToIso2022(std::string_view bytes) {
    std::string out;
    bool twoByte = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0xA1 && c <= 0xFE && i + 1 < bytes.size()) {
            if (!twoByte) out += "\x1B$B";
            twoByte = true;
            out += static_cast<char>(c & 0x7F);
            out += static_cast<char>(bytes[++i] & 0x7F);
        } else {
            if (twoByte) out += "\x1B(B";
            twoByte = false;
            out += bytes[i];
        }
    }
    if (twoByte) out += "\x1B(B";
    return out;
}

}  // namespace

unsigned SystemAnsiCodePage() { return GetACP(); }

bool SystemConverts(const TSystemCharset& charset) {
    const unsigned page = Available(charset.codePage);
    return IsValidCodePage(page) || (page == 50220 && IsValidCodePage(20932));
}

bool SystemDecode(const TSystemCharset& charset, std::string_view bytes, std::u16string& text) {
    text.clear();
    if (bytes.empty()) return true;
    unsigned page = Available(charset.codePage);
    std::string converted;
    if (page == 50220 && !IsValidCodePage(page)) {
        converted = Iso2022ToEuc(bytes);
        bytes = converted;
        page = 20932;
    }
    if (!IsValidCodePage(page)) return false;
    const DWORD flags = TakesNoFlags(page) ? 0 : MB_ERR_INVALID_CHARS;
    text.resize(bytes.size() + 1);
    int count = MultiByteToWideChar(page, flags, bytes.data(), bytes.size(), Wide(text.data()), text.size());
    if (count > 0) {
        text.resize(count);
        return true;
    }
    // Invalid bytes: convert again with substitution, and say so.
    count = MultiByteToWideChar(page, 0, bytes.data(), bytes.size(), Wide(text.data()), text.size());
    text.resize(count > 0 ? count : 0);
    return false;
}

bool SystemEncode(const TSystemCharset& charset, std::u16string_view text, std::string& bytes) {
    bytes.clear();
    if (text.empty()) return true;
    unsigned page = Available(charset.codePage);
    const bool viaEuc = page == 50220 && !IsValidCodePage(page);
    if (viaEuc) page = 20932;
    if (!IsValidCodePage(page)) return false;
    const bool flagged = !TakesNoFlags(page);
    BOOL usedDefault = FALSE;
    // Room for the worst case: a stateful set may need its shift sequences (six bytes) around every character.
    bytes.resize(8 * text.size() + 16);
    const int count =
        WideCharToMultiByte(page, flagged ? WC_NO_BEST_FIT_CHARS : 0, Wide(text.data()), text.size(), bytes.data(),
                            bytes.size(), flagged ? "?" : nullptr, flagged ? &usedDefault : nullptr);
    bytes.resize(count > 0 ? count : 0);
    if (viaEuc) bytes = EucToIso2022(bytes);
    if (count <= 0) return false;
    if (!flagged) {
        // Without the flags the only check left is the way back.
        std::u16string back;
        SystemDecode(charset, bytes, back);
        return back == text;
    }
    if (!usedDefault) return true;
    // Again one character at a time, so that a surrogate pair the page lacks becomes a single "?".
    bytes.clear();
    for (size_t i = 0; i < text.size();) {
        const size_t n = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() ? 2 : 1;
        char piece[16];
        BOOL missing = FALSE;
        const int size = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, Wide(text.data() + i), n, piece, sizeof piece,
                                             "?", &missing);
        if (missing || size <= 0)
            bytes += '?';
        else
            bytes.append(piece, size);
        i += n;
    }
    if (viaEuc) bytes = EucToIso2022(bytes);
    return false;
}

}  // namespace orn
