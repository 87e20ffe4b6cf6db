#include "platform/runtime/date_time.h"

#include <chrono>
#include <cmath>

namespace orn {
namespace {

namespace chrono = std::chrono;

constexpr chrono::sys_days kDayZero = chrono::year(1899) / 12 / 30;
constexpr int kMillisecondsPerDay = 86'400'000;
constexpr double kBeforeYear1 = -693'594;
constexpr double kBehindYear9999 = 2'958'466;

bool Within(int value, int lowest, int highest) { return value >= lowest && value <= highest; }

}  // namespace

int DaysInMonth(int year, int month) {
    return static_cast<int>(static_cast<unsigned>((chrono::year(year) / month / chrono::last).day()));
}

std::optional<TDateTime> TryEncodeDateTime(const TDateTimeParts& parts) {
    if (!Within(parts.Year, 1, 9999) || !Within(parts.Month, 1, 12) ||
        !Within(parts.Day, 1, DaysInMonth(parts.Year, parts.Month)) || !Within(parts.Hour, 0, 23) ||
        !Within(parts.Minute, 0, 59) || !Within(parts.Second, 0, 59) || !Within(parts.Millisecond, 0, 999)) {
        return std::nullopt;
    }
    const auto days = (chrono::sys_days(chrono::year(parts.Year) / parts.Month / parts.Day) - kDayZero).count();
    const double time =
        (((parts.Hour * 60 + parts.Minute) * 60 + parts.Second) * 1000.0 + parts.Millisecond) / kMillisecondsPerDay;
    // Before day 0 the fraction still counts forward from midnight.
    return TDateTime{days < 0 ? days - time : days + time};
}

TDateTimeParts DecodeDateTime(TDateTime value) {
    if (!(value.Value > kBeforeYear1 && value.Value < kBehindYear9999)) return {};
    const int64_t total = std::llround(value.Value * kMillisecondsPerDay);
    const chrono::year_month_day date(kDayZero + chrono::days(total / kMillisecondsPerDay));
    const int time = static_cast<int>(std::abs(total % kMillisecondsPerDay));
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            time / 3'600'000,
            time / 60'000 % 60,
            time / 1000 % 60,
            time % 1000};
}

}  // namespace orn
