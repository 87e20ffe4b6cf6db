// Reads a complete MIME text into the mail model: header and part tree, then the times, subject, priority, the
// three bodies, the attachments with their embedded flag, and the message type.
#pragma once

#include <memory>
#include <string_view>

#include "mail/mail_message.h"
#include "platform/runtime/stream.h"

namespace orn {

class TOrnMailMessageConverter {
public:
    // Parses the whole stream. A text the engine cannot parse throws its exception.
    TOrnMailMessageConverter(TStream* AStream, bool AAutoDispose);
    // The text goes through the system ANSI code page first.
    TOrnMailMessageConverter(std::u16string_view AMimeMessage, bool AAutoDispose);

    // The caller takes the message unless the converter was made with AAutoDispose.
    std::shared_ptr<TOrnMailMessage> MailMessage() const { return FMailMessage; }
    // 8 until a parse has run, then the parse's result.
    TMimeResult BuildStatus() const { return FBuildStatus; }

private:
    bool ParseDeliveryTime(TMimePart* part);
    bool ParseCreationTime();
    bool ParseSubject(TMimePart* part);
    bool ParsePriority(TMimePart* part);
    bool ParseParts(TMimePart* part);
    bool AddAttachmentFromPart(TMimePart* part);

    std::shared_ptr<TOrnMailMessage> FMailMessage;
    // The plain and HTML bodies as ParseParts gathers them, set on the message once it is done.
    std::u16string FPlainText;
    std::u16string FHtmlText;
    bool FAutoDispose = false;
    TMimeResult FBuildStatus = 8;
};

}  // namespace orn
