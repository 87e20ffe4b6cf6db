#include "mime/part.h"

#include <algorithm>

#include "mime/encodings.h"
#include "mime/header_text.h"
#include "mime/message.h"
#include "platform/runtime/file.h"
#include "platform/runtime/text.h"

namespace orn {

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
    // The handler replaced may be the one that is calling; it lives on until the parse is past it.
    fRetiredHandler = std::move(fMessageBodyPartHandler);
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

// ---- Part tree defaults ----

TMimePart* TMimePart::AddPart(std::unique_ptr<TMimePart>, int32_t) { return nullptr; }
TMimePart* TMimePart::AddPartCopy(const TMimePart&, int32_t) { return nullptr; }
std::unique_ptr<TMimePart> TMimePart::DeletePart(int32_t, bool) { return nullptr; }
std::unique_ptr<TMimePart> TMimePart::DeletePart(TMimePart*, bool) { return nullptr; }

}  // namespace orn
