// The exports of the browsing interfaces and of dropped Outlook items. They answer outside the export frame.
#include "platform/runtime/win32.h"

#include <objidl.h>

#include "core/data_wrapper.h"
#include "mapi/browse/session_controller.h"
#include "ornmail.h"
#include "platform/runtime/base64.h"

using namespace orn;

namespace {

// Logs what fails, as the framed exports do, and lets the caller answer its neutral value.
template <class Work>
auto Reported(Work&& work) {
    try {
        return work();
    } catch (const std::exception& error) {
        LogFailed(error);
        throw;
    }
}

}  // namespace

OrnMapiInterface** ORN_CALL GetMapiInterface(OrnMapiInterface** result) {
    return StoreResult(result, [] {
        LogEntryPoint(u"GetMapiInterface");
        return Reported([] { return AsInterface<OrnMapiInterface>(TOrnMAPIController::Create()); });
    });
}

OrnBool ORN_CALL IsOutlookObject(void* AObj) {
    return RunExport<OrnBool>(u"IsOutlookObject", 0, [&]() -> OrnBool {
        auto* object = static_cast<IDataObject*>(AObj);
        // A reference of our own for the length of the call.
        if (object) object->AddRef();
        struct TRelease {
            IDataObject* Object;
            ~TRelease() {
                if (Object) Object->Release();
            }
        } release{object};
        return TOrnRapwareManager::IsOutlookObject(object) ? 1 : 0;
    });
}

uint16_t** ORN_CALL ConvertOLEOutlookObject(uint16_t** result, void* AObj) {
    return StoreResult(result, [&] {
        LogEntryPoint(u"ConvertOLEOutlookObject", u"Hello World");
        return Reported([&] {
            const auto records = TOrnRapwareManager::ConvertOLEOutlookObject(static_cast<IDataObject*>(AObj));
            TOrnBaseTList<TOrnInboxMessage> answer;
            if (records) {
                for (const auto& record : *records) answer.Add(record);
            }
            return Widen(Base64EncodeLines(ToJson(answer)));
        });
    });
}
