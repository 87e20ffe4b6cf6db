#include "platform/runtime/format.h"

#include <charconv>
#include <optional>

#include "platform/runtime/exception.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

class TFormatter {
public:
    TFormatter(std::u16string_view format, TFormatArgs args) : FFormat(format), FRest(format), FArgs(args) {}

    std::u16string Run() {
        std::u16string text;
        while (!FRest.empty()) {
            const char16_t c = Next();
            if (c != u'%' || Skip(u'%')) {
                text += c;
            } else {
                text += Specifier();
            }
        }
        return text;
    }

private:
    [[noreturn]] void Fail() const {
        throw EConvertError(u"The format \"" + std::u16string(FFormat) + u"\" does not fit its arguments");
    }

    char16_t Next() {
        if (FRest.empty()) Fail();
        const char16_t c = FRest.front();
        FRest.remove_prefix(1);
        return c;
    }

    bool Skip(char16_t c) { return FRest.starts_with(c) && Next(); }

    size_t Number() {
        size_t number = 0;
        while (!FRest.empty() && FRest.front() >= u'0' && FRest.front() <= u'9') number = number * 10 + (Next() - u'0');
        return number;
    }

    std::u16string Specifier() {
        const auto start = FRest;
        if (const size_t index = Number(); Skip(u':')) {
            FNextArg = index;
        } else {
            FRest = start;
        }
        const bool leftAligned = Skip(u'-');
        const size_t width = Number();
        const auto precision = Skip(u'.') ? std::optional(Number()) : std::nullopt;
        if (FNextArg >= FArgs.size()) Fail();
        std::u16string text = Convert(FArgs[FNextArg++], LowCase(Next()), precision);
        if (text.size() < width) text.insert(leftAligned ? text.size() : 0, width - text.size(), u' ');
        return text;
    }

    std::u16string Convert(const TFormatArg& arg, char16_t type, std::optional<size_t> precision) const {
        if (auto* text = std::get_if<std::u16string_view>(&arg.Value)) {
            if (type != u's') Fail();
            return std::u16string(text->substr(0, precision.value_or(text->size())));
        }
        if (type != u'd' && type != u'u' && type != u'x') Fail();
        const int32_t number = std::get<int32_t>(arg.Value);
        const bool negative = type == u'd' && number < 0;
        const uint32_t magnitude = negative ? 0 - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
        char buffer[16];
        const char* end = std::to_chars(buffer, std::end(buffer), magnitude, type == u'x' ? 16 : 10).ptr;
        std::u16string digits = UpperCase(Widen({buffer, end}));
        if (precision > digits.size()) digits.insert(0, *precision - digits.size(), u'0');
        return negative ? u'-' + digits : digits;
    }

    std::u16string_view FFormat;
    std::u16string_view FRest;
    TFormatArgs FArgs;
    size_t FNextArg = 0;
};

}  // namespace

std::u16string Format(std::u16string_view format, TFormatArgs args) { return TFormatter(format, args).Run(); }

}  // namespace orn
