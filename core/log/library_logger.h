#pragma once

#include "core/log/code_site_controller.h"

namespace orn {

// The library's logger. Besides forwarding, it records errors, warnings and exceptions in the DLL message log, with or
// without the module. The operations it does not override are not recorded.
class TOrnMailDLLCodeSiteImplementation : public TOrnCodeSiteController {
public:
    using TOrnCodeSiteController::SendException;
    using TOrnCodeSiteController::SendMessage;
    using TOrnCodeSiteController::Start;
    using TOrnCodeSiteController::TOrnCodeSiteController;

    void SendMessage(TLogMessageType AType, std::u16string_view AText) override;
    void SendException(const std::exception& AException, bool ARaiseException) override;
    void SendException(std::u16string_view AText, bool ARaiseException) override;
    void SendMessageQueue(TLogMessageType AType, TOrnCodeSiteMessageQueue& AQueue) override;
    void SendMessageQueue(TOrnCodeSiteMessageQueue& AQueue) override;

    // These two announce the change in the module's log, and do nothing when there is none to make.
    void Start(std::u16string_view AModuleName) override;
    void Stop() override;
};

// The library-wide logger, created on first use.
TOrnMailDLLCodeSiteImplementation& DLLCodeSite();

// Destroys it, which unloads the logging module.
void ReleaseDLLCodeSite();

}  // namespace orn
