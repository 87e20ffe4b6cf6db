// Entry of the library. Everything library-wide is created on first use and freed here.
#include "platform/runtime/win32.h"

#include "core/log/library_logger.h"
#include "core/log/message_log.h"
#include "mapi/rapware_manager.h"
#include "platform/mapi/browse.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/host/text.h"

namespace orn {
namespace {

// No step may log: that would bring the logger back. Nor may one call MAPI, which is forbidden under the loader lock.
void LibraryProc(DWORD reason) {
    if (reason != DLL_PROCESS_DETACH) return;
    using TStep = void (*)();
    for (const TStep step :
         {TStep(ReleaseDLLCodeSite), TStep(FreeDLLMessageList), TStep(&TOrnRapwareManager::FinalizeSessions),
          TStep(mapi::ReleaseNamedProps), TStep(ReleaseLentTexts)}) {
        Guarded(step);
    }
}

}  // namespace
}  // namespace orn

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* processIsExiting) {
    // At process exit other libraries may be gone already, and the system reclaims everything anyway.
    if (reason == DLL_PROCESS_DETACH && processIsExiting) return TRUE;
    orn::LibraryProc(reason);
    return TRUE;
}
