// What the registry and the files say about the installed mail clients and Outlook. Nothing here loads a client.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orn::mapi {

enum class TBitness { bit32, bit64 };

// This process: the library is built for 32-bit Windows only.
constexpr TBitness kProcessBitness = sizeof(void*) == 8 ? TBitness::bit64 : TBitness::bit32;

// The machine field of a library's PE header; nothing when the file cannot be read or is no PE file.
std::optional<TBitness> LibraryBitness(const std::u16string& path);

// The names of the registered mail clients, in the registry's order.
std::vector<std::u16string> MailClientNames();

// The user's choice, else the machine's; empty when neither is set.
std::u16string DefaultMailClient();

// An empty name stands for the default client.
bool IsDefaultClient(std::u16string_view client);

// Where a client's library was found, and whether this process can load it.
struct TClientLibrary {
    std::u16string Path;  // full path; empty when none was found
    TBitness Bitness = kProcessBitness;
    bool SystemDispatcher = false;  // the system's mapi32.dll, which serves the default client

    bool Loadable() const { return !Path.empty() && Bitness == kProcessBitness; }
};

// The library with the Extended MAPI entry points of a client (empty name: the default client). Paths of the other
// bitness are reported with it, so that the caller can say why the client cannot be loaded.
TClientLibrary ExtendedLibrary(std::u16string_view client);

// The library that takes a Simple MAPI send for a client. When the client's own library cannot be loaded here and it
// is the default client, the system's dispatcher, which relays to a client of the other bitness.
TClientLibrary SimpleLibrary(std::u16string_view client);

// The MAPI information: what the registered clients offer this process.
struct TMapiInfo {
    bool ExtendedMAPI = false;  // the default client has an Extended MAPI library that loads into this process
    bool SimpleMAPI = false;    // a Simple MAPI send can be made from this process
    std::vector<std::u16string> Clients;
    std::u16string DefaultClient;
    TBitness Bitness = kProcessBitness;  // of the default client's library
    bool InProc = true;                  // no bridge to another process is needed
};

TMapiInfo ReadMapiInfo();

enum class TOutlookMajorVersion {
    NoOutlookInstalled,
    OL97,
    OL98,
    OL2000,
    OL2002,
    OL2003,
    OL2007,
    OL2010,
    OL2013,
    OL2016,
    OL2019,
};

enum class TOutlookMode { olmNA, olmIMO, olmCW, olmClickToRun, olmWindowsStoreApp };

struct TOutlookInfo {
    TOutlookMajorVersion Version = TOutlookMajorVersion::NoOutlookInstalled;
    std::u16string VersionNumberEx;  // four dotted numbers of OUTLOOK.EXE; empty without Outlook
    TBitness Bitness = kProcessBitness;
    TOutlookMode Mode = TOutlookMode::olmNA;
    std::u16string InstallRoot;  // the program folder
    std::u16string MAPIDLL;      // Outlook's Extended MAPI library
};

TOutlookInfo ReadOutlookInfo();

// The key of the mail clients below HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
inline constexpr char16_t kClientsKey[] = u"Software\\Clients\\Mail";

}  // namespace orn::mapi
