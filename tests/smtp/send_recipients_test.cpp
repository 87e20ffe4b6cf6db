// A result of 0 means that every recipient whom the mail names got a RCPT TO, and that the header still names them:
// mails as programs that join strings write them, through the built DLL to the private Postfix and to Dovecot's
// submission service, judged by the envelope that the keeper saw and by the addresses that Python's email package
// reads in the mail that arrived.
#include <winsock2.h>

#include <gmock/gmock.h>

#include <sstream>

#include "mail_servers.h"
#include "tests/support/loaded_dll.h"
#include "tests/support/loopback_smtp_server.h"
#include "tests/support/recorded_log.h"
#include "tests/support/send_request.h"

namespace orn::test {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// The paths of the MAIL and RCPT lines, whatever the blanks around them.
std::vector<std::string> Paths(const std::string& envelope) {
    std::vector<std::string> paths;
    std::istringstream lines(envelope);
    for (std::string line; std::getline(lines, line);) {
        const size_t open = line.find('<'), close = line.find('>', open);
        if (open != std::string::npos && close != std::string::npos)
            paths.push_back(line.substr(open + 1, close - open - 1));
    }
    return paths;
}

// A request for the loopback server: a mail from anna@example.org with the fields of `head` and the subject.
TSendRequest LoopbackRequest(const TLoopbackSmtpServer& server, const std::string& head, const std::string& subject) {
    TSendRequest request;
    request.Port = server.Port();
    request.Mail = "From: anna@example.org\r\n" + head + "Subject: " + subject + "\r\n\r\nText\r\n";
    return request;
}

struct TRecipientCase {
    std::string Name;
    std::string Head;                // the address fields; the subject follows
    std::vector<std::string> Paths;  // MAIL FROM's, then every RCPT TO's
    std::string People;              // as mail_servers.py's people() reads them
    std::string Kept = {};           // a field that must arrive as it came
};

const std::vector<TRecipientCase> kCases = {
    {"two To fields",
     "From: anna@example.org\r\nTo: one@x.example\r\nTo: two@x.example\r\n",
     {"anna@example.org", "one@x.example", "two@x.example"},
     "from: anna@example.org\nto: one@x.example\nto: two@x.example\n"},
    {"Cc, CC and cc",
     "From: anna@example.org\r\nTo: t@x.example\r\nCc: c1@x.example\r\nCC: c2@x.example\r\ncc: c3@x.example\r\n",
     {"anna@example.org", "t@x.example", "c1@x.example", "c2@x.example", "c3@x.example"},
     "from: anna@example.org\nto: t@x.example\ncc: c1@x.example\ncc: c2@x.example\ncc: c3@x.example\n"},
    {"two Bcc fields",
     "From: anna@example.org\r\nTo: t@x.example\r\nBcc: b1@x.example\r\nBcc: b2@x.example\r\n",
     {"anna@example.org", "t@x.example", "b1@x.example", "b2@x.example"},
     "from: anna@example.org\nto: t@x.example\n"},
    {"angle addresses without a comma",
     "From: anna@example.org\r\nTo: <a@x.example> <b@x.example>\r\n",
     {"anna@example.org", "a@x.example", "b@x.example"},
     "from: anna@example.org\nto: a@x.example, b@x.example\n"},
    {"named angle addresses without a comma",
     "From: anna@example.org\r\nTo: A <a@x.example> B <b@x.example>\r\n",
     {"anna@example.org", "a@x.example", "b@x.example"},
     "from: anna@example.org\nto: A <a@x.example>, B <b@x.example>\n"},
    {"named angle addresses on two lines",
     "From: anna@example.org\r\nTo: A <a@x.example>\r\n B <b@x.example>\r\n",
     {"anna@example.org", "a@x.example", "b@x.example"},
     "from: anna@example.org\nto: A <a@x.example>, B <b@x.example>\n"},
    {"a plain address after an angle address",
     "From: anna@example.org\r\nTo: A <a@x.example> b@x.example, C <c@x.example> Dora d@x.example\r\n",
     {"anna@example.org", "a@x.example", "b@x.example", "c@x.example", "d@x.example"},
     "from: anna@example.org\nto: A <a@x.example>, b@x.example, C <c@x.example>, Dora <d@x.example>\n"},
    {"an unclosed quote in Cc",
     "From: anna@example.org\r\nTo: t@x.example\r\nCc: \"Doe <a@x.example>, c@x.example\r\n",
     {"anna@example.org", "t@x.example", "a@x.example", "c@x.example"},
     "from: anna@example.org\nto: t@x.example\ncc: \"\\\"Doe\" <a@x.example>, c@x.example\n"},
    {"an unclosed quote in the first of two To fields",
     "From: anna@example.org\r\nTo: \"Doe <a@x.example>, c@x.example\r\nTo: d@x.example\r\n",
     {"anna@example.org", "a@x.example", "c@x.example", "d@x.example"},
     "from: anna@example.org\nto: \"\\\"Doe\" <a@x.example>, c@x.example\nto: d@x.example\n"},
    {"a quote too many in To",
     "From: anna@example.org\r\nTo: c@x.example, \"Lager 3/4\" Halle\" <l@x.example>\r\n",
     {"anna@example.org", "c@x.example", "l@x.example"},
     "from: anna@example.org\nto: c@x.example, \"Lager 3/4 Halle\\\"\" <l@x.example>\n"},
    {"an unclosed quote in Bcc",
     "From: anna@example.org\r\nTo: t@x.example\r\nBcc: \"Doe <a@x.example>, c@x.example\r\n",
     {"anna@example.org", "t@x.example", "a@x.example", "c@x.example"},
     "from: anna@example.org\nto: t@x.example\n"},
    {"an unclosed parenthesis in Cc",
     "From: anna@example.org\r\nTo: t@x.example\r\nCc: (Doe <a@x.example>, c@x.example\r\n",
     {"anna@example.org", "t@x.example", "a@x.example", "c@x.example"},
     "from: anna@example.org\nto: t@x.example\ncc: \"(Doe\" <a@x.example>, c@x.example\n"},
    {"an angle address that nothing closes",
     "From: anna@example.org\r\nTo: <a@x.example, b@x.example\r\nCc: Doe <c@x.example, d@x.example\r\n",
     {"anna@example.org", "a@x.example", "b@x.example", "c@x.example", "d@x.example"},
     "from: anna@example.org\nto: a@x.example, b@x.example\ncc: Doe <c@x.example>, d@x.example\n"},
    {"a person in To and Cc, another in To and Bcc",
     "From: anna@example.org\r\nTo: a@x.example, b@x.example\r\nCc: a@x.example\r\nBcc: b@x.example\r\n",
     {"anna@example.org", "a@x.example", "b@x.example"},
     "from: anna@example.org\nto: a@x.example, b@x.example\ncc: a@x.example\n"},
    {"the sender in Bcc too, and a domain in other case",
     "From: anna@example.org\r\nTo: t@x.example\r\nBcc: anna@example.org, t@X.EXAMPLE\r\n",
     {"anna@example.org", "t@x.example", "anna@example.org"},
     "from: anna@example.org\nto: t@x.example\n"},
    {"local parts that differ in case, in a group and a repeated field",
     "From: anna@example.org\r\nTo: Ann <ann@X.Example>, Team: Ann@x.example, ann@x.example;\r\n"
     "Cc: ANN@x.example\r\nCc: Ann@x.EXAMPLE\r\n",
     {"anna@example.org", "ann@X.Example", "Ann@x.example", "ANN@x.example"},
     "from: anna@example.org\nto: Ann <ann@X.Example>, Ann@x.example, ann@x.example\n"
     "cc: ANN@x.example\ncc: Ann@x.EXAMPLE\n",
     "\r\nTo: Ann <ann@X.Example>, Team: Ann@x.example, ann@x.example;\r\n"},
    {"a From without an address",
     "From: Buchhaltung\r\nTo: t@x.example\r\n",
     {"", "t@x.example"},
     "to: t@x.example\nfrom: Buchhaltung\n",
     "\r\nFrom: Buchhaltung\r\n"},
    {"a From in one encoded word",
     "From: =?utf-8?q?Buchhaltung_=3Cb=40x=2Eexample=3E?=\r\nTo: t@x.example\r\n",
     {"", "t@x.example"},
     "to: t@x.example\nfrom: \"Buchhaltung <b@x.example>\"\n",
     "\r\nFrom: =?utf-8?q?Buchhaltung_=3Cb=40x=2Eexample=3E?=\r\n"},
};

TEST(SendSMTPMailRecipients, EveryNamedRecipientGetsARcptAndStaysInTheHeader) {
    const TLoadedDll dll;
    int number = 0;
    for (const TRecipientCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        const std::string marker = "recipients #" + std::to_string(++number);
        TSendRequest request = LoginRequest("none", "PLAIN");
        request.Mail = c.Head + "Subject: " + marker + "\r\n\r\nText\r\n";
        ASSERT_EQ(dll.Command("SendSMTPMail", request.Json()), ORN_OK);
        const auto arrival = Servers().ArrivalOf(marker);
        EXPECT_EQ(Paths(arrival.Envelope), c.Paths) << arrival.Envelope;
        EXPECT_EQ(arrival.People, c.People) << arrival.Mail;
        if (!c.Kept.empty()) {
            EXPECT_THAT(arrival.Mail, HasSubstr(c.Kept));
        }
    }
}

// The envelope as the server reads it: a server that does not merge RCPTs of one mailbox delivers a copy for each.
TEST(SendSMTPMailRecipients, EachMailboxGetsOneRcptInTheOrderOfItsFirstNaming) {
    const struct {
        std::string Name, Head;
        std::vector<std::string> Rcpts;
    } cases[] = {
        {"To, then Cc and Bcc of the same people",
         "To: a@x.example, b@x.example\r\nCc: a@x.example\r\nBcc: b@x.example\r\n",
         {"RCPT TO:<a@x.example>", "RCPT TO:<b@x.example>"}},
        {"Bcc first named in a later To field",
         "To: a@x.example\r\nBcc: c@x.example\r\nTo: c@x.example\r\nCc: A@x.example\r\n",
         {"RCPT TO:<a@x.example>", "RCPT TO:<c@x.example>", "RCPT TO:<A@x.example>"}},
        {"a domain in other case",
         "To: Bert <bert@Example.COM>\r\nCc: bert@example.com, BERT@example.com\r\n",
         {"RCPT TO:<bert@Example.COM>", "RCPT TO:<BERT@example.com>"}},
    };
    const TLoadedDll dll;
    TLoopbackSmtpServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(dll.Command("SendSMTPMail", LoopbackRequest(server, c.Head, "once").Json()), ORN_OK);
        const auto sessions = server.TakeSessions();
        ASSERT_EQ(sessions.size(), 1u);
        std::vector<std::string> rcpts;
        for (const std::string& command : sessions[0].Commands) {
            if (command.starts_with("RCPT")) rcpts.push_back(command);
        }
        EXPECT_EQ(rcpts, c.Rcpts);
        // The header names everybody as the mail did; only Bcc is left out.
        const std::string mail = sessions[0].Mail();
        const std::string header = "\r\n" + mail.substr(0, mail.find("\r\n\r\n") + 2);
        for (size_t begin = 0, end; (end = c.Head.find("\r\n", begin)) != std::string::npos; begin = end + 2) {
            const std::string line = c.Head.substr(begin, end + 2 - begin);
            if (!line.starts_with("Bcc:")) {
                EXPECT_THAT(header, HasSubstr("\r\n" + line));
            }
        }
        std::string lower = header;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_THAT(lower, Not(HasSubstr("\r\nbcc:")));
    }
}

// Where the library cannot write what a field names so that it reads back the same, the send fails before any data,
// and the logging module learns why.
TEST(SendSMTPMailRecipients, AnAddressThatWouldNotReadBackFailsTheSend) {
    const struct {
        std::string Name, Field;
    } cases[] = {
        {"a closing bracket for an opening one", "To: a@example.org, \"Meier; Hans\" >m@example.org>\r\n"},
    };
    TRecordedLog log;
    const TLoadedDll dll;
    TLoopbackSmtpServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(dll.Command("SendSMTPMail", LoopbackRequest(server, c.Field, "unreadable").Json()), ORN_FAILED);
        for (const TSmtpSession& session : server.TakeSessions()) EXPECT_FALSE(session.DataEnded);
        EXPECT_THAT(log.Take(), Contains(AllOf(StartsWith("SendException|"),
                                               HasSubstr("Mail message assembly failed with error 1"))));
        ORN_EXPORT(dll, DeleteDLLMessages)();
    }
}

// Dovecot's submission service in its default setup holds to RFC 5321's grammar of MAIL and RCPT, which allows no
// blank after the colon; it hands what it takes on to the keeper of the private Postfix.
TEST(SendSMTPMailToDovecot, SubmissionServiceTakesTheMail) {
    const TLoadedDll dll;
    TSendRequest request = LoginRequest("dovecot", "submission");
    request.Mail =
        "From: anna@example.org\r\nTo: bert@example.com\r\nCc: carla@example.net\r\n"
        "Subject: through Dovecot\r\n\r\nText\r\n";
    ASSERT_EQ(dll.Command("SendSMTPMail", request.Json()), ORN_OK);
    const auto arrival = Servers().ArrivalOf("through Dovecot");
    EXPECT_EQ(Paths(arrival.Envelope),
              (std::vector<std::string>{"anna@example.org", "bert@example.com", "carla@example.net"}))
        << arrival.Envelope;
    EXPECT_EQ(arrival.People, "from: anna@example.org\nto: bert@example.com\ncc: carla@example.net\n");
}

}  // namespace
}  // namespace orn::test
