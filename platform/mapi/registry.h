// Reading the registry as the MAPI layer needs it. Windows only.
#pragma once

#include "platform/runtime/win32.h"

#include <optional>
#include <string>
#include <vector>

namespace orn::mapi {

using TKey = TOwned<HKEY, RegCloseKey>;

// Null when the key is missing. `access` may carry KEY_WOW64_64KEY or KEY_WOW64_32KEY.
TKey OpenKey(HKEY root, const std::u16string& path, REGSAM access = KEY_READ);

// A REG_SZ or REG_EXPAND_SZ value, expanded; nothing when missing or of another type. An empty name reads the key's
// unnamed value.
std::optional<std::u16string> ReadText(HKEY key, const std::u16string& name);
std::optional<std::u16string> ReadText(HKEY root, const std::u16string& path, const std::u16string& name,
                                       REGSAM access = KEY_READ);

// The raw bytes of a value of any type, for REG_MULTI_SZ in particular; nothing when missing.
std::optional<std::vector<BYTE>> ReadBytes(HKEY key, const std::u16string& name);

std::vector<std::u16string> SubkeyNames(HKEY key);

// Tries the 64-bit view first, then the 32-bit view, for keys below HKLM\Software that Windows redirects.
std::optional<std::u16string> ReadTextAnyView(const std::u16string& path, const std::u16string& name);

}  // namespace orn::mapi
