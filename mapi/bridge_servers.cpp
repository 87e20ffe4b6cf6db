// The out-of-process bridge servers, needed when host and MAPI differ in bitness, and the Click-to-Run repair.
#include "platform/runtime/win32.h"

#include <functional>

#include "core/dll_info.h"
#include "core/log/logging.h"
#include "core/utils/win_system_utils.h"
#include "mapi/rapware_manager.h"
#include "platform/mapi/installation.h"
#include "platform/mapi/maintenance.h"
#include "platform/mapi/registry.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/file.h"
#include "platform/runtime/system.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

constexpr std::u16string_view kClass = u"TOrnRapwareManager";

void LogBadParameters() { Log(lmtError, u"Fehler - Parametrsierung der Schnittstellenfunktion ist fehlerhaft."); }

// Full paths of the files of that name in the folder and below it, in the order the file system lists them, each
// subfolder searched where it is met. Stops as soon as `found` answers true. Throws when the folder cannot be searched.
bool SearchFiles(const std::u16string& folder, const std::u16string& name,
                 const std::function<bool(const std::u16string&)>& found, bool top) {
    if (name.empty()) throw EOSError(u"Für die Dateisuche fehlt der Dateiname.");
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(Wide(folder + u"*"), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        if (top) RaiseLastOSError();
        return false;
    }
    const TOwned<HANDLE, FindClose> owner(search);
    do {
        const std::u16string entryName = FromWide(entry.cFileName);
        if (entryName == u"." || entryName == u"..") continue;
        const std::u16string path = folder + entryName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (SearchFiles(path + u"\\", name, found, false)) return true;
        } else if (SameText(entryName, name) && found(path)) {
            return true;
        }
    } while (FindNextFileW(search, &entry));
    return false;
}

}  // namespace

std::unique_ptr<TOrnMapiRWEasyMapi> TOrnRapwareManager::InvalidateRWEasyMapi(const TOrnMapiRWEasyMapi* AInput) {
    auto result = std::make_unique<TOrnMapiRWEasyMapi>();
    Logged(kClass, u"InvalidateRWEasyMapi", [&] {
        const mapi::TMapiInfo info = mapi::ReadMapiInfo();
        if (!AInput) throw Exception(u"Fehler - Parametrsierung der Schnittstellenfunktion ist fehlerhaft.");
        result->FClientBitness = AInput->FClientBitness;
        if (info.InProc) {
            result->FServerBitness = AInput->FClientBitness;
            return;
        }
        const bool serverIs64 = AInput->FClientBitness == mapi_x86;
        result->FServerBitness = serverIs64 ? mapi_x64 : mapi_x86;
        const std::u16string valueName = serverIs64 ? u"RwEasyMAPI64" : u"RwEasyMAPI32";
        std::u16string installed;
        if (const mapi::TKey key =
                mapi::OpenKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RAPWare\\Easy MAPI", KEY_READ | KEY_WOW64_64KEY)) {
            installed = mapi::ReadText(key.get(), valueName).value_or(u"");
        }
        result->FRWEasyServerVersion = installed;
        result->FRWEasyClientVersion = EasyMapiVersion();
        result->FComServerInstalled = !Trim(installed).empty();
        result->FComServerRequired = true;
        if (!result->FComServerInstalled) result->FRWEasyServerVersion = u"0.0.0.0";
        result->FRWEasyServerUpdateRequired = Trim(result->FRWEasyServerVersion) != Trim(result->FRWEasyClientVersion);
    });
    return result;
}

std::u16string TOrnRapwareManager::GetRWEasyMapiFileversion(const std::u16string& AFile) {
    return Logged<std::u16string>(kClass, u"GetRWEasyMapiFileversion", u"", [&] {
        std::u16string version;
        try {
            version = FileVersionText(AFile);
        } catch (const EOSError&) {
            // A file without version information has the empty version, which never matches.
        }
        Log(lmtResult, u"%0:s: %1:s", {u"Com-Server Fileversion", version});
        return version;
    });
}

bool TOrnRapwareManager::RegisterRWEasyMAPI(const TOrnMAPIRegisterComServerRequest* aValue) {
    return Logged(kClass, u"RegisterRWEasyMAPI", false, [&](TChapter& chapter) {
        const auto reject = [&](std::u16string_view reason) {
            if (!reason.empty()) Log(lmtError, reason);
            LogBadParameters();
            chapter.OmitEndLine();
            return false;
        };
        if (!aValue) return reject(u"");
        const std::u16string executable = aValue->FBitness == 32   ? mapi::kBridgeServer32
                                          : aValue->FBitness == 64 ? mapi::kBridgeServer64
                                                                   : u"";
        const std::u16string required = EasyMapiVersion();
        if (Trim(aValue->FFilepath).empty()) {
            return reject(u"Es muss ein gültiger Dateipfad zu den RWEasyMAPI.exe-Files existieren");
        }
        if (aValue->FValidateAdminRights && !TOrnWinSystemUtils::IsAdministrator()) {
            return reject(u"Um die EasyMAPI-API als COM-Server zu registrieren werden Adminrechte benötigt.");
        }
        const std::u16string folder = IncludeTrailingPathDelimiter(Trim(aValue->FFilepath));
        const bool match = SearchFiles(
            folder, executable, [&](const std::u16string& file) { return GetRWEasyMapiFileversion(file) == required; },
            true);
        if (!match) {
            Log(lmtError, u"Es konnte keine passender Com-Server ermittelt werden (Filesuche \"%0:s\")", {executable});
            chapter.OmitEndLine();
            return false;
        }
        // The layer runs only the servers of the folder itself whose version it has checked.
        return RegisterComServer(folder);
    });
}

bool TOrnRapwareManager::RegisterComServer(const std::u16string& ACOMServerPath) {
    const TChapter chapter(kClass, u"RegisterComServer");
    mapi::RegisterBridgeServers(ACOMServerPath, EasyMapiVersion());
    Log(lmtResult, u"Native COM-Server Registrierung wurde durchgeführt.");
    LogCompleted();
    return true;
}

bool TOrnRapwareManager::FixClickToRunRegKeys() {
    TChapter chapter(kClass, u"FixClickToRunRegKeys");
    try {
        mapi::FixClickToRunRegistry(true);
        Log(lmtResult, u"Der Click-To-Run Regfix wurde durchgeführt.");
        Log(lmtResult, u"Funktion wurde vollständig durchgeführt.");
        return true;
    } catch (...) {
        Log(lmtError, u"Click-To-Run Regfix wurde fehlerhaft durchgeführt.");
        Log(lmtError, u"Funktion wurde fehlerhaft durchgeführt.");
        return false;
    }
}

}  // namespace orn
