#include "mail/accounts/base_account.h"

#include "platform/runtime/format.h"
#include "platform/runtime/text.h"

namespace orn {

std::unique_ptr<TOrnMailBaseAccount> TOrnMailBaseAccount::CreateInstance() const {
    return std::make_unique<TOrnMailBaseAccount>();
}

std::unique_ptr<TOrnMailBaseAccount> TOrnMailBaseAccount::Clone() const {
    auto copy = CreateInstance();
    copy->FProtocolKind = FProtocolKind;
    copy->FDisplayName = FDisplayName;
    copy->FMailAdress = FMailAdress;
    return copy;
}

std::u16string TOrnMailBaseAccount::WithDisplayName(std::u16string_view address) const {
    const auto name = Trim(FDisplayName);
    return name.empty() ? Format(u"<%0:s>", {Trim(address)}) : Format(u"%0:s <%1:s>", {name, Trim(address)});
}

}  // namespace orn
