/*
 * Turns raw header text into Unicode and answers the questions about names, quotes and encodings
 * that parsing and writing fields raise. DecodeHeaderText takes bytes carried one per char16_t,
 * has JoinEncodedWords drop the blanks between adjacent encoded words, then runs
 * DecodeEncodedWords, which passes the plain stretches to DecodeRawHeaderBytes. Results have two
 * senses: DecodeEncodedWords returns true when something could not be decoded, the Convert methods
 * return true on success. The only state kept between calls is the set of unstructured field
 * names, which RegisterUnstructuredField extends. The rest finds the end of a header block in a
 * stream and picks a transfer encoding by estimated size.
 */
#include "mime/header_text.h"

#include <algorithm>
#include <set>
#include <utility>

#include "mime/encodings.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

// Entries must be plain ASCII, because SameFieldName folds only A to Z when it compares a name
// with them.
constexpr const char16_t* kAddressFields[] = {u"From",
                                              u"Sender",
                                              u"To",
                                              u"CC",
                                              u"BCC",
                                              u"Reply-To",
                                              u"Disposition-Notification-To",
                                              u"Resent-BCC",
                                              u"Resent-CC",
                                              u"Resent-From",
                                              u"Resent-Reply-To",
                                              u"Resent-Sender",
                                              u"Resent-To",
                                              u"Return-Path",
                                              u"Return-Receipt-To",
                                              u"Envelope-To"};

// A static inside the function is built at the first call, so a name can be registered even during
// static initialization. Names are held in lower case; both the lookup and the registration lower
// theirs first.
std::set<std::u16string>& UnstructuredNames() {
    static std::set<std::u16string> names{u"subject"};
    return names;
}

// Blanks, control characters and everything beyond ASCII count as special too, so a name of two
// words gets quotes even without punctuation.
bool IsSpecial(char16_t c) {
    return c <= 32 || c > 126 || std::u16string_view(u"\"()<>[]:;@\\,.=?/").find(c) != std::u16string_view::npos;
}

}  // namespace

// Texts of different length differ at once, so a case mapping that changes the length does not
// match here.
bool SameTextWide(std::u16string_view A, std::u16string_view B) {
    if (A.size() != B.size()) return false;
    if (IsAscii(A) && IsAscii(B)) return SameText(A, B);
    return UnicodeSameText(A, B);
}

namespace {

// Name compared with an ASCII field name, ignoring case; only a name with other characters takes the slow road.
bool SameFieldName(std::u16string_view name, std::u16string_view field) {
    // Both names must have the same length: field[i] is read without a check, and the callers
    // compare the sizes or cut the name first.
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c >= 0x80) return SameTextWide(name, field);
        const auto lower = [](char16_t x) { return x >= u'A' && x <= u'Z' ? static_cast<char16_t>(x + 32) : x; };
        if (lower(c) != lower(field[i])) return false;
    }
    return true;
}

}  // namespace

// With AsPrefix, Name is a whole line and the colon must follow the field name directly: "To: Ann"
// matches, "To : Ann" does not. DecodeEncodedWords asks this of the text it has decoded so far.
bool IsAddressField(std::u16string_view Name, bool AsPrefix) {
    for (std::u16string_view field : kAddressFields) {
        if (!AsPrefix && Name.size() == field.size() && SameFieldName(Name, field)) return true;
        if (AsPrefix && Name.size() > field.size() && Name[field.size()] == u':' &&
            SameFieldName(Name.substr(0, field.size()), field)) {
            return true;
        }
    }
    return false;
}

bool IsUnstructuredField(std::u16string_view Name) { return UnstructuredNames().contains(LowerCase(Name)); }

void RegisterUnstructuredField(std::u16string_view Name) { UnstructuredNames().insert(LowerCase(Name)); }

bool IsParameterField(std::u16string_view Name) {
    return SameTextWide(Name, u"Content-Type") || SameTextWide(Name, u"Content-Disposition");
}

// Blanks and line breaks vanish only when an encoded word stands on both sides of them. Between a
// word and plain text they are part of the value and are copied.
std::string JoinEncodedWords(std::string_view Text) {
    TEncodedWordScanner<char> words(Text);
    std::string result;
    result.reserve(Text.size());
    size_t i = 0;
    bool afterWord = false;
    while (i < Text.size()) {
        TEncodedWordKind kind;
        if (Text.substr(i, 2) == "=?") {
            const size_t end = words.End(i, kind);
            if (end != Text.npos) {
                result.append(Text.substr(i, end - i));
                i = end;
                afterWord = true;
                continue;
            }
        }
        if (afterWord && (Text[i] == ' ' || Text[i] == '\t' || Text[i] == '\r' || Text[i] == '\n')) {
            size_t j = i;
            while (j < Text.size() && (Text[j] == ' ' || Text[j] == '\t' || Text[j] == '\r' || Text[j] == '\n')) ++j;
            if (words.End(j, kind) != Text.npos) {
                i = j;
                continue;
            }
        }
        // The first blank copied ends the state after a word, so a run of blanks before plain text
        // is scanned ahead only once.
        afterWord = false;
        result += Text[i++];
    }
    return result;
}

namespace {

// Raw bytes that are mostly UTF-8, as a UTF-8 text damaged on its way: more well-formed sequences of two bytes or more
// than bytes that belong to none.
bool MostlyUtf8(std::string_view bytes) {
    // ASCII bytes count for neither side; good counts whole sequences, bad counts single bytes.
    size_t good = 0, bad = 0;
    for (size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const size_t length = c < 0x80                 ? 1
                              : c >= 0xC2 && c <= 0xDF ? 2
                              : c >= 0xE0 && c <= 0xEF ? 3
                              : c >= 0xF0 && c <= 0xF4 ? 4
                                                       : 0;
        // A sequence cut off by the end of the text is not whole, and its lead byte counts as bad.
        bool whole = length > 0 && i + length <= bytes.size();
        for (size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (whole) {
            good += length > 1;
            i += length;
        } else {
            ++bad;
            // Only one byte is skipped, so the bytes after a broken lead are judged on their own:
            // in E2 82 41 both E2 and 82 are bad, and 41 is plain ASCII.
            ++i;
        }
    }
    // A tie is enough: C3 A9 FF has one good sequence and one bad byte and passes.
    return good > 0 && good >= bad;
}

}  // namespace

// The readings are tried from the strictest to the loosest: ASCII, well-formed UTF-8, the given
// charset, damaged UTF-8, the ANSI code page, and last the bytes widened as they are. Well-formed
// UTF-8 thus wins even over a charset the mail names. Failed may be null, and it is only ever set,
// so one flag can serve several calls.
std::u16string DecodeRawHeaderBytes(std::string_view Bytes, std::u16string_view Charset, bool* Failed) {
    if (IsAscii(Bytes)) return Widen(Bytes);
    if (auto text = TryUtf8Decode(Bytes)) return std::move(*text);
    // A charset the mail names reads its own bytes; only without one is damaged UTF-8 taken for UTF-8.
    const TCharset charset(Charset);
    std::u16string text;
    if (charset.Known() && charset.AsciiCompatible() && charset.Decode(Bytes, text)) return text;
    // A usable charset that reaches this line has just failed to decode the bytes. Falling back to
    // the ANSI code page for want of a known charset is not reported as a failure.
    if (Failed && (MostlyUtf8(Bytes) || (charset.Known() && charset.AsciiCompatible()))) *Failed = true;
    if (MostlyUtf8(Bytes)) return Utf8Decode(Bytes);
    // Otherwise the bytes are those of the ANSI code page through which the host's text passed.
    if (!charset.Known() && TCharset(AnsiCharsetName()).Decode(Bytes, text)) return text;
    return Widen(Bytes);
}

// Blanks between adjacent words must be gone already, as JoinEncodedWords leaves them; one still
// there would be copied as text and would part the bytes of a split character.
bool DecodeEncodedWords(std::string_view Text, std::u16string_view Charset, bool IgnoreNativeCharset,
                        std::u16string& Result) {
    Result.clear();
    TEncodedWordScanner<char> words(Text);
    bool failed = false;
    // Bytes of consecutive encoded words in one charset wait here, so that a character split between them is joined.
    std::string pending;
    std::u16string pendingCharset;
    // A blank between a kept word and the decoded text after it, unless that text starts with one.
    bool blankBefore = false;
    auto flush = [&] {
        if (pending.empty()) return;
        // The wish for a blank is used up here, so it applies to one piece of decoded text only.
        const bool blank = std::exchange(blankBefore, false);
        std::u16string text;
        if (!TCharset(pendingCharset).Decode(pending, text)) failed = true;
        // In a whole address line, a decoded name with commas or other specials must stay one phrase.
        if (IsAddressField(Result, true) && !Result.ends_with(u'"')) QuoteIfNeeded(text);
        if (blank && !text.starts_with(u' ') && !text.starts_with(u'\t')) Result += u' ';
        Result += text;
        pending.clear();
    };
    size_t i = 0;
    // Whether the last piece was an encoded word, and one kept as it stands: the blanks between words are gone.
    bool afterWord = false, afterKept = false;
    // Whether the system converts the charset of the last word, asked once for a run of words in one charset.
    std::u16string keptCharset;
    bool keepCharset = false;
    while (i < Text.size()) {
        TEncodedWordKind kind = TEncodedWordKind::None;
        const size_t end = words.End(i, kind);
        if (end != Text.npos) {
            std::u16string wordCharset;
            std::string bytes;
            DecodeEncodedWordByKind(Text.substr(i, end - i), kind, wordCharset, bytes);
            // RFC 2231 allows a language after "*".
            wordCharset = wordCharset.substr(0, wordCharset.find(u'*'));
            // The word's own charset comes first, unless the caller ignores it or it is empty;
            // then the caller's charset, then iso-8859-1. The result is not empty, so the first
            // word differs from the empty keptCharset and its charset is looked up.
            std::u16string source = !IgnoreNativeCharset && !wordCharset.empty() ? wordCharset
                                    : Charset.empty()                            ? u"iso-8859-1"
                                                                                 : std::u16string(Charset);
            // A word in a charset the system cannot convert stays as it stands (RFC 2047, 6.2), apart from the
            // words beside it, so that a reader can still decode it.
            if (!SameTextWide(source, keptCharset)) {
                keptCharset = source;
                keepCharset = !TCharset(source).Convertible();
            }
            const bool keep = keepCharset;
            // Decoded text still waiting must reach Result before a kept word. The blank that
            // joining removed is then put back: at once before a kept word, but deferred to flush
            // before decoded text, which may begin with its own. Decoded "Jo", a kept word K and
            // decoded "Li" give "Jo K Li".
            if (keep || afterKept) {
                flush();
                if (afterWord && !keep)
                    blankBefore = true;
                else if (afterWord && !Result.ends_with(u' ') && !Result.ends_with(u'\t'))
                    Result += u' ';
            }
            afterWord = true;
            afterKept = keep;
            if (keep) {
                Result += Widen(Text.substr(i, end - i));
                pendingCharset.clear();
                i = end;
                continue;
            }
            // The flush must come before pendingCharset changes, since it decodes the waiting
            // bytes with the old one. In one charset the bytes just add up: a UTF-8 word ending in
            // C3 and the next starting with A9 give one character.
            if (!SameTextWide(source, pendingCharset)) flush();
            pendingCharset = source;
            pending += bytes;
            i = end;
            continue;
        }
        afterWord = afterKept = false;
        flush();
        // An encoded word with no bytes leaves flush nothing to do and the wish for a blank
        // standing; plain text brings its own blanks, so it is dropped.
        blankBefore = false;
        // No word starts at i, so the search begins one further on and each pass takes at least
        // one character. A "=?" that opens no valid word stays in the plain text.
        size_t next = Text.find("=?", i + 1);
        while (next != Text.npos && words.End(next, kind) == Text.npos) next = Text.find("=?", next + 1);
        const std::string_view plain = Text.substr(i, next == Text.npos ? Text.npos : next - i);
        Result += DecodeRawHeaderBytes(plain, Charset, &failed);
        i += plain.size();
    }
    flush();
    return failed;
}

// Error is set to 1 on failure and otherwise left alone, so a caller can pass one variable through
// several calls and look at it at the end.
void DecodeHeaderText(std::u16string_view Text, std::u16string_view Charset, bool IgnoreNativeCharset,
                      std::u16string& Result, int32_t& Error) {
    if (IsAscii(Text) && Text.find(u"=?") == Text.npos) {
        Result = Text;
        return;
    }
    if (DecodeEncodedWords(JoinEncodedWords(Narrow(Text)), Charset, IgnoreNativeCharset, Result)) Error = 1;
}

// For text whose charset is already known, such as a combined RFC 2231 parameter; encoded words
// are not looked for. An error already in Error is kept.
void ConvertHeaderText(std::u16string_view Text, std::u16string_view SrcCharset, int32_t& Error,
                       std::u16string& Result) {
    const std::string bytes = Narrow(Text);
    if (!TCharset(SrcCharset.empty() ? u"iso-8859-1" : SrcCharset).Decode(bytes, Result) && Error == 0) Error = 1;
}

// The quotes must enclose the text as one string: `"a" "b"` fails at its second quote.
bool IsQuotedString(std::u16string_view Text) {
    if (Text.size() < 2 || Text.front() != u'"' || Text.back() != u'"') return false;
    for (size_t i = 1; i + 1 < Text.size(); ++i) {
        if (Text[i] == u'\\') {
            ++i;
            // The backslash escapes the last quote, so nothing closes the string: in `"a\"` the
            // skip moves i from 2 to 3, the last index.
            if (i + 1 == Text.size()) return false;
        } else if (Text[i] == u'"') {
            return false;
        }
    }
    return true;
}

// Removes one layer of quotes and the backslash of each escaped pair: `"a\"b"` becomes a"b. Other
// text stays as it is.
void UnquoteString(std::u16string& Text) {
    if (!IsQuotedString(Text)) return;
    std::u16string result;
    for (size_t i = 1; i + 1 < Text.size(); ++i) {
        if (Text[i] == u'\\' && i + 2 < Text.size()) ++i;
        result += Text[i];
    }
    Text = std::move(result);
}

void QuoteIfNeeded(std::u16string& Text) {
    if (!IsQuotedString(Text)) QuotePhrase(Text);
}

// Does not look for quotes already there: a quoted text would be quoted again, which is why
// QuoteIfNeeded checks first. `A "B"` becomes `"A \"B\""`, and an empty text stays empty.
void QuotePhrase(std::u16string& Text) {
    if (Text.empty() || std::none_of(Text.begin(), Text.end(), IsSpecial)) return;
    std::u16string result = u"\"";
    for (char16_t c : Text) {
        if (c == u'"' || c == u'\\') result += u'\\';
        result += c;
    }
    Text = result + u"\"";
}

bool IsAngleBracketed(std::u16string_view Text) {
    if (Text.size() < 2 || Text.front() != u'<' || Text.back() != u'>') return false;
    int depth = 1;
    for (size_t i = 1; i < Text.size(); ++i) {
        if (Text[i] == u'<') ++depth;
        // The first bracket must be closed by the last character: `<a> <b>` reaches depth 0 at
        // index 2 and fails, while `<<a>>` passes.
        if (Text[i] == u'>' && --depth == 0) return i == Text.size() - 1;
    }
    return false;
}

// Does not check which characters it removes; a text of fewer than three becomes empty.
void StripFirstAndLast(std::u16string& Text) { Text = Text.size() < 3 ? u"" : Text.substr(1, Text.size() - 2); }

void UnbracketIfNeeded(std::u16string& Text) {
    if (IsAngleBracketed(Text)) StripFirstAndLast(Text);
}

bool ContainsNonASCII(std::u16string_view Text) { return !IsAscii(Text); }

// Without a slash the whole text is the main type, while GetContentSubType then gives an empty
// one.
std::u16string GetContentMainType(std::u16string_view Text) {
    return std::u16string(Trim(Text.substr(0, Text.find(u'/'))));
}

std::u16string GetContentSubType(std::u16string_view Text) {
    const size_t slash = Text.find(u'/');
    return slash == Text.npos ? u"" : std::u16string(Trim(Text.substr(slash + 1)));
}

// A colon would pass, so the caller must cut the name before it, as ParseField does. A blank
// inside fails, which keeps a line like "Dear Sir: hello" from being read as a field.
bool IsFieldName(std::string_view Name) {
    return !Name.empty() && std::all_of(Name.begin(), Name.end(), [](char c) { return c > 32 && c < 127; });
}

size_t FindLineBreak(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') return i;
    }
    return text.npos;
}

// Block receives the header with the empty line that ends it. For "A: 1\r\n\r\nBody" the line feed
// at index 5 is followed by CR LF, so end is 8 and the stream is left at "Body". When no empty
// line is found, Block is empty and the stream goes back to where it started. The stream must
// therefore allow its position to be set.
void ReadHeaderBlock(TStream* Stream, std::string& Block) {
    Block.clear();
    const int64_t start = Stream->Position();
    // The block is found in read-ahead chunks; the stream is then put right behind it.
    std::string data;
    char chunk[4096];
    size_t searched = 0;
    while (true) {
        const int64_t got = Stream->Read(chunk, sizeof chunk);
        if (got > 0) data.append(chunk, got);
        // An empty header: the data begin with a line end.
        if (data.starts_with("\r\n") || data.starts_with("\n")) {
            Block = data.substr(0, data[0] == '\n' ? 1 : 2);
            break;
        }
        size_t end = std::string::npos;
        // Starts up to three bytes before the end of the data searched last time, so an empty line
        // split between two chunks is still found.
        for (size_t i = searched ? searched - 1 : 0; i < data.size(); ++i) {
            if (data[i] != '\n') continue;
            if (i + 1 < data.size() && data[i + 1] == '\n') {
                end = i + 2;
                break;
            }
            if (i + 2 < data.size() && data[i + 1] == '\r' && data[i + 2] == '\n') {
                end = i + 3;
                break;
            }
        }
        if (end != std::string::npos) {
            Block = data.substr(0, end);
            break;
        }
        searched = data.size() > 2 ? data.size() - 2 : 0;
        if (got <= 0) {
            Block.clear();
            break;
        }
    }
    try {
        Stream->SetPosition(start + Block.size());
    } catch (const Exception&) {
        throw EMimeError(u"Invalid MIME header");
    }
}

// A negative Length, or one beyond the data, means all of Data.
TTransferEncodingKind ChooseTransferEncoding(std::string_view Data, int64_t Length) {
    if (Length >= 0 && Length < static_cast<int64_t>(Data.size())) Data = Data.substr(0, Length);
    bool eightBit = false, sevenBitSafe = true;
    size_t escapes = 0, lineLength = 0;
    for (size_t i = 0; i < Data.size(); ++i) {
        const auto c = static_cast<unsigned char>(Data[i]);
        if (c >= 0x80) eightBit = true;
        // Only CR LF ends a line. A CR or LF alone rules out 7bit, as do NUL and a line of more
        // than 998 bytes, so pure ASCII can still need an encoding.
        if (c == '\r' && i + 1 < Data.size() && Data[i + 1] == '\n') {
            lineLength = 0;
            ++i;
            continue;
        }
        if (c == 0 || c == '\r' || c == '\n') sevenBitSafe = false;
        if (++lineLength > 998) sevenBitSafe = false;
        if (c >= 0x80 || c == '=' || (c < 0x20 && c != '\t')) ++escapes;
    }
    if (!eightBit && sevenBitSafe) return TTransferEncodingKind::SevenBit;
    // Estimated sizes: an escape adds two bytes, and a soft line break adds three for every 70.
    // For 300 bytes with 10 escapes that is 320 + 12 = 332 against 400 in Base64, so
    // quoted-printable wins; with 50 escapes it is 400 + 15 = 415, and Base64 does. A tie goes to
    // Base64.
    const size_t qp = Data.size() + 2 * escapes + (Data.size() + 2 * escapes) / 70 * 3;
    const size_t b64 = (Data.size() + 2) / 3 * 4;
    return qp < b64 ? TTransferEncodingKind::QuotedPrintable : TTransferEncodingKind::Base64;
}

bool TMimeCharsetConverter::Convert(std::string_view Bytes, std::u16string& Dest) const {
    Dest.clear();
    if (Bytes.empty()) return true;
    return Source().Decode(Bytes, Dest);
}

bool TMimeCharsetConverter::Convert(TStream* SrcStream, TStream* DstStream, int32_t, int64_t MaxChars) const {
    if (!SrcStream || !DstStream) return false;
    try {
        const TSharedBytes bytes = SrcStream->ReadToEnd();
        bool ok = true;
        std::u16string text;
        if (Source().IsUtf16())
            text = FromUtf16Bytes(bytes);
        else
            ok = Source().Decode(bytes, text);
        // MaxChars counts UTF-16 units of the decoded text, not bytes; zero or less sets no limit.
        if (MaxChars > 0 && static_cast<int64_t>(text.size()) > MaxChars) text.resize(MaxChars);
        std::string out;
        // Encode stands before "&& ok" so that it runs even after a failed decoding; the other way
        // round, nothing would be written then. False can thus come with output in DstStream.
        if (Dest().IsUtf16())
            out = ToUtf16Bytes(text);
        else
            ok = Dest().Encode(text, out) && ok;
        DstStream->WriteBuffer(out);
        return ok;
    } catch (const Exception&) {
        return false;
    }
}

}  // namespace orn
