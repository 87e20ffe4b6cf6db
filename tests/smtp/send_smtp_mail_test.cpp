// SendSMTPMail as a host calls it: against a loopback server for the protocol's outcomes and the log, and against
// the private Postfix for TLS and every login.
#include <winsock2.h>

#include <gmock/gmock.h>

#include "mail_servers.h"
#include "tests/support/loaded_dll.h"
#include "tests/support/loopback_smtp_server.h"
#include "tests/support/recorded_log.h"
#include "tests/support/send_request.h"

namespace orn::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr char kPassword[] = "Sesam-0815";

int Send(const TLoadedDll& dll, const TSendRequest& request) { return dll.Command("SendSMTPMail", request.Json()); }

void ExpectNoPassword(const std::vector<std::string>& lines, const std::string& password) {
    for (const std::string& line : lines) EXPECT_THAT(line, Not(HasSubstr(password)));
}

TEST(SendSMTPMail, LogsEveryStepOfASuccessfulSend) {
    TRecordedLog log;
    const TLoadedDll dll;
    TLoopbackSmtpServer server;
    TSendRequest request;
    request.Port = server.Port();
    request.Authenticate = true;
    request.Username = "anna";
    request.Password = kPassword;
    ASSERT_EQ(Send(dll, request), ORN_OK);

    const auto sessions = server.TakeSessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_THAT(sessions[0].Commands,
                ElementsAre("EHLO example.org", "AUTH PLAIN YW5uYQBhbm5hAFNlc2FtLTA4MTU=",
                            "MAIL FROM: <anna@example.org>", "RCPT TO: <bert@example.com>", "DATA", "QUIT"));
    EXPECT_THAT(sessions[0].Mail(), HasSubstr("\r\nSubject: Hello\r\n"));

    // The frame's own chapters are its business; from the dispatcher's chapter on, every line counts.
    const std::vector<std::string> lines = log.Take();
    ExpectNoPassword(lines, kPassword);
    std::vector<std::string> steps(lines.begin(), lines.begin() + 2);
    bool dispatching = false;
    for (const std::string& line : lines) {
        dispatching = dispatching || line == "EnterChapter|TOrnMailSmtpDispatcher|HandleSendMail";
        if (dispatching && !line.starts_with("LeaveChapter|")) steps.push_back(line);
        if (line == "LeaveChapter|TOrnMailSmtpDispatcher|HandleSendMail") break;
    }
    const std::vector<std::string> expected = {
        "SendMessage|11|",
        "SendFormat|3|DLL-EntryPoint %0:s.%1:s|OrnMail|SendSMTPMail",
        "EnterChapter|TOrnMailSmtpDispatcher|HandleSendMail",
        "SendMessage|27|Account-Daten werden entschlüsselt.",
        "SendMessage|27|Mime-Daten werden verarbeitet und rekonstruiert.",
        "SendMessage|27|Mail-Message wird zugeordnet.",
        "EnterChapter|TOrnMailSmtpDispatcher|SendMail",
        "SendMessage|27|SMTP-Gateway Interface wird erstellt.",
        "EnterChapter|TOrnSMTPClient|Create",
        "SendMessage|27|Funktion wurde vollständig durchgeführt.",
        "SendFormat|27|Domäne für das Gateway ist \"%0:s\".|example.org",
        "EnterChapter|TOrnMailSmtpDispatcher|SetupClient",
        "SendFormat|27|%0:s \"%1:s\" wird zugeordnet.|Host|127.0.0.1",
        "SendFormat|27|%0:s \"%1:s\" wird zugeordnet.|Port|" + std::to_string(server.Port()),
        "SendFormat|27|%0:s \"%1:s\" wird zugeordnet.|Username|anna",
        "SendFormat|27|%0:s wird zugeordnet.|Passwort",
        "EnterChapter|TOrnMailSmtpDispatcher|SetupSASLMechanism",
        "SendFormat|27|%0:s: %1:s|SASL_MECHANISM_DIGEST_MD5|Nein",
        "SendFormat|27|%0:s: %1:s|SASL_MECHANISM_CRAM_MD5|Nein",
        "SendFormat|27|%0:s: %1:s|SASL_MECHANISM_NTLM|Nein",
        "SendFormat|27|%0:s: %1:s|SASL_MECHANISM_XOAUTH2|Nein",
        "SendMessage|27|Funktion wurde vollständig durchgeführt.",
        "EnterChapter|TOrnMailSmtpDispatcher|SetupTLSMechanism",
        "SendFormat|27|Datenverschlüsselungsmethode \"%0:s\" erkannt.|Unverschlüsselt",
        "SendMessage|27|Funktion wurde vollständig durchgeführt.",
        "EnterChapter|TOrnMailSmtpDispatcher|SetupSSLPort",
        "SendMessage|27|Funktion wurde vollständig durchgeführt.",
        "SendMessage|27|Funktion wurde vollständig durchgeführt.",
        "SendMessage|27|Verbindung zum SMTP-Gateway wird hergestellt.",
        "SendMessage|27|Login zum SMTP-Gateway wird durchgeführt.",
        "SendMessage|27|E-Mail wurde erfolgreich versendet.",
        "SendMessage|27|Verbindung zum SMTP-Gateway wird beendet.",
        "SendMessage|27|SMTP-Gateway Interface wird freigegeben.",
        "SendMessage|27|Funktion wurde vollständig durchgeführt.",
        "SendMessage|27|Account-Daten werden freigegeben.",
        "SendMessage|27|Mail-Message wird freigegeben.",
        "SendMessage|27|Funktion wurde vollständig durchgeführt.",
    };
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(dll.Messages().empty());
}

TEST(SendSMTPMail, FailuresGiveMinusOne) {
    struct TCase {
        std::string Name;
        std::map<std::string, std::string> Replies;
        std::function<void(TSendRequest&)> Setup;
        std::vector<std::string> Commands;  // of the session, none when nothing may connect
    };
    const std::vector<TCase> cases = {
        {"recipient refused: RSET and QUIT",
         {{"RCPT", "550 unknown"}},
         nullptr,
         {"EHLO example.org", "MAIL FROM: <anna@example.org>", "RCPT TO: <bert@example.com>", "RSET", "QUIT"}},
        {"end of data refused",
         {{".", "554 spam"}},
         nullptr,
         {"EHLO example.org", "MAIL FROM: <anna@example.org>", "RCPT TO: <bert@example.com>", "DATA", "RSET", "QUIT"}},
        {"hang-up instead of the 250 for the data",
         {{".", ""}},
         nullptr,
         {"EHLO example.org", "MAIL FROM: <anna@example.org>", "RCPT TO: <bert@example.com>", "DATA"}},
        {"wrong password",
         {{"AUTH", "535 no"}},
         [](auto& r) {
             r.Authenticate = true;
             r.Username = "anna";
             r.Password = kPassword;
         },
         {"EHLO example.org",
          "AUTH PLAIN YW5uYQBhbm5hAFNlc2FtLTA4MTU=", "AUTH PLAIN AGFubmEAU2VzYW0tMDgxNQ==", "QUIT"}},
        {"STARTTLS refused: no login in the clear",
         {},
         [](auto& r) {
             r.TLSMode = "mtmStartTLS";
             r.Authenticate = true;
             r.Username = "anna";
             r.Password = kPassword;
         },
         {"EHLO example.org", "STARTTLS", "QUIT"}},
        {"an unknown TLS mode connects nowhere",
         {},
         [](auto& r) {
             r.TLSMode = "mtmSecure";
             r.Authenticate = true;
             r.Username = "anna";
             r.Password = kPassword;
         },
         {}},
        {"a MAPI account connects nowhere", {}, [](auto& r) { r.ProtocolKind = "ums_Simple"; }, {}},
        {"a line break in the account's address makes no command",
         {},
         [](auto& r) { r.MailAdress = "anna@example.org\r\nRSET"; },
         {"QUIT"}},
    };
    const TLoadedDll dll;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLoopbackSmtpServer server({.Replies = c.Replies});
        TSendRequest request;
        request.Port = server.Port();
        if (c.Setup) c.Setup(request);
        const int result = Send(dll, request);
        const auto sessions = server.TakeSessions();
        EXPECT_EQ(result, ORN_FAILED);
        if (c.Commands.empty()) {
            EXPECT_TRUE(sessions.empty());
        } else {
            ASSERT_EQ(sessions.size(), 1u);
            EXPECT_EQ(sessions[0].Commands, c.Commands);
        }
        ExpectNoPassword(dll.Messages(), kPassword);
        ORN_EXPORT(dll, DeleteDLLMessages)();
    }
}

class SendSMTPMailToPostfix : public testing::Test {
protected:
    static void SetUpTestSuite() { TrustTestCa(); }
};

TEST_F(SendSMTPMailToPostfix, EveryModeAndMechanismWithRightAndWrongPassword) {
    const TLoadedDll dll;
    int number = 0;
    for (const std::string mode : {"mtmNone", "mtmStartTLS", "mtmImplicit"}) {
        const std::string kind = mode == "mtmNone" ? "none" : mode == "mtmStartTLS" ? "starttls" : "implicit";
        for (const std::string mechanism : {"PLAIN", "LOGIN", "CRAM-MD5", "DIGEST-MD5", "NTLM"}) {
            SCOPED_TRACE(mode + " " + mechanism);
            TSendRequest request;
            request.Host = "localhost";
            request.Port = Servers().Port(kind, mechanism);
            request.TLSMode = mode;
            request.Authenticate = true;
            request.DigestMd5 = mechanism == "DIGEST-MD5";
            request.CramMd5 = mechanism == "CRAM-MD5";
            request.Ntlm = mechanism == "NTLM";
            request.Username = Servers().User;
            request.Password = "wrong";
            EXPECT_EQ(Send(dll, request), ORN_FAILED);

            const std::string marker = "DLL " + std::to_string(++number) + " " + kind + " " + mechanism;
            request.Password = Servers().Password;
            request.Mail =
                "From: anna@example.org\r\nTo: bert@example.com\r\nBcc: carl@example.net\r\nSubject: " + marker +
                "\r\n\r\nHello\r\n.\r\n";
            EXPECT_EQ(Send(dll, request), ORN_OK);
            const std::string arrived = Servers().Arrived(marker);
            EXPECT_THAT(arrived, HasSubstr("Subject: " + marker + "\r\n"));
            EXPECT_THAT(arrived, HasSubstr("\r\n\r\nHello\r\n.\r\n"));
            EXPECT_THAT(arrived, Not(HasSubstr("carl@example.net")));
            EXPECT_THAT(arrived, HasSubstr(kind == "none" ? "with ESMTPA" : "with ESMTPSA"));
            ExpectNoPassword(dll.Messages(), Servers().Password);
        }
    }
}

TEST_F(SendSMTPMailToPostfix, UntrustedCertificatesFail) {
    const TLoadedDll dll;
    for (const std::string fault : {"unknown-ca", "wrong-host", "expired"}) {
        SCOPED_TRACE(fault);
        TSendRequest request;
        request.Host = "localhost";
        request.Port = Servers().Port("fault", fault);
        request.TLSMode = "mtmImplicit";
        request.Authenticate = true;
        request.Username = Servers().User;
        request.Password = Servers().Password;
        const std::string marker = "Refused " + fault;
        request.Mail = "From: anna@example.org\r\nTo: bert@example.com\r\nSubject: " + marker + "\r\n\r\nx\r\n";
        EXPECT_EQ(Send(dll, request), ORN_FAILED);
    }
}

}  // namespace
}  // namespace orn::test
