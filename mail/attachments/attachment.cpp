#include "mail/attachments/attachment.h"

#include "mail/attachments/mime_types.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

std::u16string NewContentID(std::u16string_view fileName) {
    std::u16string id(ExtractFileName(fileName));
    const auto tenThousandthsOfDays = static_cast<int64_t>(Now().Value * 10000);
    return id.insert(id.size() - ExtractFileExt(id).size(), IntToStr(tenThousandthsOfDays));
}

}  // namespace

TOrnMailAttachment::TOrnMailAttachment(const std::u16string& AFileName, TStream* AStream, bool AEmbedded)
    : FEmbedded(AEmbedded) {
    if (AStream) {
        FFileName = AFileName;
        AStream->SetPosition(0);
        FContentStream = TMemoryStream(AStream->ReadToEnd());
    } else if (const auto modified = FileModificationTime(AFileName)) {
        FModificationDate = *modified;
        FFileName = ExtractFileName(AFileName);
        FFilePath = ExtractFilePath(AFileName);
        FContentStream = TMemoryStream(LoadFile(AFileName));
    }
    if (AEmbedded) {
        SetContentID(NewContentID(AFileName));
        FFileName = FContentID;
    }
    AssignMimeType(ExtractFileExt(AFileName));
}

std::shared_ptr<TOrnMailAttachment> TOrnMailAttachment::Clone() const {
    auto copy = std::make_shared<TOrnMailAttachment>(*this);
    copy->FContentStream.SetPosition(0);
    copy->FCheckoutActive = false;
    copy->FCheckoutFilePath.clear();
    return copy;
}

void TOrnMailAttachment::SetContentID(std::u16string_view value) {
    const bool bracketed = value.starts_with(u'<') && value.ends_with(u'>');
    FContentID = bracketed ? value.substr(1, value.size() - 2) : value;
}

bool TOrnMailAttachment::SaveToFile(const std::u16string& AFileName) const {
    SaveFile(AFileName, FContentStream.View());
    return true;
}

bool TOrnMailAttachment::SaveToStream(TStream& ATargetStream) const {
    ATargetStream.WriteBuffer(FContentStream.View());
    return true;
}

bool TOrnMailAttachment::CheckOut(TFileStream& AFileStream, bool ACheckOut) {
    if (ACheckOut) FCheckoutFilePath = AFileStream.FileName();
    FCheckoutActive = ACheckOut;
    return SaveToStream(AFileStream);
}

void TOrnMailAttachment::AssignMimeType(std::u16string_view extension) {
    for (const TOrnAttachmentMimeType& row : AttachmentMimeTypes()) {
        if (!row.Contains(extension)) continue;
        FContentType = row.FMimeType;
        FContentSubType = row.FMimeSubType;
        return;
    }
}

}  // namespace orn
