// The exports for versions, the DLL message log and developer mode.
#include "platform/runtime/win32.h"

#include <shlobj.h>

#include "core/data_wrapper.h"
#include "core/dll_info.h"
#include "core/log/message_log.h"
#include "ornmail.h"
#include "platform/runtime/file.h"
#include "platform/security/version.h"

using namespace orn;

namespace {

// Without a kind, every message goes.
int32_t DeleteMessages(std::u16string_view exportName, std::optional<TOrnDLLMessageKind> kind) {
    return RunExport(exportName, 0, [&] {
        return DLLMessageList().DeleteAll([&](auto& message) { return !kind || message.FMessageKind == kind; });
    });
}

// Empty when the shell does not know it.
std::u16string DocumentsFolder() {
    wchar_t path[MAX_PATH];
    return SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK ? FromWide(path) : u"";
}

}  // namespace

int32_t ORN_CALL GetDLLInfo(char* ABuffer, int32_t ABufferLen) {
    return RunExport<int32_t>(u"GetDLLInfo", ORN_FAILED, [&] {
        return TOrnMailDataWrapper::GetData(ABuffer, ABufferLen, [] {
            return std::optional(TOrnMailDLLInfo{.FSBVersion = std::u16string(kSecurityPackVersion),
                                                 .FVersion = GetModuleFileVersion(),
                                                 .FRWVersion = EasyMapiVersion()});
        });
    });
}

int32_t ORN_CALL GetDLLMessages(char* ABuffer, int32_t ABufferLen) {
    return RunExport<int32_t>(u"GetDLLMessages", ORN_FAILED, [&] {
        // A clone, so that places left by deleted messages do not show in the answer.
        return TOrnMailDataWrapper::GetData(
            ABuffer, ABufferLen, [] { return std::optional(DLLMessageList().Clone(&TOrnDLLMessage::Clone)); });
    });
}

int32_t ORN_CALL DeleteErrorDLLMessages() { return DeleteMessages(u"DeleteErrorDLLMessages", DLLM_ERROR); }

int32_t ORN_CALL DeleteWarningDLLMessages() { return DeleteMessages(u"DeleteWarningDLLMessages", DLLM_WARNING); }

int32_t ORN_CALL DeleteRegularDLLMessages() { return DeleteMessages(u"DeleteRegularDLLMessages", DLLM_REGULAR); }

int32_t ORN_CALL DeleteDLLMessages() { return DeleteMessages(u"DeleteDLLMessages", std::nullopt); }

int32_t ORN_CALL ActivateDeveloperMode() {
    return Guarded<int32_t>(ORN_FAILED, [] {
        DLLCodeSite().Start(IncludeTrailingPathDelimiter(DocumentsFolder()) + u"Orn LOGS\\", u"OrnMailDLL");
        LogEntryPoint(u"ActivateDeveloperMode");
        Log(lmtMessage, u"CodeSite Logger wurde aktiviert!");
        return ORN_OK;
    });
}

int32_t ORN_CALL DeactivateDeveloperMode() {
    return RunExport<int32_t>(u"DeactivateDeveloperMode", ORN_FAILED, [] {
        Log(lmtMessage, u"CodeSite Logger wird deaktiviert!");
        DLLCodeSite().Stop();
        return ORN_OK;
    });
}

bool ORN_CALL AddCodeSiteLineSplitter(const char* AText) {
    Guarded([&] {
        if (!DLLCodeSite().CodeSiteMode()) return;
        Log(lmtSeparator, u"");
        Log(lmtCheckPoint, AnsiDecode(AText ? AText : ""));
    });
    return true;
}
