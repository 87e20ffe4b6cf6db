// The export that sends one mail by SMTP.
#include "platform/runtime/win32.h"

#include "core/data_wrapper.h"
#include "ornmail.h"
#include "smtp/smtp_dispatcher.h"

using namespace orn;

int32_t ORN_CALL SendSMTPMail(const char* AData, int32_t ADataLen) {
    return RunExport<int32_t>(u"SendSMTPMail", ORN_FAILED, [&] {
        return TOrnMailDataWrapper::SetData<TOrnMailSmtpDispatcherRequest>(
            AData, ADataLen,
            [](TOrnMailSmtpDispatcherRequest* request) { return TOrnMailSmtpDispatcher::HandleSendMail(request); });
    });
}
