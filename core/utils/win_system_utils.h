#pragma once

namespace orn {

class TOrnWinSystemUtils {
public:
    // Whether the calling thread has the rights of the built-in Administrators group. May throw EOSError.
    static bool IsAdministrator();
};

}  // namespace orn
