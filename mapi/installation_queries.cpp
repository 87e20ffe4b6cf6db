// The host's questions about the MAPI installation: clients, profiles, versions and Outlook's accounts.
#include "platform/runtime/win32.h"

#include <array>

#include "core/log/logging.h"
#include "mapi/rapware_manager.h"
#include "platform/mapi/installation.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/format.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

constexpr std::u16string_view kClass = u"TOrnRapwareManager";

// Pieces between commas are kept even when empty; a comma at the end opens no further piece.
std::vector<std::u16string> SplitAtCommas(std::u16string_view text) {
    std::vector<std::u16string> pieces;
    if (text.empty()) return pieces;
    for (const auto piece : Split(text, u",")) pieces.emplace_back(piece);
    if (text.back() == u',') pieces.pop_back();
    return pieces;
}

std::u16string JoinWithCommas(const std::vector<std::u16string>& names) {
    std::u16string text;
    for (const auto& name : names) {
        if (!text.empty()) text += u',';
        text += name;
    }
    return text;
}

std::u16string BitnessText(mapi::TBitness bitness) { return bitness == mapi::TBitness::bit64 ? u"64bit" : u"32bit"; }

struct TAccountProperty {
    uint32_t Tag;
    const char16_t* Line;
};

// The properties that the log shows of each account, in this order.
constexpr std::array<TAccountProperty, 26> kAccountProperties{{
    {0x00010003, u"• PROP_ACCT_ID: %0:s "},
    {0x0002001F, u"• PROP_ACCT_NAME: %0:s"},
    {0x000E001F, u"• PROP_ACCT_SEND_STAMP: %0:s"},
    {0x000D001F, u"• PROP_ACCT_STAMP: %0:s"},
    {0x00140003, u"• PROP_ACCT_IS_EXCH: %0:s"},
    {0x000B001F, u"• PROP_ACCT_USER_DISPLAY_NAME: %0:s"},
    {0x000C001F, u"• PROP_ACCT_ADDRESS: %0:s"},
    {0x0004001F, u"• PROP_ACCT_TYPE: %0:s"},
    {0x0100001F, u"• PROP_ACCT_POP3_SERVER: %0:s"},
    {0x0101001F, u"• PROP_ACCT_POP3_NAME: %0:s"},
    {0x01040003, u"• PROP_ACCT_POP3_PORT: %0:s"},
    {0x01050003, u"• PROP_ACCT_POP3_USE_SSL: %0:s"},
    {0x01060003, u"• PROP_ACCT_POP3_REMEMBER_PASSWORD: %0:s"},
    {0x01080003, u"• PROP_ACCT_POP3_USE_SPA: %0:s"},
    {0x0200001F, u"• PROP_ACCT_SMTP_SERVER: %0:s"},
    {0x0204001F, u"• PROP_ACCT_SMTP_NAME: %0:s"},
    {0x02080003, u"• PROP_ACCT_SMTP_LOGON_KIND: %0:s"},
    {0x02010003, u"• PROP_ACCT_SMTP_PORT: %0:s"},
    {0x02020003, u"• PROP_ACCT_SMTP_USE_SSL: %0:s"},
    {0x02030003, u"• PROP_ACCT_SMTP_USE_AUTH: %0:s"},
    {0x02070003, u"• PROP_ACCT_USE_SPA: %0:s"},
    {0x02090003, u"• PROP_ACCT_TIMEOUT: %0:s"},
    {0x2002001F, u"• PROP_MAPI_IDENTITY_ENTRYID: %0:s"},
    {0x20100102, u"• PROP_MAPI_TRANSPORT_FLAGS: %0:s"},
    {0x663D001F, u"• PROP_EXCHANGE_EMAILID: %0:s"},
    {0x6641001F, u"• PROP_EXCHANGE_EMAILID2: %0:s"},
}};

constexpr uint32_t kAccountProfileName = 0x0007001F;

// Fills the record from one account. The property lines read so far are sent also when a read fails.
void ReadAccount(const mapi::TOlkAccount& account, TOrnMAPIAccount& record) {
    TTextList lines;
    const auto send = [&] { DLLCodeSite().SendList(lmtResult, u"Folgende MAPI-Eigenschaften wurden erkannt:", lines); };
    std::array<mapi::TAccountValue, kAccountProperties.size()> values;
    try {
        for (size_t index = 0; index < kAccountProperties.size(); ++index) {
            values[index] = account.Value(kAccountProperties[index].Tag);
            lines.Add(Format(kAccountProperties[index].Line, {mapi::AccountValueText(values[index])}));
        }
    } catch (...) {
        send();
        throw;
    }
    send();
    const auto text = [&](size_t index) { return mapi::AccountValueText(values[index]); };
    record.FEMailAdress = text(1);
    if (Trim(record.FEMailAdress).empty()) record.FEMailAdress = text(6);
    if (Trim(record.FEMailAdress).empty()) record.FEMailAdress = text(9);
    const auto* exchange = std::get_if<int32_t>(&values[4]);
    record.FIsExchange = exchange && *exchange != 0;
    record.FDisplayName = text(5);
    record.FProfileName = account.Text(kAccountProfileName);
    record.FAccountType = text(7);
}

// The manager is asked for again a few times: Outlook may still be starting its services.
std::unique_ptr<mapi::TOlkAccountManager> AccountManagerWithRetries(mapi::TMapiSession& session) {
    constexpr int kAttempts = 3;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        try {
            return session.AccountManager();
        } catch (const Exception& error) {
            DLLCodeSite().SendException(error, false);
            if (attempt < kAttempts) Sleep(200);
        }
    }
    return nullptr;
}

}  // namespace

TTextList TOrnRapwareManager::GetMapiClients(const TOrnMailClientSimpleRequestInfo& AParams) {
    TTextList result;
    Logged(kClass, u"GetMapiClients", [&] {
        Log(lmtResult, u"Neues Mapi-Session Interface wird erzeugt.");
        const TMapiSessionRef session = GenerateGenericMapiSession(true);
        const mapi::TMapiInfo info = mapi::ReadMapiInfo();
        // The names come as a list, so a name with a comma or a quote in it stays whole.
        std::vector<std::u16string> names;
        for (const auto& name : info.Clients) names.push_back(ReplaceAll(name, u"\"", u""));
        result.AddRange(names);
        const bool extended = AParams.FProtocolKind == ums_Extended;
        for (size_t index = result.Count(); index-- > 0;) {
            if (SupportsExtendedMAPI(result[index]) != extended) result.Delete(index);
        }
        Log(lmtResult, u"Folgende Mapi-Clients wurden gefunden: \"%0:s\"", {JoinWithCommas(names)});
    });
    return result;
}

TTextList TOrnRapwareManager::GetMapiProfiles() {
    TTextList result;
    Logged(kClass, u"GetMapiProfiles", [&] {
        Log(lmtResult, u"Bestehendes Mapi-Session Interface wird abgerufen.");
        const TMapiSessionRef session = PrepareSingletonMapiSession(false);
        if (!session) return;
        const std::u16string profiles = session->GetProfiles(u",");
        const auto pieces = SplitAtCommas(profiles);
        if (!pieces.empty()) result.AddRange(pieces);
        Log(lmtResult, u"%0:s: %1:s", {u"Mapi-Profile", profiles});
    });
    return result;
}

std::unique_ptr<TOrnMAPIVersion> TOrnRapwareManager::GetMapiInfoVersion(std::u16string_view AClientName) {
    auto result = std::make_unique<TOrnMAPIVersion>();
    Logged(kClass, u"GetMapiInfoVersion", [&] {
        const mapi::TMapiInfo info = mapi::ReadMapiInfo();
        result->FMode = u"Regular";
        result->FBitness = BitnessText(info.Bitness);
        std::u16string library = mapi::ExtendedLibrary(AClientName).Path;
        if (library.empty()) library = mapi::SimpleLibrary(AClientName).Path;
        result->FMAPI_DLL = library;
        result->FVersionNr = u"Not Supported!";
        result->FVersion = u"Not Supported!";
        result->FIsExtendedMapi = false;
        Log(lmtResult, u"%0:s: %1:s", {u"Mapi-Infos", result->ToString()});
    });
    return result;
}

std::unique_ptr<TOrnMAPIVersion> TOrnRapwareManager::GetMapiOutlookExchangeVersion() {
    auto result = std::make_unique<TOrnMAPIVersion>();
    Logged(kClass, u"GetMapiOutlookExchangeVersion", [&] {
        const mapi::TOutlookInfo info = mapi::ReadOutlookInfo();
        using enum mapi::TOutlookMode;
        switch (info.Mode) {
            case olmNA:
                result->FMode = u"Regular";
                break;
            case olmIMO:
                result->FMode = u"IMO";
                break;
            case olmCW:
                result->FMode = u"CW";
                break;
            case olmClickToRun:
                result->FMode = u"ClickToRun";
                break;
            case olmWindowsStoreApp:
                break;
        }
        result->FBitness = BitnessText(info.Bitness);
        result->FVersionNr = info.VersionNumberEx;
        result->FMAPI_DLL = info.MAPIDLL;
        static constexpr std::array<const char16_t*, 11> kNames{u"NoOutlookInstalled",
                                                                u"OL97",
                                                                u"OL98",
                                                                u"OL2000",
                                                                u"OL2002",
                                                                u"OL2003",
                                                                u"OL2007",
                                                                u"OL2010",
                                                                u"OL2013",
                                                                u"OL2016",
                                                                u"OL2019"};
        result->FVersion = kNames[static_cast<size_t>(info.Version)];
        result->FIsExtendedMapi = true;
        Log(lmtResult, u"%0:s: %1:s", {u"Outlook Versionsinfo", result->ToString()});
    });
    return result;
}

TOrnBaseTList<TOrnMAPIAccount> TOrnRapwareManager::GetMapiAccounts(const TOrnMailClientSimpleRequestInfo& AParams) {
    TOrnBaseTList<TOrnMAPIAccount> result;
    Logged(kClass, u"GetMapiAccounts", [&] {
        Log(lmtResult, u"Bestehendes Mapi-Session Interface wird abgerufen.");
        const TMapiSessionRef session = PrepareSingletonMapiSession(false);
        if (!session) return;
        // The session is logged off on every way out, also after a failure.
        struct TLogoff {
            mapi::TMapiSession& Session;
            ~TLogoff() {
                if (!Session.Active()) return;
                Log(lmtResult, u"Mapi-Session Logout wird durchgeführt.");
                Session.Logoff();
            }
        } logoff{*session};
        if (session->Active()) {
            Log(lmtResult, u"Mapi-Session Logout wird durchgeführt.");
            session->Logoff();
        }
        session->LogonInfo.ProfileName = AParams.FProfileName;
        session->LogonInfo.NewSession = true;
        // Outlook's accounts exist only in Extended MAPI; the pooled session may come from a Simple MAPI send.
        session->LogonInfo.UseExtendedMAPI = true;
        Log(lmtResult, u"Mapi-Session Login wird durchgeführt.");
        session->Logon();
        Log(lmtResult, u"Session-Info Interface wird abgerufen");
        if (!session->Active()) {
            Log(lmtError, u"Fehler - Session-Info Interface konnte nicht abgerufen werden.");
            return;
        }
        Log(lmtResult, u"Outlook-Account-Manager Interface wird abgerufen.");
        const auto manager = AccountManagerWithRetries(*session);
        Log(lmtResult, u"Outlook-Account-Listen Interface wird abgerufen.");
        if (!manager) {
            Log(lmtResult, u"Fehler beim Abruf des Outlook-Account Interfaces.");
            return;
        }
        const auto accounts = manager->Accounts();
        for (size_t index = 0; index < accounts.size(); ++index) {
            Log(lmtResult, u"Outlook-Account Interface wird abgerufen.");
            auto record = std::make_shared<TOrnMAPIAccount>();
            ReadAccount(*accounts[index], *record);
            if (index == 0) record->FStandard = true;
            if (!Trim(record->FEMailAdress).empty()) result.Add(std::move(record));
        }
    });
    return result;
}

std::unique_ptr<mapi::TOlkAccount> TOrnRapwareManager::GetOutlookAccount(mapi::TMapiSession& aMapiSession,
                                                                         std::u16string_view aAddresse) {
    return Logged<std::unique_ptr<mapi::TOlkAccount>>(kClass, u"GetOutlookAccount", nullptr, [&] {
        std::unique_ptr<mapi::TOlkAccount> found;
        Log(lmtResult, u"Outlook-Account-Manager Interface wird abgerufen.");
        const auto manager = aMapiSession.AccountManager();
        Log(lmtResult, u"Outlook-Account-Listen Interface wird abgerufen.");
        for (auto& account : manager->Accounts()) {
            Log(lmtResult, u"Outlook-Account Interface wird abgerufen.");
            if (account->AccountName() == aAddresse) found = std::move(account);
        }
        return found;
    });
}

std::u16string TOrnRapwareManager::StripMailAdress(std::u16string_view ASource) {
    return Logged<std::u16string>(kClass, u"StripMailAdress", u"", [&]() -> std::u16string {
        const size_t open = ASource.find(u'<');
        const size_t close = ASource.find(u'>');
        if (close == ASource.npos) return std::u16string(ASource);
        const size_t start = open == ASource.npos ? 0 : open + 1;
        if (close < start) return u"";
        return std::u16string(ASource.substr(start, close - start));
    });
}

bool TOrnRapwareManager::SupportsExtendedMAPI(std::u16string_view AMAPIClient) {
    return Logged(kClass, u"SupportsExtendedMAPI", false, [&] {
        return SameText(AMAPIClient, u"Microsoft Outlook") || SameText(AMAPIClient, u"ExchangeMAPI");
    });
}

bool TOrnRapwareManager::SystemSupportsMapi(bool AExtended) {
    return Logged(kClass, u"SystemSupportsMapi", false, [&] {
        const mapi::TMapiInfo info = mapi::ReadMapiInfo();
        return AExtended ? info.ExtendedMAPI : info.SimpleMAPI;
    });
}

bool TOrnRapwareManager::ClientIsExtended(std::u16string_view AClientName) {
    return Logged(kClass, u"ClientIsExtended", false, [&] { return SupportsExtendedMAPI(AClientName); });
}

}  // namespace orn
