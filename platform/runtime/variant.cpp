/*
 * Turns a variant into text by testing for the alternatives it can hold and formatting the one
 * found; numbers and dates go through the runtime's formatting functions.
 */
#include "platform/runtime/variant.h"

#include "platform/runtime/exception.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/system.h"
#include "platform/runtime/text.h"

namespace orn {

std::u16string TVariant::ToText() const {
    if (IsNull()) return {};
    if (auto* text = std::get_if<std::u16string>(this)) return *text;
    if (auto* flag = std::get_if<bool>(this)) return *flag ? u"True" : u"False";
    if (auto* number = std::get_if<int32_t>(this)) return IntToStr(*number);
    if (auto* number = std::get_if<double>(this)) return FormatFloat(u"", *number, SystemFormatSettings());
    if (auto* time = std::get_if<TDateTime>(this)) return DateTimeToStr(*time);
    // Every simple alternative has returned by now, so an array ends up here.
    throw EConvertError(u"An array cannot be converted into a text");
}

}  // namespace orn
