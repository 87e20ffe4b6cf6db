// Makes failed comparisons of UTF-16 text readable. Include it in place of gtest.h.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace testing::internal {

template <>
class UniversalPrinter<std::u16string_view> {
public:
    static void Print(std::u16string_view text, std::ostream* out) { PrintTo(std::u16string(text), out); }
};

}  // namespace testing::internal
