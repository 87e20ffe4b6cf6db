#pragma once

#include "mail/accounts/base_account.h"

namespace orn {

// The account of an SMTP send.
class TOrnMailGenericAccount : public TOrnMailBaseAccount {
public:
    TOrnMailGenericAccount() { FProtocolKind = ums_SMTP; }

    std::unique_ptr<TOrnMailBaseAccount> CreateInstance() const override;
    std::unique_ptr<TOrnMailBaseAccount> Clone() const override;

    // Enciphered while the account travels.
    const std::u16string& Password() const { return FPassword; }
    // Also sets AuthMode: a blank password means no login.
    void SetPassword(std::u16string value);
    TMailAuthMode AuthMode() const { return FAuthMode; }

    // Replace the password by its enciphered or its plain form, under the settings ORNMAIL_PASSWORD_KEY and
    // ORNMAIL_PASSWORD_IV. An empty password needs no setting. A failure is thrown and leaves the password as it was.
    void Encrypt();
    void Decrypt();

    static void Members(auto& self, auto&& member) {
        member("FAuthMode", self.FAuthMode);
        member("FPort", self.FPort);
        member("FPassword", self.FPassword);
        member("FHost", self.FHost);
        member("FUsername", self.FUsername);
        member("FTLSMode", self.FTLSMode);
        member("FSASL_Cram_MD5", self.FSASL_Cram_MD5);
        member("FSASL_Authentification", self.FSASL_Authentification);
        member("FSASL_Digest_MD5", self.FSASL_Digest_MD5);
        member("FSASL_NTLM", self.FSASL_NTLM);
        TOrnMailBaseAccount::Members(self, member);
    }

    int32_t FPort = 0;  // 0: the usual port of the TLS mode
    std::u16string FHost;
    std::u16string FUsername;
    TMailTLSMode FTLSMode = mtmNone;
    bool FSASL_Authentification = false;  // allows SASL at all
    bool FSASL_Cram_MD5 = false;
    bool FSASL_Digest_MD5 = false;
    bool FSASL_NTLM = false;

private:
    TMailAuthMode FAuthMode = mamNone;
    std::u16string FPassword;
};

}  // namespace orn
