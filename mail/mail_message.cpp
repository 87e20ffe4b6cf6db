#include "mail/mail_message.h"

namespace orn {

std::unique_ptr<TOrnMailMessage> TOrnMailMessage::Clone() {
    auto copy = std::make_unique<TOrnMailMessage>();
    copy->SetSubject(Subject());
    // Only when this message has a header to give them; groups are not copied.
    if (To_()) {
        const auto lists = {u"Sender", u"To", u"CC", u"BCC"};
        for (const char16_t* name : lists) {
            TMailAddressList* source = AddressList(name);
            TMailAddressList* target = copy->AddressList(name);
            target->Clear();
            for (int32_t i = 0; i < source->Count(); ++i) {
                const TMailAddress* address = source->GetAddress(i);
                target->AddAddress(address->Alias(), u"")->SetPlainAddress(address->Address());
            }
        }
    }
    copy->SetRequestReadReceipt(RequestReadReceipt());
    copy->SetPriority(Priority());
    FMailAttachments.CopyToList(nullptr, copy->FMailAttachments);
    copy->FCreationTime = FCreationTime;
    copy->FDeliveryTime = FDeliveryTime;
    copy->FPlainMessage = FPlainMessage;
    copy->FHtmlMessage = FHtmlMessage;
    copy->FRtfMessage = FRtfMessage;
    copy->SetMessageID(MessageID());
    copy->FMessageType = FMessageType;
    copy->FMimeMessage = FMimeMessage;
    return copy;
}

bool TOrnMailMessage::ContainsContendID(std::u16string_view ACID) const {
    if (ACID.starts_with(u"\"cid")) return HtmlMessage().find(ACID) != std::u16string_view::npos;
    // The reference must end with the ID: "cid:img10" does not show img1, which would otherwise be taken as embedded
    // and left out where inline parts are.
    return HtmlMessage().find(u"\"cid:" + std::u16string(ACID) + u"\"") != std::u16string_view::npos;
}

bool TOrnMailMessage::RemoveHTMLBody() {
    FHtmlMessage = {};
    FMailAttachments.DeleteAll([](TOrnMailAttachment& attachment) { return attachment.FEmbedded; });
    return true;
}

}  // namespace orn
