#pragma once

#include <compare>
#include <optional>

namespace orn {

// Days since 30 December 1899, the time of day in the fraction; no time zone. The same as an OLE date.
struct TDateTime {
    double Value = 0;

    auto operator<=>(const TDateTime&) const = default;
};

struct TDateTimeParts {
    int Year = 1899;
    int Month = 12;
    int Day = 30;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

// Nothing for a date or time that does not exist, or a year outside 1..9999.
std::optional<TDateTime> TryEncodeDateTime(const TDateTimeParts& parts);

// Rounds to milliseconds. A value outside the years 1..9999 decodes like 0.
TDateTimeParts DecodeDateTime(TDateTime value);

int DaysInMonth(int year, int month);

}  // namespace orn
