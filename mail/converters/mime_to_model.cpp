#include "mail/converters/mime_to_model.h"

#include <unordered_set>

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
    const bool mail = SameText(type, u"message") && (SameText(subtype, u"rfc822") || SameText(subtype, u"global"));
    if (mail) return std::u16string(kUnnamedAttachment) + u".eml";
    for (const TOrnAttachmentMimeType& row : AttachmentMimeTypes()) {
        if (!SameText(row.FMimeType, type) || !SameText(row.FMimeSubType, subtype)) continue;
        const auto extensions = row.FileExtensionList();
        if (!extensions.empty()) return std::u16string(kUnnamedAttachment) + std::u16string(extensions.front());
    }
    return std::u16string(kUnnamedAttachment);
}

// The body with its transfer encoding undone, in its own charset. A text part holds its text as UTF-16, which is not
// what the file was; a plain copy of the part that holds no data decodes its parsed body anew and converts nothing.
// The copy forgets the source stream, which it must not read.
TSharedBytes FileBytes(TMimePart& part) {
    if (!part.IsText()) return part.Data();
    TMimePart bytes;
    bytes.Assign(part);
    bytes.SetOptions(part.Options() & ~(mpoLoadData | mpoStoreStream));
    return bytes.Data();
}

// The IDs that double-quoted "cid:" references of the HTML body name, found in one pass. For an ID without quotes,
// being among them is what ContainsContendID answers; asking that for each attachment would cost the number of parts
// times the length of the body.
std::unordered_set<std::u16string_view> ReferencedContentIDs(std::u16string_view html) {
    constexpr std::u16string_view kReference = u"\"cid:";
    std::unordered_set<std::u16string_view> ids;
    for (size_t at = html.find(kReference); at != html.npos; at = html.find(kReference, at)) {
        at += kReference.size();
        const size_t end = html.find(u'"', at);
        if (end == html.npos) break;
        ids.insert(html.substr(at, end - at));
        at = end;
    }
    return ids;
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
    FMailMessage->SetPlainMessage(std::move(FPlain));
    FMailMessage->SetHtmlMessage(std::move(FHtml));
    const auto referenced = ReferencedContentIDs(FMailMessage->HtmlMessage());
    for (const auto& attachment : FMailMessage->MailAttachments()) {
        const std::u16string& id = attachment->ContentID();
        if (Trim(id).empty()) continue;
        const bool plainId = id.find(u'"') == id.npos;
        attachment->FEmbedded = plainId ? referenced.contains(id) : FMailMessage->ContainsContendID(id);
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
            const bool named = !Trim(part->FileName()).empty();
            // Text that is attached, or named and of no body type, is an attachment, not body text; it is not read
            // as text at all.
            std::u16string text;
            const bool attached = attachment || (!bodySubtype && named);
            if (!attached) part->GetText(text);
            if (attached) {
                AddAttachmentFromPart(part);
            } else if (!Trim(text).empty()) {
                // Gathered rather than set each time: a mail of many text parts would be copied once per part.
                if (part->IsTextHtml())
                    FHtml.append(text);
                else if (part->IsTextPlain())
                    FPlain.append(text);
                else if (isInline)
                    FMailMessage->SetRtfMessage(std::move(text));
            } else if (isInline && named) {
                // Blank text is an attachment only when it has a name; without one it would gain an invented one.
                AddAttachmentFromPart(part);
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
    // Only a part that HTML can refer to, by its Content-ID, is embedded; whether it does is settled once all
    // bodies are read.
    attachment->FEmbedded = !Trim(attachment->ContentID()).empty();
    if (attachment->FEmbedded && SameText(attachment->FContentSubType, u"pdf")) attachment->FEmbedded = false;
    attachment->FContentStream = TMemoryStream(FileBytes(*part));
    FMailMessage->MailAttachments().AddNumbered(attachment);
    return true;
}

}  // namespace orn
