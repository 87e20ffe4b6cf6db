#include "tests/support/standin_client.h"

#include <stdexcept>

namespace orn::test {
namespace {

const wchar_t kClients[] = L"Software\\Clients\\Mail";
const wchar_t* const kClasses[] = {L"{4E3A7680-B77A-11D0-9DA5-00C04FD65685}",
                                   L"{ED475410-B0D6-11D2-8C3B-00104B2A6676}"};

// Function must match the export's signature and calling convention exactly, since the casts check
// nothing. A missing export throws with its name.
template <class Function>
Function Control(HMODULE module, const char* name) {
    const auto address = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!address) throw std::runtime_error(std::string("The stand-in lacks ") + name);
    return address;
}

// The first call passes no buffer and gets the length, to which one is added for the terminator.
// The second fills the buffer, and its result trims the text: for "[]" a length of 2 makes a
// buffer of 3, cut back to 2.
std::string TwoCalls(HMODULE module, const char* name) {
    const auto call = Control<int(WINAPI*)(char*, int)>(module, name);
    std::string text(call(nullptr, 0) + 1, '\0');
    text.resize(call(text.data(), static_cast<int>(text.size())));
    return text;
}

}  // namespace

void SetMachineText(const std::wstring& key, const std::wstring& name, const std::wstring& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS) {
        throw std::runtime_error("The registry key cannot be made");
    }
    // The size is in bytes and counts the terminator: "Both" takes (4 + 1) * 2 = 10.
    RegSetValueExW(handle, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>((value.size() + 1) * 2));
    RegCloseKey(handle);
}

void DeleteMachineTree(const std::wstring& key) { RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str()); }

void WriteLibraryOfTheOtherBitness(const std::wstring& path) {
    std::string image(0x100, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    // The field at 0x3C holds the offset of the PE signature, here 0x40. The machine number 0x8664
    // follows the signature, low byte first.
    image[0x3C] = 0x40;
    // The explicit length of 6 keeps the zeros inside the literal, which would otherwise end the
    // string after "PE".
    image.replace(0x40, 6, std::string("PE\0\0\x64\x86", 6));  // the machine AMD64
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("The library file cannot be written");
    DWORD written = 0;
    WriteFile(file, image.data(), static_cast<DWORD>(image.size()), &written, nullptr);
    CloseHandle(file);
}

std::wstring TStandInClient::Path() { return STANDIN_CLIENT_DLL; }
std::wstring TStandInClient::AnsiOnlyPath() { return STANDIN_ANSI_CLIENT_DLL; }
std::wstring TStandInClient::SystemDispatcherPath() { return STANDIN_SYSTEM_MAPI32_DLL; }

TStandInClient::TStandInClient(const std::wstring& name, bool makeDefault)
    : TStandInClient(name, makeDefault, Path(), true) {}

TStandInClient::TStandInClient(TAnsiOnly, const std::wstring& name)
    : TStandInClient(name, true, AnsiOnlyPath(), false) {}

// Both public constructors end here. The flag extended decides whether DLLPathEx and the classes
// are registered, and is kept so that the destructor removes the classes under the same condition.
TStandInClient::TStandInClient(const std::wstring& name, bool makeDefault, const std::wstring& library, bool extended)
    : FName(name), FExtended(extended) {
    const std::wstring key = std::wstring(kClients) + L"\\" + name;
    SetMachineText(key, L"DLLPath", library);
    if (extended) {
        SetMachineText(key, L"DLLPathEx", library);
        for (const wchar_t* clsid : kClasses) {
            const std::wstring server = std::wstring(L"Software\\Classes\\CLSID\\") + clsid + L"\\InprocServer32";
            SetMachineText(server, L"", library);
            SetMachineText(server, L"ThreadingModel", L"Both");
        }
    }
    // The default must be read before the next step may overwrite it. The size is given in bytes,
    // 512 for the 256 characters.
    wchar_t previous[256] = {};
    DWORD size = sizeof previous;
    FHadDefault =
        RegGetValueW(HKEY_LOCAL_MACHINE, kClients, nullptr, RRF_RT_REG_SZ, nullptr, previous, &size) == ERROR_SUCCESS;
    FPreviousDefault = previous;
    if (makeDefault) SetMachineText(kClients, L"", name);
    FModule = LoadLibraryW(library.c_str());
    if (!FModule) throw std::runtime_error("The stand-in mail client does not load");
    // An empty configuration also clears the journal, in case the module was already loaded and
    // still holds entries from earlier use.
    Configure("{}");
}

TStandInClient::~TStandInClient() {
    DeleteMachineTree(std::wstring(kClients) + L"\\" + FName);
    if (FExtended) {
        for (const wchar_t* clsid : kClasses) DeleteMachineTree(std::wstring(L"Software\\Classes\\CLSID\\") + clsid);
    }
    // Written back whenever a default was found, even if this object did not change it. Objects
    // whose lifetimes overlap should therefore end in reverse order, or an older default replaces
    // a newer one.
    if (FHadDefault) SetMachineText(kClients, L"", FPreviousDefault);
    FreeLibrary(FModule);
}

void TStandInClient::Configure(const std::string& json) const {
    if (!Control<BOOL(WINAPI*)(const char*)>(FModule, "StandInConfigure")(json.c_str())) {
        throw std::runtime_error("The stand-in does not take this configuration: " + json);
    }
}

void TStandInClient::ConfigureBrowse(const std::string& json) const {
    if (!Control<BOOL(WINAPI*)(const char*)>(FModule, "StandInConfigureBrowse")(json.c_str())) {
        throw std::runtime_error("The stand-in does not take this store: " + json);
    }
}

std::string TStandInClient::Journal() const { return TwoCalls(FModule, "StandInJournal"); }

std::string TStandInClient::Leaks() const { return TwoCalls(FModule, "StandInLeaks"); }

}  // namespace orn::test
