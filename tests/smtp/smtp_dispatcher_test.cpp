#include <gtest/gtest.h>

#include "mime/streams.h"
#include "platform/runtime/text.h"
#include "smtp/smtp_dispatcher.h"
#include "tests/support/logged_messages.h"
#include "tests/support/scripted_transport.h"

namespace orn {
namespace {

using test::C;
using test::kHandshake;
using test::S;
using test::TakeLoggedMessages;
using test::TDialogue;
using test::TScriptedServer;
using test::TStep;

TStep Data(std::string bytes) { return {TStep::Client, std::move(bytes)}; }

constexpr char kMail[] = "From: anna@example.org\r\nTo: bert@example.com\r\nSubject: Hi\r\n\r\nHello\r\n";

struct TDispatchCase {
    std::string Name;
    std::function<void(TOrnMailGenericAccount&)> Setup;
    TDialogue Script;
    bool Sent;
    std::string Endpoint;
};

TOrnMailGenericAccount Account() {
    TOrnMailGenericAccount account;
    account.FMailAdress = u"anna@example.org";
    account.FHost = u"mail.example.org";
    account.FPort = 2525;
    account.FUsername = u"anna";
    account.SetPassword(u"geheim");
    account.FSASL_Authentification = true;
    return account;
}

// The server's part of a mail that goes through, after the greeting.
TDialogue Delivery() {
    return {C("MAIL FROM:<anna@example.org>"),
            S("250 ok"),
            C("RCPT TO:<bert@example.com>"),
            S("250 ok"),
            C("DATA"),
            S("354 go"),
            Data(""),
            S("250 queued"),
            C("QUIT"),
            S("221 bye")};
}

TEST(SmtpDispatcher, AccountToClient) {
    const std::vector<TDispatchCase> cases = {
        {"STARTTLS on port 0 goes to 587 and logs in under TLS",
         [](auto& account) {
             account.FPort = 0;
             account.FTLSMode = mtmStartTLS;
         },
         TDialogue{S("220 hi"), C("EHLO example.org"), S("250-hi"), S("250 STARTTLS"), C("STARTTLS"), S("220 go"),
                   kHandshake, C("EHLO example.org"), S("250-hi"), S("250 AUTH PLAIN"),
                   C("AUTH PLAIN YW5uYQBhbm5hAGdlaGVpbQ=="), S("235 ok")} +
             Delivery(),
         true, "mail.example.org:587"},
        {"implicit TLS keeps its port", [](auto& account) { account.FTLSMode = mtmImplicit; },
         TDialogue{kHandshake, S("220 hi"), C("EHLO example.org"), S("250 hi")} + Delivery(), true,
         "mail.example.org:2525"},
        {"without the switch no AUTH, though PLAIN is offered", [](auto& a) { a.FSASL_Authentification = false; },
         TDialogue{S("220 hi"), C("EHLO example.org"), S("250-hi"), S("250 AUTH PLAIN")} + Delivery(), true,
         "mail.example.org:2525"},
        {"no common mechanism, no PLAIN: no mail", nullptr,
         TDialogue{S("220 hi"), C("EHLO example.org"), S("250-hi"), S("250 AUTH CRAM-MD5"), C("QUIT"), S("221 bye")},
         false, "mail.example.org:2525"},
        {"CRAM-MD5 when switched on", [](auto& account) { account.FSASL_Cram_MD5 = true; },
         TDialogue{S("220 hi"), C("EHLO example.org"), S("250-hi"), S("250 AUTH CRAM-MD5"), C("AUTH CRAM-MD5"),
                   S("334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+"),
                   C("YW5uYSA5MmI4YTY0MWM0ODRhMTZiNWI3MzI2OWVhZDMxMjNmNA=="), S("235 ok")} +
             Delivery(),
         true, "mail.example.org:2525"},
        {"address without @: the local host name", [](auto& account) { account.FMailAdress = u"anna"; },
         TDialogue{S("220 hi"), C("EHLO localhost.test"), S("250 hi")} + Delivery(), true, "mail.example.org:2525"},
        {"recipient refused: RSET, then QUIT", nullptr,
         TDialogue{S("220 hi"), C("EHLO example.org"), S("250 hi"), C("MAIL FROM:<anna@example.org>"), S("250 ok"),
                   C("RCPT TO:<bert@example.com>"), S("550 unknown"), C("RSET"), S("250 ok"), C("QUIT"), S("221 bye")},
         false, "mail.example.org:2525"},
        {"hang-up at the end of the data", nullptr,
         TDialogue{S("220 hi"), C("EHLO example.org"), S("250 hi"), C("MAIL FROM:<anna@example.org>"), S("250 ok"),
                   C("RCPT TO:<bert@example.com>"), S("250 ok"), C("DATA"), S("354 go"), Data(""), test::kHangUp},
         false, "mail.example.org:2525"},
        {"a MAPI account is refused before connecting",
         [](auto& account) { account.FProtocolKind = ums_Simple; },
         {},
         false,
         ""},
        {"an unknown TLS mode is refused before connecting",
         [](auto& account) { account.FTLSMode = static_cast<TMailTLSMode>(3); },
         {},
         false,
         ""},
    };
    for (const TDispatchCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedServer server(c.Script);
        SmtpTransportFactory() = [&] { return server.Transport(); };
        TOrnMailGenericAccount account = Account();
        if (c.Setup) c.Setup(account);
        TOrnMailMessage message;
        TAnsiStringMIMEStream source{std::string(kMail)};
        ASSERT_EQ(message.ParseMessage(&source, u"", u"", mpoStoreStream | mpoLoadData | mpoCalcDataSize), 0);

        EXPECT_EQ(TOrnMailSmtpDispatcher::SendMail(account, message), c.Sent);
        EXPECT_EQ(server.Endpoint, c.Endpoint);
        // The data's bytes are the assembler's; the dialogue around them must be as scripted.
        TDialogue record;
        for (TStep step : server.Record()) {
            if (step.Kind == TStep::Client && step.Bytes.find("Subject: Hi") != std::string::npos) step.Bytes.clear();
            if (step.Kind != TStep::Client || !step.Bytes.empty() ||
                (!record.empty() && record.back().Kind != TStep::Client)) {
                record.push_back(step);
            }
        }
        EXPECT_EQ(test::ToText(record), test::ToText(c.Script));
        for (const std::string& line : TakeLoggedMessages()) EXPECT_EQ(line.find("geheim"), std::string::npos);
    }
    SmtpTransportFactory() = nullptr;
}

// Success only after the 250 for the end of the data: whatever else the server does at any step before it fails the
// mail.
TEST(SmtpDispatcher, EveryStepCanFailTheMail) {
    const TDialogue full{S("220 hi"),
                         S("250-hi\r\n250-STARTTLS\r\n250 AUTH PLAIN"),
                         S("220 go"),
                         kHandshake,
                         S("250-hi\r\n250 AUTH PLAIN"),
                         S("235 ok"),
                         S("250 ok"),
                         S("250 ok"),
                         S("354 go"),
                         S("250 queued"),
                         S("221 bye")};
    const size_t quit = full.size() - 1;
    for (size_t step = 0; step < full.size(); ++step) {
        if (full[step].Kind != TStep::Server) continue;
        for (const TStep& fault : {S("554 no"), test::kStall, test::kHangUp}) {
            SCOPED_TRACE("step " + std::to_string(step) + ": " + test::ToText({fault}));
            TDialogue script = full;
            script[step] = fault;
            TScriptedServer server(script);
            SmtpTransportFactory() = [&] { return server.Transport(); };
            TOrnMailGenericAccount account = Account();
            account.FTLSMode = mtmStartTLS;
            TOrnMailMessage message;
            TAnsiStringMIMEStream source{std::string(kMail)};
            ASSERT_EQ(message.ParseMessage(&source, u"", u"", mpoStoreStream | mpoLoadData | mpoCalcDataSize), 0);
            // A QUIT that goes wrong cannot undo a delivery.
            EXPECT_EQ(TOrnMailSmtpDispatcher::SendMail(account, message), step == quit);
        }
    }
    SmtpTransportFactory() = nullptr;
}

TEST(SmtpDispatcher, RefusedAccountLandsInTheMessageLog) {
    TakeLoggedMessages();
    TScriptedServer server({});
    SmtpTransportFactory() = [&] { return server.Transport(); };
    TOrnMailGenericAccount account = Account();
    account.FProtocolKind = ums_OAUTH2;
    TOrnMailMessage message;
    EXPECT_FALSE(TOrnMailSmtpDispatcher::SendMail(account, message));
    EXPECT_EQ(TakeLoggedMessages(),
              (std::vector<std::string>{"DLLM_ERROR Fehler - Der Account ist nicht für SMTP paramametrisiert worden.",
                                        "DLLM_ERROR Funktion wurde fehlerhaft durchgeführt."}));
    SmtpTransportFactory() = nullptr;
}

}  // namespace
}  // namespace orn
