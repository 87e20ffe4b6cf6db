// The work of SendMapiMail on its decoded request: the account and the rebuilt mail are taken out of the request and
// freed once, after the dispatch, whatever happens.
#pragma once

#include <memory>
#include <utility>

#include "mapi/send/dispatcher.h"

namespace orn {

// False for a request without an account. The mail's parse failure and an account of a kind that MAPI does not serve
// throw, for the export's frame to log.
template <class TRequest>
bool SendMapiMailStep(TRequest* request) {
    if (!request || !request->FMailAccount) return false;
    const std::shared_ptr<TOrnMailMapiAccount> account = std::exchange(request->FMailAccount, nullptr);
    request->Rebuild();
    const std::shared_ptr<TOrnMailMessage> message = std::exchange(request->FMailMessage, nullptr);
    if (!message) return false;
    return DispatchMapiMail(*message, *account);
}

}  // namespace orn
