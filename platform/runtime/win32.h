// The Windows API for this library. Include it before any other Windows header.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/runtime/date_time.h"

// These macros would rename methods of ours. Their ...W functions remain.
#undef SendMessage
#undef GetMessage

namespace orn {

inline const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
inline const wchar_t* Wide(const std::u16string& text) { return Wide(text.c_str()); }

// A null pointer is the empty text.
inline std::u16string FromWide(const wchar_t* text) { return text ? reinterpret_cast<const char16_t*>(text) : u""; }

// Owns a handle or pointer that `Close` gives back: TOwned<HANDLE, CloseHandle>, TOwned<HKEY, RegCloseKey>.
template <auto Close>
struct TCloser {
    void operator()(auto* handle) const { Close(handle); }
};
template <class Handle, auto Close>
using TOwned = std::unique_ptr<std::remove_pointer_t<Handle>, TCloser<Close>>;

// 0 for a time that cannot be converted.
TDateTime ToDateTime(const SYSTEMTIME& time);
TDateTime ToLocalDateTime(const FILETIME& utc);

std::u16string ModuleFileName(HMODULE module);

// The system's description of an error code; empty when it has none.
std::u16string SysErrorMessage(DWORD code);

// Throws EOSError with the code and its description.
[[noreturn]] void RaiseLastOSError(DWORD code = GetLastError());

}  // namespace orn
