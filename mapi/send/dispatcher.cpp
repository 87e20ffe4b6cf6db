#include "mapi/send/dispatcher.h"

#include "platform/runtime/exception.h"

namespace orn {
namespace {

constexpr std::u16string_view kRead = u"\"Feld \"%0:s\" wird gelesen.";
constexpr std::u16string_view kWritten = u"Feld \"%0:s\" wird geschrieben.";

}  // namespace

TOrnMapiDispatcher::TOrnMapiDispatcher(std::u16string_view className, TOrnMailMessage* message,
                                       const TOrnMailMapiAccount& account, bool announcesSession)
    : FClassName(className), FMailMessage(message) {
    Logged(FClassName, u"Create", [&] {
        if (announcesSession) Log(lmtProgress, u"Neues Mapi-Session Interface wird erzeugt.");
        Log(lmtProgress, u"Mapi-Message Interface wird zugeordnet.");
        FProfileName = account.FMAPIProfil;
        FClientName = account.FMAPIClient;
    });
}

bool TOrnMapiDispatcher::LogonSession(mapi::TMapiSession& session) const {
    session.LogonInfo.ProfileName = FProfileName;
    session.MAPIClient = FClientName;
    Log(lmtProgress, u"Mapi-Session Login wird durchgeführt.");
    try {
        session.Logon();
    } catch (const std::exception& error) {
        // The layer says why; the host looks for the line below.
        DLLCodeSite().SendException(error, false);
    }
    if (session.Active()) {
        if (session.ThroughSystemLibrary() && !FProfileName.empty()) {
            Log(lmtWarning,
                u"Das Mapi-Profil \"%0:s\" und sein Passwort werden nicht verwendet: Die mapi32.dll des Systems kennt "
                u"keine Anmeldung, der Mail-Client meldet sich zum Senden selbst an.",
                {FProfileName});
        }
        return true;
    }
    Log(lmtError, u"Fehler - Mapi-Session Login wurde fehlerhaft durchgeführt.");
    return false;
}

std::u16string TOrnMapiDispatcher::GetSender() {
    return Logged<std::u16string>(FClassName, u"GetSender", u"", [&] {
        Log(lmtProgress, kRead, {u"Sender"});
        return FSender;
    });
}

bool TOrnMapiDispatcher::GetShowDialog() {
    return Logged(FClassName, u"GetShowDialog", false, [&] {
        Log(lmtProgress, kRead, {u"ShowDialog Settings"});
        return FShowDialog;
    });
}

std::u16string TOrnMapiDispatcher::GetTempPath() {
    return Logged<std::u16string>(FClassName, u"GetTempPath", u"", [&] {
        Log(lmtProgress, kRead, {u"Temp-Path Settings"});
        return FTempPath;
    });
}

void TOrnMapiDispatcher::SetSender(std::u16string_view value) {
    Logged(FClassName, u"SetSender", [&] {
        Log(lmtProgress, kWritten, {u"Sender"});
        FSender = value;
        // The Simple MAPI dispatcher announces its success twice.
        if (FClassName == u"TOrnSimpleMAPIDispatcher") Log(lmtProgress, u"Funktion wurde vollständig durchgeführt.");
    });
}

void TOrnMapiDispatcher::SetShowDialog(bool value) {
    Logged(FClassName, u"SetShowDialog", [&] {
        Log(lmtProgress, kWritten, {u"ShowDialog Settings"});
        FShowDialog = value;
    });
}

void TOrnMapiDispatcher::SetTempPath(std::u16string_view value) {
    Logged(FClassName, u"SetTempPath", [&] {
        Log(lmtProgress, kWritten, {u"Temp-Path Settings"});
        FTempPath = value;
    });
}

bool DispatchMapiMail(TOrnMailMessage& message, const TOrnMailMapiAccount& account) {
    std::shared_ptr<IOrnOutlookDispatcherInterface> dispatcher;
    switch (account.FProtocolKind) {
        case ums_Simple:
            dispatcher = CreateSimpleMAPIDispatcher(&message, account);
            dispatcher->SetSender(account.FMailAdress);
            dispatcher->SetTempPath(account.FMAPITempPath);
            dispatcher->SetShowDialog(account.FMAPIDialog);
            break;
        case ums_Extended:
            dispatcher = CreateOutlookDispatcher(&message, account, account.FSMTPModus);
            dispatcher->SetSender(account.FMailAdress);
            dispatcher->SetShowDialog(account.FMAPIDialog);
            break;
        default:
            throw Exception(u"Ungültige Parametrisierung des MAPI-Dispatchers!");
    }
    return dispatcher->DispatchMessage();
}

}  // namespace orn
