#include "platform/mapi/maintenance.h"

#include <vector>

#include "platform/mapi/error.h"
#include "platform/mapi/installation.h"
#include "platform/mapi/registry.h"
#include "platform/runtime/file.h"
#include "platform/runtime/system.h"
#include "platform/runtime/text.h"

namespace orn::mapi {
namespace {

// The MIME converter, the MIME message class, MIME International and Outlook's account manager.
constexpr const char16_t* kClasses[] = {
    u"{4E3A7680-B77A-11D0-9DA5-00C04FD65685}",
    u"{9EADBD1A-447B-4240-A9DD-73FE7C53A981}",
    u"{9EADBD10-447B-4240-A9DD-73FE7C53A981}",
    u"{ED475410-B0D6-11D2-8C3B-00104B2A6676}",
};

bool WindowsIs64Bit() {
    BOOL wow64 = FALSE;
    return kProcessBitness == TBitness::bit64 || (IsWow64Process(GetCurrentProcess(), &wow64) && wow64);
}

void CheckRegistry(LONG result, std::u16string_view what) {
    if (result != ERROR_SUCCESS) {
        throw EMapiError(u"Registrierung " + std::u16string(what) + u": " + SysErrorMessage(result) + u" (Fehlercode " +
                             IntToStr(result) + u").",
                         result);
    }
}

std::u16string VersionOf(const std::u16string& file) {
    try {
        return FileVersionText(file);
    } catch (const std::exception&) {
        return u"";
    }
}

void Run(const std::u16string& program, std::u16string_view argument, bool mustSucceed) {
    std::u16string commandLine = u"\"" + program + u"\" " + std::u16string(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The program is named by its full path, so no search path and no shell take part.
    if (!CreateProcessW(Wide(program), Wide(commandLine.data()), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        Wide(std::u16string(ExtractFilePath(program))), &startup, &process)) {
        const DWORD error = GetLastError();
        throw EMapiError(u"Der Com-Server " + program + u" konnte nicht gestartet werden: " + SysErrorMessage(error),
                         static_cast<int32_t>(error));
    }
    const TOwned<HANDLE, CloseHandle> thread(process.hThread);
    const TOwned<HANDLE, CloseHandle> handle(process.hProcess);
    constexpr DWORD kTimeout = 120'000;
    if (WaitForSingleObject(handle.get(), kTimeout) != WAIT_OBJECT_0) {
        TerminateProcess(handle.get(), 1);
        throw EMapiError(u"Der Com-Server " + program + u" hat sich nach " + std::u16string(argument) +
                         u" nicht beendet.");
    }
    DWORD exitCode = 1;
    GetExitCodeProcess(handle.get(), &exitCode);
    if (mustSucceed && exitCode != 0) {
        throw EMapiError(u"Der Com-Server " + program + u" hat " + std::u16string(argument) + u" mit Code " +
                             IntToStr(exitCode) + u" beendet.",
                         static_cast<int32_t>(exitCode));
    }
}

}  // namespace

int FixClickToRunRegistry(bool overwrite) {
    // 32-bit Outlook on 64-bit Windows keeps its classes in the 32-bit branch; otherwise they lie in the plain one.
    const TOutlookInfo outlook = ReadOutlookInfo();
    const bool wow = WindowsIs64Bit() && outlook.Bitness == TBitness::bit32;
    const std::u16string branch = wow ? u"Wow6432Node\\CLSID\\" : u"CLSID\\";
    int copied = 0;
    for (const char16_t* root :
         {u"SOFTWARE\\Microsoft\\Office\\ClickToRun\\REGISTRY\\MACHINE\\Software\\Classes\\",
          u"SOFTWARE\\Microsoft\\Office\\15.0\\ClickToRun\\REGISTRY\\MACHINE\\Software\\Classes\\"}) {
        for (const char16_t* clsid : kClasses) {
            const TKey source = OpenKey(HKEY_LOCAL_MACHINE, root + branch + clsid, KEY_READ | KEY_WOW64_64KEY);
            if (!source) continue;
            const std::u16string targetPath = u"SOFTWARE\\Classes\\" + branch + clsid;
            if (!overwrite && OpenKey(HKEY_LOCAL_MACHINE, targetPath, KEY_READ | KEY_WOW64_64KEY)) continue;
            HKEY created = nullptr;
            CheckRegistry(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(targetPath), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &created, nullptr),
                          targetPath);
            const TKey target(created);
            CheckRegistry(RegCopyTreeW(source.get(), nullptr, target.get()), targetPath);
            ++copied;
        }
        if (copied > 0) break;
    }
    return copied;
}

void RegisterBridgeServers(const std::u16string& folder, std::u16string_view version) {
    std::vector<std::u16string> servers;
    for (const char16_t* name : {kBridgeServer32, kBridgeServer64}) {
        const std::u16string path = IncludeTrailingPathDelimiter(folder) + name;
        const DWORD attributes = GetFileAttributesW(Wide(path));
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        // Only a file whose version was checked is run, and it is checked right before.
        if (VersionOf(path) != version) {
            throw EMapiError(u"Der Com-Server " + path + u" hat nicht die Version " + std::u16string(version) +
                             u" und wird nicht registriert.");
        }
        servers.push_back(path);
    }
    if (servers.empty()) throw EMapiError(u"Im Verzeichnis " + folder + u" liegt kein Com-Server.");
    for (const std::u16string& server : servers) {
        Run(server, u"/unregserver", false);
        Run(server, u"/regserver", true);
    }
}

}  // namespace orn::mapi
