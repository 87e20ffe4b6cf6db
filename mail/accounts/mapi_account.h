#pragma once

#include "mail/accounts/base_account.h"

namespace orn {

// The account of a mail handed to the MAPI client.
class TOrnMailMapiAccount : public TOrnMailBaseAccount {
public:
    std::unique_ptr<TOrnMailBaseAccount> CreateInstance() const override;
    std::unique_ptr<TOrnMailBaseAccount> Clone() const override;

    // A Simple MAPI account shows its client in place of the address.
    std::u16string FormattedAccount() const override {
        return WithDisplayName(FIsExtended ? FMailAdress : FMAPIClient);
    }

    static void Members(auto& self, auto&& member) {
        member("FIsExtended", self.FIsExtended);
        member("FMAPIDllPath", self.FMAPIDllPath);
        member("FMAPIClient", self.FMAPIClient);
        member("FMAPIProfil", self.FMAPIProfil);
        member("FMAPITempPath", self.FMAPITempPath);
        member("FMAPIDialog", self.FMAPIDialog);
        member("FMapiPassword", self.FMapiPassword);
        member("FSMTPModus", self.FSMTPModus);
        TOrnMailBaseAccount::Members(self, member);
    }

    bool FIsExtended = false;
    std::u16string FMAPIDllPath;
    std::u16string FMAPIClient;
    std::u16string FMAPIProfil;
    std::u16string FMAPITempPath;  // for the attachment files of a Simple MAPI send
    bool FMAPIDialog = false;      // show the compose window instead of submitting
    std::u16string FMapiPassword;
    bool FSMTPModus = false;  // Extended MAPI: import the MIME text as it is
};

}  // namespace orn
