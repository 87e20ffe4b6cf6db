// The program's SMTP client: the protocol client, with the server's certificate judged by the system's trust store
// and every step logged.
#pragma once

#include <functional>
#include <memory>

#include "core/log/logging.h"
#include "smtp/smtp_client.h"

namespace orn {

// The connection the program's client goes through: sockets in the product (while the factory is empty), a script
// in tests.
using TTransportFactory = std::function<std::unique_ptr<TTransport>()>;
TTransportFactory& SmtpTransportFactory();

class TOrnSMTPClient : public TSmtpProtocolClient, TLoggedClass<u"TOrnSMTPClient"> {
public:
    TOrnSMTPClient();

    // Accepts the certificate only when its chain leads to a root the system trusts, it is valid now and it names the
    // host connected to. There is no way to switch this off.
    virtual void OnCertificateValidateEvent(TTlsSocketClient& Sender, const TX509Certificate& X509Certificate,
                                            TCertificateValidity& Validity, TCertificateValidityReason& Reason);
};

}  // namespace orn
