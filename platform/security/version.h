#pragma once

#include <string_view>

namespace orn {

// The version of the security layer that hosts and mail headers are told.
constexpr std::u16string_view kSecurityPackVersion = u"16.0.327.0";

}  // namespace orn
