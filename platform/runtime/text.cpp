/*
 * Conversions between UTF-16 and bytes, comparison without regard to case, and cutting and joining
 * of texts. The UTF-8 functions alternate between two steps: MoveAsciiPrefix carries over a run of
 * ASCII in bulk, then TakeUtf8 or TakeUtf16 takes a single character off the front of the view.
 * Both helpers shorten the caller's view, so the loops end when it is empty. Trimming and
 * splitting copy no characters, and their results last only as long as the text they were cut
 * from.
 */
#include "platform/runtime/text.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orn {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Lies above the last code point, 0x10FFFF, so a U+FFFD that was properly encoded in the input
// does not count as an error.
constexpr char32_t kMalformed = 0xFFFFFFFF;

template <class Word>
Word Load(const void* from) {
    Word word;
    // Copying avoids a read through a misaligned pointer or one of another type.
    std::memcpy(&word, from, sizeof word);
    return word;
}

template <class Char>
size_t AsciiPrefix(std::basic_string_view<Char> text) {
    // Has a bit for each position that is set only in values of 128 and above: the top bit of a
    // byte, the upper nine bits of a UTF-16 unit. A 32-bit size_t keeps the lower half, which has
    // the same pattern.
    constexpr auto kHighBits = static_cast<size_t>(sizeof(Char) == 1 ? 0x8080808080808080 : 0xFF80FF80FF80FF80);
    constexpr size_t kPerWord = sizeof(size_t) / sizeof(Char);
    constexpr size_t kWords = 8;
    size_t at = 0;
    for (; at + kWords * kPerWord <= text.size(); at += kWords * kPerWord) {
        size_t bits = 0;
#pragma GCC unroll 8
        for (size_t i = 0; i < kWords; ++i) bits |= Load<size_t>(text.data() + at + i * kPerWord);
        // Tells only that one of the eight words holds such a value; the loop below finds the
        // exact place.
        if (bits & kHighBits) break;
    }
    while (at < text.size() && static_cast<std::make_unsigned_t<Char>>(text[at]) < 128) ++at;
    return at;
}

// Appends through a block that stays in the cache, which spares a large result the pass that would zero it first.
template <class From, class To>
void AppendUnits(std::basic_string_view<From> from, std::basic_string<To>& to) {
    constexpr size_t kBlock = 512;
    To block[kBlock];
    // Goes through the unsigned type, since a signed char of 0xE9 would otherwise widen to 0xFFE9
    // instead of 0x00E9.
    auto convert = [](From unit) { return static_cast<To>(static_cast<std::make_unsigned_t<From>>(unit)); };
    for (; from.size() >= kBlock; from.remove_prefix(kBlock)) {
#pragma GCC unroll 16
        for (size_t i = 0; i < kBlock; ++i) block[i] = convert(from[i]);
        to.append(block, kBlock);
    }
    // Fewer than kBlock units are left, so the block has room for them.
    to.append(block, std::ranges::transform(from, block, convert).out);
}

template <class From, class To>
void MoveAsciiPrefix(std::basic_string_view<From>& from, std::basic_string<To>& to) {
    const size_t length = AsciiPrefix(from);
    AppendUnits(from.substr(0, length), to);
    from.remove_prefix(length);
}

bool IsSurrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

// Needs a text that is not empty. A lone surrogate uses up one unit, so the unit behind it is
// still read for itself.
char32_t TakeUtf16(std::u16string_view& text) {
    const char32_t first = text.front();
    text.remove_prefix(1);
    if (!IsSurrogate(first)) return first;
    if (first >= 0xDC00 || text.empty() || (text.front() & 0xFC00) != 0xDC00) return kReplacement;
    const char32_t second = text.front();
    text.remove_prefix(1);
    // Each half carries ten bits: D83D DE00 gives 0x3D and 0x200, together U+1F600.
    return 0x10000 + ((first & 0x3FF) << 10 | (second & 0x3FF));
}

// The first byte is not ASCII.
char32_t TakeUtf8(std::string_view& bytes) {
    const uint8_t lead = bytes.front();
    bytes.remove_prefix(1);
    // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start an overlong one, and
    // leads above 0xF4 would pass 0x10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return kMalformed;
    const int following = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // Keeps the payload of the lead byte: five, four or three bits for one, two or three following
    // bytes.
    char32_t code = lead & (0x3F >> following);
    for (int i = 0; i < following; ++i, bytes.remove_prefix(1)) {
        // The offending byte stays in the view and starts the next character: E2 82 41 gives one
        // U+FFFD and then "A".
        if (bytes.empty() || (bytes.front() & 0xC0) != 0x80) return kMalformed;
        code = code << 6 | (bytes.front() & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, where a smaller sequence would do: E0 80 80 decodes to 0, below the
    // 0x800 that three bytes must reach. F4 90 80 80 gives 0x110000 and fails the upper limit.
    return code < kSmallest[following] || code > 0x10FFFF || IsSurrogate(code) ? kMalformed : code;
}

// Answers whether the bytes were well-formed.
bool DecodeUtf8(std::string_view bytes, std::u16string& text) {
    bool wellFormed = true;
    // Enough for any input, as no sequence gives more units than it has bytes; four bytes give
    // two.
    text.reserve(bytes.size());
    for (MoveAsciiPrefix(bytes, text); !bytes.empty(); MoveAsciiPrefix(bytes, text)) {
        const char32_t code = TakeUtf8(bytes);
        if (code == kMalformed) {
            wellFormed = false;
            text += kReplacement;
        } else if (code < 0x10000) {
            text += static_cast<char16_t>(code);
        } else {
            // For U+1F600, 0xF600 >> 10 is 0x3D and gives D83D; the low ten bits, 0x200, give
            // DE00.
            text += static_cast<char16_t>(0xD800 | (code - 0x10000) >> 10);
            text += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
        }
    }
    return wellFormed;
}

template <class View>
bool SameAsciiText(View a, View b) {
    // Texts of different length are unequal. Letters outside ASCII must match exactly.
    return std::ranges::equal(a, b, [](auto x, auto y) { return UpCase(x) == UpCase(y); });
}

std::u16string Mapped(std::u16string_view text, char16_t (*map)(char16_t)) {
    std::u16string result(text);
    std::ranges::transform(result, result.begin(), map);
    return result;
}

}  // namespace

size_t AsciiPrefixLength(std::string_view bytes) { return AsciiPrefix(bytes); }
size_t AsciiPrefixLength(std::u16string_view text) { return AsciiPrefix(text); }

std::u16string Widen(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    AppendUnits(bytes, text);
    return text;
}

std::string Narrow(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    AppendUnits(text, bytes);
    return bytes;
}

static_assert(std::endian::native == std::endian::little, "UTF-16 text and its LE bytes share one layout");

std::string ToUtf16Bytes(std::u16string_view text) {
    std::string bytes(text.size() * 2, '\0');
    // An empty view may have a null pointer, which memcpy must not be given even for a length of
    // 0.
    if (!text.empty()) std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

std::u16string FromUtf16Bytes(std::string_view bytes) {
    // The division drops an odd byte: 5 bytes give 2 units.
    std::u16string text(bytes.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

std::string Utf8Encode(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (MoveAsciiPrefix(text, bytes); !text.empty(); MoveAsciiPrefix(text, bytes)) {
        const char32_t code = TakeUtf16(text);
        // ASCII has been moved already, so the code is at least 0x80 and needs one following byte
        // or more.
        const int following = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
        // The low byte of the shifted constant is the lead mark C0, E0 or F0. U+20AC has two
        // following bytes: E0 | 2 gives E2, and the loop adds 82 and AC.
        bytes += static_cast<char>(0xFF80 >> following | code >> 6 * following);
        for (int i = following - 1; i >= 0; --i) bytes += static_cast<char>(0x80 | (code >> 6 * i & 0x3F));
    }
    return bytes;
}

std::u16string Utf8Decode(std::string_view bytes) {
    std::u16string text;
    DecodeUtf8(bytes, text);
    return text;
}

std::optional<std::u16string> TryUtf8Decode(std::string_view bytes) {
    std::u16string text;
    if (!DecodeUtf8(bytes, text)) return std::nullopt;
    return text;
}

std::u16string UpperCase(std::u16string_view text) { return Mapped(text, UpCase); }
std::u16string LowerCase(std::u16string_view text) { return Mapped(text, LowCase); }

bool SameText(std::u16string_view a, std::u16string_view b) { return SameAsciiText(a, b); }
bool SameText(std::string_view a, std::string_view b) { return SameAsciiText(a, b); }

bool StartsText(std::u16string_view text, std::u16string_view prefix) {
    // substr stops at the end, so a text shorter than the prefix gives a piece of another length
    // and no match.
    return SameText(text.substr(0, prefix.size()), prefix);
}

bool StartsText(std::string_view text, std::string_view prefix) {
    return SameText(text.substr(0, prefix.size()), prefix);
}

bool UnicodeSameText(std::u16string_view a, std::u16string_view b) {
    // Sound because UnicodeUpperCase keeps the length. The costlier mapping runs only when the
    // ASCII comparison fails and `a` has other letters.
    if (a.size() != b.size()) return false;
    return SameText(a, b) || (!IsAscii(a) && UnicodeUpperCase(a) == UnicodeUpperCase(b));
}

std::u16string_view TrimLeft(std::u16string_view text) {
    while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
    return text;
}

std::u16string_view TrimRight(std::u16string_view text) {
    while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
    return text;
}

std::u16string_view Trim(std::u16string_view text) { return TrimRight(TrimLeft(text)); }

// The casts keep bytes from 128 up: as negative chars they would pass for blanks and be cut off.
std::string_view Trim(std::string_view bytes) {
    while (!bytes.empty() && static_cast<uint8_t>(bytes.front()) <= ' ') bytes.remove_prefix(1);
    while (!bytes.empty() && static_cast<uint8_t>(bytes.back()) <= ' ') bytes.remove_suffix(1);
    return bytes;
}

std::vector<std::u16string_view> Split(std::u16string_view text, std::u16string_view separator) {
    std::vector<std::u16string_view> pieces;
    // An empty separator would be found at 0 again and again and never shorten the text, so it is
    // tested first.
    for (size_t at; !separator.empty() && (at = text.find(separator)) != text.npos;) {
        pieces.push_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    pieces.push_back(text);
    return pieces;
}

std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    while (!text.empty()) {
        // Without a further line end, find_first_of gives npos and substr takes the whole rest.
        lines.push_back(text.substr(0, text.find_first_of(u"\r\n")));
        text.remove_prefix(lines.back().size());
        // CR is tested before LF so that the pair counts as one line end: "a\r\n\nb" gives "a", ""
        // and "b".
        if (text.starts_with(u'\r')) text.remove_prefix(1);
        if (text.starts_with(u'\n')) text.remove_prefix(1);
    }
    return lines;
}

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
    std::u16string result;
    for (const auto piece : Split(text, from)) result.append(piece).append(to);
    // Takes off the `to` behind the last piece: "a-b" with "+" for "-" is first built as "a+b+".
    // Split gives at least one piece, so there is one to remove, and an empty `from` returns the
    // text unchanged.
    result.resize(result.size() - to.size());
    return result;
}

std::u16string IntToStr(int64_t value) { return Widen(std::to_string(value)); }

}  // namespace orn
