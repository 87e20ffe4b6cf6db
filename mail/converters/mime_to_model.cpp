#include "mail/converters/mime_to_model.h"

#include "mail/attachments/mime_types.h"
#include "mail/attachments/safe_file_name.h"
#include "platform/runtime/file.h"
#include "platform/runtime/text.h"
#include "platform/security/internet_date.h"

namespace orn {
namespace {

// A name for a part that has none, so that no attachment is lost on the way: "Anhang" with the usual extension.
std::u16string NameForUnnamed(TMimePart& part) {
    const std::u16string type = part.ContentType(), subtype = part.ContentSubtype();
    if (SameText(type, u"message")) return std::u16string(kUnnamedAttachment) + u".eml";
    for (const TOrnAttachmentMimeType& row : AttachmentMimeTypes()) {
        if (!SameText(row.FMimeType, type) || !SameText(row.FMimeSubType, subtype)) continue;
        const auto extensions = row.FileExtensionList();
        if (!extensions.empty()) return std::u16string(kUnnamedAttachment) + std::u16string(extensions.front());
    }
    return std::u16string(kUnnamedAttachment);
}

}  // namespace

TOrnMailMessageConverter::TOrnMailMessageConverter(std::u16string_view AMimeMessage, bool AAutoDispose) {
    TMemoryStream stream(TSharedBytes(AnsiEncode(AMimeMessage)));
    *this = TOrnMailMessageConverter(&stream, AAutoDispose);
}

TOrnMailMessageConverter::TOrnMailMessageConverter(TStream* AStream, bool AAutoDispose)
    : FMailMessage(std::make_shared<TOrnMailMessage>()), FAutoDispose(AAutoDispose) {
    if (!AStream) return;
    AStream->SetPosition(0);
    FBuildStatus =
        FMailMessage->ParseMessage(AStream, u"", u"", mpoStoreStream | mpoLoadData | mpoCalcDataSize | mpoRaiseError);
    TMimePart* main = FMailMessage->MainPart();
    if (FBuildStatus != 0 || !main) return;
    ParseDeliveryTime(main);
    ParseCreationTime();
    ParseSubject(main);
    ParsePriority(main);
    ParseParts(main);
    if (!FPlainText.empty()) FMailMessage->SetPlainMessage(std::move(FPlainText));
    if (!FHtmlText.empty()) FMailMessage->SetHtmlMessage(std::move(FHtmlText));
    for (const auto& attachment : FMailMessage->MailAttachments()) {
        if (!Trim(attachment->ContentID()).empty()) {
            attachment->FEmbedded = FMailMessage->ContainsContendID(attachment->ContentID());
        }
    }
    TMailMessageType type = mmt_Plain;
    if (!Trim(FMailMessage->PlainMessage()).empty()) type = mmt_Plain;
    if (!Trim(FMailMessage->HtmlMessage()).empty()) type = mmt_Html;
    if (!Trim(FMailMessage->RtfMessage()).empty()) type = mmt_Rtf;
    FMailMessage->SetMessageType(type);
}

bool TOrnMailMessageConverter::ParseDeliveryTime(TMimePart* part) {
    std::u16string dateText;
    if (const TMimeHeaderField* date = part->GetHeaderField(u"Date")) {
        dateText = date->Value();
        if (const TMimeHeaderField* received = part->GetHeaderField(u"Received")) {
            std::u16string value = received->Value();
            for (size_t semicolon; (semicolon = value.find(u';')) != value.npos && semicolon + 1 < value.size();) {
                value = value.substr(semicolon + 1);
            }
            dateText = value;
        }
    }
    FMailMessage->SetDeliveryTime(dateText.empty() ? TDateTime{} : InternetDateToDateTime(dateText));
    return true;
}

bool TOrnMailMessageConverter::ParseCreationTime() {
    TDateTime date;
    FMailMessage->SetCreationTime(FMailMessage->GetDate(date) ? date : TDateTime{});
    return true;
}

bool TOrnMailMessageConverter::ParseSubject(TMimePart* part) {
    if (!part || part->Header()->FieldsCount() == 0) return false;
    const TMimeHeaderField* subject = part->GetHeaderField(u"Subject");
    FMailMessage->SetSubject(subject ? subject->Value() : u"");
    return true;
}

bool TOrnMailMessageConverter::ParsePriority(TMimePart* part) {
    if (!part) return false;
    if (part->Header()->FieldsCount() == 0) return true;
    const TMimeHeaderField* field = part->GetHeaderField(u"X-Priority");
    if (!field) {
        FMailMessage->SetPriority(mpNormal);
        return true;
    }
    const std::u16string& value = field->Value();
    if (value == u"1 (Highest)")
        FMailMessage->SetPriority(mpHighest);
    else if (value == u"2 (High)")
        FMailMessage->SetPriority(mpHigh);
    else if (value == u"3 (Normal)")
        FMailMessage->SetPriority(mpNormal);
    else if (value == u"4 (Low)")
        FMailMessage->SetPriority(mpLow);
    else if (value == u"5 (Lowest)")
        FMailMessage->SetPriority(mpLowest);
    return true;
}

bool TOrnMailMessageConverter::ParseParts(TMimePart* part) {
    if (!part->IsMultipart()) {
        const bool attachment = part->IsAttachment();
        const bool isInline = part->IsInline();
        if (part->IsText()) {
            const std::u16string subtype = part->ContentSubtype();
            const bool bodySubtype =
                SameText(subtype, u"plain") || SameText(subtype, u"html") || SameText(subtype, u"wpt");
            std::u16string text;
            part->GetText(text);
            if (attachment || (!bodySubtype && !Trim(part->FileName()).empty())) {
                // Text that is attached, or named and of no body type, is an attachment, not body text.
                AddAttachmentFromPart(part);
            } else if (!Trim(text).empty()) {
                // Gathered rather than set each time: a mail of many text parts would be copied once per part.
                if (part->IsTextHtml())
                    FHtmlText += text;
                else if (part->IsTextPlain())
                    FPlainText += text;
                else if (isInline)
                    FMailMessage->SetRtfMessage(std::move(text));
            }
        } else if (attachment || isInline) {
            AddAttachmentFromPart(part);
        }
    }
    for (int32_t i = 0; i < part->PartsCount(); ++i) ParseParts(part->GetPart(i));
    return true;
}

bool TOrnMailMessageConverter::AddAttachmentFromPart(TMimePart* part) {
    auto attachment = std::make_shared<TOrnMailAttachment>();
    attachment->SetContentID(part->ContentID());
    const std::u16string name = part->FileName();
    attachment->FFileName = LastPathComponent(name);
    attachment->FFilePath = name.substr(0, name.size() - attachment->FFileName.size());
    if (Trim(attachment->FFileName).empty()) attachment->FFileName = NameForUnnamed(*part);
    attachment->FContentType = part->ContentType();
    attachment->FContentSubType = part->ContentSubtype();
    // Only a part that HTML can refer to, by its Content-ID, is embedded.
    const bool hasId = !Trim(attachment->ContentID()).empty();
    attachment->FEmbedded = hasId && (part->ContentDisposition() == u"inline" || part->IsInline());
    if (attachment->FEmbedded && SameText(attachment->FContentSubType, u"pdf")) attachment->FEmbedded = false;
    const TSharedBytes data = part->Data();
    attachment->FContentStream = TMemoryStream(data);
    FMailMessage->MailAttachments().AddNumbered(attachment);
    return true;
}

}  // namespace orn
