// The request's side of a delivery: what the dispatcher takes out of it, and frees once.
#include "smtp/smtp_dispatcher.h"

namespace orn {

bool TOrnMailSmtpDispatcher::HandleSendMail(TOrnMailSmtpDispatcherRequest* aValue) {
    return Logged(u"HandleSendMail", false, [&] {
        if (!aValue || !aValue->FMailAccount) return false;
        std::shared_ptr<TOrnMailGenericAccount> account;
        std::shared_ptr<TOrnMailMessage> message;
        // Each is freed once, also when a step raises.
        const auto release = [&] {
            if (account) {
                Log(lmtResult, u"Account-Daten werden freigegeben.");
                account.reset();
            }
            if (message) {
                Log(lmtResult, u"Mail-Message wird freigegeben.");
                message.reset();
            }
        };
        try {
            account = std::move(aValue->FMailAccount);
            Log(lmtResult, u"Account-Daten werden entschlüsselt.");
            account->Decrypt();
            Log(lmtResult, u"Mime-Daten werden verarbeitet und rekonstruiert.");
            aValue->Rebuild();
            Log(lmtResult, u"Mail-Message wird zugeordnet.");
            message = std::move(aValue->FMailMessage);
            const bool sent = message && SendMail(*account, *message);
            release();
            return sent;
        } catch (...) {
            release();
            throw;
        }
    });
}

}  // namespace orn
