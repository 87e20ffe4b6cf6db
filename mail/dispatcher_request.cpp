#include "mail/dispatcher_request.h"

#include "mail/converters/mime_to_model.h"
#include "mail/converters/model_to_mime.h"
#include "mime/header_text.h"
#include "platform/runtime/file.h"
#include "platform/runtime/system.h"
#include "platform/runtime/text.h"

namespace orn {

bool TOrnMailRequestMessage::Rebuild() {
    FMailMessage.reset();
    TOrnMailMessageConverter converter(FMailMessageText.View(), false);
    FMailMessage = converter.MailMessage();
    FMailMessage->SetMimeMessage(FMailMessageText);
    return true;
}

void TOrnMailRequestMessage::Compose(std::shared_ptr<TOrnMailMessage> message, TMailProtocolType protocolKind,
                                     bool saveBackupFiles) {
    // A Simple MAPI send carries no inline parts.
    const TOrnModelToMimeConverter converter(message, false, protocolKind == ums_Simple);
    if (converter.BuildStatus() != 0) {
        throw EMimeError(u"Mail message assembly failed with error " + IntToStr(converter.BuildStatus()));
    }
    const TSharedText text = converter.MailMessageString();
    message->SetMimeMessage(text);
    FMailMessageText = text;
    if (saveBackupFiles) {
        const std::u16string guid = NewGuidText();
        converter.SaveToFile(guid + u".eml");
        auto save = [&](std::u16string_view body, std::u16string_view extension) {
            if (Trim(body).empty()) return;
            SaveFile(guid + std::u16string(extension), AnsiEncode(JoinLines(SplitLines(body))));
        };
        save(message->HtmlMessage(), u".html");
        save(message->PlainMessage(), u".txt");
        save(message->RtfMessage(), u".rtf");
    }
    FMailMessage = std::move(message);
    FMessageType = FMailMessage->MessageType();
}

std::shared_ptr<TOrnMailMessage> TOrnMailRequestMessage::CloneMessage() const { return FMailMessage->Clone(); }

}  // namespace orn
