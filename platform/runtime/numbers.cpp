#include "platform/runtime/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/runtime/text.h"

namespace orn {
namespace {

// Removes blanks and a sign; answers whether that was a minus.
bool SkipSign(std::u16string_view& text) {
    while (text.starts_with(u' ')) text.remove_prefix(1);
    const bool negative = text.starts_with(u'-');
    if (negative || text.starts_with(u'+')) text.remove_prefix(1);
    return negative;
}

std::u16string Digits(double value, std::chars_format format, int precision) {
    std::string text(320 + precision, '\0');
    text.resize(std::to_chars(text.data(), text.data() + text.size(), value, format, precision).ptr - text.data());
    return Widen(text);
}

std::u16string Literal(std::u16string_view text) {
    std::u16string literal(text);
    std::erase_if(literal, [](char16_t c) { return c == u'"' || c == u'\''; });
    return literal;
}

}  // namespace

int64_t LeadingInteger(std::u16string_view text, int64_t largest) {
    const bool negative = SkipSign(text);
    const size_t prefix = StartsText(text, u"0x") ? 2 : StartsText(text, u"x") || text.starts_with(u'$') ? 1 : 0;
    const std::u16string_view digits = prefix > 0 ? u"0123456789ABCDEF" : u"0123456789";
    const uint64_t limit = static_cast<uint64_t>(largest) + negative;
    uint64_t number = 0;
    for (const char16_t c : text.substr(prefix)) {
        const size_t digit = digits.find(UpCase(c));
        if (digit == digits.npos || number > (limit - digit) / digits.size()) break;
        number = number * digits.size() + digit;
    }
    return static_cast<int64_t>(negative ? 0 - number : number);
}

TLeadingFloat LeadingFloat(std::u16string_view text) {
    std::u16string_view rest = text;
    const bool negative = SkipSign(rest);
    const std::string number = Narrow(rest.substr(0, rest.find_first_not_of(u"0123456789.eE+-")));
    double value = 0;
    const char* end = number.data();
    if (!number.starts_with('-')) end = std::from_chars(number.data(), number.data() + number.size(), value).ptr;
    return {negative ? -value : value, text.size() - rest.size() + (end - number.data())};
}

std::u16string FormatFloat(std::u16string_view picture, double value, const TFormatSettings& settings) {
    constexpr std::u16string_view kPlaces = u"0#.,";
    const size_t first = picture.find_first_of(kPlaces);
    if (first == picture.npos || !std::isfinite(value)) {
        std::u16string text = UpperCase(Digits(value, std::chars_format::general, 15));
        std::ranges::replace(text, u'.', settings.DecimalSeparator);
        return text;
    }
    const auto places = picture.substr(first, picture.find_first_not_of(kPlaces, first) - first);
    const std::u16string pattern = ReplaceAll(places, u",", u"");
    const auto wholePattern = std::u16string_view(pattern).substr(0, pattern.find(u'.'));
    const auto fractionPattern = std::u16string_view(pattern).substr(std::min(wholePattern.size() + 1, pattern.size()));

    // Halves round away from zero, where to_chars would round to even.
    const double scale = std::pow(10.0, std::min<size_t>(fractionPattern.size(), 15));
    const std::u16string digits =
        Digits(std::round(std::abs(value) * scale) / scale, std::chars_format::fixed, fractionPattern.size());
    std::u16string whole = digits.substr(0, digits.find(u'.'));
    std::u16string fraction = digits.substr(digits.size() - fractionPattern.size());

    if (whole == u"0") whole.clear();
    const size_t leastWhole = wholePattern.size() - std::min(wholePattern.find(u'0'), wholePattern.size());
    if (whole.size() < leastWhole) whole.insert(0, leastWhole - whole.size(), u'0');
    if (pattern != places && settings.ThousandSeparator) {
        for (size_t at = whole.size(); at > 3; at -= 3) whole.insert(at - 3, 1, settings.ThousandSeparator);
    }
    fraction.resize(std::max(fraction.find_last_not_of(u'0') + 1, fractionPattern.rfind(u'0') + 1));
    if (!fraction.empty()) fraction.insert(0, 1, settings.DecimalSeparator);

    return (value < 0 ? u"-" : u"") + Literal(picture.substr(0, first)) + whole + fraction +
           Literal(picture.substr(first + places.size()));
}

}  // namespace orn
