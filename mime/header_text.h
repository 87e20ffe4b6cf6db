// Routines on header text shared by the header, address and part code: names, encoded words, quoting, content types,
// the header block reader, the choice of a body encoding, and the engine's charset converter.
//
// Raw header bytes travel widened into UTF-16 (one byte per code unit); decoded text is real UTF-16.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "mime/encodings.h"
#include "mime/streams.h"
#include "platform/security/charset.h"

namespace orn {

struct EMimeError : ESecurityPackError {
    using ESecurityPackError::ESecurityPackError;
    ORN_HOST_EXCEPTION_CLASS(EMimeError, ESecurityPackError)
};

// ---- Names ----

bool SameTextWide(std::u16string_view A, std::u16string_view B);
// One of the 16 address header names; with AsPrefix, Name begins with one of them and a colon.
bool IsAddressField(std::u16string_view Name, bool AsPrefix = false);
bool IsUnstructuredField(std::u16string_view Name);
void RegisterUnstructuredField(std::u16string_view Name);
// Content-Type and Content-Disposition: a value followed by parameters.
bool IsParameterField(std::u16string_view Name);

// ---- Decoding ----

// Finds where encoded words end in one text. A word holds no blanks and may be of any length; the scanner remembers
// the next blank and the next "?=" it found, so that asking at positions that only move forward costs time in
// proportion to the text, however many unfinished "=?" it holds.
template <class Char>
class TEncodedWordScanner {
public:
    explicit TEncodedWordScanner(std::basic_string_view<Char> Text) : fText(Text) {}

    // The end of the encoded word that starts at Start ("=?"), or npos.
    size_t End(size_t Start, TEncodedWordKind& Kind) {
        Kind = TEncodedWordKind::None;
        constexpr size_t npos = std::basic_string_view<Char>::npos;
        if (Start + 1 >= fText.size() || fText[Start] != '=' || fText[Start + 1] != '?') return npos;
        const size_t limit = std::min(Next(fBlank, Start, true), fText.size());
        const size_t charsetEnd = fText.find(Char('?'), Start + 2);
        if (charsetEnd == npos || charsetEnd + 2 >= limit || fText[charsetEnd + 2] != '?') return npos;
        const Char letter = fText[charsetEnd + 1];
        const size_t close = Next(fClose, charsetEnd + 3, false);
        if (close == npos || close + 2 > limit) return npos;
        Kind = letter == 'Q' || letter == 'q'   ? TEncodedWordKind::Q
               : letter == 'B' || letter == 'b' ? TEncodedWordKind::B
                                                : TEncodedWordKind::None;
        return Kind == TEncodedWordKind::None ? npos : close + 2;
    }

private:
    struct TFound {
        size_t From = 0;
        size_t At = std::basic_string_view<Char>::npos;
        bool Valid = false;
    };
    // The first blank (or "?=") at or after From; the last answer serves while it still lies ahead.
    size_t Next(TFound& found, size_t From, bool blank) {
        if (found.Valid && From >= found.From && From <= found.At) return found.At;
        found = {From, fText.size(), true};
        for (size_t i = From; i < fText.size(); ++i) {
            const Char c = fText[i];
            if (blank ? (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                      : (c == '?' && i + 1 < fText.size() && fText[i + 1] == '=')) {
                found.At = i;
                break;
            }
        }
        if (!blank && found.At == fText.size()) found.At = std::basic_string_view<Char>::npos;
        return found.At;
    }

    std::basic_string_view<Char> fText;
    TFound fBlank, fClose;
};

// Removes the blanks between adjacent encoded words.
std::string JoinEncodedWords(std::string_view Text);
// Decodes encoded words and converts the rest from Charset. Adjacent words of one charset are converted together, so
// a character split between them comes back whole. True when some piece could not be converted.
bool DecodeEncodedWords(std::string_view Text, std::u16string_view Charset, bool IgnoreNativeCharset,
                        std::u16string& Result);
void DecodeHeaderText(std::u16string_view Text, std::u16string_view Charset, bool IgnoreNativeCharset,
                      std::u16string& Result, int32_t& Error);
// Converts raw bytes without looking for encoded words.
void ConvertHeaderText(std::u16string_view Text, std::u16string_view SrcCharset, int32_t& Error,
                       std::u16string& Result);
// Raw 8-bit header text: valid UTF-8 as UTF-8, else in Charset when that reads ASCII as ASCII and the bytes, else
// as UTF-8 when it is mostly that (its broken bytes become U+FFFD), else Latin-1.
std::u16string DecodeRawHeaderBytes(std::string_view Bytes, std::u16string_view Charset, bool* Failed = nullptr);

// ---- Quoting ----

bool IsQuotedString(std::u16string_view Text);
void UnquoteString(std::u16string& Text);
void QuoteIfNeeded(std::u16string& Text);
// Quotes a text that holds specials even when it looks quoted already: for names held unquoted, whose quotes are then
// part of the name (`"q"` is written as `"\"q\""`).
void QuotePhrase(std::u16string& Text);
bool IsAngleBracketed(std::u16string_view Text);
void StripFirstAndLast(std::u16string& Text);
void UnbracketIfNeeded(std::u16string& Text);
bool ContainsNonASCII(std::u16string_view Text);

// ---- Content types and boundaries ----

std::u16string GetContentMainType(std::u16string_view Text);
std::u16string GetContentSubType(std::u16string_view Text);
class TMimeHeader;
// CR LF "--" boundary; just the prefix without boundary; empty without Content-Type.
std::u16string GetBoundaryDelimiter(TMimeHeader* Header);

// ---- Reading and choosing ----

// The first CR or LF at or after `from`, or npos.
size_t FindLineBreak(std::string_view text, size_t from);
// A field name: printable ASCII without blanks (RFC 5322); readers end the header at a line without one.
bool IsFieldName(std::string_view Name);

// The header block up to and with its empty line; LF alone ends lines too. Empty, with the stream unmoved, when the
// data end first.
void ReadHeaderBlock(TStream* Stream, std::string& Block);

enum class TTransferEncodingKind { SevenBit, EightBit, Base64, QuotedPrintable };
// 7bit only for ASCII text with CR LF line ends, no NUL and lines within 998 bytes; otherwise the shorter of
// quoted-printable and Base64.
TTransferEncodingKind ChooseTransferEncoding(std::string_view Data, int64_t Length = -1);

// ---- Charset conversion ----

class TMimeCharsetConverter : public TPackCharsetConverter {
public:
    using TPackCharsetConverter::TPackCharsetConverter;

    // Bytes of the source charset to UTF-16 text; false when some bytes could not be converted.
    bool Convert(std::string_view Source, std::u16string& Dest) const;
    // Stream form: from Source's position, into Dest, as UTF-16LE bytes when the destination is UTF-16.
    bool Convert(TStream* Source, TStream* Dest, int32_t Options = 0, int64_t MaxChars = 0) const;
};

}  // namespace orn
