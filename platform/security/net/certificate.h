#pragma once

#include <functional>
#include <set>
#include <string_view>

namespace orn {

enum TCertificateValidity { cvOk, cvInvalid };

enum TCertificateFault { vrUnknownCA, vrOutsideValidityPeriod, vrIdentityMismatch, vrInvalidChain };
using TCertificateValidityReason = std::set<TCertificateFault>;

// A server's certificate together with the intermediate ones that came with it.
class TX509Certificate {
public:
    virtual ~TX509Certificate() = default;

    // What speaks against trusting it for `host`, a name or an IP address. Empty only when the chain leads to a root
    // that the system trusts, all of it is valid now, and the certificate names the host.
    virtual TCertificateValidityReason Validate(std::u16string_view host) const = 0;
};

class TTlsSocketClient;

// Fired during the handshake with Validity preset to cvInvalid and no Reason. Anything but cvOk refuses the server.
using TCertificateValidateEvent =
    std::function<void(TTlsSocketClient& Sender, const TX509Certificate& X509Certificate,
                       TCertificateValidity& Validity, TCertificateValidityReason& Reason)>;

}  // namespace orn
