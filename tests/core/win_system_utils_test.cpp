#include "platform/runtime/win32.h"

#include "core/utils/win_system_utils.h"
#include "tests/support/printers.h"

namespace orn {
namespace {

TEST(WinSystemUtils, AdministratorTestFollowsTheThreadsToken) {
    EXPECT_TRUE(TOrnWinSystemUtils::IsAdministrator());

    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    SID_AND_ATTRIBUTES denied = {administrators, 0};
    HANDLE full = nullptr, filtered = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &full));
    const TOwned<HANDLE, CloseHandle> fullOwner(full);
    ASSERT_TRUE(CreateRestrictedToken(full, 0, 1, &denied, 0, nullptr, 0, nullptr, &filtered));
    const TOwned<HANDLE, CloseHandle> filteredOwner(filtered);
    ASSERT_TRUE(ImpersonateLoggedOnUser(filtered));
    EXPECT_FALSE(TOrnWinSystemUtils::IsAdministrator());
    RevertToSelf();
}

}  // namespace
}  // namespace orn
