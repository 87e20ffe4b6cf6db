/*
 * Resolves charset names through a constant table and converts between bytes and UTF-16 text. A
 * TCharset keeps only an index into that table, and the entry's kind picks the conversion:
 * Latin-1, ASCII and the Unicode forms are handled with the runtime's helpers, the rest by the
 * platform's SystemDecode and SystemEncode. The results of Decode and Encode tell whether the
 * conversion was exact; the output is usually filled even when they are false.
 * TPackCharsetConverter pairs two charsets, with UTF-16 text as the step between them.
 */
#include "platform/security/charset.h"

#include <array>

#include "platform/runtime/text.h"

namespace orn {
namespace {

// Selects the branch in Decode and Encode; kSystem hands the work to the platform.
enum TKind { kLatin1, kAscii, kUtf8, kUtf16, kUtf16LE, kUtf16BE, kSystem };

// Names and aliases must be in lower case, because FindCharset lowers only the name it looks for.
struct TEntry {
    const char16_t* name;
    TKind kind;
    // Converts kSystem entries only; for the other kinds neither Decode nor Encode reads it.
    TSystemCharset system;
    const char16_t* aliases;  // separated by "|"
};

// The first entry is the fallback for empty and unknown names.
constexpr TEntry kCharsets[] = {
    {u"iso-8859-1", kLatin1, {28591, "ISO-8859-1"}, u"iso_8859-1|latin1|l1|iso-ir-100|cp819|ibm819|iso8859-1|8859-1"},
    {u"us-ascii", kAscii, {20127, "ASCII"}, u"ascii|us|iso646-us|ansi_x3.4-1968|cp367|ibm367|646"},
    {u"utf-8", kUtf8, {65001, "UTF-8"}, u"utf8|unicode-1-1-utf-8|x-unicode20utf8"},
    {u"utf-16", kUtf16, {1200, "UTF-16"}, u"utf16|unicode|ucs-2"},
    {u"utf-16le", kUtf16LE, {1200, "UTF-16LE"}, u"utf16le|unicodefffe"},
    {u"utf-16be", kUtf16BE, {1201, "UTF-16BE"}, u"utf16be"},
    {u"utf-7", kSystem, {65000, "UTF-7"}, u"utf7|unicode-1-1-utf-7|x-unicode-2-0-utf-7"},
    {u"iso-8859-2", kSystem, {28592, "ISO-8859-2"}, u"iso_8859-2|latin2|l2|iso8859-2|iso-ir-101"},
    {u"iso-8859-3", kSystem, {28593, "ISO-8859-3"}, u"iso_8859-3|latin3|l3|iso8859-3|iso-ir-109"},
    {u"iso-8859-4", kSystem, {28594, "ISO-8859-4"}, u"iso_8859-4|latin4|l4|iso8859-4|iso-ir-110"},
    {u"iso-8859-5", kSystem, {28595, "ISO-8859-5"}, u"iso_8859-5|cyrillic|iso8859-5|iso-ir-144"},
    {u"iso-8859-6", kSystem, {28596, "ISO-8859-6"}, u"iso_8859-6|arabic|iso8859-6|iso-ir-127|asmo-708"},
    {u"iso-8859-7", kSystem, {28597, "ISO-8859-7"}, u"iso_8859-7|greek|greek8|iso8859-7|iso-ir-126"},
    {u"iso-8859-8", kSystem, {28598, "ISO-8859-8"}, u"iso_8859-8|hebrew|iso8859-8|iso-ir-138|iso-8859-8-i"},
    {u"iso-8859-9", kSystem, {28599, "ISO-8859-9"}, u"iso_8859-9|latin5|l5|iso8859-9|iso-ir-148"},
    {u"iso-8859-10", kSystem, {28600, "ISO-8859-10"}, u"iso_8859-10|latin6|l6|iso8859-10"},
    {u"iso-8859-11", kSystem, {874, "ISO-8859-11"}, u"iso_8859-11|iso8859-11|tis-620|windows-874|cp874"},
    {u"iso-8859-13", kSystem, {28603, "ISO-8859-13"}, u"iso_8859-13|latin7|iso8859-13"},
    {u"iso-8859-14", kSystem, {28604, "ISO-8859-14"}, u"iso_8859-14|latin8|iso8859-14"},
    {u"iso-8859-15", kSystem, {28605, "ISO-8859-15"}, u"iso_8859-15|latin9|latin-9|iso8859-15"},
    {u"iso-8859-16", kSystem, {28606, "ISO-8859-16"}, u"iso_8859-16|latin10|iso8859-16"},
    {u"windows-1250", kSystem, {1250, "CP1250"}, u"cp1250|x-cp1250"},
    {u"windows-1251", kSystem, {1251, "CP1251"}, u"cp1251|x-cp1251"},
    {u"windows-1252", kSystem, {1252, "CP1252"}, u"cp1252|x-cp1252|ansi"},
    {u"windows-1253", kSystem, {1253, "CP1253"}, u"cp1253"},
    {u"windows-1254", kSystem, {1254, "CP1254"}, u"cp1254"},
    {u"windows-1255", kSystem, {1255, "CP1255"}, u"cp1255"},
    {u"windows-1256", kSystem, {1256, "CP1256"}, u"cp1256"},
    {u"windows-1257", kSystem, {1257, "CP1257"}, u"cp1257"},
    {u"windows-1258", kSystem, {1258, "CP1258"}, u"cp1258"},
    {u"ibm850", kSystem, {850, "CP850"}, u"cp850|850"},
    {u"ibm866", kSystem, {866, "CP866"}, u"cp866|866"},
    {u"koi8-r", kSystem, {20866, "KOI8-R"}, u"koi8|cskoi8r"},
    {u"koi8-u", kSystem, {21866, "KOI8-U"}, u"koi8u"},
    {u"shift_jis", kSystem, {932, "CP932"}, u"shift-jis|sjis|ms_kanji|csshiftjis|x-sjis|windows-31j|cp932"},
    {u"euc-jp", kSystem, {20932, "EUC-JP"}, u"eucjp|x-euc-jp|cseucpkdfmtjapanese"},
    {u"iso-2022-jp", kSystem, {50220, "ISO-2022-JP"}, u"csiso2022jp|iso2022jp"},
    {u"gb2312", kSystem, {936, "GBK"}, u"gbk|cp936|csgb2312|x-gbk|chinese|euc-cn|gb_2312-80|ms936|windows-936"},
    {u"gb18030", kSystem, {54936, "GB18030"}, u""},
    {u"hz-gb-2312", kSystem, {52936, "HZ"}, u"hz"},
    {u"big5", kSystem, {950, "BIG5"}, u"big-5|cn-big5|csbig5|x-x-big5|cp950|big5-hkscs"},
    {u"euc-kr", kSystem, {949, "CP949"}, u"euckr|ks_c_5601-1987|ks_c_5601|ksc5601|cp949|korean|csksc56011987|uhc"},
    {u"iso-2022-kr", kSystem, {50225, "ISO-2022-KR"}, u"csiso2022kr"},
};

// Returns the position in kCharsets, or -1 for an empty or unknown name. " Latin1 " is trimmed and
// lowered to "latin1", an alias of entry 0. The first match wins, so an alias repeated further
// down would never be reached.
int FindCharset(std::u16string_view name) {
    const std::u16string wanted = LowerCase(Trim(name));
    // Keeps an empty name from being compared with an empty alias list, such as that of gb18030.
    if (wanted.empty()) return -1;
    for (size_t i = 0; i < std::size(kCharsets); ++i) {
        if (wanted == kCharsets[i].name) return static_cast<int>(i);
        for (std::u16string_view alias : Split(kCharsets[i].aliases, u"|")) {
            if (wanted == alias) return static_cast<int>(i);
        }
    }
    return -1;
}

// Replaces `text`. An odd last byte is dropped, 5 bytes giving 2 units, so the callers check the
// length themselves. The bytes 20 AC give U+20AC in big-endian order and U+AC20 in little-endian
// order.
void DecodeUtf16(std::string_view bytes, bool bigEndian, std::u16string& text) {
    text.resize(bytes.size() / 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = static_cast<char16_t>(bigEndian ? a << 8 | b : b << 8 | a);
    }
}

// Appends to `bytes` instead of replacing them, so that a byte order mark already written stays in
// front.
void EncodeUtf16(std::u16string_view text, bool bigEndian, std::string& bytes) {
    const size_t start = bytes.size();
    bytes.resize(start + 2 * text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char hi = static_cast<char>(text[i] >> 8), lo = static_cast<char>(text[i] & 0xFF);
        bytes[start + 2 * i] = bigEndian ? hi : lo;
        bytes[start + 2 * i + 1] = bigEndian ? lo : hi;
    }
}

bool HasLoneSurrogate(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // A high surrogate directly followed by a low one is a proper pair, and both units are
        // passed over. Any surrogate that reaches the next branch has no partner: a high one at
        // the end of the text, or a low one without a high one before it.
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (text[i] >= 0xD800 && text[i] <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

// Characters above the limit become "?"; a surrogate pair becomes one.
bool EncodeSingleBytes(std::u16string_view text, char16_t limit, std::string& bytes) {
    bool ok = true;
    const size_t start = bytes.size();
    // One byte per unit is the most this can need. A replaced pair uses one byte for two units, so
    // the surplus is cut at the end: "a", a pair and "b" reserve 4 bytes and keep the 3 of "a?b".
    bytes.resize(start + text.size());
    char* out = bytes.data() + start;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] <= limit) {
            *out++ = static_cast<char>(text[i]);
            continue;
        }
        ok = false;
        *out++ = '?';
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;
        }
    }
    bytes.resize(out - bytes.data());
    return ok;
}

}  // namespace

// FKnown is computed from FIndex, which works because FIndex is declared first in the class and so
// is initialised first. The fallback to entry 0 has to come afterwards, or an unknown name would
// count as known.
TCharset::TCharset(std::u16string_view name) : FIndex(FindCharset(name)), FKnown(FIndex >= 0) {
    if (FIndex < 0) FIndex = 0;
}

const char16_t* TCharset::Name() const { return kCharsets[FIndex].name; }

bool TCharset::AsciiCompatible() const {
    const TKind kind = kCharsets[FIndex].kind;
    if (kind == kUtf16 || kind == kUtf16LE || kind == kUtf16BE) return false;
    const unsigned page = kCharsets[FIndex].system.codePage;
    // UTF-7, ISO-2022-JP, ISO-2022-KR and HZ write other characters with ASCII bytes, after a "+",
    // an escape sequence or a "~". Bytes that are all ASCII are therefore not yet readable text in
    // these sets.
    return page != 65000 && page != 50220 && page != 50225 && page != 52936;
}

bool TCharset::IsUtf16() const {
    const TKind kind = kCharsets[FIndex].kind;
    return kind == kUtf16 || kind == kUtf16LE || kind == kUtf16BE;
}

bool TCharset::Convertible() const {
    // The system is asked only for kSystem entries; the other kinds need nothing from it.
    return kCharsets[FIndex].kind != kSystem || SystemConverts(kCharsets[FIndex].system);
}

bool TCharset::Decode(std::string_view bytes, std::u16string& text) const {
    text.clear();
    switch (kCharsets[FIndex].kind) {
        case kLatin1:
            text = Widen(bytes);
            return true;
        case kAscii:
            text = Widen(bytes);
            if (IsAscii(bytes)) return true;
            // Widen turned each byte into the unit of the same value, so those above 127 are
            // exactly the invalid ones.
            for (char16_t& c : text) {
                if (c > 127) c = u'\xFFFD';
            }
            return false;
        case kUtf8: {
            if (auto decoded = TryUtf8Decode(bytes)) {
                text = std::move(*decoded);
                return true;
            }
            // The first attempt gave no text, so this one supplies what the caller gets along with
            // false.
            text = Utf8Decode(bytes);
            return false;
        }
        case kUtf16: {
            bool big = false;
            // A byte order mark sets the order and is not part of the text: FE FF 00 41 gives "A".
            // Without a mark the bytes are read as little-endian, so 41 00 gives "A" as well.
            if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") {
                big = true;
                bytes.remove_prefix(2);
            } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
                bytes.remove_prefix(2);
            }
            DecodeUtf16(bytes, big, text);
            // Removing the two-byte mark leaves the parity unchanged, so an odd count still means
            // that the input ended in the middle of a unit.
            return bytes.size() % 2 == 0 && !HasLoneSurrogate(text);
        }
        case kUtf16LE:
        case kUtf16BE:
            DecodeUtf16(bytes, kCharsets[FIndex].kind == kUtf16BE, text);
            return bytes.size() % 2 == 0 && !HasLoneSurrogate(text);
        case kSystem:
            // Plain ASCII needs no system conversion and so works even where the system lacks the
            // charset. The second condition matters for sets such as UTF-7, where the ASCII bytes
            // "+AKM-" stand for the pound sign.
            if (IsAscii(bytes) && AsciiCompatible()) {
                text = Widen(bytes);
                return true;
            }
            return SystemDecode(kCharsets[FIndex].system, bytes, text);
    }
    return false;
}

bool TCharset::Encode(std::u16string_view text, std::string& bytes) const {
    bytes.clear();
    switch (kCharsets[FIndex].kind) {
        case kLatin1:
            return EncodeSingleBytes(text, 0xFF, bytes);
        case kAscii:
            return EncodeSingleBytes(text, 0x7F, bytes);
        case kUtf8:
            bytes = Utf8Encode(text);
            // UTF-8 can express every character, so only a surrogate without its partner makes the
            // result inexact.
            return !HasLoneSurrogate(text);
        case kUtf16:
            // With a byte order mark, which readers of "utf-16" need to tell the order.
            bytes = "\xFF\xFE";
            // The order must agree with the mark just written: FF FE announces little-endian.
            EncodeUtf16(text, false, bytes);
            return !HasLoneSurrogate(text);
        case kUtf16LE:
        case kUtf16BE:
            EncodeUtf16(text, kCharsets[FIndex].kind == kUtf16BE, bytes);
            return !HasLoneSurrogate(text);
        case kSystem:
            // The shortcut of Decode in reverse. ASCII text is not always its own encoding: UTF-7
            // writes "+" as "+-", and HZ doubles "~".
            if (IsAscii(text) && AsciiCompatible()) {
                bytes = Narrow(text);
                return true;
            }
            return SystemEncode(kCharsets[FIndex].system, text, bytes);
    }
    return false;
}

const char16_t* AnsiCharsetName() {
    const unsigned page = SystemAnsiCodePage();
    for (const TEntry& entry : kCharsets) {
        // Takes the first kSystem entry with this page, which need not be named after it: 874
        // gives "iso-8859-11".
        if (entry.kind == kSystem && entry.system.codePage == page) return entry.name;
    }
    return u"windows-1252";
}

// Uses the source charset only. A full conversion calls this first and then passes the text to
// FromText, which uses the destination only; each call reports its own losses.
bool TPackCharsetConverter::ToText(std::string_view bytes, std::u16string& text) const {
    return FSource.Decode(bytes, text);
}

bool TPackCharsetConverter::FromText(std::u16string_view text, std::string& bytes) const {
    return FDest.Encode(text, bytes);
}

}  // namespace orn
