#include "mime/part.h"

#include <algorithm>

#include "mime/encodings.h"
#include "mime/header_text.h"
#include "mime/message.h"
#include "platform/runtime/file.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

std::string ToUtf16Bytes(std::u16string_view text) {
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return bytes;
}

std::u16string FromUtf16Bytes(std::string_view bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return text;
}

}  // namespace

// ---- Life cycle ----

TMimePart::TMimePart() : fHeader(std::make_unique<TMimeHeader>()) {}

TMimePart::TMimePart(TMimeMessage* AMessage, TMimePart* AParent) : TMimePart() {
    Attach(AMessage, AParent);
    if (AMessage) {
        fHeader->SetAllowLongLines(AMessage->ExtendedOptions & meoAllowLongHeaderLines);
        fHeader->SetCombineParameters(AMessage->ExtendedOptions & meoCombineHeaderParameters);
    }
    SetContentType(u"application", true);
    SetContentSubtype(u"octet-stream", true);
}

TMimePart::~TMimePart() = default;

void TMimePart::Attach(TMimeMessage* AMessage, TMimePart* AParent) {
    fMessage = AMessage;
    fParent = AParent;
    for (int32_t i = 0; i < PartsCount(); ++i) {
        if (TMimePart* child = GetPart(i)) child->Attach(AMessage, this);
    }
}

void TMimePart::Clear() {
    fConvertResult = 0;
    fHeader->Clear();
    fStream = nullptr;
    fOwnedStream.reset();
    fStreamPosBegin = -1;
    fBodyLen = -1;
    fOptions = 0;
    FDataSize = -1;
    FData = {};
    fHasData = false;
    fDelayedData = false;
    fParsingResult = 0;
    fDataStream.reset();
    fHeaderCharset.clear();
    fBodyCharset.clear();
    fIgnoreHeaderNativeCharset = false;
    fIgnoreBodyNativeCharset = false;
    fSourceBody = {};
    fSourceHeader = {};
    fUnreadableText = {};
}

void TMimePart::CopyStateFrom(const TMimePart& Source) {
    fHeader = Source.fHeader->Clone();
    fStream = Source.fStream;
    fStreamPosBegin = Source.fStreamPosBegin;
    fBodyLen = Source.fBodyLen;
    FDataSize = Source.FDataSize;
    FData = Source.FData;
    fHasData = Source.fHasData;
    fDelayedData = Source.fDelayedData;
    fOptions = Source.fOptions;
    fParsingResult = Source.fParsingResult;
    fConvertResult = Source.fConvertResult;
    fSourceBody = Source.fSourceBody;
    fSourceHeader = Source.fSourceHeader;
    fUnreadableText = Source.fUnreadableText;
    if (Source.fMessagePartHandler) SetMessagePartHandler(Source.fMessagePartHandler->CloneHandler());
    if (Source.fMessageBodyPartHandler) SetMessageBodyPartHandler(Source.fMessageBodyPartHandler->CloneHandler());
}

std::unique_ptr<TMimePart> TMimePart::Clone() const {
    auto part = std::make_unique<TMimePart>();
    part->Attach(fMessage, fParent);
    part->CopyStateFrom(*this);
    return part;
}

void TMimePart::Assign(const TMimePart& Source) {
    if (&Source == this) return;
    Clear();
    CopyStateFrom(Source);
}

void TMimePart::SetOptions(TMimeParsingOptions Value) {
    fOptions = Value;
    if (!(Value & mpoStoreStream)) {
        fStream = nullptr;
        fOwnedStream.reset();
    }
    if (!(Value & mpoLoadData)) {
        FData = {};
        fHasData = false;
    }
    if (!(Value & mpoCalcDataSize)) FDataSize = -1;
}

void TMimePart::SetMessagePartHandler(std::unique_ptr<TMimePartHandler> Value) {
    fMessagePartHandler = std::move(Value);
    if (fMessagePartHandler) fMessagePartHandler->SetMessagePart(this);
}

void TMimePart::SetMessageBodyPartHandler(std::unique_ptr<TMimePartHandler> Value) {
    fMessageBodyPartHandler = std::move(Value);
    if (fMessageBodyPartHandler) fMessageBodyPartHandler->SetMessagePart(this);
}

bool TMimePart::Ignore7bit() const { return fMessage && (fMessage->ExtendedOptions & meoIgnore7bit); }

// ---- Header field accessors ----

TMimeHeaderField* TMimePart::GetHeaderField(std::u16string_view wsFieldName) const {
    return fHeader ? fHeader->GetField(wsFieldName) : nullptr;
}

std::u16string TMimePart::ContentType() {
    const TMimeHeaderField* field = HeaderContentTypeField();
    return field ? GetContentMainType(field->Value()) : u"";
}

std::u16string TMimePart::ContentSubtype() {
    const TMimeHeaderField* field = HeaderContentTypeField();
    return field ? GetContentSubType(field->Value()) : u"";
}

std::u16string TMimePart::ContentTransferEncoding() {
    const TMimeHeaderField* field = HeaderContentTransferEncodingField();
    return field ? std::u16string(Trim(field->Value())) : u"";
}

std::u16string TMimePart::ContentDisposition() {
    const TMimeHeaderField* field = HeaderContentDispositionField();
    return field ? field->Value() : u"";
}

std::u16string TMimePart::ContentDescription() {
    const TMimeHeaderField* field = GetHeaderField(u"Content-Description");
    return field ? field->Value() : u"";
}

std::u16string TMimePart::ContentID() {
    const TMimeHeaderField* field = GetHeaderField(u"Content-ID");
    std::u16string id = field ? std::u16string(Trim(field->Value())) : u"";
    UnbracketIfNeeded(id);
    return id;
}

TMimeHeaderField* TMimePart::SetFieldValue(std::u16string_view Name, std::u16string_view Value, bool ClearParams) {
    return fHeader->SetField(Name, Value, 0, ClearParams);
}

void TMimePart::SetContentType(std::u16string_view AValue, bool ClearParams) {
    if (TMimeHeaderField* field = HeaderContentTypeField()) {
        const std::u16string value = std::u16string(AValue) + u"/" + ContentSubtype();
        field->SetValue(value);
        if (ClearParams) field->ClearParams();
    } else {
        fHeader->AddField(u"Content-Type", std::u16string(AValue) + u"/octet-stream");
    }
}

void TMimePart::SetContentSubtype(std::u16string_view AValue, bool ClearParams) {
    if (TMimeHeaderField* field = HeaderContentTypeField()) {
        const std::u16string value = GetContentMainType(field->Value()) + u"/" + std::u16string(AValue);
        field->SetValue(value);
        if (ClearParams) field->ClearParams();
    } else {
        fHeader->AddField(u"Content-Type", u"application/" + std::u16string(AValue));
    }
}

void TMimePart::SetContentTransferEncoding(std::u16string_view AValue, bool ClearParams) {
    SetFieldValue(u"Content-Transfer-Encoding", AValue, ClearParams);
}

void TMimePart::SetContentDisposition(std::u16string_view AValue, bool ClearParams) {
    SetFieldValue(u"Content-Disposition", AValue, ClearParams);
}

void TMimePart::SetContentDescription(std::u16string_view AValue, bool ClearParams) {
    SetFieldValue(u"Content-Description", AValue, ClearParams);
}

void TMimePart::SetContentID(std::u16string_view AValue, bool ClearParams) {
    SetFieldValue(u"Content-ID",
                  IsAngleBracketed(AValue) ? std::u16string(AValue) : u"<" + std::u16string(AValue) + u">",
                  ClearParams);
}

std::u16string TMimePart::FileName() {
    if (!fHeader) return u"";
    if (const TMimeHeaderField* field = HeaderContentDispositionField()) {
        const std::u16string name = field->GetParamValue(u"filename");
        if (!name.empty()) return name;
    }
    if (const TMimeHeaderField* field = HeaderContentTypeField()) {
        const std::u16string name = field->GetParamValue(u"name");
        if (!name.empty()) return name;
    }
    if (const TMimeHeaderField* field = HeaderContentLocationField(); field && !field->Value().empty()) {
        std::u16string text = field->Value();
        const size_t slash = text.find_last_of(u"/\\");
        if (slash != text.npos && slash > 0 && slash + 1 < text.size()) text = text.substr(slash + 1);
        const size_t question = text.find(u'?');
        if (question != text.npos && question > 0) text = text.substr(0, question);
        return text;
    }
    return ContentDescription();
}

void TMimePart::SetFileName(std::u16string_view Value) {
    if (!fHeader) return;
    TMimeHeaderField* field = HeaderContentDispositionField();
    if (field) {
        field->DeleteParam(u"filename");
    } else {
        if (Value.empty()) return;
        field = fHeader->AddField(u"Content-Disposition", u"attachment");
    }
    field->AddParam(u"filename", Value);
}

// ---- Content-type tests ----

bool TMimePart::IsText() {
    if (!IsMultipart() && SameTextWide(ContentType(), u"text")) return true;
    if (fMessagePartHandler) {
        const TMimeHeaderField* field = HeaderContentTypeField();
        return fMessagePartHandler->IsTextContent(field ? field->Value() : u"", HeaderContentTypeField(),
                                                  fHeader.get());
    }
    return false;
}

bool TMimePart::IsTextPlain() { return !IsMultipart() && IsText() && SameTextWide(ContentSubtype(), u"plain"); }
bool TMimePart::IsTextHtml() { return !IsMultipart() && IsText() && SameTextWide(ContentSubtype(), u"html"); }
bool TMimePart::IsMessage() {
    const std::u16string type = ContentType();
    return type.empty() || SameTextWide(type, u"message");
}
bool TMimePart::IsImage() { return SameTextWide(ContentType(), u"image"); }
bool TMimePart::IsAudio() { return SameTextWide(ContentType(), u"audio"); }
bool TMimePart::IsVideo() { return SameTextWide(ContentType(), u"video"); }
bool TMimePart::IsApplication() { return !IsMultipart() && SameTextWide(ContentType(), u"application"); }

bool TMimePart::IsAttachment() {
    const TMimeHeaderField* field = HeaderContentDispositionField();
    if (!field) return false;
    if (SameTextWide(Trim(field->Value()), u"attachment")) return true;
    if (!Trim(field->Value()).empty() || !fParent) return false;
    const TMimeHeaderField* parentType = fParent->HeaderContentTypeField();
    return parentType && SameTextWide(Trim(parentType->Value()), u"multipart/related");
}

// ---- Data ----

std::unique_ptr<TTransferEncodingStream> TMimePart::GetEncodingStreamClass(std::u16string_view CTE) {
    const std::u16string_view value = Trim(CTE);
    if (SameTextWide(value, u"base64")) return std::make_unique<TBase64Stream>();
    if (SameTextWide(value, u"quoted-printable")) return std::make_unique<TQuotedPrintableStream>();
    if (SameTextWide(value, u"7bit")) return std::make_unique<TSevenBitStream>();
    if (SameTextWide(value, u"binary")) return std::make_unique<TBinaryStream>();
    return std::make_unique<TEightBitStream>();
}

TSharedBytes TMimePart::DecodeBody(bool raw) {
    TSharedBytes body;
    std::u16string encoding;
    if (!fSourceBody.empty() || fBodyLen == 0) {
        body = fSourceBody;
        encoding = ContentTransferEncoding();
    } else if (fStream && fStreamPosBegin >= 0 && fBodyLen > 0) {
        fStream->SetPosition(fStreamPosBegin);
        std::string bytes(fBodyLen, '\0');
        bytes.resize(std::max<int64_t>(fStream->Read(bytes.data(), fBodyLen), 0));
        body = std::move(bytes);
        encoding = ContentTransferEncoding();
    } else {
        body = FData;
        if (fDelayedData) encoding = ContentTransferEncoding();
    }
    fDataEncoding = encoding;
    fDelayedData = false;
    if (raw || body.empty()) return body;
    const std::u16string_view cte = Trim(encoding);
    const bool masked = SameTextWide(cte, u"7bit") && !Ignore7bit() && !IsAscii(body.View());
    if (!SameTextWide(cte, u"base64") && !SameTextWide(cte, u"quoted-printable") && !masked) return body;
    // Decoded in blocks from a stream that shares the body.
    TMemoryStream source(body);
    std::unique_ptr<TTransferEncodingStream> decoder = GetEncodingStreamClass(cte);
    decoder->ReInit(&source, static_cast<int32_t>(body.size()), 0);
    TAnsiStringMIMEStream out;
    out.SetMemoryDelta(static_cast<int32_t>(std::min<size_t>(body.size(), 1024000)));
    out.Reserve(decoder->GetDecodedSize(static_cast<int32_t>(body.size())));
    decoder->_CopyTo(&out, 0);
    return out.Share();
}

TMimeResult TMimePart::GetDataSize(int32_t& Size) {
    if (FDataSize >= 0 && !fDelayedData) {
        Size = FDataSize;
        return fParsingResult;
    }
    if (fDataStream) {
        FDataSize = static_cast<int32_t>(fDataStream->Size());
    } else {
        const bool delayed = fDelayedData;
        FDataSize = static_cast<int32_t>(DecodeBody(false).size());
        fDelayedData = delayed;
    }
    Size = FDataSize;
    return fParsingResult;
}

int32_t TMimePart::DataSize() {
    int32_t size = -1;
    GetDataSize(size);
    return size;
}

TMimeResult TMimePart::GetData(TSharedBytes& Buffer, int32_t& BufferSize) {
    Buffer = {};
    BufferSize = 0;
    if (FDataSize == 0) return fParsingResult;
    if ((!fHasData || fDelayedData) && !fDataStream) {
        FData = DecodeBody(false);
        fHasData = true;
        FDataSize = static_cast<int32_t>(FData.size());
        Buffer = FData;
    } else if (fDataStream) {
        if (auto* memory = dynamic_cast<TCustomMemoryMIMEStream*>(fDataStream.get())) {
            Buffer = memory->Share();
        } else {
            const int64_t position = fDataStream->Position();
            fDataStream->SetPosition(0);
            Buffer = fDataStream->ReadToEnd();
            fDataStream->SetPosition(position);
        }
    } else {
        Buffer = FData;
    }
    BufferSize = static_cast<int32_t>(Buffer.size());
    if (!(fOptions & mpoLoadData)) {
        FData = {};
        fHasData = false;
    }
    return fParsingResult;
}

TSharedBytes TMimePart::Data() {
    TSharedBytes buffer;
    int32_t size = 0;
    GetData(buffer, size);
    return buffer;
}

TMimeResult TMimePart::GetData(std::u16string& wsData) {
    TSharedBytes buffer;
    int32_t size = 0;
    const TMimeResult result = GetData(buffer, size);
    wsData = size % 2 ? u"" : FromUtf16Bytes(buffer);
    return result;
}

TMimeResult TMimePart::SaveDataToStream(TStream* Stream) {
    if (!Stream) return 3;
    const bool loaded = fOptions & mpoLoadData;
    fOptions |= mpoLoadData;
    TSharedBytes buffer;
    int32_t size = 0;
    TMimeResult result = GetData(buffer, size);
    if (result == 0 && size > 0 && Stream->Write(buffer.View().data(), size) < size) result = 1;
    if (!loaded) {
        fOptions &= ~mpoLoadData;
        FData = {};
        fHasData = false;
    }
    return result;
}

TMimeResult TMimePart::SaveDataToFile(const std::u16string& wsFileName) {
    if (wsFileName.empty()) return 4;
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(wsFileName, fmCreate);
    } catch (const Exception&) {
        if (fOptions & mpoRaiseError) throw;
        return 4;
    }
    return SaveDataToStream(file.get());
}

void TMimePart::SetData(std::shared_ptr<TStream> Stream, int32_t ADataSize, bool bMakeCopy) {
    FData = {};
    fHasData = false;
    FDataSize = 0;
    fDelayedData = false;
    fUnreadableText = {};
    fOptions |= mpoLoadData;
    if (!Stream) return;
    if (ADataSize < 0) ADataSize = static_cast<int32_t>(Stream->Size() - Stream->Position());
    if (bMakeCopy) {
        if (ADataSize > 0) {
            std::string bytes(ADataSize, '\0');
            bytes.resize(std::max<int64_t>(Stream->Read(bytes.data(), ADataSize), 0));
            FDataSize = static_cast<int32_t>(bytes.size());
            FData = std::move(bytes);
            fHasData = true;
        }
    } else {
        fDataStream = std::move(Stream);
        FDataSize = ADataSize;
    }
}

void TMimePart::SetData(std::u16string_view wsData) {
    fOptions |= mpoLoadData;
    FData = ToUtf16Bytes(wsData);
    fHasData = true;
    FDataSize = static_cast<int32_t>(FData.size());
    fDelayedData = false;
    fUnreadableText = {};
}

void TMimePart::SetData(TSharedBytes Buffer, int32_t Offset, int32_t Count) {
    fOptions |= mpoLoadData;
    FData = {};
    fHasData = false;
    FDataSize = 0;
    fDelayedData = false;
    fUnreadableText = {};
    if (Count <= 0 || Offset < 0 || static_cast<int64_t>(Buffer.size()) < static_cast<int64_t>(Offset) + Count) return;
    FData = Buffer.Slice(Offset, Count);
    fHasData = true;
    FDataSize = Count;
}

TMimeResult TMimePart::GetText(std::u16string& AText) {
    AText.clear();
    return 0;
}

std::u16string TMimePart::BodyTextCharset() {
    std::u16string charset;
    if (!fIgnoreBodyNativeCharset) {
        if (const TMimeHeaderField* field = HeaderContentTypeField()) charset = Trim(field->GetParamValue(u"charset"));
    }
    if (charset.empty()) charset = fBodyCharset.empty() ? u"us-ascii" : fBodyCharset;
    return charset;
}

// ---- Part tree defaults ----

TMimePart* TMimePart::AddPart(std::unique_ptr<TMimePart>, int32_t) { return nullptr; }
TMimePart* TMimePart::AddPartCopy(const TMimePart&, int32_t) { return nullptr; }
std::unique_ptr<TMimePart> TMimePart::DeletePart(int32_t, bool) { return nullptr; }
std::unique_ptr<TMimePart> TMimePart::DeletePart(TMimePart*, bool) { return nullptr; }

}  // namespace orn
