// What the operating system knows: time, locale, environment, modules.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/date_time.h"

namespace orn {

// Local time.
TDateTime Now();

// Minutes that local time is ahead of UTC now (negative west of Greenwich).
int LocalUtcOffsetMinutes();

// Date and time as the user's locale writes them.
std::u16string DateTimeToStr(TDateTime value);

struct TFormatSettings {
    char16_t DecimalSeparator = u'.';
    char16_t ThousandSeparator = u',';
    char16_t DateSeparator = u'/';
    char16_t TimeSeparator = u':';
    std::u16string ShortDateFormat = u"MM/dd/yyyy";
};

TFormatSettings SystemFormatSettings();

// Reads the process environment as it is now, so a host may set a variable after loading the library.
std::optional<std::u16string> EnvironmentVariable(const std::u16string& name);

// A new GUID in upper-case digits and braces, 38 characters.
std::u16string NewGuidText();

// The full path of the host's executable.
std::u16string ExecutablePath();

// The file version as four dotted numbers. Throws EOSError when the file has none.
std::u16string FileVersionText(const std::u16string& fileName);

// A library loaded at run time, unloaded with this object.
class TLibrary {
public:
    TLibrary() = default;
    // Stays empty, silently and without a message box, when the file cannot be loaded.
    explicit TLibrary(const std::u16string& path);

    explicit operator bool() const { return FHandle != nullptr; }

    // Null when the library is empty or lacks the export. `Function` is a function pointer type.
    template <class Function>
    Function Find(const char* name) const {
        return reinterpret_cast<Function>(Address(name));
    }

private:
    struct TUnload {
        void operator()(void* handle) const;
    };

    void* Address(const char* name) const;

    std::unique_ptr<void, TUnload> FHandle;
};

// Memory that stays valid after this library is unloaded. Throws std::bad_alloc.
void* AllocateProcessMemory(size_t size);
void FreeProcessMemory(void* memory);

}  // namespace orn
