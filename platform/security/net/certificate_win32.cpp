/*
 * Judges a server's certificate in two passes that add to one set of faults. CryptoAPI first
 * builds a chain from the certificate, then the SSL policy checks that chain against the host
 * name. A fault found by both passes appears once, and a call that itself fails counts as
 * vrInvalidChain, so an error never yields an empty set.
 */
#include "platform/security/net/certificate_win32.h"

#include <string>

namespace orn {
namespace {

struct TFreeChain {
    void operator()(PCCERT_CHAIN_CONTEXT chain) const { CertFreeCertificateChain(chain); }
};

// Several bits can be set together: an expired certificate under an unknown root gives two faults,
// and nothing is left over for vrInvalidChain.
void AddChainFaults(DWORD status, TCertificateValidityReason& reason) {
    if (status & CERT_TRUST_IS_NOT_TIME_VALID) reason.insert(vrOutsideValidityPeriod);
    if (status & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN)) reason.insert(vrUnknownCA);
    const DWORD other = CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN |
                        // Nobody publishes revocation lists for a private server; their absence is no fault.
                        CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
    if (status & ~other) reason.insert(vrInvalidChain);
}

// The policy reports a single error code. The casts are needed because the CERT_E constants are
// signed HRESULT values while the status field is a DWORD.
void AddPolicyFault(DWORD error, TCertificateValidityReason& reason) {
    switch (error) {
        case 0:
            return;
        case static_cast<DWORD>(CERT_E_CN_NO_MATCH):
            reason.insert(vrIdentityMismatch);
            return;
        case static_cast<DWORD>(CERT_E_EXPIRED):
            reason.insert(vrOutsideValidityPeriod);
            return;
        case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
        case static_cast<DWORD>(CERT_E_CHAINING):
            reason.insert(vrUnknownCA);
            return;
        default:
            reason.insert(vrInvalidChain);
    }
}

}  // namespace

TCertificateValidityReason TWindowsCertificate::Validate(std::u16string_view host) const {
    TCertificateValidityReason reason;
    // The API takes non-const strings, hence the local copy, which must live until the chain is
    // built.
    char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
    char* usages[] = {serverAuth};
    CERT_CHAIN_PARA chainPara{};
    chainPara.cbSize = sizeof(chainPara);
    chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;

    PCCERT_CHAIN_CONTEXT found = nullptr;
    // The certificate's own store is passed along so that intermediates kept there can complete
    // the chain. The null time means now.
    if (!CertGetCertificateChain(nullptr, FContext.get(), nullptr, FContext->hCertStore, &chainPara, 0, nullptr,
                                 &found)) {
        reason.insert(vrInvalidChain);
        return reason;
    }
    const std::unique_ptr<const CERT_CHAIN_CONTEXT, TFreeChain> chain(found);
    // The SSL policy alone lets a chain to an unknown root pass on some systems, so the chain's own verdict counts too.
    AddChainFaults(chain->TrustStatus.dwErrorStatus, reason);

    // Both character types have 16 bits on Windows, so units are copied one for one. The policy
    // parameters point into this string.
    std::wstring name(host.begin(), host.end());
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof(ssl);
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = name.data();
    CERT_CHAIN_POLICY_PARA policyPara{};
    policyPara.cbSize = sizeof(policyPara);
    policyPara.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof(status);
    // The return value says only whether the check could be made; a chain that breaks the policy
    // is reported in status.dwError.
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policyPara, &status)) {
        reason.insert(vrInvalidChain);
    } else {
        AddPolicyFault(status.dwError, reason);
    }
    return reason;
}

}  // namespace orn
