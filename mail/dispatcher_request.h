// The requests of the send exports: one mail, as its MIME text, and the account to send it through.
#pragma once

#include <memory>
#include <utility>

#include "mail/accounts/generic_account.h"
#include "mail/mail_types.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/shared.h"

namespace orn {

class TOrnMailMessage;

// The part of a request that does not depend on the class of its account.
struct TOrnMailRequestMessage {
    // Replaces the message by one parsed from the text, and answers true. When the text cannot be parsed, the engine's
    // exception is thrown and no message is held.
    bool Rebuild();

    std::shared_ptr<TOrnMailMessage> FMailMessage;  // never travels
    TSharedText FMailMessageText;
    TMailMessageType FMessageType = mmt_Plain;  // travels for the host's sake

protected:
    // Holds the message and writes it as MIME text; throws EMimeError when it cannot be written whole.
    void Compose(std::shared_ptr<TOrnMailMessage> message, TMailProtocolType protocolKind, bool saveBackupFiles);
    std::shared_ptr<TOrnMailMessage> CloneMessage() const;
};

// Account and message are shared, so each is freed once, with its last holder. A send step moves them out.
template <class T>
struct TOrnMailDispatcherRequest : TOrnMailRequestMessage {
    TOrnMailDispatcherRequest() = default;

    // The request for a message built in memory, as a host makes it. The message is given the MIME text, and a
    // Message-ID if it has none. The backup is a new GUID with ".eml", and with ".html", ".txt" and ".rtf" for the
    // bodies that are not blank, in the current folder.
    TOrnMailDispatcherRequest(std::shared_ptr<T> AAccount, std::shared_ptr<TOrnMailMessage> AMailMessage,
                              bool AAutoDispose, bool ASaveABackupFile)
        : FAutoDispose(AAutoDispose), FMailAccount(std::move(AAccount)) {
        Require(FMailAccount && AMailMessage);
        Compose(std::move(AMailMessage), FMailAccount->FProtocolKind, ASaveABackupFile);
    }

    // A request for clones of the account and the message. Throws unless both are held.
    TOrnMailDispatcherRequest Clone() const {
        Require(FMailAccount && FMailMessage);
        const std::shared_ptr<TOrnMailBaseAccount> account = FMailAccount->Clone();
        return {std::static_pointer_cast<T>(account), CloneMessage(), FAutoDispose, false};
    }

    static void Members(auto& self, auto&& member) {
        member("FAutoDispose", self.FAutoDispose);
        member("FMailAccount", self.FMailAccount);
        member("FMailMessageText", self.FMailMessageText);
        member("FMessageType", self.FMessageType);
    }

    bool FAutoDispose = false;  // travels; the shared pointer decides when the account is freed
    std::shared_ptr<T> FMailAccount;

private:
    static void Require(bool accountAndMessage) {
        if (!accountAndMessage) throw Exception(u"Der Sendeauftrag benötigt einen Account und eine Nachricht.");
    }
};

using TOrnMailSmtpDispatcherRequest = TOrnMailDispatcherRequest<TOrnMailGenericAccount>;

}  // namespace orn
