#include "mapi/send/mail_copy.h"

#include "platform/runtime/win32.h"

#include "core/log/logging.h"
#include "mail/attachments/safe_file_name.h"
#include "platform/mapi/error.h"
#include "platform/runtime/format.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

constexpr std::u16string_view kClass = u"TOrnRapwareManager";

// Members of address groups are recipients too.
void AddAddresses(const TMailAddressList* source, mapi::TRwMAPIRecipientType kind, mapi::TMapiMailMessage& target,
                  bool logEach) {
    for (int32_t index = 0; source && index < source->TotalCount(); ++index) {
        // An empty entry names nobody; a name without an address is a recipient that cannot be added, which the
        // client's message refuses.
        const TMailAddress* address = source->GetAddressFromAll(index);
        if (!address || (!address->IsAddress() && Trim(address->Alias()).empty())) continue;
        const std::u16string text = RecipientText(*address);
        if (logEach) Log(lmtResult, u"%0:s wird der Wert \"%1:s\" kopiert.", {u"Sender", text});
        target.AddRecipients(text, kind, false);
    }
}

bool CopyAddresses(std::u16string_view method, const TMailAddressList* source, mapi::TRwMAPIRecipientType kind,
                   mapi::TMapiMailMessage& target) {
    return Logged(kClass, method, false, [&] {
        AddAddresses(source, kind, target, true);
        return true;
    });
}

}  // namespace

std::u16string RecipientText(const TMailAddress& address) {
    if (!Trim(address.Alias()).empty()) return Format(u"%0:s <%1:s>", {address.Alias(), address.Address()});
    return Format(u"<%0:s>", {address.Address()});
}

bool CopySender(const TMailAddressList* ASource, mapi::TMapiMailMessage& ATarget) {
    return CopyAddresses(u"CopySender", ASource, mapi::rtTo, ATarget);
}

bool CopyCarbonCopy(const TMailAddressList* ASource, mapi::TMapiMailMessage& ATarget) {
    return CopyAddresses(u"CopyCarbonCopy", ASource, mapi::rtCC, ATarget);
}

bool CopyBlindCarbonCopy(const TMailAddressList* ASource, mapi::TMapiMailMessage& ATarget) {
    return CopyAddresses(u"CopyBlindCarbonCopy", ASource, mapi::rtBCC, ATarget);
}

void LogAssigning(std::u16string_view field) { Log(lmtProgress, u"%0:s wird zugeordnet.", {field}); }

bool CopyRecipientsAndHeadings(TOrnMailMessage& ASource, mapi::TMapiMailMessage& ATarget) {
    bool complete = true;
    // Every field of a name counts, as every reader shows a repeated To or Cc field.
    LogAssigning(u"Empfänger");
    for (const TMailAddressList* list : ASource.AddressLists(u"To")) complete &= CopySender(list, ATarget);
    LogAssigning(u"CarbonCopy");
    for (const TMailAddressList* list : ASource.AddressLists(u"CC")) complete &= CopyCarbonCopy(list, ATarget);
    LogAssigning(u"BlindCarbonCopy");
    for (const TMailAddressList* list : ASource.AddressLists(u"BCC")) complete &= CopyBlindCarbonCopy(list, ATarget);
    LogAssigning(u"Betreff");
    ATarget.SetSubject(ASource.Subject());
    LogAssigning(u"Lesebestätigungssteuerung");
    ATarget.SetFlag(mapi::TMessageFlag::ReadReceipt, ASource.RequestReadReceipt());
    LogAssigning(u"Empfangsbestätigungssteuerung");
    ATarget.SetFlag(mapi::TMessageFlag::DeliveryReport, ASource.RequestDeliveryReceipt());
    return complete;
}

bool CopyAdressDataToRapwareMessage(TOrnMailMessage& ASource, mapi::TMapiMailMessage& ATarget) {
    return Logged(kClass, u"CopyAdressDataToRapwareMessage", false, [&] {
        for (const auto& [kind, name] :
             {std::pair{mapi::rtTo, u"To"}, std::pair{mapi::rtCC, u"CC"}, std::pair{mapi::rtBCC, u"BCC"}}) {
            for (const TMailAddressList* list : ASource.AddressLists(name)) AddAddresses(list, kind, ATarget, false);
        }
        return true;
    });
}

bool CopyAttachments(const std::u16string& ATempPath, const TOrnMailAttachmentList& ASource,
                     mapi::TMapiMailMessage& ATarget) {
    return Logged(kClass, u"CopyAttachments", false, [&] {
        int number = 0;
        for (const auto& attachment : ASource) {
            if (attachment->FEmbedded) continue;
            // A folder of its own for each file, so that two attachments of one name do not meet, and a name from
            // the mail cannot leave the folder or name a device.
            const std::u16string folder = ATempPath + IntToStr(++number) + u"\\";
            CreateDirectoryW(Wide(folder), nullptr);
            const std::u16string path = Format(u"%0:s%1:s", {folder, SafeFileName(attachment->FFileName)});
            if (!attachment->SaveToFile(path)) {
                throw mapi::EMapiError(u"Der Anhang \"" + attachment->FFileName + u"\" konnte nicht nach " + path +
                                       u" geschrieben werden.");
            }
            // The client is given the mail's own name, but never one that is only dots and blanks, such as "..".
            std::u16string name(LastPathComponent(attachment->FFileName));
            if (name.find_first_not_of(u". ") == std::u16string::npos || Trim(name).empty()) name = kUnnamedAttachment;
            ATarget.AddFileAttachment(path, name);
        }
        return true;
    });
}

}  // namespace orn
