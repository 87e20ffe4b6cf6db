// The system's mapi32.dll as it stands in front of a mail client of the other bitness: it relays MAPISendMail and
// MAPISendMailW to the client and nothing else. Its MAPILogon hands out sessions of its own making, which the client,
// living in another process, has never seen and refuses. A test copies it over the system folder's mapi32.dll of a
// prefix of its own.
#include <windows.h>

#include <mapi.h>

#include <set>

namespace {

std::set<LHANDLE>& Sessions() {
    static auto* sessions = new std::set<LHANDLE>;
    return *sessions;
}

// The client the mail is relayed to: the stand-in, which the test has loaded and registered already.
template <class Function>
Function Relayed(const char* name) {
    static const HMODULE client = LoadLibraryW(STANDIN_CLIENT_DLL);
    return client ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(client, name))) : nullptr;
}

using TSend = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, void*, FLAGS, ULONG);

}  // namespace

extern "C" {

__declspec(dllexport) ULONG WINAPI MAPILogon(ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPLHANDLE session) {
    if (!session) return MAPI_E_FAILURE;
    static LHANDLE next = 1;
    *session = next++;
    Sessions().insert(*session);
    return SUCCESS_SUCCESS;
}

__declspec(dllexport) ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG) {
    return Sessions().erase(session) ? SUCCESS_SUCCESS : MAPI_E_INVALID_SESSION;
}

// The session goes over as it is: the client can only take 0, for a logon of its own.
__declspec(dllexport) ULONG WINAPI
    MAPISendMail(LHANDLE session, ULONG_PTR window, lpMapiMessage message, FLAGS flags, ULONG reserved) {
    const auto send = Relayed<TSend>("MAPISendMail");
    return send ? send(session, window, message, flags, reserved) : MAPI_E_FAILURE;
}

__declspec(dllexport) ULONG WINAPI
    MAPISendMailW(LHANDLE session, ULONG_PTR window, void* message, FLAGS flags, ULONG reserved) {
    const auto send = Relayed<TSend>("MAPISendMailW");
    return send ? send(session, window, message, flags, reserved) : MAPI_E_FAILURE;
}

}  // extern "C"
