// The stand-in mail client as a test sees it: registered in the prefix's registry as a real client would be, and
// driven through its control exports. The test process and the library under test share the one loaded module.
#pragma once

#include <windows.h>

#include <string>

namespace orn::test {

class TStandInClient {
public:
    // Registers the client under HKLM\Software\Clients\Mail\<name> (DLLPath and DLLPathEx), makes it the machine's
    // default when asked, and registers its converter and account manager classes.
    explicit TStandInClient(const std::wstring& name = L"Microsoft Outlook", bool makeDefault = true);

    // The plainer client: only the ANSI send, undecorated names, registered with DLLPath alone.
    struct TAnsiOnly {};
    TStandInClient(TAnsiOnly, const std::wstring& name);
    TStandInClient(const TStandInClient&) = delete;
    // Removes what it registered and gives the default back.
    ~TStandInClient();

    static std::wstring Path();
    static std::wstring AnsiOnlyPath();
    // The system's mapi32.dll in front of a client of the other bitness, relaying only the sends to this stand-in.
    static std::wstring SystemDispatcherPath();

    // Replaces the configuration (JSON, see the stand-in) and empties the journal.
    void Configure(const std::string& json) const;
    // Replaces the folders, messages and address-book entries of the browsable store (JSON, see the stand-in).
    void ConfigureBrowse(const std::string& json) const;
    // Everything the client received, as a JSON array.
    std::string Journal() const;
    // Objects, buffers, initialisations and sessions still held; empty when none.
    std::string Leaks() const;

private:
    TStandInClient(const std::wstring& name, bool makeDefault, const std::wstring& library, bool extended);

    std::wstring FName;
    bool FExtended;
    std::wstring FPreviousDefault;
    bool FHadDefault = false;
    HMODULE FModule;
};

// Writes a value below HKEY_LOCAL_MACHINE, creating the key; an empty name writes the unnamed value.
void SetMachineText(const std::wstring& key, const std::wstring& name, const std::wstring& value);
void DeleteMachineTree(const std::wstring& key);

// Writes the headers of a 64-bit library, which this process cannot load: enough for whoever reads its bitness.
void WriteLibraryOfTheOtherBitness(const std::wstring& path);

}  // namespace orn::test
