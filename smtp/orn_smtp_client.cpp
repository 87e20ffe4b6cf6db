/*
 * Builds the program's SMTP client over a transport from the replaceable factory, or from
 * DefaultSmtpTransport while none is set, and ties the TLS layer's certificate question to the
 * client's own virtual check.
 */
#include "smtp/orn_smtp_client.h"

namespace orn {

std::unique_ptr<TTransport> DefaultSmtpTransport();

// Returned by reference: an assignment changes the transport of clients built afterwards, not of
// existing ones.
TTransportFactory& SmtpTransportFactory() {
    static TTransportFactory factory;
    return factory;
}

namespace {

std::unique_ptr<TTransport> NewTransport() {
    const TTransportFactory& factory = SmtpTransportFactory();
    return factory ? factory() : DefaultSmtpTransport();
}

}  // namespace

TOrnSMTPClient::TOrnSMTPClient() : TSmtpProtocolClient(NewTransport()) {
    Logged(u"Create", [&] {
        SetOnCertificateValidate([this](TTlsSocketClient& sender, const TX509Certificate& certificate,
                                        TCertificateValidity& validity, TCertificateValidityReason& reason) {
            OnCertificateValidateEvent(sender, certificate, validity, reason);
        });
    });
}

void TOrnSMTPClient::OnCertificateValidateEvent(TTlsSocketClient&, const TX509Certificate& X509Certificate,
                                                TCertificateValidity& Validity, TCertificateValidityReason& Reason) {
    Logged(u"OnCertificateValidateEvent", [&] {
        Reason = X509Certificate.Validate(Address());
        // A non-empty Reason leaves Validity as the caller set it.
        if (Reason.empty()) Validity = cvOk;
    });
}

}  // namespace orn
