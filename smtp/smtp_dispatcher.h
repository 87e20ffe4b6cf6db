// One SMTP delivery of a decoded send request: the account's password deciphered, the message rebuilt from its MIME
// text, a client set up from the account, and connect, login, send, close. Every step is logged in German; the
// reason for a failure reaches the logging module, not the DLL message log.
#pragma once

#include <memory>

#include "mail/dispatcher_request.h"
#include "mail/mail_message.h"
#include "smtp/orn_smtp_client.h"

namespace orn {

class TOrnMailSmtpDispatcher : TLoggedClass<u"TOrnMailSmtpDispatcher"> {
public:
    TOrnMailSmtpDispatcher() = delete;

    // True only when the mail was delivered. A request without an SMTP account does nothing.
    static bool HandleSendMail(TOrnMailSmtpDispatcherRequest* aValue);
    // True when the server accepted the mail with its 250 for the end of the data.
    static bool SendMail(TOrnMailGenericAccount& AAccount, TOrnMailMessage& AMessage);

private:
    // False for an account that is not meant for SMTP or names no TLS mode that we know: then nothing connects,
    // since a password must not go out in the clear by mistake.
    static bool SetupClient(TOrnSMTPClient& client, const TOrnMailGenericAccount& account);
    static bool SetupSASLMechanism(TOrnSMTPClient& client, const TOrnMailGenericAccount& account);
    static bool SetupTLSMechanism(TOrnSMTPClient& client, const TOrnMailGenericAccount& account);
    static bool SetupSSLPort(TOrnSMTPClient& client);
};

}  // namespace orn
