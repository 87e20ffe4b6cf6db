#pragma once

#include <memory>
#include <string_view>

#include "mail/attachments/attachment_list.h"
#include "mail/mail_types.h"
#include "mime/message.h"
#include "platform/runtime/date_time.h"
#include "platform/runtime/shared.h"

namespace orn {

// A MIME message together with what a reader sees of it: its bodies and its attachments. These lie beside the part
// tree and do not change it; the two converters make one from the other.
class TOrnMailMessage : public TMimeMessage {
public:
    TOrnMailMessage() : TMimeMessage(true, u"") {}

    // Copies the model, the subject, priority, Message-ID, read-receipt request and the plain addresses of Sender, To,
    // CC and BCC. The part tree and every other field, From among them, keep the defaults of a new message.
    std::unique_ptr<TOrnMailMessage> Clone();

    // Whether the HTML body refers to the content ID in a double-quoted attribute. An ID that begins with a double
    // quote and "cid" is looked for as it stands.
    bool ContainsContendID(std::u16string_view ACID) const;

    // Drops the HTML body with its embedded attachments.
    bool RemoveHTMLBody();

    TOrnMailAttachmentList& MailAttachments() { return FMailAttachments; }
    const TOrnMailAttachmentList& MailAttachments() const { return FMailAttachments; }

    std::u16string_view PlainMessage() const { return FPlainMessage; }
    void SetPlainMessage(TSharedText value) { FPlainMessage = value; }
    std::u16string_view HtmlMessage() const { return FHtmlMessage; }
    void SetHtmlMessage(TSharedText value) { FHtmlMessage = value; }
    std::u16string_view RtfMessage() const { return FRtfMessage; }
    void SetRtfMessage(TSharedText value) { FRtfMessage = value; }

    TMailMessageType MessageType() const { return FMessageType; }
    void SetMessageType(TMailMessageType value) { FMessageType = value; }

    // The complete MIME text that the message was parsed from or written as.
    std::u16string_view MimeMessage() const { return FMimeMessage; }
    void SetMimeMessage(TSharedText value) { FMimeMessage = value; }

    // From the Date and the Received field; 0 when unknown.
    TDateTime CreationTime() const { return FCreationTime; }
    void SetCreationTime(TDateTime value) { FCreationTime = value; }
    TDateTime DeliveryTime() const { return FDeliveryTime; }
    void SetDeliveryTime(TDateTime value) { FDeliveryTime = value; }

private:
    TOrnMailAttachmentList FMailAttachments;
    TSharedText FPlainMessage;
    TSharedText FHtmlMessage;
    TSharedText FRtfMessage;
    TMailMessageType FMessageType = mmt_Plain;
    TSharedText FMimeMessage;
    TDateTime FCreationTime;
    TDateTime FDeliveryTime;
};

}  // namespace orn
