#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/text.h"

namespace orn {

// A line of a string list, and the object that may be attached to it.
struct TStringItem : std::u16string {
    TStringItem(std::u16string_view text = {}) : std::u16string(text) {}

    std::shared_ptr<void> Object;
};

// JoinLines gives its whole text.
using TStringList = std::vector<TStringItem>;

inline TStringList ToStringList(std::u16string_view text) {
    const auto lines = SplitLines(text);
    return {lines.begin(), lines.end()};
}

}  // namespace orn
