#include <algorithm>
#include <array>
#include <cmath>

#include "core/utils/str_utils.h"
#include "platform/runtime/format.h"
#include "platform/runtime/numbers.h"

namespace orn {
namespace {

using TText = std::u16string;
using TView = std::u16string_view;

TDateTimeParts PartsOrNow(TDateTime value) { return DecodeDateTime(value.Value == -1 ? Now() : value); }

double ReadFloat(TText text, char16_t decimalSeparator) {
    const size_t stop = LeadingFloat(text).Length;
    if (stop < text.size() && text[stop] == decimalSeparator) text[stop] = u'.';
    return LeadingFloat(text).Value;
}

// Three parts of a date in the order of their appearance, then hour, minute and second.
using TDateNumbers = std::array<int, 6>;
constexpr int kMissing = -1;
constexpr size_t kHour = 3;

TDateNumbers ScanDateNumbers(TView text, const TFormatSettings& settings) {
    TDateNumbers numbers;
    numbers.fill(kMissing);
    size_t place = 0;
    char16_t previousEnd = u'.';
    // The added blank ends the last token.
    const TText padded = TText(text) + u' ';
    TText token;
    for (size_t i = 0; i < padded.size() && place < numbers.size(); ++i) {
        const char16_t c = padded[i];
        if (c >= u'0' && c <= u'9') {
            token += c;
            continue;
        }
        if (c == u' ' && (padded[i + 1] == settings.DateSeparator || padded[i + 1] == settings.TimeSeparator)) continue;
        const bool isTime = place == 0 ? c != settings.DateSeparator
                                       : c == settings.TimeSeparator || (c == u' ' && previousEnd == u' ');
        if (place < kHour && isTime) place = kHour;
        if (!token.empty()) numbers[place] = TOrnStrUtils::ValToInt(token);
        ++place;
        previousEnd = c;
        token.clear();
    }
    return numbers;
}

TDateTime CompleteDate(const TDateNumbers& numbers, TDateOrder order) {
    if (std::ranges::count(numbers, kMissing) == std::ssize(numbers)) return {};
    int year = numbers[order == doYMD ? 0 : 2];
    int month = numbers[order == doMDY ? 0 : 1];
    int day = numbers[order == doDMY ? 0 : order == doMDY ? 1 : 2];
    if (year == 0 && month == 0 && day == 0) return {};

    const TDateTimeParts today = DecodeDateTime(Now());
    if (year == kMissing) year = today.Year;
    if (year < 100) year += year > today.Year % 100 + 20 ? 1900 : 2000;
    year %= 10000;
    month = month < 1 ? today.Month : std::min(month, 12);
    day = std::min(day < 1 ? today.Day : day, DaysInMonth(year, month));
    return TryEncodeDateTime({year, month, day, std::clamp(numbers[kHour], 0, 23),
                              std::clamp(numbers[kHour + 1], 0, 59), std::clamp(numbers[kHour + 2], 0, 59)})
        .value_or(TDateTime{});
}

}  // namespace

TText TOrnStrUtils::GetDateTimeStr(TDateTime ADateTime) {
    const TDateTimeParts p = PartsOrNow(ADateTime);
    return Format(u"%.2d.%.2d.%.4d %.2d:%.2d:%.2d", {p.Day, p.Month, p.Year, p.Hour, p.Minute, p.Second});
}

TText TOrnStrUtils::GetDateTimeFileName(TView APrefix, TView ASufix, TDateTime ADateTime) {
    const TDateTimeParts p = PartsOrNow(ADateTime);
    return Format(u"%s%.4d%.2d%.2d_%.2d%.2d%.2d%s",
                  {APrefix, p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, ASufix});
}

TDateOrder TOrnStrUtils::GetDateOrder(TView DateFormat) {
    const size_t at = DateFormat.find_first_of(u"DdMmYyEe");
    const char16_t letter = at == DateFormat.npos ? u'M' : UpCase(DateFormat[at]);
    return letter == u'D' ? doDMY : letter == u'M' ? doMDY : doYMD;
}

bool TOrnStrUtils::StringToBool(TView S, bool Default) {
    return S.find_first_of(u"1Jj") == 0 || (S.find_first_of(u"0Nn") != 0 && Default);
}

TText TOrnStrUtils::BoolToString(bool B, bool AsNumeric) { return {(AsNumeric ? u"01" : u"NJ")[B]}; }

int32_t TOrnStrUtils::ValToInt(TView s) { return static_cast<int32_t>(LeadingInteger(s, INT32_MAX)); }

int64_t TOrnStrUtils::ValToInt64(TView s) { return LeadingInteger(s, INT64_MAX); }

double TOrnStrUtils::ValToDouble(TView s) { return ReadFloat(TText(s), u','); }

double TOrnStrUtils::ValToFloat(TView s, const TFormatSettings& settings) {
    return ReadFloat(ReplaceAll(s, {&settings.ThousandSeparator, 1}, u""), settings.DecimalSeparator);
}

TDateTime TOrnStrUtils::ValToDateTime(const TVariant& AValue, const TFormatSettings& settings) {
    if (auto* time = std::get_if<TDateTime>(&AValue)) return *time;
    if (auto* number = std::get_if<double>(&AValue)) return {*number};
    if (auto* number = std::get_if<int32_t>(&AValue)) return {static_cast<double>(*number)};
    return CompleteDate(ScanDateNumbers(Trim(AValue.ToText()), settings), GetDateOrder(settings.ShortDateFormat));
}

TDateTime TOrnStrUtils::ValToDate(const TVariant& AValue) { return {std::trunc(ValToDateTime(AValue).Value)}; }

TDateTime TOrnStrUtils::ValToTime(const TVariant& AValue) { return {std::fmod(ValToDateTime(AValue).Value, 1)}; }

TText TOrnStrUtils::GetBinaerPraefix(int64_t ASize, TView AExt, TView AFrm) {
    if (ASize <= 0) return {};
    if (ASize < 1024) return Format(u"%d %s", {ASize, AExt});
    const int power = ASize < 1 << 20 ? 1 : ASize < 1 << 30 ? 2 : 3;
    constexpr TView kPrefixes[] = {u" Ki", u" Mi", u" Gi"};
    return FormatFloat(AFrm, std::ldexp(ASize, -10 * power), SystemFormatSettings())
        .append(kPrefixes[power - 1])
        .append(AExt);
}

int TOrnStrUtils::CompareVersion(TView vA, TView vB) {
    for (int i = 0; i < 4; ++i) {
        const int32_t a = ValToInt(GetPos(vA, i, u'.'));
        const int32_t b = ValToInt(GetPos(vB, i, u'.'));
        if (a != b) return a > b ? 1 : -1;
    }
    return 0;
}

TVariant TOrnStrUtils::GetPosValue(const TVariant& Values, int p) {
    auto* array = std::get_if<TVariantArray>(&Values);
    if (!array) return Values;
    if (p < 0 || p >= std::ssize(*array) || (*array)[p].IsNull()) return TText();
    return (*array)[p];
}

void TOrnStrUtils::SetPosValue(TVariant& Values, int p, TVariant Wert) {
    auto* array = std::get_if<TVariantArray>(&Values);
    if (!array) {
        Values = std::move(Wert);
    } else if (p >= 0 && p < std::ssize(*array)) {
        (*array)[p] = std::move(Wert);
    }
}

TVariant TOrnStrUtils::GetFieldValue(const TVariant& Values, TView Fieldname, TRetValFieldType AFieldType) {
    TStringList names;
    SetExtCommaText(GetPosValue(Values, 0).ToText(), names, u';', true);
    for (int i = 0; i < std::ssize(names); ++i) {
        if (UnicodeSameText(names[i], Fieldname)) return GetPosValue(Values, i + 1);
    }
    switch (AFieldType) {
        case RetValftBoolean:
            return false;
        case RetValftInteger:
            return 0;
        case RetValftFloat:
            return 0.0;
        case RetValftdateTime:
        case RetValftBlob:
            return {};
        default:
            return TText();
    }
}

TText TOrnStrUtils::GetFieldsString(const TVariant& Values) {
    auto* array = std::get_if<TVariantArray>(&Values);
    if (!array) return Values.ToText();
    TText text;
    for (const TVariant& element : *array) text += FmtMemoStr(element.ToText(), true) + u'\n';
    return text;
}

}  // namespace orn
