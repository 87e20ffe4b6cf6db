// Text is UTF-16 in std::u16string; bytes travel in std::string.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orn {

// ---- Encodings. All of them pass over runs of ASCII at memory speed. ----

// The number of leading characters below 128.
size_t AsciiPrefixLength(std::string_view bytes);
size_t AsciiPrefixLength(std::u16string_view text);
inline bool IsAscii(std::string_view bytes) { return AsciiPrefixLength(bytes) == bytes.size(); }
inline bool IsAscii(std::u16string_view text) { return AsciiPrefixLength(text) == text.size(); }

// Each byte becomes the code unit of the same value, and back by keeping the low 8 bits.
std::u16string Widen(std::string_view bytes);
std::string Narrow(std::u16string_view text);

// Lone surrogates and malformed sequences become U+FFFD; TryUtf8Decode answers nothing instead.
std::string Utf8Encode(std::u16string_view text);
std::u16string Utf8Decode(std::string_view bytes);
std::optional<std::u16string> TryUtf8Decode(std::string_view bytes);

// Text as UTF-16LE bytes without byte order mark, as a text part and a wide stream hold it. A lone last byte is
// dropped.
std::string ToUtf16Bytes(std::u16string_view text);
std::u16string FromUtf16Bytes(std::string_view bytes);

// Through the system's ANSI code page, which substitutes what it lacks. The native build uses 1252.
std::string AnsiEncode(std::u16string_view text);
std::u16string AnsiDecode(std::string_view bytes);

// ---- Case ----

template <class Char>
constexpr Char UpCase(Char c) {
    return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

template <class Char>
constexpr Char LowCase(Char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

// These know the ASCII letters only.
std::u16string UpperCase(std::u16string_view text);
std::u16string LowerCase(std::u16string_view text);
bool SameText(std::u16string_view a, std::u16string_view b);
bool SameText(std::string_view a, std::string_view b);
bool StartsText(std::u16string_view text, std::u16string_view prefix);
bool StartsText(std::string_view text, std::string_view prefix);

// These know all letters and keep the length.
std::u16string UnicodeUpperCase(std::u16string_view text);
std::u16string UnicodeLowerCase(std::u16string_view text);
bool UnicodeSameText(std::u16string_view a, std::u16string_view b);

// ---- Pieces. The results are views into the argument. ----

// Removes blanks and control characters.
std::u16string_view TrimLeft(std::u16string_view text);
std::u16string_view TrimRight(std::u16string_view text);
std::u16string_view Trim(std::u16string_view text);
std::string_view Trim(std::string_view bytes);

// Empty pieces are kept, so there is always at least one. An empty separator splits nothing.
std::vector<std::u16string_view> Split(std::u16string_view text, std::u16string_view separator);

// Lines end at CR LF, CR or LF; a line end at the very end opens no further line.
std::vector<std::u16string_view> SplitLines(std::u16string_view text);

// ---- Building ----

// Every line followed by CR LF.
std::u16string JoinLines(const auto& lines) {
    std::u16string text;
    for (const auto& line : lines) text.append(line).append(u"\r\n");
    return text;
}

// One pass from left to right.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to);

std::u16string IntToStr(int64_t value);

}  // namespace orn
