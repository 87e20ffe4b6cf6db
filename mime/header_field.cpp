#include "mime/header.h"

#include <algorithm>
#include <unordered_map>

#include "mime/header_text.h"
#include "mime/part_handler.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

// A run without blanks longer than this cannot be folded into a line of 998 bytes with its field name; text and
// parameters that hold one are written in encoded words instead.
constexpr size_t kLongestFoldable = 900;

template <class Text>
size_t LongestRun(const Text& text) {
    size_t longest = 0, run = 0;
    for (const auto c : text) {
        run = c == ' ' || c == '\t' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace

// ---- TMimeHeaderField ----

TMimeHeaderField::TMimeHeaderField(std::u16string_view AName, std::u16string_view AValue) {
    SetName(AName);
    SetValue(AValue);
}

TMimeHeaderField::TMimeHeaderField(std::string_view Source, size_t& Offset, std::u16string_view Charset,
                                   bool IgnoreNativeCharset) {
    ParseField(Source, Offset, Charset, IgnoreNativeCharset);
}

void TMimeHeaderField::Changed() {
    if (!fParsing) {
        fBody.clear();
        fFolded.clear();
    }
}

void TMimeHeaderField::SetName(std::u16string_view Value) {
    fName = Value;
    Changed();
}

void TMimeHeaderField::SetValue(std::u16string_view Value) {
    fValue = Value;
    Changed();
}

void TMimeHeaderField::SetComments(std::u16string_view Value) {
    fComments = Value;
    Changed();
}

void TMimeHeaderField::Clear() {
    fName.clear();
    fValue.clear();
    fComments.clear();
    fParams.clear();
    fBody.clear();
    fFolded.clear();
}

std::unique_ptr<TMimeHeaderField> TMimeHeaderField::Clone() const {
    auto field = std::make_unique<TMimeHeaderField>();
    field->fName = fName;
    field->fBody = fBody;
    field->fFolded = fFolded;
    field->fValue = fValue;
    field->fComments = fComments;
    field->fAllowLongHeaderLines = fAllowLongHeaderLines;
    field->fParams = fParams;
    return field;
}

void TMimeHeaderField::AddParam(std::u16string_view ParamName, std::u16string_view ParamValue) {
    fParams.push_back({std::u16string(ParamName), std::u16string(ParamValue)});
    Changed();
}

void TMimeHeaderField::ClearParams() {
    fParams.clear();
    Changed();
}

void TMimeHeaderField::DeleteParam(int32_t Index) {
    if (Index < 0 || Index >= ParamsCount()) return;
    fParams.erase(fParams.begin() + Index);
    Changed();
}

void TMimeHeaderField::DeleteParam(std::u16string_view ParamName) { DeleteParam(GetParamIndexByName(ParamName)); }

int32_t TMimeHeaderField::GetParamIndexByName(std::u16string_view ParamName) const {
    for (int32_t i = 0; i < ParamsCount(); ++i) {
        if (SameTextWide(fParams[i].Name, ParamName)) return i;
    }
    return -1;
}

std::u16string TMimeHeaderField::GetParamName(int32_t Index) const {
    return Index >= 0 && Index < ParamsCount() ? fParams[Index].Name : u"";
}

std::u16string TMimeHeaderField::GetParamValue(int32_t Index) const {
    return Index >= 0 && Index < ParamsCount() ? fParams[Index].Value : u"";
}

std::u16string TMimeHeaderField::GetParamValue(std::u16string_view ParamName) const {
    return GetParamValue(GetParamIndexByName(ParamName));
}

void TMimeHeaderField::SetParamValue(int32_t Index, std::u16string_view wsValue) {
    if (Index < 0 || Index >= ParamsCount()) return;
    fParams[Index].Value = wsValue;
    Changed();
}

void TMimeHeaderField::SetParamValue(std::u16string_view ParamName, std::u16string_view wsValue) {
    const int32_t index = GetParamIndexByName(ParamName);
    if (index >= 0)
        SetParamValue(index, wsValue);
    else
        AddParam(ParamName, wsValue);
}

TMimeResult TMimeHeaderField::AssembleField(std::string& Result, std::u16string_view Charset,
                                            THeaderEncoding Encoding) const {
    // Decoded text with a line break or NUL is written anew, where those become blanks.
    auto hasBreak = [](std::u16string_view text) {
        return text.find_first_of(std::u16string(u"\r\n\0", 3)) != text.npos;
    };
    bool cleanBody = !fBody.empty() && IsAscii(fBody) && fBody.find_first_of(std::string("\r\n\0", 3)) == fBody.npos &&
                     !hasBreak(fValue) && !hasBreak(fComments);
    for (const TFieldParam& param : fParams) cleanBody = cleanBody && !hasBreak(param.Value);
    // Only text and parameters can be written otherwise; other fields keep even a run that no fold can shorten.
    if (LongestRun(fBody) > kLongestFoldable && (IsUnstructuredField(fName) || IsParameterField(fName)))
        cleanBody = false;
    if ((IsAddressField(fName) && !fBody.empty()) || cleanBody) {
        if (!fFolded.empty()) {
            // What nobody changed is written as it came, with its own folding.
            Result += fFolded + "\r\n";
            return 0;
        }
        // What nobody changed is written as it came, only folded anew.
        std::string line = Narrow(fName) + ": ";
        AppendFolded(line, fBody, fAllowLongHeaderLines);
        Result += line + "\r\n";
        return 0;
    }
    TMimeResult result = 0;
    std::string line = Narrow(fName) + ": ";
    if (EncodeHeaderValue(fValue, line, Charset, fAllowLongHeaderLines, Encoding)) result = 1;
    if (!fComments.empty()) {
        // The parentheses stay outside an encoded word, or the comment would read as part of the value.
        line += " (";
        if (EncodeHeaderValue(fComments, line, Charset, fAllowLongHeaderLines, Encoding)) result = 1;
        line += ")";
    }
    for (size_t i = 0; i < fParams.size(); ++i) {
        // A name that would open a quoted string or a comment, or end the parameter, cannot be written: it is left out.
        const std::u16string& name = fParams[i].Name;
        if (name.empty() || std::any_of(name.begin(), name.end(), [](char16_t c) {
                return c <= u' ' || c == 0x7F || std::u16string_view(u"\";=()\\").find(c) != std::u16string_view::npos;
            })) {
            continue;
        }
        line += fAllowLongHeaderLines ? "; " : ";\r\n\t";
        std::u16string value = fParams[i].Value;
        for (char16_t& c : value) {
            if (c == u'\r' || c == u'\n' || c == 0) c = u' ';
        }
        std::string piece = Narrow(fParams[i].Name) + "=";
        // A boundary is written as it stands: the delimiter lines must find it, and "=?" is one of its characters.
        const bool boundary = SameTextWide(fParams[i].Name, u"boundary");
        if (IsAscii(value) &&
            (boundary || (value.find(u"=?") == value.npos && LongestRun(value) <= kLongestFoldable))) {
            if (FQuotedParams) QuoteIfNeeded(value);
            if (value.empty()) value = u"\"\"";
            AppendFolded(line, piece + Narrow(value), fAllowLongHeaderLines);
        } else {
            line += piece;
            if (EncodeHeaderValue(value, line, Charset, fAllowLongHeaderLines, Encoding == he8bit ? he8bit : Encoding,
                                  THeaderTextKind::Param)) {
                result = 1;
            }
        }
    }
    Result += line + "\r\n";
    return result;
}

}  // namespace orn
