// Writes a mail built in memory as MIME text: a fixed part tree for the bodies, the embedded and the regular
// attachments, in UTF-8 with Base64 everywhere.
#pragma once

#include <memory>
#include <string>

#include "mail/mail_message.h"

namespace orn {

class TOrnModelToMimeConverter {
public:
    // All work happens here. A source without Message-ID gets one. Engine exceptions pass on.
    TOrnModelToMimeConverter(std::shared_ptr<TOrnMailMessage> AMailMessage, bool AAutoDispose,
                             bool ADeleteInlineAttachments);

    std::shared_ptr<TOrnMailMessage> MailMessage() const { return FMailMessage; }
    // Shared, so that the request and the message hold the text without copying it.
    const TSharedText& MailMessageString() const { return FMailMessageString; }
    const TAnsiStringMIMEStream& MailMessageStream() const { return FMailMessageStream; }
    bool AutoDispose() const { return FAutoDispose; }
    bool AutoClearInlineAttachments() const { return FAutoClearInlineAttachments; }
    // The result of the assembly; 0 when the text holds the whole mail.
    TMimeResult BuildStatus() const { return FBuildStatus; }

    // The text in lines, each followed by CR LF, in the system ANSI code page. File errors are thrown.
    bool SaveToFile(const std::u16string& AFileName) const;

private:
    TMimeResult BuildMimeMessage();
    TMimeMultipart* AddAlternativeList(TMimeMessage& message);
    void AddPlainTextPart(TMimeMessage& message, TMimeMultipart& list);
    TMimeMultipart* AddRelatedList(TMimeMessage& message, TMimeMultipart& list);
    void AddTextPart(TMimeMessage& message, TMimeMultipart& list, std::u16string_view subtype,
                     std::u16string_view text);
    void AddInlineParts(TMimeMultipart& list);
    void AddAttachmentParts(TMimeMessage& message);
    void CopyHeaderFields(TMimeMessage& message);

    std::shared_ptr<TOrnMailMessage> FMailMessage;
    TAnsiStringMIMEStream FMailMessageStream;
    bool FAutoDispose;
    TSharedText FMailMessageString;
    TMimeResult FBuildStatus = 0;
    bool FAutoClearInlineAttachments;
};

}  // namespace orn
