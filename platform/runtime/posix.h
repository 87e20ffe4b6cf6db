// What the native build's files share.
#pragma once

#include <ctime>

#include "platform/runtime/date_time.h"

namespace orn {

TDateTime ToLocalDateTime(const timespec& time);

}  // namespace orn
