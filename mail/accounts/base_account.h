#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mail/mail_types.h"

namespace orn {

// What every account that a mail is sent through has.
class TOrnMailBaseAccount {
public:
    virtual ~TOrnMailBaseAccount() = default;

    // A new account of this account's class, with the defaults.
    virtual std::unique_ptr<TOrnMailBaseAccount> CreateInstance() const;

    // A copy of the same class without the host's bookkeeping: mode, ID, Standard and the two numbers keep their
    // defaults.
    virtual std::unique_ptr<TOrnMailBaseAccount> Clone() const;

    // "Name <address>", or "<address>" when the name is blank.
    virtual std::u16string FormattedAccount() const { return WithDisplayName(FMailAdress); }

    static void Members(auto& self, auto&& member) {
        member("FMailMode", self.FMailMode);
        member("FDisplayName", self.FDisplayName);
        member("FID", self.FID);
        member("FStandard", self.FStandard);
        member("FMailAdress", self.FMailAdress);
        member("FProtocolKind", self.FProtocolKind);
        member("FMandantNr", self.FMandantNr);
        member("FProgrammNr", self.FProgrammNr);
    }

    TMailMode FMailMode = emNone;
    std::u16string FDisplayName;
    int32_t FID = -1;
    bool FStandard = false;  // the host's default account
    std::u16string FMailAdress;
    TMailProtocolType FProtocolKind = ums_None;
    int32_t FMandantNr = 0;
    int32_t FProgrammNr = 0;

protected:
    std::u16string WithDisplayName(std::u16string_view address) const;
};

}  // namespace orn
