// The exports of the MAPI integration: the send, the installation queries, bridge servers and the Click-to-Run
// repair.
#include "core/data_wrapper.h"
#include "mail/dispatcher_request.h"
#include "mapi/rapware_manager.h"
#include "mapi/send/send_step.h"
#include "ornmail.h"

using namespace orn;

namespace {

// Decodes the request, answers through the frame and frees the request, whatever happened.
template <class Request, class Answer>
int32_t AskWithRequest(const char* AData, char* ABuffer, int32_t ABufferLen, Answer&& answer) {
    const std::unique_ptr<Request> request = TOrnMailDataWrapper::ConvertData<Request>(AData);
    return TOrnMailDataWrapper::GetData(ABuffer, ABufferLen, [&] { return answer(request.get()); });
}

}  // namespace

int32_t ORN_CALL GetRWEasyMapiRequirements(const char* AData, int32_t, char* ABuffer, int32_t ABufferLen) {
    return RunExport<int32_t>(u"GetRWEasyMapiRequirements", ORN_FAILED, [&] {
        return AskWithRequest<TOrnMapiRWEasyMapi>(AData, ABuffer, ABufferLen, [](const TOrnMapiRWEasyMapi* request) {
            return TOrnRapwareManager::InvalidateRWEasyMapi(request);
        });
    });
}

int32_t ORN_CALL RegisterRWEasyMAPI(const char* AData, int32_t ADataLen) {
    return RunExport<int32_t>(u"RegisterRWEasyMAPI", ORN_FAILED, [&] {
        return TOrnMailDataWrapper::SetData<TOrnMAPIRegisterComServerRequest>(
            AData, ADataLen,
            [](TOrnMAPIRegisterComServerRequest* request) { return TOrnRapwareManager::RegisterRWEasyMAPI(request); });
    });
}

int32_t ORN_CALL SendMapiMail(const char* AData, int32_t ADataLen) {
    using TRequest = TOrnMailDispatcherRequest<TOrnMailMapiAccount>;
    return RunExport<int32_t>(u"SendMapiMail", ORN_FAILED, [&] {
        return TOrnMailDataWrapper::SetData<TRequest>(AData, ADataLen,
                                                      [](TRequest* request) { return SendMapiMailStep(request); });
    });
}

int32_t ORN_CALL SystemSupportesExtendedMapi() {
    return RunExport<int32_t>(u"SystemSupportesExtendedMapi", 1,
                              [] { return TOrnRapwareManager::SystemSupportsMapi(true) ? 0 : 1; });
}

int32_t ORN_CALL GetMapiProfiles(char* ABuffer, int32_t ABufferLen) {
    return RunExport<int32_t>(u"GetMapiProfiles", ORN_FAILED, [&] {
        return TOrnMailDataWrapper::GetData(ABuffer, ABufferLen,
                                            [] { return std::optional(TOrnRapwareManager::GetMapiProfiles()); });
    });
}

int32_t ORN_CALL GetMapiAccounts(const char* AData, int32_t, char* ABuffer, int32_t ABufferLen) {
    return RunExport<int32_t>(u"GetMapiAccounts", ORN_FAILED, [&] {
        // The exit point is written also when the frame failed.
        struct TExitPoint {
            ~TExitPoint() { Log(lmtCheckPoint, u"DLL-ExitPoint %0:s.%1:s", {u"OrnMail", u"GetMapiAccounts"}); }
        } exitPoint;
        return AskWithRequest<TOrnMailClientSimpleRequestInfo>(
            AData, ABuffer, ABufferLen,
            [](const TOrnMailClientSimpleRequestInfo* request) -> std::optional<TOrnBaseTList<TOrnMAPIAccount>> {
                if (!request) return std::nullopt;
                return TOrnRapwareManager::GetMapiAccounts(*request);
            });
    });
}

int32_t ORN_CALL GetMapiInfoVersion(const char* AData, int32_t, char* ABuffer, int32_t ABufferLen) {
    return RunExport<int32_t>(u"GetMapiInfoVersion", ORN_FAILED, [&] {
        return AskWithRequest<TOrnMailClientSimpleRequestInfo>(
            AData, ABuffer, ABufferLen, [](const TOrnMailClientSimpleRequestInfo* request) {
                return request ? TOrnRapwareManager::GetMapiInfoVersion(request->FClientName) : nullptr;
            });
    });
}

int32_t ORN_CALL GetMapiOutlookExchangeVersion(char* ABuffer, int32_t ABufferLen) {
    return RunExport<int32_t>(u"GetMapiOutlookExchangeVersion", ORN_FAILED, [&] {
        return TOrnMailDataWrapper::GetData(ABuffer, ABufferLen,
                                            [] { return TOrnRapwareManager::GetMapiOutlookExchangeVersion(); });
    });
}

int32_t ORN_CALL FixClickToRunRegKeys() {
    return RunExport<int32_t>(u"FixClickToRunRegKeys", ORN_FAILED,
                              [] { return TOrnRapwareManager::FixClickToRunRegKeys() ? ORN_OK : ORN_FAILED; });
}

int32_t ORN_CALL GetMapiClients(const char* AData, int32_t, char* ABuffer, int32_t ABufferLen) {
    return RunExport<int32_t>(u"GetMapiClients", ORN_FAILED, [&] {
        return AskWithRequest<TOrnMailClientSimpleRequestInfo>(
            AData, ABuffer, ABufferLen, [](const TOrnMailClientSimpleRequestInfo* request) -> std::optional<TTextList> {
                if (!request) return std::nullopt;
                return TOrnRapwareManager::GetMapiClients(*request);
            });
    });
}
