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
    TStandInClient(const TStandInClient&) = delete;
    // Removes what it registered and gives the default back.
    ~TStandInClient();

    static std::wstring Path();

    // Replaces the configuration (JSON, see the stand-in) and empties the journal.
    void Configure(const std::string& json) const;
    // Everything the client received, as a JSON array.
    std::string Journal() const;
    // Objects, buffers, initialisations and sessions still held; empty when none.
    std::string Leaks() const;

private:
    std::wstring FName;
    std::wstring FPreviousDefault;
    bool FHadDefault = false;
    HMODULE FModule;
};

// Writes a value below HKEY_LOCAL_MACHINE, creating the key; an empty name writes the unnamed value.
void SetMachineText(const std::wstring& key, const std::wstring& name, const std::wstring& value);
void DeleteMachineTree(const std::wstring& key);

}  // namespace orn::test
