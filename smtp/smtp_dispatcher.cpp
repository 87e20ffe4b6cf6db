#include "smtp/smtp_dispatcher.h"

#include "platform/runtime/text.h"

namespace orn {
namespace {

std::u16string DomainOf(std::u16string_view address) {
    const size_t at = address.find(u'@');
    return at == std::u16string_view::npos ? std::u16string() : std::u16string(address.substr(at + 1));
}

constexpr std::u16string_view TlsModeName(bool useSsl, TTlsStartMode mode) {
    if (!useSsl) return u"Unverschlüsselt";
    return mode == smImplicit ? u"SSL" : u"StartTLS";
}

}  // namespace

bool TOrnMailSmtpDispatcher::SendMail(TOrnMailGenericAccount& AAccount, TOrnMailMessage& AMessage) {
    TChapter chapter(ClassName, u"SendMail");
    bool result = true;
    std::unique_ptr<TOrnSMTPClient> client;
    try {
        Log(lmtResult, u"SMTP-Gateway Interface wird erstellt.");
        client = std::make_unique<TOrnSMTPClient>();
        const std::u16string domain = DomainOf(AAccount.FMailAdress);
        Log(lmtResult, u"Domäne für das Gateway ist \"%0:s\".", {domain});
        client->Domain = domain;
        if (!SetupClient(*client, AAccount)) {
            result = false;
            chapter.OmitEndLine();
        } else {
            Log(lmtResult, u"Verbindung zum SMTP-Gateway wird hergestellt.");
            client->Open();
            Log(lmtResult, u"Login zum SMTP-Gateway wird durchgeführt.");
            client->Login();
            client->Send(AMessage);
            Log(lmtResult, u"E-Mail wurde erfolgreich versendet.");
        }
    } catch (const std::exception& error) {
        if (!dynamic_cast<const Exception*>(&error)) throw;
        DLLCodeSite().SendException(error);
        LogFailed();
        result = false;
        chapter.OmitEndLine();
    }
    if (client) {
        if (client->Active()) {
            Log(lmtResult, u"Verbindung zum SMTP-Gateway wird beendet.");
            client->Close(false);
        }
        Log(lmtResult, u"SMTP-Gateway Interface wird freigegeben.");
        client.reset();
    }
    if (chapter.HasEndLine()) LogCompleted();
    return result;
}

bool TOrnMailSmtpDispatcher::SetupClient(TOrnSMTPClient& client, const TOrnMailGenericAccount& account) {
    return Logged(u"SetupClient", false, [&](TChapter& chapter) {
        Log(lmtResult, u"%0:s \"%1:s\" wird zugeordnet.", {u"Host", account.FHost});
        client.SetAddress(account.FHost);
        Log(lmtResult, u"%0:s \"%1:s\" wird zugeordnet.", {u"Port", IntToStr(account.FPort)});
        client.SetPort(account.FPort);
        Log(lmtResult, u"%0:s \"%1:s\" wird zugeordnet.", {u"Username", account.FUsername});
        client.Username = account.FUsername;
        Log(lmtResult, u"%0:s wird zugeordnet.", {u"Passwort"});
        client.Password = account.Password();

        const TMailProtocolType kind = account.FProtocolKind;
        if (kind != ums_POP3 && kind != ums_IMAP4 && kind != ums_SMTP) {
            Log(lmtError, u"Fehler - Der Account ist nicht für SMTP paramametrisiert worden.");
            LogFailed();
            chapter.OmitEndLine();
            return false;
        }
        if (account.FTLSMode > mtmStartTLS) {
            Log(lmtError, u"Fehler - Die Datenverschlüsselungsmethode des Accounts ist unbekannt.");
            LogFailed();
            chapter.OmitEndLine();
            return false;
        }
        SetupSASLMechanism(client, account);
        SetupTLSMechanism(client, account);
        SetupSSLPort(client);
        client.AllowAuthentication = account.FSASL_Authentification;
        return true;
    });
}

bool TOrnMailSmtpDispatcher::SetupSASLMechanism(TOrnSMTPClient& client, const TOrnMailGenericAccount& account) {
    return Logged(u"SetupSASLMechanism", false, [&] {
        const bool sasl = account.FSASL_Authentification;
        client.SetSASLMechanism(u"DIGEST-MD5", sasl && account.FSASL_Digest_MD5);
        client.SetSASLMechanism(u"CRAM-MD5", sasl && account.FSASL_Cram_MD5);
        client.SetSASLMechanism(u"NTLM", sasl && account.FSASL_NTLM);
        for (const auto& [name, mechanism] :
             {std::pair{u"SASL_MECHANISM_DIGEST_MD5", u"DIGEST-MD5"},
              std::pair{u"SASL_MECHANISM_CRAM_MD5", u"CRAM-MD5"}, std::pair{u"SASL_MECHANISM_NTLM", u"NTLM"},
              std::pair{u"SASL_MECHANISM_XOAUTH2", u"XOAUTH2"}}) {
            Log(lmtResult, u"%0:s: %1:s", {name, JaNein(client.GetSASLMechanism(mechanism))});
        }
        return true;
    });
}

bool TOrnMailSmtpDispatcher::SetupTLSMechanism(TOrnSMTPClient& client, const TOrnMailGenericAccount& account) {
    return Logged(u"SetupTLSMechanism", false, [&] {
        switch (account.FTLSMode) {
            case mtmNone:
                client.UseSSL = false;
                break;
            case mtmImplicit:
                client.UseSSL = true;
                client.SSLMode = smImplicit;
                break;
            case mtmStartTLS:
                client.UseSSL = true;
                client.SSLMode = smExplicit;
                break;
        }
        Log(lmtResult, u"Datenverschlüsselungsmethode \"%0:s\" erkannt.", {TlsModeName(client.UseSSL, client.SSLMode)});
        return true;
    });
}

bool TOrnMailSmtpDispatcher::SetupSSLPort(TOrnSMTPClient& client) {
    return Logged(u"SetupSSLPort", false, [&] {
        if (client.Port() != 0) return true;
        const int32_t port = !client.UseSSL ? 25 : client.SSLMode == smImplicit ? 465 : 587;
        client.SetPort(port);
        Log(lmtResult, u"Datenverschlüsselungsmethode \"%0:s\" erkannt -  Port %1:d wird vorbelegt.",
            {TlsModeName(client.UseSSL, client.SSLMode), port});
        return true;
    });
}

}  // namespace orn
