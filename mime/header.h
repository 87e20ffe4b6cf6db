// Header fields and the header of one message part. Address fields are held apart as address lists and written
// first; every other field keeps its raw text, and a field nobody changed is written from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mime/address.h"
#include "mime/header_encoding.h"

namespace orn {

struct TFieldParam {
    std::u16string Name;
    std::u16string Value;
};

class TMimePartHandler;

class TMimeHeaderField {
public:
    TMimeHeaderField() = default;
    TMimeHeaderField(std::u16string_view AName, std::u16string_view AValue);
    // Parses the field that begins at Offset (0-based) and moves Offset to the next one.
    TMimeHeaderField(std::string_view Source, size_t& Offset, std::u16string_view Charset, bool IgnoreNativeCharset);

    const std::u16string& Name() const { return fName; }
    void SetName(std::u16string_view Value);
    const std::u16string& Value() const { return fValue; }
    void SetValue(std::u16string_view Value);
    const std::u16string& Comments() const { return fComments; }
    void SetComments(std::u16string_view Value);
    // The raw unfolded text after "Name:", one leading blank removed; emptied by every change.
    const std::string& Body() const { return fBody; }
    void SetBody(std::string Value) {
        fBody = std::move(Value);
        fFolded.clear();
    }
    bool EncodedWords() const { return FEncodedWords; }
    void SetEncodedWords(bool Value) { FEncodedWords = Value; }
    bool QuotedParams() const { return FQuotedParams; }
    void SetQuotedParams(bool Value) { FQuotedParams = Value; }
    bool AllowLongHeaderLines() const { return fAllowLongHeaderLines; }
    void SetAllowLongHeaderLines(bool Value) { fAllowLongHeaderLines = Value; }
    int32_t ParamsCount() const { return static_cast<int32_t>(fParams.size()); }
    std::vector<TFieldParam>& Params() { return fParams; }

    void Clear();
    std::unique_ptr<TMimeHeaderField> Clone() const;
    void AddParam(std::u16string_view ParamName, std::u16string_view ParamValue);
    void ClearParams();
    void DeleteParam(int32_t Index);
    void DeleteParam(std::u16string_view ParamName);
    int32_t GetParamIndexByName(std::u16string_view ParamName) const;
    bool ParamExists(std::u16string_view ParamName) const { return GetParamIndexByName(ParamName) >= 0; }
    std::u16string GetParamName(int32_t Index) const;
    std::u16string GetParamValue(int32_t Index) const;
    std::u16string GetParamValue(std::u16string_view ParamName) const;
    void SetParamValue(int32_t Index, std::u16string_view wsValue);
    void SetParamValue(std::u16string_view ParamName, std::u16string_view wsValue);

    // Reads the raw field; the value stays raw (bytes widened) until the header decodes it.
    TMimeResult ParseField(std::string_view Source, size_t& Offset, std::u16string_view Charset,
                           bool IgnoreNativeCharset);
    // Decodes encoded words and the header charset in the value and parameters; combines RFC 2231 sections.
    void Decode(std::u16string_view Charset, bool IgnoreNativeCharset, bool CombineParameters);
    // Appends the field and CR LF. Non-zero when some piece could not be written.
    TMimeResult AssembleField(std::string& Result, std::u16string_view Charset, THeaderEncoding Encoding) const;

private:
    friend class TMimeHeader;
    void Changed();
    void CombineRfc2231(std::u16string_view Charset, bool IgnoreNativeCharset);

    bool fAllowLongHeaderLines = false;
    std::string fBody;
    // The field as it was read, its lines joined by CR LF; written back while nobody changes the field.
    std::string fFolded;
    std::u16string fComments;
    bool FEncodedWords = true;
    bool FQuotedParams = true;
    std::u16string fName;
    std::vector<TFieldParam> fParams;
    bool fParsing = false;
    std::u16string fValue;
};

class TMimeHeader {
public:
    TMimeHeader() = default;

    int32_t FieldsCount() const { return static_cast<int32_t>(fHeaderFields.size()); }
    int32_t MailAddressListCount() const { return static_cast<int32_t>(fAddressList.size()); }
    bool AllowLongLines() const { return fAllowLongHeaderLines; }
    void SetAllowLongLines(bool Value) { fAllowLongHeaderLines = Value; }
    bool ParseAddresses() const { return fParseAddresses; }
    void SetParseAddresses(bool Value) { fParseAddresses = Value; }
    bool CombineParameters() const { return FCombineParameters; }
    void SetCombineParameters(bool Value) { FCombineParameters = Value; }
    int32_t StreamPosBegin() const { return fStreamPosBegin; }
    void SetStreamPosBegin(int32_t Value) { fStreamPosBegin = Value; }
    int32_t BodyLen() const { return fBodyLen; }
    void SetBodyLen(int32_t Value) { fBodyLen = Value; }

    void Clear();
    void Assign(const TMimeHeader& Source);
    std::unique_ptr<TMimeHeader> Clone() const;

    TMimeHeaderField* AddField(std::u16string_view Name, std::u16string_view Value, bool bOverride = false);
    TMimeHeaderField* SetField(std::u16string_view Name, std::u16string_view Value, int32_t Index = 0,
                               bool ClearParams = false);
    TMimeHeaderField* ReplaceField(std::unique_ptr<TMimeHeaderField> Field);
    TMimeHeaderField* GetField(std::u16string_view Name, int32_t Index = 0) const;
    TMimeHeaderField* GetField(int32_t Index) const;
    bool FieldExists(std::u16string_view Name) const { return GetField(Name) != nullptr; }
    void DeleteField(std::u16string_view Name, int32_t Index = 0);
    void DeleteField(int32_t Index);

    TMailAddressList* AddMailAddressList(std::unique_ptr<TMailAddressList> Value);
    TMailAddressList* GetMailAddressList(int32_t Index) const;
    // A field of that name still held as text is parsed into a list on the way.
    TMailAddressList* GetMailAddressList(std::u16string_view Name, int32_t Index = 0);
    // Every list of that name, one for each field: a mail may repeat a field, and every reader shows them all.
    std::vector<TMailAddressList*> GetMailAddressLists(std::u16string_view Name);
    void DeleteMailAddressList(int32_t Index);
    void DeleteMailAddressList(std::u16string_view Name, int32_t Index = 0);

    // Charset goes in as the default and comes out as the charset of the first Content-Type, when it names one.
    TMimeResult Parse(std::string_view ASource, std::u16string& Charset, bool IgnoreNativeCharset);
    TMimeResult Assemble(std::string& sResult, std::u16string_view Charset, THeaderEncoding Encoding,
                         TMimePartHandler* MessagePartHandler = nullptr);

private:
    std::vector<std::unique_ptr<TMailAddressList>> fAddressList;
    std::vector<std::unique_ptr<TMimeHeaderField>> fHeaderFields;
    bool fAllowLongHeaderLines = false;
    bool fParseAddresses = true;
    int32_t fStreamPosBegin = -1;
    int32_t fBodyLen = -1;
    bool FCombineParameters = true;
};

}  // namespace orn
