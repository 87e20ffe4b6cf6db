#include "platform/mapi/registry.h"

namespace orn::mapi {

TKey OpenKey(HKEY root, const std::u16string& path, REGSAM access) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, Wide(path), 0, access, &key) != ERROR_SUCCESS) return nullptr;
    return TKey(key);
}

std::optional<std::vector<BYTE>> ReadBytes(HKEY key, const std::u16string& name) {
    DWORD size = 0;
    if (RegQueryValueExW(key, Wide(name), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    // The value may grow between the two calls; a few extra bytes also give a terminator for free.
    std::vector<BYTE> bytes(size + 4);
    size = static_cast<DWORD>(bytes.size());
    if (RegQueryValueExW(key, Wide(name), nullptr, nullptr, bytes.data(), &size) != ERROR_SUCCESS) return std::nullopt;
    bytes.resize(size);
    return bytes;
}

std::optional<std::u16string> ReadText(HKEY key, const std::u16string& name) {
    DWORD type = 0;
    if (RegQueryValueExW(key, Wide(name), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    const auto bytes = ReadBytes(key, name);
    if (!bytes) return std::nullopt;
    std::u16string text(reinterpret_cast<const char16_t*>(bytes->data()), bytes->size() / 2);
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    if (type != REG_EXPAND_SZ) return text;
    const DWORD needed = ExpandEnvironmentStringsW(Wide(text), nullptr, 0);
    if (needed == 0) return text;
    std::u16string expanded(needed, u'\0');
    ExpandEnvironmentStringsW(Wide(text), Wide(expanded.data()), needed);
    expanded.resize(std::char_traits<char16_t>::length(expanded.c_str()));
    return expanded;
}

std::optional<std::u16string> ReadText(HKEY root, const std::u16string& path, const std::u16string& name,
                                       REGSAM access) {
    const TKey key = OpenKey(root, path, access);
    return key ? ReadText(key.get(), name) : std::nullopt;
}

std::vector<std::u16string> SubkeyNames(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        const LONG result = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result == ERROR_SUCCESS) names.push_back(FromWide(name));
    }
    return names;
}

std::optional<std::u16string> ReadTextAnyView(const std::u16string& path, const std::u16string& name) {
    for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        if (auto text = ReadText(HKEY_LOCAL_MACHINE, path, name, KEY_READ | view)) return text;
    }
    return std::nullopt;
}

}  // namespace orn::mapi
