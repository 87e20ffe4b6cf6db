// Writing header text: raw 8-bit text folded at its blanks, or RFC 2047 encoded words from the first word that needs
// them to the last. Folding happens only at blanks of the value or between encoded words, so unfolding gives the
// value back; lines stay within 78 characters where the text allows, and within 998 always when a blank allows.
#pragma once

#include <string>
#include <string_view>

#include "mime/streams.h"

namespace orn {

enum THeaderEncoding { heAutoDetect, he8bit, heBase64, heQuotedPrintable };

// What the text is, for the characters an encoded word may hold and what is quoted.
enum class THeaderTextKind {
    Text,    // unstructured text
    Phrase,  // a display name or group name
    Param,   // a parameter value; encoded words go inside a quoted string
};

// Appends Source to Result, the header line built so far. CR, LF and NUL become blanks, so decoded text cannot start
// a header field. Text the charset cannot hold goes into UTF-8 words. True when some character could not be
// written as it is (only raw 8-bit text has no way around that: it gets "?").
bool EncodeHeaderValue(std::u16string_view Source, std::string& Result, std::u16string_view Charset,
                       bool AllowLongHeaderLines, THeaderEncoding Encoding,
                       THeaderTextKind Kind = THeaderTextKind::Text);
// The stream forms read the text from the stream's position to its end.
bool EncodeHeaderValue(TWideStringMIMEStream& Source, std::string& Result, std::u16string_view Charset,
                       bool AllowLongHeaderLines, THeaderEncoding Encoding);
bool EncodeHeaderWords(std::string& Result, TWideStringMIMEStream& Source, std::u16string_view Charset,
                       THeaderEncoding Encoding, bool AllowLongHeaderLines);
bool FoldHeader8Bit(std::string& Result, TWideStringMIMEStream& Source, std::u16string_view Charset,
                    bool AllowLongHeaderLines);

// Appends ASCII text, folding before its blanks where a line would grow too long.
void AppendFolded(std::string& Result, std::string_view Text, bool AllowLongHeaderLines);

// The column after the last line break of Result.
size_t HeaderColumn(std::string_view Result);

}  // namespace orn
