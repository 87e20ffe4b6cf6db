#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace orn {

// An integer or a borrowed text, for the length of one call.
struct TFormatArg {
    TFormatArg(std::integral auto number) : Value(static_cast<int32_t>(number)) {}
    TFormatArg(const std::convertible_to<std::u16string_view> auto& text) : Value(std::u16string_view(text)) {}

    std::variant<int32_t, std::u16string_view> Value;
};

// Written as a braced list at the call: Format(u"%0:s:%1:d", {host, port}).
struct TFormatArgs : std::span<const TFormatArg> {
    TFormatArgs(std::span<const TFormatArg> args) : span(args) {}
    TFormatArgs(const std::initializer_list<TFormatArg>& args) : span(args.begin(), args.size()) {}
};

// The hosts' format texts: %[index:][-][width][.precision] and one of d, u, x, s; "%%" is a percent sign.
// Throws EConvertError when the text and the arguments do not fit together.
std::u16string Format(std::u16string_view format, TFormatArgs args);

}  // namespace orn
