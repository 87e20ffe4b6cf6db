// A record lists its members once, own fields first and then those of its base; reading and writing follow from that:
//
//   static void Members(auto& self, auto&& member) {
//       member("FHost", self.FHost);
//       TOrnMailBaseAccount::Members(self, member);
//   }
//
// A member travels under its field name without the F, first letter in lower case. An enumeration lists its names in
// a function beside it, and has a fixed underlying type, since an unknown name is stored as a value outside it:
//
//   constexpr auto EnumNames(TMailAuthMode) { return std::array{"mamNone", "mamPlain"}; }
//
// Fields may be texts (std::u16string, TSharedText), int32_t, double, bool, enumerations, records behind a smart
// pointer and lists; for writing also TDateTime.
#pragma once

#include <array>
#include <type_traits>

namespace orn {

template <class T>
concept JsonEnum = std::is_enum_v<T> && requires(T value) {
    EnumNames(value);
};

// std::unique_ptr or std::shared_ptr.
template <class T>
concept JsonObjectPointer = requires {
    typename T::element_type;
};

}  // namespace orn
