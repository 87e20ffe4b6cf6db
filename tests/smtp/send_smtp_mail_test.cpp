// SendSMTPMail as a host calls it: against a loopback server for the protocol's outcomes and the log, and against
// the private Postfix for TLS and every login.
#include <winsock2.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>

#include "mail_servers.h"
#include "tests/support/loaded_dll.h"
#include "tests/support/loopback_smtp_server.h"
#include "tests/support/recorded_log.h"
#include "tests/support/send_request.h"

namespace orn::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr char kPassword[] = "Sesam-0815";

int Send(const TLoadedDll& dll, const TSendRequest& request) { return dll.Command("SendSMTPMail", request.Json()); }

std::string WithoutLineEnds(std::string text) {
    std::erase(text, '\r');
    std::erase(text, '\n');
    return text;
}

// Neither the password nor a credential made of it for the wire, AUTH LOGIN's and AUTH PLAIN's.
void ExpectNoPassword(const std::vector<std::string>& lines, const std::string& password,
                      const std::string& user = "anna") {
    const std::string forms[] = {password, WithoutLineEnds(ToBase64(password)),
                                 WithoutLineEnds(ToBase64(user + '\0' + user + '\0' + password)),
                                 WithoutLineEnds(ToBase64('\0' + user + '\0' + password))};
    for (const std::string& line : lines) {
        for (const std::string& form : forms) EXPECT_THAT(line, Not(HasSubstr(form)));
    }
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
                            "MAIL FROM:<anna@example.org>", "RCPT TO:<bert@example.com>", "DATA", "QUIT"));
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

// Without a port the TLS mode chooses one, and says so; the host of the test never resolves, so nothing connects.
TEST(SendSMTPMail, PortZeroTakesTheModesPort) {
    TRecordedLog log;
    const TLoadedDll dll;
    for (const auto& [mode, name, port] :
         {std::tuple{"mtmNone", "Unverschlüsselt", "25"}, std::tuple{"mtmImplicit", "SSL", "465"},
          std::tuple{"mtmStartTLS", "StartTLS", "587"}}) {
        SCOPED_TRACE(mode);
        TSendRequest request;
        request.Host = "nowhere.invalid";
        request.TLSMode = mode;
        EXPECT_EQ(Send(dll, request), ORN_FAILED);
        const std::vector<std::string> lines = log.Take();
        const std::string prefix = "SendFormat|27|Datenverschlüsselungsmethode \"%0:s\" erkannt";
        const auto recognised = std::ranges::find(lines, prefix + ".|" + name);
        ASSERT_NE(recognised, lines.end());
        EXPECT_NE(std::find(recognised, lines.end(), prefix + " -  Port %1:d wird vorbelegt.|" + name + "|" + port),
                  lines.end());
    }
}

// Whatever the server does wrong at any step before its 250 for the end of the data fails the mail, and a session
// that is still up ends with QUIT.
TEST(SendSMTPMail, FailuresGiveMinusOne) {
    struct TCase {
        std::string Name;
        std::map<std::string, std::string> Replies;
        std::function<void(TSendRequest&)> Setup;
        std::vector<std::string> Commands;  // of the session, none when nothing may connect
        // The DLL message log; the reason for a failed delivery reaches the logging module only.
        std::vector<std::string> Messages = {"Funktion wurde fehlerhaft durchgeführt."};
    };
    const auto login = [](TSendRequest& r) {
        r.Authenticate = true;
        r.Username = "anna";
        r.Password = kPassword;
    };
    const std::string ehlo = "EHLO example.org",
                      plain = "AUTH PLAIN YW5uYQBhbm5hAFNlc2FtLTA4MTU=", mail = "MAIL FROM:<anna@example.org>",
                      rcpt = "RCPT TO:<bert@example.com>";
    const std::vector<TCase> cases = {
        {"greeting refused", {{"greeting", "554 go away"}}, nullptr, {"QUIT"}},
        {"hang-up instead of the greeting", {{"greeting", ""}}, nullptr, {}},
        {"EHLO refused", {{"EHLO", "421 closing"}}, nullptr, {ehlo, "QUIT"}},
        {"hang-up after EHLO", {{"EHLO", ""}}, nullptr, {ehlo}},
        {"wrong password", {{"AUTH", "535 no"}}, login, {ehlo, plain, "AUTH PLAIN AGFubmEAU2VzYW0tMDgxNQ==", "QUIT"}},
        {"hang-up after AUTH", {{"AUTH", ""}}, login, {ehlo, plain}},
        {"sender refused: RSET and QUIT", {{"MAIL", "553 not you"}}, nullptr, {ehlo, mail, "RSET", "QUIT"}},
        {"hang-up after MAIL", {{"MAIL", ""}}, nullptr, {ehlo, mail}},
        {"recipient refused: RSET and QUIT", {{"RCPT", "550 unknown"}}, nullptr, {ehlo, mail, rcpt, "RSET", "QUIT"}},
        {"hang-up after RCPT", {{"RCPT", ""}}, nullptr, {ehlo, mail, rcpt}},
        {"DATA refused", {{"DATA", "451 later"}}, nullptr, {ehlo, mail, rcpt, "DATA", "RSET", "QUIT"}},
        {"hang-up after DATA", {{"DATA", ""}}, nullptr, {ehlo, mail, rcpt, "DATA"}},
        {"end of data refused", {{".", "554 spam"}}, nullptr, {ehlo, mail, rcpt, "DATA", "RSET", "QUIT"}},
        {"hang-up instead of the 250 for the data", {{".", ""}}, nullptr, {ehlo, mail, rcpt, "DATA"}},
        {"STARTTLS refused: no login in the clear",
         {},
         [&](auto& r) {
             login(r);
             r.TLSMode = "mtmStartTLS";
         },
         {ehlo, "STARTTLS", "QUIT"}},
        {"an unknown TLS mode connects nowhere",
         {},
         [&](auto& r) {
             login(r);
             r.TLSMode = "mtmSecure";
         },
         {},
         {"Fehler - Die Datenverschlüsselungsmethode des Accounts ist unbekannt.",
          "Funktion wurde fehlerhaft durchgeführt."}},
        {"a MAPI account connects nowhere",
         {},
         [](auto& r) { r.ProtocolKind = "ums_Simple"; },
         {},
         {"Fehler - Der Account ist nicht für SMTP paramametrisiert worden.",
          "Funktion wurde fehlerhaft durchgeführt."}},
        {"a password that does not decipher connects nowhere",
         {},
         [&](auto& r) {
             login(r);
             r.EncipheredPassword = "no cipher text";
         },
         {},
         {"Decryption failed: the input is not made of whole cipher blocks",
          "Funktion wurde fehlerhaft durchgeführt."}},
        {"a line break in the account's address makes no command",
         {},
         [](auto& r) { r.MailAdress = "anna@example.org\r\nRSET"; },
         {"QUIT"}},
        {"nor does U+010A, whose low 8 bits are LF",
         {},
         [](auto& r) { r.MailAdress = "anna@example.org\xC4\x8ARSET"; },
         {"QUIT"}},
    };
    TRecordedLog log;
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
        const bool connects = !c.Commands.empty() || c.Replies.contains("greeting");
        ASSERT_EQ(sessions.size(), connects ? 1u : 0u);
        if (connects) {
            EXPECT_EQ(sessions[0].Commands, c.Commands);
        }
        const std::vector<std::string> messages = dll.Messages(), record = log.Take();
        EXPECT_EQ(messages, c.Messages);
        if (connects) {
            EXPECT_TRUE(
                std::ranges::any_of(record, [](const auto& line) { return line.starts_with("SendException|"); }));
        }
        ExpectNoPassword(messages, kPassword);
        ExpectNoPassword(record, kPassword);
        ORN_EXPORT(dll, DeleteDLLMessages)();
    }
}

// A server that ends some reply lines in LF and others in CR LF: each line ends at its own line end, and the mail
// goes out at once instead of waiting for the time-out.
TEST(SendSMTPMail, MixedLineEndsInAReplyDoNotStall) {
    const TLoadedDll dll;
    for (const std::string ehlo : {"250-sink\n250 SIZE 1000", "250-sink\r\n250-8BITMIME\n250 SIZE 1000"}) {
        SCOPED_TRACE(ehlo);
        TLoopbackSmtpServer server({.Replies = {{"EHLO", ehlo}}});
        TSendRequest request;
        request.Port = server.Port();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Send(dll, request), ORN_OK);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        const auto sessions = server.TakeSessions();
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_TRUE(sessions[0].DataEnded);
    }
}

class SendSMTPMailToPostfix : public testing::Test {
protected:
    static void SetUpTestSuite() { TrustTestCa(); }
};

// People with and without names and beyond ASCII, an encoded subject, plain and HTML text, a line of one dot, a Bcc
// that must not arrive, and an attachment of every byte value. The subject ends in the marker.
std::string RichMail(const std::string& marker) {
    std::string attachment;
    for (int round = 0; round < 4; ++round) {
        for (int byte = 0; byte < 256; ++byte) attachment += static_cast<char>(byte);
    }
    return "From: Anna Beispiel <anna@example.org>\r\n"
           "To: Bert Muster <bert@example.com>, =?UTF-8?Q?J=C3=B6rg_Gro=C3=9F?= <joerg@example.de>\r\n"
           "Cc: carla@example.net\r\n"
           "Bcc: Dora <dora@example.net>\r\n"
           "Subject: =?UTF-8?B?" +
           WithoutLineEnds(ToBase64("Gr\xC3\xBC\xC3\x9F"
                                    "e aus K\xC3\xB6ln " +
                                    marker)) +
           "?=\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
           "\r\n"
           "--outer\r\n"
           "Content-Type: multipart/alternative; boundary=\"inner\"\r\n"
           "\r\n"
           "--inner\r\n"
           "Content-Type: text/plain; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n"
           "\r\n"
           "Hallo Bert,\r\n"
           ".\r\n"
           "Sch=C3=B6ne Gr=C3=BC=C3=9Fe\r\n"
           "--inner\r\n"
           "Content-Type: text/html; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n"
           "\r\n"
           "<p>Hallo <b>Bert</b>, sch=C3=B6ne Gr=C3=BC=C3=9Fe</p>\r\n"
           "--inner--\r\n"
           "--outer\r\n"
           "Content-Type: application/octet-stream; name=\"bytes.bin\"\r\n"
           "Content-Disposition: attachment; filename=\"bytes.bin\"\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "\r\n" +
           ToBase64(attachment) + "--outer--\r\n";
}

// What a reader must find in it, in the form of mail_servers.py's summaries.
std::string RichMailSummary(const std::string& marker) {
    std::string hex;
    for (int round = 0; round < 4; ++round) {
        for (int byte = 0; byte < 256; ++byte) {
            static constexpr char kDigits[] = "0123456789abcdef";
            hex += kDigits[byte >> 4];
            hex += kDigits[byte & 15];
        }
    }
    return "from: Anna Beispiel <anna@example.org>\n"
           "to: Bert Muster <bert@example.com>, J\xC3\xB6rg Gro\xC3\x9F <joerg@example.de>\n"
           "cc: carla@example.net\n"
           "subject: Gr\xC3\xBC\xC3\x9F"
           "e aus K\xC3\xB6ln " +
           marker +
           "\n"
           "text/plain: Hallo Bert,\\n.\\nSch\xC3\xB6ne Gr\xC3\xBC\xC3\x9F"
           "e\n"
           "text/html: <p>Hallo <b>Bert</b>, sch\xC3\xB6ne Gr\xC3\xBC\xC3\x9F"
           "e</p>\n"
           "attachment: bytes.bin application/octet-stream " +
           hex + "\n";
}

TEST_F(SendSMTPMailToPostfix, EveryModeAndMechanismWithRightAndWrongPassword) {
    TRecordedLog log;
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

            const std::string marker = "#" + std::to_string(++number) + " " + kind + " " + mechanism;
            request.Password = Servers().Password;
            request.Mail = RichMail(marker);
            EXPECT_EQ(Send(dll, request), ORN_OK);
            const auto arrival = Servers().ArrivalOf(marker);
            EXPECT_EQ(arrival.Summary, RichMailSummary(marker));
            EXPECT_THAT(arrival.Mail, Not(HasSubstr("dora@example.net")));
            // Every recipient, the blind copy's too; Postfix passes the DSN parameters on.
            for (const std::string recipient :
                 {"bert@example.com", "joerg@example.de", "carla@example.net", "dora@example.net"}) {
                EXPECT_THAT(arrival.Envelope, HasSubstr("RCPT TO:<" + recipient + "> NOTIFY=NEVER\n"));
            }
            // Postfix notes in its Received field whether the login came under TLS, and logs the mechanism.
            EXPECT_THAT(arrival.Mail, HasSubstr(kind == "none" ? "with ESMTPA" : "with ESMTPSA"));
            const std::vector<std::string> serverLog = Servers().ListenerLog(kind, mechanism);
            EXPECT_TRUE(std::ranges::any_of(serverLog, [&](const std::string& line) {
                return line.find("sasl_method=" + mechanism + ",") != std::string::npos;
            }));
            EXPECT_TRUE(std::ranges::any_of(serverLog, [&](const std::string& line) {
                return line.find("SASL " + mechanism + " authentication failed") != std::string::npos;
            }));
            ExpectNoPassword(dll.Messages(), Servers().Password, Servers().User);
            const std::vector<std::string> steps = log.Take();
            ExpectNoPassword(steps, Servers().Password, Servers().User);
            // Under TLS the certificate is judged while connecting, before the login.
            const auto connecting =
                std::ranges::find(steps, "SendMessage|27|Verbindung zum SMTP-Gateway wird hergestellt.");
            const auto judging =
                std::find(connecting, steps.end(), "EnterChapter|TOrnSMTPClient|OnCertificateValidateEvent");
            const auto login =
                std::find(connecting, steps.end(), "SendMessage|27|Login zum SMTP-Gateway wird durchgeführt.");
            EXPECT_NE(login, steps.end());
            EXPECT_EQ(judging < login, kind != "none");
        }
    }
}

// Lines longer than SMTP carries, each with the delimiter of `boundary` at another column around the one where
// quoted-printable breaks them, each ended by `lineEnd`. With `tail` 0 the lines end in the delimiter, which a soft
// break can leave alone on a line of its own.
std::string LongLines(const std::string& boundary, const std::string& lineEnd = "\\n", size_t tail = 1000) {
    std::string lines;
    for (int column = 64; column <= 76; ++column)
        lines += std::string(column, 'x') + "--" + boundary + std::string(tail, 'y') + lineEnd;
    return lines;
}

// An alternative of a text and an HTML part with `html` lines, the HTML part inside a multipart of its own when
// `inner` names that one's boundary.
std::string AlternativeMail(const std::string& outer, const std::string& inner, const std::string& html) {
    const std::string part = "Content-Type: text/html; charset=us-ascii\r\n\r\n" + html;
    const std::string text = "Content-Type: text/plain; charset=us-ascii\r\n\r\nText\r\n";
    const std::string second = inner.empty() ? part
                                             : "Content-Type: multipart/related; boundary=\"" + inner + "\"\r\n\r\n--" +
                                                   inner + "\r\n" + part + "\r\n--" + inner + "--\r\n";
    return "MIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"" + outer + "\"\r\n\r\n--" + outer +
           "\r\n" + text + "--" + outer + "\r\n" + second + "\r\n--" + outer + "--\r\n";
}

// The lines of a mail that begin with the delimiter of a boundary that the mail declares but are no delimiter line of
// it: a reader needs only the delimiter at the start of a line to end a part there (RFC 2046, 5.1.1).
std::vector<std::string> DelimiterClashes(const std::string& mail) {
    std::vector<std::string> boundaries, clashes;
    for (size_t at = mail.find("boundary="); at != std::string::npos; at = mail.find("boundary=", at + 1)) {
        size_t begin = at + 9;
        const bool quoted = begin < mail.size() && mail[begin] == '"';
        begin += quoted;
        boundaries.push_back(mail.substr(begin, mail.find_first_of(quoted ? "\"" : ";\r\n", begin) - begin));
    }
    for (size_t begin = 0; begin < mail.size();) {
        const size_t end = std::min(mail.find("\r\n", begin), mail.size());
        const std::string line = mail.substr(begin, end - begin);
        for (const std::string& boundary : boundaries) {
            const std::string delimiter = "--" + boundary;
            if (line.starts_with(delimiter) && line != delimiter && line != delimiter + "--") clashes.push_back(line);
        }
        begin = end + 2;
    }
    return clashes;
}

// Mails as senders write them, and what a reader finds in them once sent: a digest's mails, 8-bit text without a
// charset in the ANSI code page or in UTF-8, "=" before a blank in quoted-printable, encoded words in a charset that
// Windows lacks. The host's text passes the ANSI code page, so "ü" in a mail below arrives as the byte FC; a mail in
// UTF-8 bytes is passed through AnsiToUtf8.
TEST_F(SendSMTPMailToPostfix, TextAndStructureArriveAsTheSenderWroteThem) {
    struct TCase {
        std::string Name;
        std::string Mail;     // the head of the mail; From, To and the subject's end come before it
        std::string Summary;  // what a reader finds after the subject line
        std::string Subject = "Hallo";
        std::string Read = {};  // the subject as a reader finds it, where it differs
    };
    const std::string ansi = "Gr\u00FC\u00DFe aus K\u00F6ln, 5 \u20AC pro St\u00FCck";
    const std::string utf8 = AnsiToUtf8(
        "Gr\xC3\xBC\xC3\x9F"
        "e aus K\xC3\xB6ln, 5 \xE2\x82\xAC pro St\xC3\xBC"
        "ck");
    const std::vector<TCase> cases = {
        {"a digest's parts without Content-Type are mails",
         "MIME-Version: 1.0\r\nContent-Type: multipart/digest; boundary=\"d\"\r\n\r\n"
         "--d\r\n\r\nFrom: carla@example.net\r\nSubject: Eins\r\n\r\nErster Text\r\n"
         "--d\r\n\r\nFrom: dora@example.net\r\nSubject: Zwei\r\n\r\nZweiter Text\r\n--d--\r\n",
         "text/plain: Erster Text\ntext/plain: Zweiter Text\n"},
        {"a mail without MIME labels in the ANSI code page", "\r\n" + ansi + "\r\n", "text/plain: " + ansi + "\\n\n"},
        {"text/plain without charset in the ANSI code page",
         "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\n" + ansi + "\r\n", "text/plain: " + ansi + "\\n\n"},
        {"text/plain without charset in UTF-8",
         "MIME-Version: 1.0\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + utf8 + "\r\n",
         "text/plain: " + ansi + "\\n\n"},
        {"a raw subject in the ANSI code page", "\r\nText\r\n", "text/plain: Text\\n\n", ansi},
        {"an equals sign before a blank in quoted-printable",
         "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n\r\nSumme = 100 EUR\r\n",
         "text/plain: Summe = 100 EUR\\n\n"},
        {"encoded words in a charset that Windows lacks",
         "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
         "--b\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nText\r\n"
         "--b\r\nContent-Type: application/pdf; name=\"=?iso-8859-16?q?Ofert=E3?=.pdf\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n"
         "--b\r\nContent-Type: application/pdf\r\n"
         "Content-Disposition: attachment; filename*=iso-8859-16''Anex%E3.pdf\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n--b--\r\n",
         "text/plain: Text\nattachment: Ofert\u0103.pdf application/pdf 25504446\n"
         "attachment: Anex\u0103.pdf application/pdf 25504446\n",
         "Re: Oferta =?iso-8859-16?q?Cas=E3?= nr. 5", "Re: Oferta Cas\u0103 nr. 5"},
        {"text that is encoded beside a word in a charset that Windows lacks keeps the blanks between them",
         "\r\nText\r\n", "text/plain: Text\\n\n", "Antwort f\u00FCr =?iso-8859-16?q?Cas=E3?= =?utf-8?q?_f=C3=BCr_Sie?=",
         "Antwort f\u00FCr Cas\u0103 f\u00FCr Sie"},
        {"a word in a charset that Windows lacks beside punctuation", "\r\nText\r\n", "text/plain: Text\\n\n",
         "Re: Oferta (=?iso-8859-16?q?Cas=E3?=), nr. 5", "Re: Oferta (Cas\u0103), nr. 5"},
        {"quoted-printable soft breaks before a part's delimiter", AlternativeMail("b1", "", LongLines("b1", "\r\n")),
         "text/plain: Text\ntext/html: " + LongLines("b1") + "\n"},
        {"quoted-printable soft breaks before the delimiters of a nested multipart and of its parent",
         AlternativeMail("b1", "b2", LongLines("b2", "\r\n") + LongLines("b1", "\r\n")),
         "text/plain: Text\ntext/html: " + LongLines("b2") + LongLines("b1") + "\n"},
        {"quoted-printable soft breaks that leave a part's delimiter alone on a line",
         AlternativeMail("b1", "", LongLines("b1", "\r\n") + LongLines("b1", "\r\n", 0)),
         "text/plain: Text\ntext/html: " + LongLines("b1") + LongLines("b1", "\\n", 0) + "\n"},
    };
    const TLoadedDll dll;
    int number = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string marker = "#text" + std::to_string(++number);
        TSendRequest request = LoginRequest("none", "PLAIN");
        const bool named = c.Name.starts_with("encoded words");
        request.Mail = std::string("From: ") + (named ? "=?iso-8859-16?q?Cas=E3?= " : "") +
                       "<anna@example.org>\r\nTo: bert@example.com\r\nSubject: " + c.Subject + " " + marker + "\r\n" +
                       c.Mail;
        ASSERT_EQ(Send(dll, request), ORN_OK);
        const std::string subject = c.Read.empty() ? c.Subject : c.Read;
        const auto arrival = Servers().ArrivalOf(marker);
        EXPECT_EQ(arrival.Summary,
                  std::string("from: ") + (named ? "Cas\u0103 <anna@example.org>" : "anna@example.org") +
                      "\nto: bert@example.com\n" + "subject: " + subject + " " + marker + "\n" + c.Summary);
        EXPECT_THAT(DelimiterClashes(arrival.Mail), IsEmpty()) << arrival.Mail;
    }
}

// The server's name goes out in the TLS hello, so that a server of several names can show the right certificate.
TEST_F(SendSMTPMailToPostfix, TlsHelloNamesTheServer) {
    const TLoadedDll dll;
    TSendRequest request = LoginRequest("relay", "sni");
    request.TLSMode = "mtmImplicit";
    request.Mail = RichMail("named server");
    EXPECT_EQ(Send(dll, request), ORN_OK);
    EXPECT_EQ(Servers().ArrivalOf("named server").Summary, RichMailSummary("named server"));
    std::ifstream names(Servers().File("sni.txt"));
    std::string name;
    std::getline(names, name);
    EXPECT_EQ(name, "localhost");
}

// The listener's end-of-session line in Postfix's log, once it is there; Postfix counts the commands it took in it.
std::string SessionEnd(const std::string& kind, const std::string& fault, size_t sessionsBefore) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::vector<std::string> ends;
        for (const std::string& line : Servers().ListenerLog(kind, fault)) {
            if (line.find(" disconnect from ") != std::string::npos) ends.push_back(line);
        }
        if (ends.size() > sessionsBefore) return ends.back();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

size_t SessionsSoFar(const std::string& kind, const std::string& fault) {
    return std::ranges::count_if(Servers().ListenerLog(kind, fault), [](const std::string& line) {
        return line.find(" disconnect from ") != std::string::npos;
    });
}

// With TLS from the first byte and with STARTTLS: refused, and Postfix saw no AUTH, nor anything after STARTTLS.
TEST_F(SendSMTPMailToPostfix, UntrustedCertificatesFailBeforeAnyCredential) {
    TRecordedLog log;
    const TLoadedDll dll;
    for (const std::string kind : {"fault", "starttls-fault"}) {
        for (const std::string fault : {"unknown-ca", "wrong-host", "expired"}) {
            SCOPED_TRACE(kind + " " + fault);
            const size_t before = SessionsSoFar(kind, fault);
            TSendRequest request = LoginRequest(kind, fault);
            request.TLSMode = kind == "fault" ? "mtmImplicit" : "mtmStartTLS";
            EXPECT_EQ(Send(dll, request), ORN_FAILED);

            const std::string end = SessionEnd(kind, fault, before);
            ASSERT_FALSE(end.empty());
            EXPECT_THAT(end, Not(HasSubstr("auth=")));
            EXPECT_THAT(end, Not(HasSubstr("mail=")));
            EXPECT_THAT(end, HasSubstr(kind == "fault" ? "commands=0/0" : "ehlo=1 starttls=1 commands=2"));
            for (const std::string& line : Servers().ListenerLog(kind, fault)) {
                EXPECT_THAT(line, Not(HasSubstr("sasl_")));
            }
            ExpectNoPassword(dll.Messages(), Servers().Password, Servers().User);
            ExpectNoPassword(log.Take(), Servers().Password, Servers().User);
        }
    }
}

}  // namespace
}  // namespace orn::test
