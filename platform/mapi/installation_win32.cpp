#include "platform/mapi/installation.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "platform/mapi/mapi_api.h"
#include "platform/mapi/registry.h"
#include "platform/runtime/file.h"
#include "platform/runtime/system.h"
#include "platform/runtime/text.h"

namespace orn::mapi {
namespace {

bool FileExists(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string SystemDispatcherPath() { return SystemFolder() + u"mapi32.dll"; }

std::u16string ClientKeyPath(std::u16string_view client) {
    return std::u16string(kClientsKey) + u"\\" + std::u16string(client);
}

std::u16string ResolvedClient(std::u16string_view client) {
    return client.empty() ? DefaultMailClient() : std::u16string(client);
}

bool IsBareName(std::u16string_view path) { return ExtractFilePath(path).empty(); }

// The volume and the number of a file, the same however its path is written: case, short names, "..", or the folder
// that a 32-bit process is redirected to.
std::optional<std::tuple<DWORD, DWORD, DWORD>> FileIdentity(const std::u16string& path) {
    const HANDLE handle =
        CreateFileW(Wide(path), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const TOwned<HANDLE, CloseHandle> file(handle);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information)) return std::nullopt;
    return std::tuple{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

// The system's dispatcher, however the path names it: its name is tested as Windows opens the path, which drops the
// dots and blanks at the end ("mapi32.dll." is the same file).
bool IsSystemDispatcher(const std::u16string& path) {
    const std::u16string opened = ExpandFileName(path);
    if (!SameText(ExtractFileName(opened), u"mapi32.dll")) return false;
    const auto identity = FileIdentity(opened);
    return identity && identity == FileIdentity(SystemDispatcherPath());
}

// A registered library as a full path. A bare name is looked for in the system folder only, never along the search
// path; the system dispatcher, by its bare name or by a path, is no client's own library.
std::optional<std::u16string> FullLibraryPath(std::optional<std::u16string> path) {
    if (!path || Trim(*path).empty()) return std::nullopt;
    const std::u16string full = IsBareName(*path) ? SystemFolder() + *path : *path;
    return IsSystemDispatcher(full) ? std::nullopt : std::optional(full);
}

// The installer's path of the client's library, asked through the system dispatcher or its stub.
std::optional<std::u16string> ComponentPath(HKEY clientKey) {
    const auto component = ReadText(clientKey, u"MSIComponentID");
    if (!component || Trim(*component).empty()) return std::nullopt;
    for (const char16_t* file : {u"mapi32.dll", u"mapistub.dll"}) {
        const TLibrary library(SystemFolder() + file);
        const auto getPath = library.Find<FGetComponentPathFunc>("FGetComponentPath");
        if (!getPath) continue;
        const std::string guid = AnsiEncode(*component);
        std::vector<std::optional<std::string>> qualifiers;
        for (const char16_t* name : {u"MSIApplicationLCID", u"MSIOfficeLCID"}) {
            // The whole multi-string, which is what the function expects.
            if (const auto bytes = ReadBytes(clientKey, name)) {
                std::u16string wide(reinterpret_cast<const char16_t*>(bytes->data()), bytes->size() / 2);
                std::string ansi = AnsiEncode(wide);
                ansi.append(2, '\0');
                qualifiers.push_back(std::move(ansi));
            }
        }
        qualifiers.push_back(std::nullopt);
        for (auto& qualifier : qualifiers) {
            char path[MAX_PATH] = {};
            if (getPath(guid.c_str(), qualifier ? qualifier->data() : nullptr, path, MAX_PATH, FALSE) && path[0]) {
                return AnsiDecode(path);
            }
        }
    }
    return std::nullopt;
}

// Outlook's MAPI library when the process holds it already, loaded by the host or by a component of it: a copy from
// another path would be a second MAPI in the one process.
std::optional<std::u16string> LoadedOutlookLibrary() {
    for (const wchar_t* name : {L"olmapi32.dll", L"msmapi32.dll"}) {
        if (const HMODULE module = GetModuleHandleW(name)) return ModuleFileName(module);
    }
    return std::nullopt;
}

// The client's own candidates, in the order in which a loader tries them: for Outlook the library already in the
// process, then Outlook's olmapi32.dll.
std::vector<std::u16string> ExtendedCandidates(const std::u16string& client) {
    std::vector<std::u16string> candidates;
    const std::optional<std::u16string> loaded =
        UnicodeSameText(client, u"Microsoft Outlook") ? LoadedOutlookLibrary() : std::nullopt;
    const TKey key = OpenKey(HKEY_LOCAL_MACHINE, ClientKeyPath(client));
    if (!key) {
        if (loaded) candidates.push_back(*loaded);
        return candidates;
    }
    const auto add = [&](std::optional<std::u16string> registered) {
        const auto path = FullLibraryPath(std::move(registered));
        if (path && FileExists(*path)) candidates.push_back(*path);
    };
    add(ReadText(key.get(), u"DLLPathEx"));
    if (const auto component = ComponentPath(key.get())) {
        add(std::u16string(ExtractFilePath(*component)) + u"olmapi32.dll");
        add(component);
    }
    // The Simple MAPI path counts only where it names Outlook's library; other clients' are Simple MAPI only.
    if (const auto simple = ReadText(key.get(), u"DLLPath");
        simple &&
        (SameText(ExtractFileName(*simple), u"olmapi32.dll") || SameText(ExtractFileName(*simple), u"msmapi32.dll"))) {
        add(simple);
    }
    std::ranges::stable_partition(
        candidates, [](const std::u16string& path) { return SameText(ExtractFileName(path), u"olmapi32.dll"); });
    if (loaded) candidates.insert(candidates.begin(), *loaded);
    return candidates;
}

TClientLibrary Choose(const std::vector<std::u16string>& candidates) {
    TClientLibrary chosen;
    for (const std::u16string& path : candidates) {
        const auto bitness = LibraryBitness(path);
        if (!bitness) continue;
        if (chosen.Path.empty() || *bitness == kProcessBitness) chosen = {.Path = path, .Bitness = *bitness};
        if (*bitness == kProcessBitness) break;
    }
    return chosen;
}

}  // namespace

std::u16string SystemFolder() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? IncludeTrailingPathDelimiter(FromWide(folder))
                                           : u"C:\\Windows\\System32\\";
}

std::optional<TBitness> LibraryBitness(const std::u16string& path) {
    const HANDLE handle =
        CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const TOwned<HANDLE, CloseHandle> file(handle);
    const auto readAt = [&](LONG offset, void* buffer, DWORD size) {
        DWORD read = 0;
        return SetFilePointer(file.get(), offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
               ReadFile(file.get(), buffer, size, &read, nullptr) && read == size;
    };
    LONG header = 0;
    std::array<char, 6> signature{};
    if (!readAt(0x3C, &header, sizeof header) || !readAt(header, signature.data(), 6)) return std::nullopt;
    if (std::string_view(signature.data(), 4) != std::string_view("PE\0\0", 4)) return std::nullopt;
    const auto machine =
        static_cast<uint16_t>(static_cast<uint8_t>(signature[4]) | static_cast<uint8_t>(signature[5]) << 8);
    switch (machine) {
        case IMAGE_FILE_MACHINE_I386:
            return TBitness::bit32;
        case IMAGE_FILE_MACHINE_AMD64:
        case 0xAA64:  // ARM64
            return TBitness::bit64;
        default:
            return std::nullopt;
    }
}

std::vector<std::u16string> MailClientNames() {
    const TKey key = OpenKey(HKEY_LOCAL_MACHINE, kClientsKey);
    return key ? SubkeyNames(key.get()) : std::vector<std::u16string>{};
}

std::u16string DefaultMailClient() {
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const auto name = ReadText(root, kClientsKey, u"");
        if (name && !Trim(*name).empty()) return *name;
    }
    return u"";
}

bool IsDefaultClient(std::u16string_view client) {
    return client.empty() || UnicodeSameText(client, DefaultMailClient());
}

TClientLibrary ExtendedLibrary(std::u16string_view client) {
    const std::u16string name = ResolvedClient(client);
    return name.empty() ? TClientLibrary{} : Choose(ExtendedCandidates(name));
}

TClientLibrary SimpleLibrary(std::u16string_view client) {
    const std::u16string name = ResolvedClient(client);
    TClientLibrary own;
    if (!name.empty()) {
        // A client's Simple MAPI library comes before its Extended one here.
        std::vector<std::u16string> candidates;
        if (const auto path = FullLibraryPath(ReadText(HKEY_LOCAL_MACHINE, ClientKeyPath(name), u"DLLPath"));
            path && FileExists(*path)) {
            candidates.push_back(*path);
        }
        for (auto& path : ExtendedCandidates(name)) candidates.push_back(std::move(path));
        own = Choose(candidates);
    }
    if (own.Loadable() || name.empty() || !IsDefaultClient(name)) return own;
    const std::u16string dispatcher = SystemDispatcherPath();
    if (!FileExists(dispatcher)) return own;
    return {.Path = dispatcher, .Bitness = kProcessBitness, .SystemDispatcher = true};
}

TMapiInfo ReadMapiInfo() {
    TMapiInfo info;
    info.Clients = MailClientNames();
    info.DefaultClient = DefaultMailClient();
    const TClientLibrary extended = ExtendedLibrary(info.DefaultClient);
    if (!extended.Path.empty()) info.Bitness = extended.Bitness;
    info.InProc = extended.Path.empty() || extended.Bitness == kProcessBitness;
    info.ExtendedMAPI = extended.Loadable();
    info.SimpleMAPI = !info.DefaultClient.empty() && !SimpleLibrary(info.DefaultClient).Path.empty();
    return info;
}

}  // namespace orn::mapi
