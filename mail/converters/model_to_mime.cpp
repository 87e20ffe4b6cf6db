#include "mail/converters/model_to_mime.h"

#include "platform/runtime/file.h"
#include "platform/runtime/text.h"

namespace orn {

TOrnModelToMimeConverter::TOrnModelToMimeConverter(std::shared_ptr<TOrnMailMessage> AMailMessage, bool AAutoDispose,
                                                   bool ADeleteInlineAttachments)
    : FMailMessage(std::move(AMailMessage)),
      FAutoDispose(AAutoDispose),
      FAutoClearInlineAttachments(ADeleteInlineAttachments) {
    FBuildStatus = BuildMimeMessage();
}

TMimeResult TOrnModelToMimeConverter::BuildMimeMessage() {
    TMimeMessage message(std::make_unique<TMimeMultipart>(), u"");
    TMimeMultipart* alternative = AddAlternativeList(message);
    AddPlainTextPart(message, *alternative);
    const TOrnMailMessage& source = *FMailMessage;
    const bool html = !Trim(source.HtmlMessage()).empty(), rtf = !Trim(source.RtfMessage()).empty();
    if (source.MailAttachments().EmbeddedCount() > 0 || html || rtf) {
        TMimeMultipart* related = AddRelatedList(message, *alternative);
        if (html) AddTextPart(message, *related, u"html", source.HtmlMessage());
        if (rtf) AddTextPart(message, *related, u"wpt", source.RtfMessage());
        if (!FAutoClearInlineAttachments) AddInlineParts(*related);
    }
    AddAttachmentParts(message);
    CopyHeaderFields(message);
    const TMimeResult result =
        message.AssembleMessage(&FMailMessageStream, u"utf-8", heBase64, u"base64", u"base64", false);
    FMailMessageString = AnsiDecode(FMailMessageStream.View());
    return result;
}

TMimeMultipart* TOrnModelToMimeConverter::AddAlternativeList(TMimeMessage& message) {
    auto list = std::make_unique<TMimeMultipart>(&message, nullptr);
    list->SetContentSubtype(u"alternative", true);
    return static_cast<TMimeMultipart*>(message.MainPart()->AddPart(std::move(list)));
}

void TOrnModelToMimeConverter::AddPlainTextPart(TMimeMessage& message, TMimeMultipart& list) {
    auto part = std::make_unique<TMimeTextPart>(&message, nullptr);
    const std::u16string_view plain = FMailMessage->PlainMessage();
    part->SetText(plain.empty() ? u" " : plain);
    list.AddPart(std::move(part));
}

TMimeMultipart* TOrnModelToMimeConverter::AddRelatedList(TMimeMessage& message, TMimeMultipart& list) {
    auto related = std::make_unique<TMimeMultipart>(&message, nullptr);
    related->SetContentSubtype(u"related", true);
    return static_cast<TMimeMultipart*>(list.AddPart(std::move(related)));
}

void TOrnModelToMimeConverter::AddTextPart(TMimeMessage& message, TMimeMultipart& list, std::u16string_view subtype,
                                           std::u16string_view text) {
    auto part = std::make_unique<TMimeTextPart>(&message, message.MainPart());
    part->SetContentSubtype(subtype, true);
    part->SetText(text);
    list.AddPart(std::move(part));
}

void TOrnModelToMimeConverter::AddInlineParts(TMimeMultipart& list) {
    for (const auto& attachment : FMailMessage->MailAttachments()) {
        if (!attachment->FEmbedded) continue;
        auto part = std::make_unique<TMimePart>();
        // A file of unknown type is sent as plain bytes, not under an empty type.
        const bool typed = !Trim(attachment->FContentType).empty() && !Trim(attachment->FContentSubType).empty();
        part->SetContentType(typed ? std::u16string_view(attachment->FContentType) : u"application", true);
        part->SetContentSubtype(typed ? std::u16string_view(attachment->FContentSubType) : u"octet-stream", true);
        part->SetContentID(attachment->ContentID(), false);
        part->SetContentDisposition(u"inline", false);
        part->SetFileName(attachment->FFileName);
        part->SetData(attachment->FContentStream.Share());
        list.AddPart(std::move(part));
    }
}

void TOrnModelToMimeConverter::AddAttachmentParts(TMimeMessage& message) {
    for (const auto& attachment : FMailMessage->MailAttachments()) {
        if (attachment->FEmbedded) continue;
        auto part = std::make_unique<TMimePart>(&message, message.MainPart());
        part->SetContentType(u"application", true);
        part->SetContentSubtype(u"octet-stream", true);
        part->HeaderContentTypeField()->AddParam(u"name", attachment->FFileName);
        part->SetContentDisposition(u"attachment", true);
        part->HeaderContentDispositionField()->AddParam(u"filename", attachment->FFileName);
        part->SetContentTransferEncoding(u"base64", false);
        part->SetData(attachment->FContentStream.Share());
        message.MainPart()->AddPart(std::move(part));
    }
}

void TOrnModelToMimeConverter::CopyHeaderFields(TMimeMessage& message) {
    TOrnMailMessage& source = *FMailMessage;
    // The copies hold the entries in reverse order, and are written so.
    message.SetTo_(source.To_()->Clone());
    message.SetCC(source.CC()->Clone());
    message.SetBCC(source.BCC()->Clone());
    message.SetFrom(source.From()->Clone());
    message.SetPriority(source.Priority());
    message.SetSubject(source.Subject());
    message.SetRequestReadReceipt(source.RequestReadReceipt());
    message.SetRequestDeliveryReceipt(source.RequestDeliveryReceipt());
    if (Trim(source.MessageID()).empty()) source.SetMessageID(TMimeMessage::GenerateMessageID());
    message.SetMessageID(source.MessageID());
}

bool TOrnModelToMimeConverter::SaveToFile(const std::u16string& AFileName) const {
    SaveFile(AFileName, AnsiEncode(JoinLines(SplitLines(FMailMessageString))));
    return true;
}

}  // namespace orn
