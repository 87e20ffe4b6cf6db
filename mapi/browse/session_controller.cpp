#include "mapi/browse/session_controller.h"

#include <mutex>
#include <vector>

#include "mapi/browse/browse_log.h"
#include "mapi/browse/folders.h"
#include "platform/mapi/error.h"
#include "platform/mapi/session.h"
#include "platform/runtime/global.h"

namespace orn {
namespace {

using namespace browse;

constexpr std::u16string_view kLogout = u"Mapi-Session Logout wird durchgeführt.";
constexpr std::u16string_view kFailed = u"Funktion wurde fehlerhaft durchgeführt.";
constexpr std::u16string_view kCompleted = u"Funktion wurde vollständig durchgeführt.";

// Named properties registered by any session; a key names its entry by number, so it holds for every message.
struct TNamedRegistry {
    std::mutex Lock;
    std::vector<mapi::TNamedProp> Entries;
};
TLibraryGlobal<TNamedRegistry> gNamedRegistry;

mapi::TMapiSession& Need(const TMapiSessionRef& session) {
    if (!session) throw mapi::EMapiError(u"Der Controller besitzt keine MAPI-Sitzung.");
    return *session;
}

}  // namespace

TPropertyKey ResolvePropertyKey(uint64_t key) {
    TPropertyKey resolved;
    const auto index = static_cast<uint32_t>(key >> 32);
    resolved.Tag = static_cast<ULONG>(key);
    if (index == 0) return resolved;
    TNamedRegistry& registry = gNamedRegistry.Get();
    const std::scoped_lock lock(registry.Lock);
    if (index > registry.Entries.size()) throw mapi::EMapiError(u"Der Eigenschafts-Schlüssel ist nicht registriert.");
    resolved.Named = registry.Entries[index - 1];
    return resolved;
}

// ---- The browsing session ----

const OrnMapiSessionVtbl TOrnMAPISessionController::MethodTable = {
    QueryInterfaceSlot,
    AddRefSlot,
    ReleaseSlot,
    Slot<&TOrnMAPISessionController::GetActive>,
    Slot<&TOrnMAPISessionController::GetClientName>,
    Slot<&TOrnMAPISessionController::GetProfileName>,
    Slot<&TOrnMAPISessionController::GetUseExtended>,
    Slot<&TOrnMAPISessionController::Logoff>,
    Slot<&TOrnMAPISessionController::Logon>,
    Slot<&TOrnMAPISessionController::RegisterProp>,
    Slot<&TOrnMAPISessionController::SetClientName>,
    Slot<&TOrnMAPISessionController::SetProfileName>,
    Slot<&TOrnMAPISessionController::SetUseExtended>,
    Slot<&TOrnMAPISessionController::CompareEntryIDs>,
    Slot<&TOrnMAPISessionController::GetLogonInfo_ShowPasswordDialog>,
    Slot<&TOrnMAPISessionController::GetLogonInfo_ShowLogonDialog>,
    Slot<&TOrnMAPISessionController::GetLogonInfo_ProfileRequired>,
    Slot<&TOrnMAPISessionController::GetMessageTable>,
    Slot<&TOrnMAPISessionController::SetLogonInfo_ShowPasswordDialog>,
    Slot<&TOrnMAPISessionController::SetLogonInfo_ShowLogonDialog>,
    Slot<&TOrnMAPISessionController::SetLogonInfo_ProfileRequired>,
    Slot<&TOrnMAPISessionController::ConvertOLEOutlookObject>,
};

TOrnMAPISessionController::TOrnMAPISessionController() {
    Logged(u"Create", [&] {
        Detail(u"Neues Mapi-Session Interface wird erzeugt.");
        FSession = TOrnRapwareManager::GenerateGenericMapiSession(true);
        if (!FSession) throw mapi::EMapiError(u"Die MAPI-Sitzung konnte nicht erzeugt werden.");
    });
}

TOrnMAPISessionController::~TOrnMAPISessionController() {
    Logged(u"Destroy", [&] {
        if (FSession && FSession->Active()) {
            Detail(kLogout);
            FSession->Logoff();
        }
    });
}

bool TOrnMAPISessionController::GetActive() {
    return Logged(u"GetActive", false, [&](TChapter& chapter) {
        LogWrite(u"Active");
        if (!FSession) {
            chapter.OmitEndLine();
            Log(lmtDetail, kFailed);
            return false;
        }
        return FSession->Active();
    });
}

void TOrnMAPISessionController::LogoffIfActive() {
    if (!GetActive()) return;
    Detail(kLogout);
    FSession->Logoff();
}

template <class Value>
Value TOrnMAPISessionController::ReadSetting(std::u16string_view method, std::u16string_view label, Value neutral,
                                             auto&& read) {
    return Logged(method, std::move(neutral), [&]() -> Value {
        LogRead(label);
        return read(Need(FSession));
    });
}

void TOrnMAPISessionController::WriteSetting(std::u16string_view method, std::u16string_view label, bool logoffFirst,
                                             auto&& write) {
    Logged(method, [&] {
        mapi::TMapiSession& session = Need(FSession);
        if (!logoffFirst) LogWrite(label);
        LogoffIfActive();
        if (logoffFirst) LogWrite(label);
        write(session);
    });
}

std::u16string TOrnMAPISessionController::GetClientName() {
    return Logged(u"GetClientName", std::u16string(), [&] {
        LogWrite(u"Mapi-Client-Name");
        return Need(FSession).MAPIClient;
    });
}

std::u16string TOrnMAPISessionController::GetProfileName() {
    return ReadSetting(u"GetProfileName", u"ProfileName", std::u16string(),
                       [](mapi::TMapiSession& session) { return session.LogonInfo.ProfileName; });
}

bool TOrnMAPISessionController::GetUseExtended() {
    return ReadSetting(u"GetUseExtended", u"Use Extended MAPI Settings", false,
                       [](mapi::TMapiSession& session) { return session.LogonInfo.UseExtendedMAPI; });
}

bool TOrnMAPISessionController::GetLogonInfo_ShowPasswordDialog() {
    return ReadSetting(u"GetLogonInfo_ShowPasswordDialog", u"Show Password Dialog Settings", false,
                       [](mapi::TMapiSession& session) { return session.LogonInfo.ShowPasswordDialog; });
}

bool TOrnMAPISessionController::GetLogonInfo_ShowLogonDialog() {
    return ReadSetting(u"GetLogonInfo_ShowLogonDialog", u"Show Logon Dialog Settings", false,
                       [](mapi::TMapiSession& session) { return session.LogonInfo.ShowLogonDialog; });
}

bool TOrnMAPISessionController::GetLogonInfo_ProfileRequired() {
    return ReadSetting(u"GetLogonInfo_ProfileRequired", u"ProfileRequired", false,
                       [](mapi::TMapiSession& session) { return session.LogonInfo.ProfileRequired; });
}

void TOrnMAPISessionController::SetClientName(std::u16string_view value) {
    WriteSetting(u"SetClientName", u"ClientName", false,
                 [&](mapi::TMapiSession& session) { session.MAPIClient = std::u16string(value); });
}

void TOrnMAPISessionController::SetProfileName(std::u16string_view value) {
    WriteSetting(u"SetProfileName", u"ProfileName", true,
                 [&](mapi::TMapiSession& session) { session.LogonInfo.ProfileName = std::u16string(value); });
}

void TOrnMAPISessionController::SetUseExtended(bool value) {
    WriteSetting(u"SetUseExtended", u"Use Extended MAPI Settings", false,
                 [&](mapi::TMapiSession& session) { session.LogonInfo.UseExtendedMAPI = value; });
}

void TOrnMAPISessionController::SetLogonInfo_ShowPasswordDialog(bool value) {
    WriteSetting(u"SetLogonInfo_ShowPasswordDialog", u"Show Password Dialog Settings", true,
                 [&](mapi::TMapiSession& session) { session.LogonInfo.ShowPasswordDialog = value; });
}

void TOrnMAPISessionController::SetLogonInfo_ShowLogonDialog(bool value) {
    WriteSetting(u"SetLogonInfo_ShowLogonDialog", u"Show Logon Dialog Settings", true,
                 [&](mapi::TMapiSession& session) { session.LogonInfo.ShowLogonDialog = value; });
}

void TOrnMAPISessionController::SetLogonInfo_ProfileRequired(bool value) {
    WriteSetting(u"SetLogonInfo_ProfileRequired", u"ProfileRequired", true,
                 [&](mapi::TMapiSession& session) { session.LogonInfo.ProfileRequired = value; });
}

bool TOrnMAPISessionController::Logon() {
    return Logged(u"Logon", false, [&](TChapter& chapter) {
        if (GetActive()) {
            chapter.OmitEndLine();
            Log(lmtDetail, kCompleted);
            return true;
        }
        mapi::TMapiSession& session = Need(FSession);
        Detail(u"Mapi-Session Login wird durchgeführt.");
        session.Logon();
        return GetActive();
    });
}

bool TOrnMAPISessionController::Logoff() {
    return Logged(u"Logoff", false, [&](TChapter& chapter) {
        if (!GetActive()) {
            chapter.OmitEndLine();
            Log(lmtDetail, kCompleted);
            return true;
        }
        Detail(kLogout);
        FSession->Logoff();
        return !GetActive();
    });
}

uint64_t TOrnMAPISessionController::RegisterProp(std::u16string_view, const OrnVariant& APropID, uint32_t APropType,
                                                 bool ANamed, OrnGuid APropSet) {
    return Logged(u"RegisterProp", uint64_t{0}, [&](TChapter& chapter) -> uint64_t {
        if (!GetActive()) {
            chapter.OmitEndLine();
            Log(lmtDetail, kFailed);
            return 0;
        }
        const TVariantId id = VariantId(APropID);
        if (!ANamed) {
            if (!id.IsNumber) throw mapi::EMapiError(u"Die Eigenschafts-ID ist keine Zahl.");
            return PROP_TAG(APropType, static_cast<ULONG>(id.Number) & 0xFFFF);
        }
        mapi::TNamedProp named;
        std::memcpy(&named.Set, &APropSet, sizeof(GUID));
        if (id.IsNumber) {
            named.Id = id.Number;
        } else if (!id.Text.empty()) {
            named.Name = id.Text;
        } else {
            throw mapi::EMapiError(u"Die benannte Eigenschaft hat weder Nummer noch Namen.");
        }
        named.Type = APropType;
        TNamedRegistry& registry = gNamedRegistry.Get();
        const std::scoped_lock lock(registry.Lock);
        registry.Entries.push_back(named);
        return (uint64_t{registry.Entries.size()} << 32) | PROP_TAG(APropType, 0);
    });
}

bool TOrnMAPISessionController::CompareEntryIDs(const OrnVariant& AEntryID1, const OrnVariant& AEntryID2) {
    return Logged(u"CompareEntryIDs", false, [&](TChapter& chapter) {
        if (!FSession) {
            chapter.OmitEndLine();
            Log(lmtError, kFailed);
            return false;
        }
        return mapi::CompareEntryIDs(*FSession, VariantBytes(AEntryID1), VariantBytes(AEntryID2));
    });
}

TRef<OrnMapiMessageTable> TOrnMAPISessionController::GetMessageTable() {
    return Logged(u"GetMessageTable", TRef<OrnMapiMessageTable>(), [&](TChapter& chapter) {
        if (!FSession || !FSession->Active()) {
            chapter.OmitEndLine();
            Log(lmtError, kFailed);
            return TRef<OrnMapiMessageTable>();
        }
        LogRead(u"Mapi-Message-Table Interface");
        return AsInterface<OrnMapiMessageTable>(TOrnMAPIMessageRootTableController::Create(FSession));
    });
}

TRef<OrnMapiContent> TOrnMAPISessionController::ConvertOLEOutlookObject(void*) {
    return Logged(u"ConvertOLEOutlookObject", TRef<OrnMapiContent>(), [](TChapter& chapter) {
        chapter.OmitEndLine();
        return TRef<OrnMapiContent>();
    });
}

// ---- The entry object ----

const OrnMapiInterfaceVtbl TOrnMAPIController::MethodTable = {
    QueryInterfaceSlot,
    AddRefSlot,
    ReleaseSlot,
    Slot<&TOrnMAPIController::GetRWVersion>,
    Slot<&TOrnMAPIController::GetSession>,
};

TOrnMAPIController::TOrnMAPIController() {
    Logged(u"Create", [&] {
        Detail(u"Neues Mapi-Session-Controller Interface wird erzeugt.");
        FSession = AsInterface<OrnMapiSession>(TOrnMAPISessionController::Create());
    });
}

TOrnMAPIController::~TOrnMAPIController() {
    Logged(u"Destroy", [] {});
}

std::u16string TOrnMAPIController::GetRWVersion() {
    return Logged(u"GetRWVersion", std::u16string(), [] {
        Detail(u"Rapware-Version wird abgerufen.");
        return Format(u"%0:d.%1:d.%2:d.%3:d", {8, 1, 1, 36});
    });
}

TRef<OrnMapiSession> TOrnMAPIController::GetSession() {
    return Logged(u"GetSessionInterface", TRef<OrnMapiSession>(), [&] {
        Detail(u"Mapi-Session Interface wird zugeordnet.");
        return FSession;
    });
}

}  // namespace orn
