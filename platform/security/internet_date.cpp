/*
 * Converts between TDateTime and the date text of mail headers, with English names from shared
 * tables whatever the locale. Reading walks the text with one index that Number and SkipBlanks
 * advance; a missing field shows as -1 or month 0 and is judged once at the end.
 */
#include "platform/security/internet_date.h"

#include <cstdio>

#include "platform/runtime/text.h"

namespace orn {
namespace {

// Sunday comes first because the weekday computed below counts from it.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads digits at `i`; -1 when there are none.
int Number(std::u16string_view text, size_t& i, size_t most) {
    int value = 0;
    size_t count = 0;
    while (i < text.size() && count < most && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10 + (text[i++] - u'0');
        ++count;
    }
    return count ? value : -1;
}

void SkipBlanks(std::u16string_view text, size_t& i) {
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) ++i;
}

}  // namespace

std::u16string DateTimeToInternetDate(TDateTime local, int utcOffsetMinutes) {
    const TDateTimeParts p = DecodeDateTime(local);
    // Day 0 of the count, 30 December 1899, was a Saturday.
    const long days = static_cast<long>(local.Value >= 0 ? local.Value : local.Value - 1);
    // The 6 makes day 0 index Saturday. 9 January 2021 is day 44205, and 44211 % 7 is 6, again
    // "Sat".
    const int weekday = static_cast<int>(((days + 6) % 7 + 7) % 7);
    // The sign is printed separately, since dividing -30 by 60 would lose it; -90 comes out as
    // "-0130".
    const int offset = utcOffsetMinutes < 0 ? -utcOffsetMinutes : utcOffsetMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", kDays[weekday], p.Day,
                  kMonths[p.Month - 1], p.Year, p.Hour, p.Minute, p.Second, utcOffsetMinutes < 0 ? '-' : '+',
                  offset / 60, offset % 60);
    return Widen(text);
}

TDateTime InternetDateToDateTime(std::u16string_view text) {
    size_t i = 0;
    SkipBlanks(text, i);
    // An optional day name and comma.
    if (i < text.size() && !(text[i] >= u'0' && text[i] <= u'9')) {
        while (i < text.size() && text[i] != u',' && text[i] != u' ') ++i;
        if (i < text.size() && text[i] == u',') ++i;
        SkipBlanks(text, i);
    }
    TDateTimeParts parts;
    parts.Day = Number(text, i, 2);
    SkipBlanks(text, i);
    const std::u16string month = LowerCase(text.substr(i, 3));
    parts.Month = 0;
    for (int m = 0; m < 12; ++m) {
        if (month == LowerCase(Widen(kMonths[m]))) parts.Month = m + 1;
    }
    // Three letters decide the month; the loop passes over the rest of a longer name such as
    // "January". The index may now lie past the end, which the later bounds checks allow.
    i += 3;
    while (i < text.size() && text[i] != u' ' && !(text[i] >= u'0' && text[i] <= u'9')) ++i;
    SkipBlanks(text, i);
    const size_t yearStart = i;
    parts.Year = Number(text, i, 4);
    // Short years get a century by their digit count: 49 becomes 2049, 50 becomes 1950 and 121
    // becomes 2021.
    if (parts.Year >= 0 && i - yearStart <= 2)
        parts.Year += parts.Year < 50 ? 2000 : 1900;
    else if (parts.Year >= 0 && i - yearStart == 3)
        parts.Year += 1900;
    SkipBlanks(text, i);
    parts.Hour = Number(text, i, 2);
    if (i < text.size() && text[i] == u':') ++i;
    parts.Minute = Number(text, i, 2);
    parts.Second = 0;
    if (i < text.size() && text[i] == u':') {
        ++i;
        parts.Second = Number(text, i, 2);
    }
    if (parts.Day < 0 || parts.Month == 0 || parts.Year < 0 || parts.Hour < 0 || parts.Minute < 0 || parts.Second < 0) {
        return {};
    }
    // A leap second is folded into the second before it.
    if (parts.Second == 60) parts.Second = 59;
    const auto value = TryEncodeDateTime(parts);
    return value ? *value : TDateTime{};
}

}  // namespace orn
