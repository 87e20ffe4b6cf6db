// The built ornmail.dll as a host sees it. This knows ornmail.h and nothing else of the library.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "ornmail.h"

namespace orn::test {

// The export of that name with its type from ornmail.h: ORN_EXPORT(dll, GetDLLInfo)(nullptr, 0).
#define ORN_EXPORT(dll, name) (dll).Find<decltype(&name)>(#name)

class TLoadedDll {
public:
    TLoadedDll();
    // Another build of the library, for tests that need one.
    explicit TLoadedDll(const wchar_t* path);
    TLoadedDll(const TLoadedDll&) = delete;
    ~TLoadedDll();

    HMODULE Handle() const { return FHandle; }

    // Throws when there is no such export.
    template <class Function>
    Function Find(const char* name) const {
        return reinterpret_cast<Function>(Address(name));
    }

    // Calls a command export with the request's JSON.
    int Command(const char* name, std::string_view json) const;

    // The JSON that an export answers by the two-call protocol; empty when it fails.
    std::string Ask(const char* name) const;
    std::string Ask(const char* name, std::string_view requestJson) const;

    // The texts of the DLL message log, in UTF-8.
    std::vector<std::string> Messages() const;

private:
    void* Address(const char* name) const;

    HMODULE FHandle;
};

// Base64 by Windows, so that the library's own codec is not its own judge.
std::string ToBase64(std::string_view bytes);
std::string FromBase64(std::string_view text);

// The text, in UTF-8, that a host passes so that the library reads these bytes: its text passes the ANSI code page.
std::string AnsiToUtf8(std::string_view bytes);

// UTF-8 text as a JSON string with its quotes.
std::string JsonString(std::string_view text);

}  // namespace orn::test
