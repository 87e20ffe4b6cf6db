// Date texts of mail headers (RFC 5322).
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/date_time.h"

namespace orn {

// "Sat, 9 Jan 2021 14:03:05 +0100" for a local time and its offset from UTC in minutes.
std::u16string DateTimeToInternetDate(TDateTime local, int utcOffsetMinutes);

// The date and time as written (the zone is read but not applied). The day name is optional, two-digit years and
// missing seconds are accepted. 0 for a text that is no date.
TDateTime InternetDateToDateTime(std::u16string_view text);

}  // namespace orn
