// Conversion between UTF-16 text and the charsets that mails name (IANA names and their common aliases).
#pragma once

#include <string>
#include <string_view>

namespace orn {

// A charset as this layer knows it. An empty or unknown name resolves to ISO-8859-1, and `Known` tells the two apart.
class TCharset {
public:
    explicit TCharset(std::u16string_view name);

    // False when the name was empty or is not one this layer can convert.
    bool Known() const { return FKnown; }
    // The name in its usual spelling, "iso-8859-1" for an unknown one.
    const char16_t* Name() const;
    // True when ASCII bytes mean the ASCII characters, so header text can be read without conversion.
    bool AsciiCompatible() const;
    bool IsUtf16() const;
    // False when the system has no conversion for the charset at all, so that none of its bytes can be read.
    bool Convertible() const;

    // Bytes to text. False when some byte sequence is not valid in the charset; it becomes U+FFFD and the rest is
    // converted all the same.
    bool Decode(std::string_view bytes, std::u16string& text) const;
    // Text to bytes. False when some character has no form in the charset; it becomes "?" and the rest is converted.
    // A surrogate pair is one character.
    bool Encode(std::u16string_view text, std::string& bytes) const;

    int Index() const { return FIndex; }

private:
    int FIndex;
    bool FKnown;
};

// The platform's part: charsets that the system converts. `codePage` is the Windows code page, `iconvName` the name
// the C library knows.
struct TSystemCharset {
    unsigned codePage;
    const char* iconvName;
};
bool SystemDecode(const TSystemCharset& charset, std::string_view bytes, std::u16string& text);
bool SystemEncode(const TSystemCharset& charset, std::u16string_view text, std::string& bytes);
bool SystemConverts(const TSystemCharset& charset);

// The charset of the system's ANSI code page, in which a host's text became bytes; "windows-1252" on a Western system
// and in the native build.
const char16_t* AnsiCharsetName();
unsigned SystemAnsiCodePage();

// The pack's name for the converter: from one charset to another, one of them usually "utf-16".
class TPackCharsetConverter {
public:
    TPackCharsetConverter(std::u16string_view sourceCharset, std::u16string_view destCharset)
        : FSource(sourceCharset), FDest(destCharset) {}

    const TCharset& Source() const { return FSource; }
    const TCharset& Dest() const { return FDest; }

    // Bytes of the source charset to text (when the source is UTF-16, the bytes are UTF-16LE).
    bool ToText(std::string_view bytes, std::u16string& text) const;
    // Text to bytes of the destination charset.
    bool FromText(std::u16string_view text, std::string& bytes) const;

private:
    TCharset FSource;
    TCharset FDest;
};

}  // namespace orn
