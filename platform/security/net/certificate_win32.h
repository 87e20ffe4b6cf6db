// The server's certificate as Schannel hands it over, judged by the Windows trust store.
#pragma once

#include "platform/runtime/win32.h"

#include <wincrypt.h>

#include "platform/security/net/certificate.h"

namespace orn {

class TWindowsCertificate final : public TX509Certificate {
public:
    // Takes over the reference.
    explicit TWindowsCertificate(PCCERT_CONTEXT context) : FContext(context) {}

    TCertificateValidityReason Validate(std::u16string_view host) const override;

private:
    struct TFree {
        void operator()(PCCERT_CONTEXT context) const { CertFreeCertificateContext(context); }
    };
    std::unique_ptr<const CERT_CONTEXT, TFree> FContext;
};

}  // namespace orn
