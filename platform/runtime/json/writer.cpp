#include "platform/runtime/json/writer.h"

#include <charconv>

#include "platform/runtime/format.h"

namespace orn {

void TJsonWriter::Write(std::u16string_view text) {
    constexpr std::u16string_view kEscaped = u"\"\\/\b\t\n\f\r";
    constexpr std::string_view kEscapes = "\"\\/btnfr";
    FText += '"';
    for (const char16_t c : text) {
        if (c >= 32 && c <= 127 && c != u'"' && c != u'\\' && c != u'/') {
            FText += static_cast<char>(c);
        } else if (const size_t index = kEscaped.find(c); index != kEscaped.npos) {
            FText += {'\\', kEscapes[index]};
        } else {
            FText += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) FText += "0123456789ABCDEF"[c >> shift & 15];
        }
    }
    FText += '"';
}

void TJsonWriter::Write(int32_t number) { FText += std::to_string(number); }

void TJsonWriter::Write(double number) {
    char buffer[32];
    FText.append(buffer, std::to_chars(buffer, std::end(buffer), number).ptr);
}

void TJsonWriter::Write(bool value) { FText += value ? "true" : "false"; }

// The Z is written although the value is a local time; hosts read it back the same way.
void TJsonWriter::Write(TDateTime value) {
    const TDateTimeParts p = DecodeDateTime(value);
    Write(Format(u"%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ",
                 {p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.Millisecond}));
}

void TJsonWriter::BeginMember(std::string_view fieldName) {
    if (FText.back() != '{') FText += ',';
    FText += {'"', LowCase(fieldName[1])};
    FText.append(fieldName.substr(2)).append("\":");
}

}  // namespace orn
