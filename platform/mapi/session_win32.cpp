#include "platform/mapi/session.h"

#include "platform/mapi/accounts.h"
#include "platform/mapi/connection.h"
#include "platform/mapi/error.h"
#include "platform/mapi/message.h"
#include "platform/runtime/text.h"

namespace orn::mapi {
namespace {

ULONG ExtendedLogonFlags(const TLogonInfo& info) {
    ULONG flags = MAPI_EXTENDED;
    if (info.NewSession) flags |= MAPI_NEW_SESSION;
    if (info.ShowLogonDialog) flags |= MAPI_LOGON_UI;
    if (info.ShowPasswordDialog) flags |= MAPI_PASSWORD_UI;
    if (info.ShowServiceDialog) flags |= MAPI_SERVICE_UI_ALWAYS;
    if (info.ForceDownload) flags |= MAPI_FORCE_DOWNLOAD;
    if (info.NoMail) flags |= MAPI_NO_MAIL;
    if (info.NTService) flags |= MAPI_NT_SERVICE;
    if (info.ShortTimeOut) flags |= MAPI_TIMEOUT_SHORT;
    if (info.Shared) flags |= MAPI_ALLOW_OTHERS;
    // Without a name the default profile is taken, and the dialog only comes up when that is not enough.
    if (!info.ProfileName.empty()) {
        flags |= MAPI_UNICODE;
    } else if (!info.ProfileRequired) {
        flags |= MAPI_USE_DEFAULT;
    }
    return flags;
}

LPTSTR Tstr(const std::u16string& text) {
    return text.empty() ? nullptr : reinterpret_cast<LPTSTR>(const_cast<char16_t*>(text.c_str()));
}

}  // namespace

TMapiSession::TMapiSession() = default;
TMapiSession::~TMapiSession() = default;

void TMapiSession::Logon() {
    Logoff();
    if (LogonInfo.UseExtendedMAPI) {
        auto connection = std::make_shared<TExtendedConnection>(TMapiLibrary::LoadExtended(MAPIClient));
        connection->Initialize(LogonInfo.MultiThreadedNotifications);
        const auto logon = connection->Library->Need<MAPILogonExFunc>("MAPILogonEx@20", "MAPILogonEx");
        // The password travels in the same form as the profile name.
        const std::u16string password = LogonInfo.ProfileName.empty() ? u"" : LogonInfo.Password;
        Check(logon(0, Tstr(LogonInfo.ProfileName), Tstr(password), ExtendedLogonFlags(LogonInfo),
                    connection->Session.Put()),
              u"MAPILogonEx");
        if (!connection->Session) throw EMapiError(u"MAPILogonEx hat keine Sitzung geliefert.");
        FExtended = std::move(connection);
        return;
    }
    auto connection = std::make_shared<TSimpleConnection>(TMapiLibrary::LoadSimple(MAPIClient));
    // The system's library relays only the send to a client of the other bitness, which refuses a session of that
    // library's making: the send goes without one, and the client logs on for it.
    const auto logon = connection->Library->SystemDispatcher()
                           ? nullptr
                           : connection->Library->Find<MAPILogonFunc>("MAPILogon@24", "MAPILogon");
    if (!logon) {
        // A client without an explicit logon is logged on by each send.
        FSimple = std::move(connection);
        return;
    }
    // Simple MAPI's logon knows ANSI texts only.
    std::string profile = AnsiEncode(LogonInfo.ProfileName);
    std::string password = AnsiEncode(LogonInfo.Password);
    FLAGS flags = 0;
    if (LogonInfo.ShowLogonDialog) flags |= kSimpleLogonUI;
    if (LogonInfo.NewSession) flags |= kSimpleNewSession;
    if (LogonInfo.ShowPasswordDialog) flags |= MAPI_PASSWORD_UI;
    if (LogonInfo.ForceDownload) flags |= MAPI_FORCE_DOWNLOAD;
    const ULONG result = logon(0, profile.empty() ? nullptr : profile.data(),
                               password.empty() ? nullptr : password.data(), flags, 0, &connection->Handle);
    if (result == kSimpleNotSupported) {
        // A client that offers no logon of its own takes each send as its own logon, like one without the export.
        FSimple = std::move(connection);
        return;
    }
    if (result == kSimpleUserAbort) throw EMapiError(u"Die Anmeldung an Simple MAPI wurde abgebrochen.", 1);
    if (result != kSimpleSuccess) {
        throw EMapiError(u"MAPILogon ist fehlgeschlagen (Simple-MAPI-Fehler " + IntToStr(result) + u").",
                         static_cast<int32_t>(result));
    }
    connection->LoggedOn = true;
    FSimple = std::move(connection);
}

void TMapiSession::Logoff() noexcept {
    FExtended.reset();
    FSimple.reset();
}

bool TMapiSession::Active() const { return FExtended || FSimple; }

bool TMapiSession::ThroughSystemLibrary() const { return FSimple && FSimple->Library->SystemDispatcher(); }

std::shared_ptr<TExtendedConnection> TMapiSession::Extended() const {
    if (!FExtended) throw EMapiError(u"Die MAPI-Sitzung ist nicht mit Extended MAPI angemeldet.");
    return FExtended;
}

std::u16string TMapiSession::GetProfiles(std::u16string_view delimiter) {
    TExtendedConnection connection(TMapiLibrary::LoadExtended(MAPIClient));
    connection.Initialize(false);
    const auto adminProfiles =
        connection.Library->Need<MAPIAdminProfilesFunc>("MAPIAdminProfiles@8", "MAPIAdminProfiles");
    TComPtr<IProfAdmin> admin;
    Check(adminProfiles(0, admin.Put()), u"MAPIAdminProfiles");
    TComPtr<IMAPITable> table;
    Check(admin->GetProfileTable(0, table.Put()), u"IProfAdmin.GetProfileTable");
    TRows rows(connection.Library->FreeBuffer());
    constexpr ULONG columns[] = {PR_DISPLAY_NAME_A, PR_DEFAULT_PROFILE};
    connection.QueryAllRows(*table.Get(), columns, rows);
    std::u16string names;
    for (ULONG row = 0; row < rows.Get()->cRows; ++row) {
        const SRow& entry = rows.Get()->aRow[row];
        const SPropValue* name = FindProp(entry.lpProps, entry.cValues, PR_DISPLAY_NAME_A);
        if (!name || !name->Value.lpszA) continue;
        if (!names.empty()) names += delimiter;
        names += AnsiDecode(name->Value.lpszA);
    }
    return names;
}

std::unique_ptr<TMapiMailMessage> TMapiSession::CreateMessage(uint32_t folderType, uint32_t) {
    if (FExtended) return CreateExtendedMessage(FExtended, folderType);
    if (FSimple) return CreateSimpleMessage(FSimple);
    throw EMapiError(u"Die MAPI-Sitzung ist nicht angemeldet.");
}

std::unique_ptr<TOlkAccountManager> TMapiSession::AccountManager() { return CreateAccountManager(Extended()); }

void TMapiSession::FlushQueues(uint32_t flags) {
    // A Simple MAPI session has no status table; its client sends by itself.
    if (!FExtended) return;
    TExtendedConnection& connection = *FExtended;
    TComPtr<IMAPITable> table;
    Check(connection.Session->GetStatusTable(0, table.Put()), u"IMAPISession.GetStatusTable");
    TRows rows(connection.Library->FreeBuffer());
    constexpr ULONG columns[] = {PR_ENTRYID, PR_RESOURCE_TYPE};
    connection.QueryAllRows(*table.Get(), columns, rows);
    for (ULONG row = 0; row < rows.Get()->cRows; ++row) {
        const SRow& entry = rows.Get()->aRow[row];
        const SPropValue* type = FindProp(entry.lpProps, entry.cValues, PR_RESOURCE_TYPE);
        const SPropValue* id = FindProp(entry.lpProps, entry.cValues, PR_ENTRYID);
        if (!type || !id || static_cast<ULONG>(type->Value.l) != MAPI_SPOOLER_) continue;
        ULONG objectType = 0;
        TComPtr<IMAPIStatus> status;
        Check(connection.Session->OpenEntry(id->Value.bin.cb, reinterpret_cast<LPENTRYID>(id->Value.bin.lpb),
                                            &IID_IMAPIStatus, 0, &objectType, status.PutAs<IUnknown>()),
              u"IMAPISession.OpenEntry");
        const HRESULT result = status->FlushQueues(0, 0, nullptr, flags);
        if (result == MAPI_E_NO_SUPPORT || result == MAPI_E_BUSY) return;
        Check(result, u"IMAPIStatus.FlushQueues");
        return;
    }
}

}  // namespace orn::mapi
