#include <cstdio>

#include "mime/header_text.h"
#include "mime/message.h"
#include "mime/part.h"
#include "platform/runtime/system.h"
#include "platform/runtime/text.h"
#include "platform/security/random.h"

namespace orn {

// ---- TMimeMultipart ----

TMimeMultipart::TMimeMultipart() {
    SetContentType(u"multipart", true);
    SetContentSubtype(u"mixed", true);
}

TMimeMultipart::TMimeMultipart(TMimeMessage* AMessage, TMimePart* AParent) : TMimeMultipart() {
    Attach(AMessage, AParent);
    if (AMessage) {
        fHeader->SetAllowLongLines(AMessage->ExtendedOptions & meoAllowLongHeaderLines);
        fHeader->SetCombineParameters(AMessage->ExtendedOptions & meoCombineHeaderParameters);
    }
}

TMimeMultipart::~TMimeMultipart() = default;

std::u16string TMimeMultipart::GenerateBoundary() {
    char text[64];
    std::snprintf(text, sizeof text, "----=_NextPart_%03u_%04u_", RandomBelow(1000), RandomBelow(10000));
    // The current time as a number, every character that is not a digit turned into 0.
    char time[64];
    std::snprintf(time, sizeof time, "%.10f", Now().Value);
    std::string digits = time;
    for (char& c : digits) {
        if (c < '0' || c > '9') c = '0';
    }
    return Widen(std::string(text) + digits);
}

void TMimeMultipart::Clear() {
    fParts.clear();
    TMimePart::Clear();
}

void TMimeMultipart::CopyChildrenFrom(const TMimeMultipart& Source) {
    for (const auto& child : Source.fParts) {
        std::unique_ptr<TMimePart> copy = child->Clone();
        if (!copy) continue;
        copy->Attach(fMessage, this);
        fParts.push_back(std::move(copy));
    }
}

void TMimeMultipart::Assign(const TMimePart& Source) {
    const auto* list = dynamic_cast<const TMimeMultipart*>(&Source);
    if (!list) return TMimePart::Assign(Source);
    if (list == this) return;
    Clear();
    CopyStateFrom(Source);
    CopyChildrenFrom(*list);
}

std::unique_ptr<TMimePart> TMimeMultipart::Clone() const {
    auto list = std::make_unique<TMimeMultipart>();
    list->Attach(fMessage, fParent);
    list->CopyStateFrom(*this);
    list->CopyChildrenFrom(*this);
    return list;
}

TMimeResult TMimeMultipart::GetDataSize(int32_t& Size) {
    Size = 0;
    return fParsingResult;
}

TMimeResult TMimeMultipart::GetData(std::u16string& wsData) {
    wsData.clear();
    return fParsingResult;
}

TMimeResult TMimeMultipart::GetData(TSharedBytes& Buffer, int32_t& BufferSize) {
    Buffer = {};
    BufferSize = 0;
    return fParsingResult;
}

void TMimeMultipart::SetData(std::shared_ptr<TStream> Stream, int32_t ADataSize, bool bMakeCopy) {
    AddPart(std::make_unique<TMimePart>(fMessage, this))->SetData(std::move(Stream), ADataSize, bMakeCopy);
}

void TMimeMultipart::SetData(std::u16string_view wsData) {
    AddPart(std::make_unique<TMimePart>(fMessage, this))->SetData(wsData);
}

void TMimeMultipart::SetData(TSharedBytes Buffer, int32_t Offset, int32_t Count) {
    AddPart(std::make_unique<TMimePart>(fMessage, this))->SetData(Buffer, Offset, Count);
}

TMimePart* TMimeMultipart::GetPart(int32_t Index) {
    return Index >= 0 && Index < PartsCount() ? fParts[Index].get() : nullptr;
}

TMimePart* TMimeMultipart::AddPart(std::unique_ptr<TMimePart> Part, int32_t PartIndex) {
    if (!Part) return nullptr;
    Part->Attach(fMessage, this);
    TMimePart* added = Part.get();
    if (PartIndex < 0 || PartIndex >= PartsCount())
        fParts.push_back(std::move(Part));
    else
        fParts.insert(fParts.begin() + PartIndex, std::move(Part));
    return added;
}

TMimePart* TMimeMultipart::AddPartCopy(const TMimePart& Part, int32_t PartIndex) {
    return AddPart(Part.Clone(), PartIndex);
}

std::unique_ptr<TMimePart> TMimeMultipart::DeletePart(int32_t Index, bool bDestroy) {
    if (Index < 0 || Index >= PartsCount()) return nullptr;
    std::unique_ptr<TMimePart> part = std::move(fParts[Index]);
    fParts.erase(fParts.begin() + Index);
    if (bDestroy) return nullptr;
    part->Attach(part->ParentMessage(), nullptr);
    return part;
}

std::unique_ptr<TMimePart> TMimeMultipart::DeletePart(TMimePart* Part, bool bDestroy) {
    for (int32_t i = 0; i < PartsCount(); ++i) {
        if (fParts[i].get() == Part) return DeletePart(i, bDestroy);
    }
    return nullptr;
}

int32_t TMimeMultipart::AttachmentsCount() {
    int32_t count = 0;
    for (const auto& child : fParts) {
        if (child->IsMultipart())
            count += child->AttachmentsCount();
        else if (child->IsAttachment())
            ++count;
    }
    return count;
}

TMimePart* TMimeMultipart::GetAttachment(int32_t Index) {
    if (Index < 0) return nullptr;
    for (const auto& child : fParts) {
        if (child->IsMultipart()) {
            const int32_t count = child->AttachmentsCount();
            if (Index < count) return child->GetAttachment(Index);
            Index -= count;
        } else if (child->IsAttachment()) {
            if (Index == 0) return child.get();
            --Index;
        }
    }
    return nullptr;
}

std::u16string TMimeMultipart::Boundary() {
    const TMimeHeaderField* field = HeaderContentTypeField();
    return field ? field->GetParamValue(u"boundary") : u"";
}

void TMimeMultipart::SetBoundary(std::u16string_view Value) {
    TMimeHeaderField* field = HeaderContentTypeField();
    if (!field) return;
    // Every one: a reader takes the first, and a second one would be the one that is set.
    while (field->GetParamIndexByName(u"boundary") >= 0) field->DeleteParam(u"boundary");
    if (!Value.empty()) field->AddParam(u"boundary", Value);
}

// ---- TMimeTextPart ----

TMimeTextPart::TMimeTextPart() {
    SetContentType(u"text", true);
    SetContentSubtype(u"plain", true);
}

TMimeTextPart::TMimeTextPart(TMimeMessage* AMessage, TMimePart* AParent) : TMimeMultipart(AMessage, AParent) {
    SetContentType(u"text", true);
    SetContentSubtype(u"plain", true);
}

void TMimeTextPart::Assign(const TMimePart& Source) { TMimeMultipart::Assign(Source); }

std::unique_ptr<TMimePart> TMimeTextPart::Clone() const {
    auto part = std::make_unique<TMimeTextPart>();
    part->Attach(fMessage, fParent);
    part->CopyStateFrom(*this);
    part->CopyChildrenFrom(*this);
    return part;
}

bool TMimeTextPart::IsTextPlain() { return SameTextWide(ContentSubtype(), u"plain"); }

std::u16string TMimeTextPart::ContentType() {
    const std::u16string type = TMimePart::ContentType();
    return type.empty() ? u"text" : type;
}

std::u16string TMimeTextPart::ContentSubtype() {
    return HeaderContentTypeField() ? TMimePart::ContentSubtype() : u"plain";
}

std::u16string TMimeTextPart::CharSet() {
    const TMimeHeaderField* field = HeaderContentTypeField();
    return field ? std::u16string(Trim(field->GetParamValue(u"charset"))) : u"";
}

void TMimeTextPart::SetCharSet(std::u16string_view Value) {
    TMimeHeaderField* field = HeaderContentTypeField();
    if (field)
        field->DeleteParam(u"charset");
    else
        field = fHeader->AddField(u"Content-Type", u"text/plain");
    field->AddParam(u"charset", Value);
}

namespace {

// Bytes of the charset as UTF-16LE bytes. UTF-8 and the sets of one byte per character are read a piece at a time,
// cut between characters, so that a long text is not held once more as a whole.
bool DecodeToUtf16Bytes(std::string_view bytes, const TCharset& charset, std::string& out) {
    const std::u16string_view name = charset.Name();
    const bool utf8 = name == u"utf-8";
    const bool singleByte = name == u"iso-8859-1" || name == u"us-ascii" || name.starts_with(u"iso-8859-") ||
                            name.starts_with(u"windows-125") || name.starts_with(u"koi8-");
    std::u16string text;
    if (!utf8 && !singleByte) {
        const bool ok = charset.Decode(bytes, text);
        out = ToUtf16Bytes(text);
        return ok;
    }
    constexpr size_t kPiece = 1 << 16;
    out.clear();
    out.reserve(2 * bytes.size());
    bool ok = true;
    while (!bytes.empty()) {
        size_t end = std::min(bytes.size(), kPiece);
        // Not inside a UTF-8 sequence: back to the byte that starts one.
        for (int back = 0; utf8 && end < bytes.size() && back < 3 && (bytes[end] & 0xC0) == 0x80; ++back) --end;
        ok = charset.Decode(bytes.substr(0, end), text) && ok;
        out += ToUtf16Bytes(text);
        bytes.remove_prefix(end);
    }
    return ok;
}

}  // namespace

TMimeResult TMimeTextPart::ConvertToText(TSharedBytes bytes) {
    const std::u16string charsetName = BodyTextCharset();
    const TCharset charset(charsetName);
    std::string utf16;
    bool ok = DecodeToUtf16Bytes(bytes.View(), charset, utf16);
    std::u16string text;
    // Without a charset label, 8-bit text is read the way mail programs guess it; unknown or unreadable bytes are
    // kept to be written back unchanged under their own label.
    const bool labelled =
        HeaderContentTypeField() && !Trim(HeaderContentTypeField()->GetParamValue(u"charset")).empty();
    if (!ok && !labelled && !IsAttachment()) {
        // Read and labelled in the charset the bytes are in: UTF-8 where they are valid UTF-8, else the ANSI code
        // page's, through which the host's text passed. A label of US-ASCII would make readers show other text.
        if (auto utf8 = TryUtf8Decode(bytes.View())) {
            utf16 = ToUtf16Bytes(*utf8);
            SetCharSet(u"utf-8");
            ok = true;
        } else if (DecodeToUtf16Bytes(bytes.View(), TCharset(AnsiCharsetName()), utf16)) {
            SetCharSet(AnsiCharsetName());
            ok = true;
        }
    }
    if (!ok && !labelled) {
        if (auto utf8 = TryUtf8Decode(bytes.View()))
            text = std::move(*utf8);
        else
            text = Widen(bytes.View());
        utf16 = ToUtf16Bytes(text);
    }
    if (!ok || (!charset.Known() && labelled)) fUnreadableText = bytes.empty() ? TSharedBytes("") : bytes;
    FData = std::move(utf16);
    fHasData = true;
    FDataSize = static_cast<int32_t>(FData.size());
    return 0;
}

TMimeResult TMimeTextPart::GetDataSize(int32_t& Size) {
    if (FDataSize >= 0 && !fDelayedData && fHasData) {
        Size = static_cast<int32_t>(FData.size());
        return fParsingResult;
    }
    return TMimePart::GetDataSize(Size);
}

TMimeResult TMimeTextPart::GetText(std::u16string& AText) {
    AText.clear();
    if (FDataSize == 0) return fParsingResult;
    if (fHasData && !fDelayedData && !IsAttachment()) {
        AText = FromUtf16Bytes(FData);
    } else if (fHasData && !fDelayedData && fSourceBody.empty() && !fStream) {
        // Text set by the program on an attachment part: its data are the text already.
        AText = FromUtf16Bytes(FData);
    } else {
        const TMimeParsingOptions options = fOptions;
        ConvertToText(DecodeBody(false));
        AText = FromUtf16Bytes(FData);
        fOptions = options;
    }
    if (!(fOptions & mpoLoadData)) {
        FData = {};
        fHasData = false;
    }
    return fParsingResult;
}

void TMimeTextPart::SetText(std::u16string_view AText) {
    FData = ToUtf16Bytes(AText);
    fHasData = true;
    FDataSize = static_cast<int32_t>(FData.size());
    fOptions |= mpoLoadData;
    fDataStream.reset();
    fDelayedData = false;
    fUnreadableText = {};
}

void TMimeTextPart::SetData(std::u16string_view wsData) {
    const bool delayed = fDelayedData;
    TMimePart::SetData(wsData);
    fDelayedData = delayed;
}

void TMimeTextPart::SetData(TSharedBytes Buffer, int32_t Offset, int32_t Count) {
    const bool delayed = fDelayedData;
    TMimePart::SetData(Buffer, Offset, Count);
    fDelayedData = delayed;
}

// Unlike a part's, keeps whether the data come later, takes a negative size as it stands, and copies nothing from an
// empty stream.
void TMimeTextPart::SetData(std::shared_ptr<TStream> Stream, int32_t ADataSize, bool bMakeCopy) {
    ClearData();
    if (!Stream || (bMakeCopy && Stream->Size() <= 0)) return;
    TakeStream(std::move(Stream), ADataSize, bMakeCopy);
}

// ---- TMimeXmlPart ----

TMimeXmlPart::TMimeXmlPart() {
    SetContentType(u"text", true);
    SetContentSubtype(u"xml", true);
}

TMimeXmlPart::TMimeXmlPart(TMimeMessage* AMessage, TMimePart* AParent) : TMimePart(AMessage, AParent) {
    SetContentType(u"text", true);
    SetContentSubtype(u"xml", true);
}

std::unique_ptr<TMimePart> TMimeXmlPart::Clone() const {
    auto part = std::make_unique<TMimeXmlPart>();
    part->Attach(fMessage, fParent);
    part->CopyStateFrom(*this);
    return part;
}

}  // namespace orn
