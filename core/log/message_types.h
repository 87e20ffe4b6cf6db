#pragma once

#include <cstdint>

namespace orn {

// The numbers are the logging module's.
enum TLogMessageType : int32_t {
    lmtMessage = 0,
    lmtWarning = 1,
    lmtError = 2,
    lmtCheckPoint = 3,
    lmtSeparator = 11,
    lmtResult = 27,
    lmtProgress = 28,
    lmtDetail = 30,
};

}  // namespace orn
