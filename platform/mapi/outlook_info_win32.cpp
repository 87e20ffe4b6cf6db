// Outlook's version, bitness and kind of installation.
#include <array>

#include "platform/mapi/installation.h"
#include "platform/mapi/registry.h"
#include "platform/runtime/file.h"
#include "platform/runtime/system.h"
#include "platform/runtime/text.h"

namespace orn::mapi {
namespace {

struct TRelease {
    int Major;
    TOutlookMajorVersion Version;
    const char16_t* Component;  // the installer's qualified component of OUTLOOK.EXE; null where none is published
};

constexpr std::array kReleases{
    TRelease{16, TOutlookMajorVersion::OL2016, u"{5812C571-53F0-4467-BEFA-0A4F47A9437C}"},
    TRelease{15, TOutlookMajorVersion::OL2013, u"{E83B4360-C208-4325-9504-0D23003A74A5}"},
    TRelease{14, TOutlookMajorVersion::OL2010, u"{1E77DE88-BCAB-4C37-B9E5-073AF52DFD7A}"},
    TRelease{12, TOutlookMajorVersion::OL2007, u"{24AAE126-0911-478F-A019-07B875EB9996}"},
    TRelease{11, TOutlookMajorVersion::OL2003, u"{BC174BAD-2F53-4855-A1D5-0D575C19B1EA}"},
    TRelease{10, TOutlookMajorVersion::OL2002, nullptr},
    TRelease{9, TOutlookMajorVersion::OL2000, nullptr},
    TRelease{8, TOutlookMajorVersion::OL97, nullptr},
};

using ProvideComponentFunc = UINT(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, LPWSTR, LPDWORD);

// Only asks for what is installed: the default mode could start an installation.
std::optional<std::u16string> QualifiedPath(const TLibrary& msi, const char16_t* component, const char16_t* qualifier) {
    const auto provide = msi.Find<ProvideComponentFunc>("MsiProvideQualifiedComponentW");
    if (!provide || !component) return std::nullopt;
    wchar_t path[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    constexpr DWORD kInstallModeExisting = static_cast<DWORD>(-1);
    if (provide(Wide(component), Wide(qualifier), kInstallModeExisting, path, &length) != ERROR_SUCCESS)
        return std::nullopt;
    if (!path[0]) return std::nullopt;
    return FromWide(path);
}

bool FileExists(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string VersionOf(const std::u16string& file) {
    try {
        return FileVersionText(file);
    } catch (const std::exception&) {
        return u"";
    }
}

TOutlookMajorVersion VersionByNumber(std::u16string_view number, TOutlookMajorVersion found) {
    // Outlook 98 carried 8.5; every other release is told by its major number alone.
    if (number.starts_with(u"8.5")) return TOutlookMajorVersion::OL98;
    return found;
}

bool IsClickToRun(int major) {
    for (const char16_t* key : {u"SOFTWARE\\Microsoft\\Office\\ClickToRun\\Configuration",
                                u"SOFTWARE\\Microsoft\\Office\\15.0\\ClickToRun\\Configuration"}) {
        if (const auto path = ReadTextAnyView(key, u"InstallationPath"); path && !Trim(*path).empty()) return true;
    }
    const std::u16string virtualKey =
        u"SOFTWARE\\Microsoft\\Office\\" + IntToStr(major) + u".0\\Common\\InstallRoot\\Virtual";
    return ReadTextAnyView(virtualKey, u"VirtualOutlook").has_value();
}

}  // namespace

TOutlookInfo ReadOutlookInfo() {
    TOutlookInfo info;
    const TLibrary msi(u"msi.dll");
    for (const TRelease& release : kReleases) {
        std::optional<std::u16string> program;
        if (auto path = QualifiedPath(msi, release.Component, u"outlook.x64.exe")) {
            program = std::move(path);
        } else if (auto path32 = QualifiedPath(msi, release.Component, u"outlook.exe")) {
            program = std::move(path32);
        } else {
            const std::u16string key =
                u"SOFTWARE\\Microsoft\\Office\\" + IntToStr(release.Major) + u".0\\Outlook\\InstallRoot";
            if (const auto folder = ReadTextAnyView(key, u"Path")) {
                const std::u16string candidate = IncludeTrailingPathDelimiter(*folder) + u"OUTLOOK.EXE";
                if (FileExists(candidate)) program = candidate;
            }
        }
        if (!program || !FileExists(*program)) continue;
        info.VersionNumberEx = VersionOf(*program);
        info.Version = VersionByNumber(info.VersionNumberEx, release.Version);
        info.InstallRoot = std::u16string(ExtractFilePath(*program));
        // The program file itself settles the bitness; the registry's Bitness value is not published for every release.
        info.Bitness = LibraryBitness(*program).value_or(kProcessBitness);
        if (program->find(u"\\WindowsApps\\") != std::u16string::npos) {
            info.Mode = TOutlookMode::olmWindowsStoreApp;
        } else if (IsClickToRun(release.Major)) {
            info.Mode = TOutlookMode::olmClickToRun;
        }
        break;
    }
    const TClientLibrary library = ExtendedLibrary(u"Microsoft Outlook");
    info.MAPIDLL = library.Path;
    if (info.Version == TOutlookMajorVersion::NoOutlookInstalled && !library.Path.empty())
        info.Bitness = library.Bitness;
    return info;
}

}  // namespace orn::mapi
