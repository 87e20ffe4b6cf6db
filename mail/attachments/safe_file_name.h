#pragma once

#include <string>
#include <string_view>

namespace orn {

// What an attachment is called that has no usable name.
constexpr std::u16string_view kUnnamedAttachment = u"Anhang";

// The text behind the last slash or backslash. A colon ends no folder here: names in mails often hold one.
std::u16string_view LastPathComponent(std::u16string_view path);

// Makes any name from a mail the name of one ordinary file directly inside a folder: its last component, with "_" for
// each character that Windows forbids and before a device name, without dots and blanks at the end, never empty, and
// shortened in front of its extension to `maxLength` (taken as at least 16). A harmless name stays as it is.
// Different names may give the same result.
std::u16string SafeFileName(std::u16string_view name, size_t maxLength = 255);

}  // namespace orn
