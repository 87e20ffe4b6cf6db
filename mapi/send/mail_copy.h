// Copying a mail's addresses and attachments into a MAPI message. Each operation logs and swallows its own failure,
// so that the dispatch goes on; the answer says whether everything was copied.
#pragma once

#include <string>
#include <string_view>

#include "mail/attachments/attachment_list.h"
#include "mail/mail_message.h"
#include "mime/address.h"
#include "platform/mapi/message.h"

namespace orn {

// The text the client is given for one address: "Alias <address>", or "<address>" when the alias is blank.
std::u16string RecipientText(const TMailAddress& address);

// Every address of the list, members of its groups included, as recipients of that kind.
bool CopySender(const TMailAddressList* ASource, mapi::TMapiMailMessage& ATarget);
bool CopyCarbonCopy(const TMailAddressList* ASource, mapi::TMapiMailMessage& ATarget);
bool CopyBlindCarbonCopy(const TMailAddressList* ASource, mapi::TMapiMailMessage& ATarget);

// Logs that the dispatcher now sets the named field of the client's message.
void LogAssigning(std::u16string_view field);

// Recipients, subject and the two receipt requests of the mail, each field announced in the log as it is set; true
// when every recipient was added.
bool CopyRecipientsAndHeadings(TOrnMailMessage& ASource, mapi::TMapiMailMessage& ATarget);

// The To, Cc and Bcc addresses of the mail, without a log line for each; true when all were added.
bool CopyAdressDataToRapwareMessage(TOrnMailMessage& ASource, mapi::TMapiMailMessage& ATarget);

// Each attachment that is not embedded is written to a file of its own below the folder (trailing delimiter) and
// attached under its own name.
bool CopyAttachments(const std::u16string& ATempPath, const TOrnMailAttachmentList& ASource,
                     mapi::TMapiMailMessage& ATarget);

}  // namespace orn
