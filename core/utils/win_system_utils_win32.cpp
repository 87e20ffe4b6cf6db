#include "platform/runtime/win32.h"

#include <span>
#include <vector>

#include "core/utils/win_system_utils.h"
#include "platform/runtime/system.h"

namespace orn {
namespace {

// Null when neither the thread nor the process has one.
TOwned<HANDLE, CloseHandle> OpenEffectiveToken() {
    HANDLE token = nullptr;
    const bool opened =
        OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) ||
        (GetLastError() == ERROR_NO_TOKEN && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    return TOwned<HANDLE, CloseHandle>(opened ? token : nullptr);
}

// For systems without CheckTokenMembership.
bool IsInTokenGroups(PSID sid) {
    const auto token = OpenEffectiveToken();
    if (!token) return false;
    DWORD size = 0;
    if (GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        RaiseLastOSError();
    }
    std::vector<char> buffer(size);
    if (!GetTokenInformation(token.get(), TokenGroups, buffer.data(), size, &size)) RaiseLastOSError();
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    for (const SID_AND_ATTRIBUTES& group : std::span(groups->Groups, groups->GroupCount)) {
        if (EqualSid(group.Sid, sid)) return !(group.Attributes & SE_GROUP_USE_FOR_DENY_ONLY);
    }
    return false;
}

}  // namespace

bool TOrnWinSystemUtils::IsAdministrator() {
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &sid)) {
        return false;
    }
    const TOwned<PSID, FreeSid> administrators(sid);

    const TLibrary advapi(u"advapi32.dll");
    const auto check = advapi.Find<decltype(&CheckTokenMembership)>("CheckTokenMembership");
    if (!check) return IsInTokenGroups(administrators.get());
    BOOL member = FALSE;
    return check(nullptr, administrators.get(), &member) && member;
}

}  // namespace orn
