#pragma once

#include <cstdint>

#include "ornmail.h"

namespace orn {

// The numbers are the logging module's.
enum TLogMessageType : int32_t {
    lmtMessage = ORN_LOG_MESSAGE,
    lmtWarning = ORN_LOG_WARNING,
    lmtError = ORN_LOG_ERROR,
    lmtCheckPoint = ORN_LOG_CHECK_POINT,
    lmtSeparator = ORN_LOG_SEPARATOR,
    lmtResult = ORN_LOG_RESULT,
    lmtProgress = ORN_LOG_PROGRESS,
    lmtDetail = ORN_LOG_DETAIL,
};

}  // namespace orn
