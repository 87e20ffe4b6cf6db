/*
 * Answers about time, locale, environment, modules and memory from the Windows API. Calls that
 * fill a buffer of bounded length go through FilledText, while those whose result can be longer
 * ask for the length first or retry with a larger buffer. Failures that must reach the caller go
 * through RaiseLastOSError, which puts the number and the system's own message into an EOSError.
 */
#include "platform/runtime/win32.h"

#include <objbase.h>

#include <new>
#include <vector>

#include "platform/runtime/exception.h"
#include "platform/runtime/format.h"
#include "platform/runtime/system.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

// Runs a call that fills a buffer with a NUL-terminated text.
template <size_t Size>
std::u16string FilledText(auto&& fill) {
    // Zeroed and one unit longer than the callee is told, so the text ends in NUL even when the
    // call fills all of it. A call that writes nothing gives an empty text.
    wchar_t buffer[Size + 1] = {};
    fill(buffer, Size);
    return FromWide(buffer);
}

std::u16string LocaleText(LCTYPE item) {
    return FilledText<80>([&](wchar_t* text, int size) { GetLocaleInfoW(LOCALE_USER_DEFAULT, item, text, size); });
}

}  // namespace

std::u16string SysErrorMessage(DWORD code) {
    // TrimRight takes off the line end that system messages carry. Its view points into a
    // temporary, so the copy has to be made within the same expression.
    return std::u16string(TrimRight(FilledText<512>([&](wchar_t* text, int size) {
        // Without FORMAT_MESSAGE_IGNORE_INSERTS, a message with a placeholder such as %1 would ask
        // for arguments that are not passed.
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, size,
                       nullptr);
    })));
}

void RaiseLastOSError(DWORD code) { throw EOSError(Format(u"System error %u. %s", {code, SysErrorMessage(code)})); }

TDateTime ToDateTime(const SYSTEMTIME& time) {
    // Parts that do not form a date give the default value instead of an exception.
    return TryEncodeDateTime(
               {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds})
        .value_or(TDateTime{});
}

TDateTime ToLocalDateTime(const FILETIME& utc) {
    SYSTEMTIME universal, local;
    // Uses the daylight saving rule for the date being converted, so a summer time read in winter
    // keeps its summer offset.
    if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
        return {};
    }
    return ToDateTime(local);
}

TDateTime Now() {
    SYSTEMTIME time;
    GetLocalTime(&time);
    return ToDateTime(time);
}

int LocalUtcOffsetMinutes() {
    TIME_ZONE_INFORMATION zone;
    const DWORD state = GetTimeZoneInformation(&zone);
    // Windows defines the bias as UTC minus local time, hence the change of sign at the end. In
    // Central European summer, -60 and -60 add up to -120, and the answer is 120. A zone without
    // daylight saving contributes its Bias alone.
    const LONG bias = zone.Bias + (state == TIME_ZONE_ID_DAYLIGHT   ? zone.DaylightBias
                                   : state == TIME_ZONE_ID_STANDARD ? zone.StandardBias
                                                                    : 0);
    return static_cast<int>(-bias);
}

std::u16string DateTimeToStr(TDateTime value) {
    const TDateTimeParts parts = DecodeDateTime(value);
    SYSTEMTIME time{};
    time.wYear = parts.Year;
    time.wMonth = parts.Month;
    time.wDay = parts.Day;
    time.wHour = parts.Hour;
    time.wMinute = parts.Minute;
    time.wSecond = parts.Second;
    // One lambda serves both functions because their parameters agree; the null picture selects
    // the user's own format.
    auto text = [&](auto format) {
        return FilledText<80>(
            [&](wchar_t* out, int size) { format(LOCALE_USER_DEFAULT, 0, &time, nullptr, out, size); });
    };
    return text(GetDateFormatW) + u' ' + text(GetTimeFormatW);
}

TFormatSettings SystemFormatSettings() {
    // The values follow the order of the fields in TFormatSettings. Index 0 of an empty text is
    // NUL, so a missing separator becomes u'\0'.
    return {LocaleText(LOCALE_SDECIMAL)[0], LocaleText(LOCALE_STHOUSAND)[0], LocaleText(LOCALE_SDATE)[0],
            LocaleText(LOCALE_STIME)[0], LocaleText(LOCALE_SSHORTDATE)};
}

std::optional<std::u16string> EnvironmentVariable(const std::u16string& name) {
    // With no buffer the call answers the length including the NUL, and 0 for an unknown name. A
    // variable that is set but empty therefore gives 1 and is told apart from a missing one.
    std::u16string value(GetEnvironmentVariableW(Wide(name), nullptr, 0), u'\0');
    if (value.empty()) return std::nullopt;
    // Now the answer excludes the NUL: for "abc" the first call gives 4 and this one 3.
    value.resize(GetEnvironmentVariableW(Wide(name), Wide(value.data()), value.size()));
    return value;
}

std::u16string NewGuidText() {
    GUID guid;
    if (const HRESULT result = CoCreateGuid(&guid); FAILED(result)) RaiseLastOSError(result);
    // 38 characters and the NUL.
    return FilledText<39>([&](wchar_t* text, int size) { StringFromGUID2(guid, text, size); });
}

std::u16string ModuleFileName(HMODULE module) {
    for (std::u16string path(MAX_PATH, u'\0');; path.resize(2 * path.size())) {
        const DWORD length = GetModuleFileNameW(module, Wide(path.data()), path.size());
        if (length == 0) RaiseLastOSError();
        // A length equal to the buffer's means that the path was cut off, so the loop doubles the
        // buffer and asks again.
        if (length < path.size()) return path.substr(0, length);
    }
}

std::u16string ExecutablePath() { return ModuleFileName(nullptr); }

std::u16string FileVersionText(const std::u16string& fileName) {
    std::vector<char> resource(GetFileVersionInfoSizeW(Wide(fileName), nullptr));
    void* root = nullptr;
    UINT size = 0;
    // The order counts: each call needs the result of the one before, and the first failure leaves
    // its error code for RaiseLastOSError.
    if (resource.empty() || !GetFileVersionInfoW(Wide(fileName), 0, resource.size(), resource.data()) ||
        !VerQueryValueW(resource.data(), L"\\", &root, &size)) {
        RaiseLastOSError();
    }
    // No call has failed here, so the code is given explicitly.
    if (size < sizeof(VS_FIXEDFILEINFO)) RaiseLastOSError(ERROR_INVALID_DATA);
    const auto& info = *static_cast<const VS_FIXEDFILEINFO*>(root);
    // Each DWORD packs two numbers, the high word first: 0x000A0002 reads as 10.2.
    return Format(u"%d.%d.%d.%d", {HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS),
                                   HIWORD(info.dwFileVersionLS), LOWORD(info.dwFileVersionLS)});
}

TLibrary::TLibrary(const std::u16string& path) {
    DWORD mode = 0;
    // Changes the mode for this thread alone; the old one is put back once the load has been
    // tried.
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &mode);
    // A library named by its full path finds the libraries it needs beside itself first, as a client's library
    // expects; a bare name is left to the system's search.
    const bool fullPath = path.size() > 2 && (path[1] == u':' || (path[0] == u'\\' && path[1] == u'\\'));
    FHandle.reset(LoadLibraryExW(Wide(path), nullptr, fullPath ? LOAD_WITH_ALTERED_SEARCH_PATH : 0));
    SetThreadErrorMode(mode, nullptr);
}

void TLibrary::TUnload::operator()(void* handle) const { FreeLibrary(static_cast<HMODULE>(handle)); }

void* TLibrary::Address(const char* name) const {
    return FHandle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(FHandle.get()), name)) : nullptr;
}

void* AllocateProcessMemory(size_t size) {
    // HeapAlloc reports failure by null. The block must go back through FreeProcessMemory, which
    // uses the same heap.
    void* memory = HeapAlloc(GetProcessHeap(), 0, size);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void FreeProcessMemory(void* memory) { HeapFree(GetProcessHeap(), 0, memory); }

}  // namespace orn
