#include "mail/accounts/mapi_account.h"

namespace orn {

std::unique_ptr<TOrnMailBaseAccount> TOrnMailMapiAccount::CreateInstance() const {
    return std::make_unique<TOrnMailMapiAccount>();
}

std::unique_ptr<TOrnMailBaseAccount> TOrnMailMapiAccount::Clone() const {
    auto result = TOrnMailBaseAccount::Clone();
    auto& copy = static_cast<TOrnMailMapiAccount&>(*result);
    copy.FMAPIClient = FMAPIClient;
    copy.FMAPIProfil = FMAPIProfil;
    copy.FMAPIDialog = FMAPIDialog;
    copy.FMAPITempPath = FMAPITempPath;
    copy.FMAPIDllPath = FMAPIDllPath;
    copy.FMapiPassword = FMapiPassword;
    copy.FSMTPModus = FSMTPModus;
    copy.FIsExtended = FIsExtended;
    return result;
}

}  // namespace orn
