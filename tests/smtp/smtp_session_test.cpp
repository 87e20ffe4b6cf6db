/*
 * Plays the SMTP client against a scripted server and compares the recorded dialogue with what was
 * expected. A table case holds a client setup, the script and the expected error; Check runs it
 * through Play, which opens, logs in, closes and returns the record with the error it caught.
 * Greeting and kQuit supply the usual beginning and end, so that a case spells out only what lies
 * between. Tests that look at single commands or at the client's properties drive the client
 * themselves.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/runtime/base64.h"
#include "platform/runtime/text.h"
#include "smtp/smtp_client.h"
#include "tests/support/scripted_transport.h"

namespace orn {
namespace {

using test::C;
using test::kHandshake;
using test::S;
using test::TDialogue;
using test::TScriptedServer;
using test::TStep;

// The responses belong to the user name and password that Play sets, and kCramResponse to this one
// challenge as well; a change to any of these means computing them anew. The client sends
// kPlainLong first and kPlainShort only after a refusal.
constexpr char kCramChallenge[] = "PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+";
constexpr char kCramResponse[] = "YW5uYSA5MmI4YTY0MWM0ODRhMTZiNWI3MzI2OWVhZDMxMjNmNA==";
constexpr char kPlainLong[] = "YW5uYQBhbm5hAGdlaGVpbQ==";
constexpr char kPlainShort[] = "AGFubmEAZ2VoZWlt";

// The greeting and an EHLO reply with these extensions.
TDialogue Greeting(std::vector<std::string> extensions) {
    // This is the EHLO of a client whose Domain was not set; cases that set one write out their
    // own opening.
    TDialogue dialogue{S("220 mail.example.org ESMTP"), C("EHLO localhost.test")};
    if (extensions.empty()) return dialogue + TDialogue{S("250 mail.example.org")};
    dialogue.push_back(S("250-mail.example.org"));
    for (size_t i = 0; i < extensions.size(); ++i) {
        // A hyphen after the code says that more lines follow, a space marks the last:
        // {"STARTTLS", "AUTH PLAIN"} gives "250-STARTTLS" and then "250 AUTH PLAIN".
        dialogue.push_back(S((i + 1 < extensions.size() ? "250-" : "250 ") + extensions[i]));
    }
    return dialogue;
}

// Ends the scripts in which the connection still stands after the login or its failure; after a
// hang-up there is no QUIT to expect.
const TDialogue kQuit{C("QUIT"), S("221 bye")};

// The defaults describe success: no special setup, and both codes zero as in a TOutcome when
// nothing was thrown. An empty Message is not compared.
struct TSessionCase {
    std::string Name;
    std::function<void(TSmtpProtocolClient&)> Setup;
    TDialogue Script;
    int32_t ErrorCode = 0;
    int32_t SupplErrorCode = 0;
    std::u16string Message = {};
};

struct TOutcome {
    std::string Record;
    int32_t ErrorCode = 0;
    int32_t SupplErrorCode = 0;
    std::u16string Message;
};

// As the dispatcher drives the client: open, log in, and QUIT while the connection stands.
TOutcome Play(const TSessionCase& c, TCertificateValidityReason faults = {}) {
    TScriptedServer server(c.Script);
    server.CertificateFaults = faults;
    TSmtpProtocolClient client(server.Transport());
    client.SetAddress(u"mail.example.org");
    client.SetOnCertificateValidate([&](TTlsSocketClient&, const TX509Certificate& certificate,
                                        TCertificateValidity& validity, TCertificateValidityReason& reason) {
        reason = certificate.Validate(u"mail.example.org");
        if (reason.empty()) validity = cvOk;
    });
    // Set before Setup runs, so that a case can replace or clear them.
    client.Username = u"anna";
    client.Password = u"geheim";
    if (c.Setup) c.Setup(client);
    TOutcome outcome;
    try {
        client.Open();
        client.Login();
    } catch (const ESecurityPackError& error) {
        outcome = {{}, error.ErrorCode, error.SupplErrorCode, error.Message()};
    }
    // A refused command leaves the client active, so QUIT follows; a lost connection does not. The
    // record is taken only afterwards, or QUIT would be missing from it.
    if (client.Active()) client.Close(false);
    outcome.Record = test::ToText(server.Record());
    return outcome;
}

void Check(const std::vector<TSessionCase>& cases) {
    for (const TSessionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TOutcome outcome = Play(c);
        // The whole dialogue is compared, so a command too many fails the case just as a missing
        // one does.
        EXPECT_EQ(outcome.Record, test::ToText(c.Script));
        EXPECT_EQ(outcome.ErrorCode, c.ErrorCode) << Narrow(outcome.Message);
        EXPECT_EQ(outcome.SupplErrorCode, c.SupplErrorCode);
        if (!c.Message.empty()) {
            EXPECT_EQ(Narrow(outcome.Message), Narrow(c.Message));
        }
    }
}

const auto kStartTls = [](TSmtpProtocolClient& client) { client.UseSSL = true; };
const auto kImplicit = [](TSmtpProtocolClient& client) {
    client.UseSSL = true;
    client.SSLMode = smImplicit;
};

// Only some refusals of EHLO lead to HELO: 500 and 502 do, 421 and 550 do not, and 550 is reported
// as a refused domain. If HELO fails as well, its own code is reported: EHLO 500 followed by HELO
// 502 gives 502.
TEST(SmtpSession, GreetingAndHello) {
    // The domain with a line break must fail before anything is written: the record goes from the
    // greeting straight to QUIT, and the RSET hidden in the name never goes out as a command.
    Check({
        {"EHLO refused, HELO without extensions: no login", nullptr,
         TDialogue{S("220 hi"), C("EHLO localhost.test"), S("502 no"), C("HELO localhost.test"), S("250 ok")} + kQuit},
        {"EHLO 421 is no reason for HELO", nullptr,
         TDialogue{S("220 hi"), C("EHLO localhost.test"), S("421 busy")} + kQuit, kErrorUnacceptedReply, 421,
         u"Unaccepted server reply for command EHLO localhost.test"},
        {"domain refused", [](auto& client) { client.Domain = u"example.org"; },
         TDialogue{S("220 hi"), C("EHLO example.org"), S("550 who")} + kQuit, kErrorUnacceptedDomain, 550},
        {"HELO refused too", nullptr,
         TDialogue{S("220 hi"), C("EHLO localhost.test"), S("500 no"), C("HELO localhost.test"), S("502 no")} + kQuit,
         kErrorUnacceptedReplyCode, 502},
        {"greeting other than 220", nullptr, TDialogue{S("554 go away")} + kQuit, kErrorUnacceptedReply, 554,
         u"Unaccepted server reply code 554"},
        {"hang-up instead of a greeting", nullptr, TDialogue{test::kHangUp}, kErrorConnectionLost},
        {"stall instead of a greeting", nullptr, TDialogue{test::kStall} + kQuit, kErrorConnectionTimeout},
        {"no AUTH announced: no login and no error", nullptr, Greeting({"PIPELINING", "8BITMIME"}) + kQuit},
        {"a line break in the domain is refused", [](auto& client) { client.Domain = u"a\r\nRSET"; },
         TDialogue{S("220 hi")} + kQuit, kErrorInvalidCommand},
    });
}

// A SASL mechanism common to both sides goes before PLAIN and LOGIN. A refused PLAIN is tried once
// more in its other form, while a refused NTLM ends the login. The server's code, 535 here, comes
// back in SupplErrorCode, and the messages quote the command without the credentials.
TEST(SmtpSession, Authentication) {
    // The password of 60 letters encodes to 60 / 3 * 4 = 80 characters, which must stay on one
    // line: a Base64 encoder that wraps at 76, as for mail bodies, would break the dialogue.
    Check({
        {"SASL picks CRAM-MD5 from AUTH LOGIN PLAIN CRAM-MD5", nullptr,
         Greeting({"AUTH LOGIN PLAIN CRAM-MD5"}) +
             TDialogue{C("AUTH CRAM-MD5"), S(std::string("334 ") + kCramChallenge), C(kCramResponse), S("235 ok")} +
             kQuit},
        {"without CRAM-MD5 in the client's list, PLAIN", [](auto& c) { c.SetSASLMechanism(u"cram-md5", false); },
         Greeting({"AUTH LOGIN PLAIN CRAM-MD5"}) + TDialogue{C(std::string("AUTH PLAIN ") + kPlainLong), S("235 ok")} +
             kQuit},
        {"PLAIN refused twice", nullptr,
         Greeting({"AUTH PLAIN"}) +
             TDialogue{C(std::string("AUTH PLAIN ") + kPlainLong), S("535 no"),
                       C(std::string("AUTH PLAIN ") + kPlainShort), S("535 no")} +
             kQuit,
         kErrorAuthenticationFailed, 535,
         u"User authentication failed: User authentication failed: Unaccepted server reply for command AUTH PLAIN"},
        {"PLAIN accepted the second time", nullptr,
         Greeting({"AUTH PLAIN"}) +
             TDialogue{C(std::string("AUTH PLAIN ") + kPlainLong), S("535 no"),
                       C(std::string("AUTH PLAIN ") + kPlainShort), S("235 ok")} +
             kQuit},
        {"LOGIN with a long password on one line", [](auto& c) { c.Password = std::u16string(60, u'x'); },
         Greeting({"AUTH LOGIN"}) +
             TDialogue{C("AUTH LOGIN"), S("334 VXNlcm5hbWU6"), C("YW5uYQ=="), S("334 UGFzc3dvcmQ6"),
                       C("eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4"),
                       S("235 ok")} +
             kQuit},
        {"user names beyond Latin-1 go as UTF-8", [](auto& c) { c.Username = u"\u0141ukasz"; },
         Greeting({"AUTH LOGIN"}) +
             TDialogue{C("AUTH LOGIN"), S("334 VXNlcm5hbWU6"), C("xYF1a2Fzeg=="), S("334 UGFzc3dvcmQ6"), C("Z2VoZWlt"),
                       S("235 ok")} +
             kQuit},
        {"LOGIN password refused names no credential", nullptr,
         Greeting({"AUTH LOGIN"}) +
             TDialogue{C("AUTH LOGIN"), S("334 VXNlcm5hbWU6"), C("YW5uYQ=="), S("334 UGFzc3dvcmQ6"), C("Z2VoZWlt"),
                       S("535 no")} +
             kQuit,
         kErrorUnacceptedReply, 535, u"User authentication failed: Unaccepted server reply for command AUTH LOGIN"},
        {"NTLM by priority", [](auto& c) { c.SetSASLMechanismPriority(u"NTLM", 5); },
         Greeting({"AUTH DIGEST-MD5 NTLM"}) +
             TDialogue{C("AUTH NTLM TlRMTVNTUAABAAAAB4IIoAAAAAAAAAAAAAAAAAAAAAA="), S("535 no")} + kQuit,
         kErrorUnacceptedReply, 535},
        {"no common mechanism and no PLAIN or LOGIN",
         [](auto& c) {
             // With these off, the server's CRAM-MD5 has no counterpart, and it offers neither
             // PLAIN nor LOGIN, so the login fails before any AUTH is sent.
             for (const auto name : {u"DIGEST-MD5", u"CRAM-MD5", u"NTLM"}) c.SetSASLMechanism(name, false);
         },
         Greeting({"AUTH CRAM-MD5"}) + kQuit, kErrorNoCommonMechanism, 0,
         u"User authentication failed: No SASL mechanisms supported by both the client and the server"},
        {"PLAIN without a user name: nothing", [](auto& c) { c.Username.clear(); }, Greeting({"AUTH PLAIN"}) + kQuit},
        {"authentication switched off", [](auto& c) { c.AllowAuthentication = false; },
         Greeting({"AUTH PLAIN CRAM-MD5"}) + kQuit},
        {"a server that never stops asking", nullptr,
         [] {
             // The client answers the real challenge and then nine "334 more" with empty lines.
             // The tenth "334 more", the eleventh challenge in all, gets no answer but the error,
             // and QUIT follows.
             TDialogue script =
                 Greeting({"AUTH CRAM-MD5"}) +
                 TDialogue{C("AUTH CRAM-MD5"), S(std::string("334 ") + kCramChallenge), C(kCramResponse)};
             for (int i = 0; i < 9; ++i) script = script + TDialogue{S("334 more"), C("")};
             return script + TDialogue{S("334 more")} + kQuit;
         }(),
         kErrorTooManyChallenges, 0},
    });
}

// DIGEST-MD5 holds the login for done only once the server has proved that it knows the password; a server that
// cannot, or that says yes without proof, fails the login, and the exchange is cancelled before QUIT.
TEST(SmtpSession, DigestMd5WantsTheServersProof) {
    const std::string challenge =
        "334 " + Base64Encode(R"(realm="example.org",nonce="OA6MG9tEQGm2hh",qop="auth",algorithm=md5-sess)");
    for (const auto& [name, proof] : {std::pair{"wrong proof", "334 " + Base64Encode("rspauth=0123456789abcdef")},
                                      std::pair{"success without proof", std::string("235 ok")}}) {
        SCOPED_TRACE(name);
        // The script lists the server's lines only. A DIGEST-MD5 response contains a random value
        // of the client's, so it cannot be written down beforehand; the client's side is taken
        // from the record below.
        TScriptedServer server(Greeting({"AUTH DIGEST-MD5"}) +
                               TDialogue{S(challenge), S(proof), S("501 cancelled"), S("221 bye")});
        TSmtpProtocolClient client(server.Transport());
        client.SetAddress(u"mail.example.org");
        client.Username = u"anna";
        client.Password = u"geheim";
        client.Open();
        try {
            client.Login();
            FAIL();
        } catch (const ESaslError& error) {
            EXPECT_EQ(error.ErrorCode, kErrorSaslServerNotAuthentic);
        }
        client.Close(false);
        std::vector<std::string> said;
        for (const TStep& step : server.Record()) {
            if (step.Kind == TStep::Client) said.push_back(step.Bytes);
        }
        // The five are EHLO, AUTH, the response, the cancelling "*" and QUIT. An assertion that
        // ends the test is needed, as the lines below index into the list.
        ASSERT_EQ(said.size(), 5u);
        EXPECT_EQ(said[1], "AUTH DIGEST-MD5\r\n");
        EXPECT_TRUE(
            Base64Decode(said[2]).starts_with(R"(username="anna",realm="example.org",nonce="OA6MG9tEQGm2hh",)"));
        // The host in digest-uri comes from the client's address, not from the realm, which is
        // example.org here.
        EXPECT_NE(Base64Decode(said[2]).find(R"(digest-uri="smtp/mail.example.org")"), std::string::npos);
        EXPECT_EQ(said[3], "*\r\n");
        EXPECT_EQ(said[4], "QUIT\r\n");
    }
}

// What was announced before the handshake counts for nothing after it: the client repeats EHLO,
// and in the first case uses PLAIN from the second reply although CRAM-MD5 stood in the first.
TEST(SmtpSession, Tls) {
    // STARTTLS is sent even where the server did not announce it, and a refusal ends the login
    // instead of going on in the clear. Failures up to the end of the handshake give
    // kErrorSslNegotiation, with the cause in SupplErrorCode. The forged 250 arrives in one piece
    // with the 220 and must not pass for a reply under TLS.
    Check({
        {"STARTTLS, extensions read anew, mechanisms from before forgotten", kStartTls,
         Greeting({"STARTTLS", "AUTH CRAM-MD5"}) + TDialogue{C("STARTTLS"), S("220 go"), kHandshake} +
             TDialogue{C("EHLO localhost.test"), S("250-mail.example.org"), S("250 AUTH PLAIN")} +
             TDialogue{C(std::string("AUTH PLAIN ") + kPlainLong), S("235 ok")} + kQuit},
        {"a mechanism announced only in the clear is not tried under TLS", kStartTls,
         Greeting({"STARTTLS", "AUTH CRAM-MD5"}) + TDialogue{C("STARTTLS"), S("220 go"), kHandshake} +
             TDialogue{C("EHLO localhost.test"), S("250-mail.example.org"), S("250 AUTH NTLM")} +
             TDialogue{C("AUTH NTLM TlRMTVNTUAABAAAAB4IIoAAAAAAAAAAAAAAAAAAAAAA="), S("535 no")} + kQuit,
         kErrorUnacceptedReply, 535},
        {"STARTTLS refused: no credential in the clear", kStartTls,
         Greeting({"AUTH PLAIN"}) + TDialogue{C("STARTTLS"), S("502 no")} + kQuit, kErrorSslNegotiation,
         kErrorUnacceptedReply, u"Server cannot perform SSL negotiation due to error 165889"},
        {"bytes behind the go-ahead fail the handshake", kStartTls,
         Greeting({"STARTTLS", "AUTH PLAIN"}) + TDialogue{C("STARTTLS"), {TStep::Server, "220 go\r\n250 forged\r\n"}},
         kErrorSslNegotiation, kErrorTlsFailure},
        {"hang-up after the handshake", kStartTls,
         Greeting({"STARTTLS"}) +
             TDialogue{C("STARTTLS"), S("220 go"), kHandshake, C("EHLO localhost.test"), test::kHangUp},
         kErrorConnectionLost},
        {"implicit TLS: the handshake comes first", kImplicit,
         TDialogue{kHandshake} + Greeting({"AUTH PLAIN"}) +
             TDialogue{C(std::string("AUTH PLAIN ") + kPlainLong), S("235 ok")} + kQuit},
        {"manual STARTTLS is left to the caller",
         [](auto& c) {
             // Although UseSSL is on, this mode makes Open send no STARTTLS; with authentication
             // off too, only QUIT follows the greeting.
             c.UseSSL = true;
             c.SSLMode = smExplicitManual;
             c.AllowAuthentication = false;
         },
         Greeting({"STARTTLS"}) + kQuit},
    });
}

TEST(SmtpSession, RefusedCertificateSendsNothing) {
    for (const auto& faults : {TCertificateValidityReason{vrUnknownCA}, TCertificateValidityReason{vrIdentityMismatch},
                               TCertificateValidityReason{vrOutsideValidityPeriod}}) {
        // The script is the handshake alone, so any EHLO or QUIT sent after the refusal would show
        // up in the record.
        const TOutcome implicit = Play({"implicit", kImplicit, {kHandshake}}, faults);
        EXPECT_EQ(implicit.Record, test::ToText({kHandshake}));
        EXPECT_EQ(implicit.ErrorCode, kErrorCertificateRefused);

        const TDialogue start =
            Greeting({"STARTTLS", "AUTH PLAIN"}) + TDialogue{C("STARTTLS"), S("220 go"), kHandshake};
        const TOutcome explicitly = Play({"STARTTLS", kStartTls, start}, faults);
        EXPECT_EQ(explicitly.Record, test::ToText(start));
        // Under STARTTLS the refusal is wrapped, so kErrorCertificateRefused moves to
        // SupplErrorCode, whereas implicit TLS reports it directly.
        EXPECT_EQ(explicitly.ErrorCode, kErrorSslNegotiation);
        EXPECT_EQ(explicitly.SupplErrorCode, kErrorCertificateRefused);
    }
}

TEST(SmtpSession, ExtensionsAndMechanismList) {
    TScriptedServer server(Greeting({"SIZE 35882577", "8BITMIME", "DSN", "CHUNKING", "BINARYMIME", "auth plain ntlm x",
                                     "AUTH=LOGIN", "ENHANCEDSTATUSCODES", "STARTTLS"}));
    TSmtpProtocolClient client(server.Transport());
    client.Open();
    EXPECT_EQ(client.MaxMessageSize(), 35882577);
    EXPECT_TRUE(client.ExtensionSizeSupported() && client.ExtensionDSNSupported() &&
                client.ExtensionChunkingSupported() && client.ExtensionBinarySupported() &&
                client.ExtensionAuthPlainSupported() && client.ExtensionSASLLoginSupported() &&
                client.ExtensionStatusCodesSupported() && client.ExtensionStartTLSSupported());
    // LOGIN stands only in the "AUTH=LOGIN" line, which does not count as an AUTH announcement of
    // it.
    EXPECT_FALSE(client.ExtensionAuthLoginSupported());
    // PLAIN has a flag of its own and is left out, and so is "x"; "ntlm" keeps the server's lower
    // case.
    EXPECT_EQ(client.ExtSASLMechanisms(), std::vector<std::u16string>{u"ntlm"});
    EXPECT_FALSE(client.SSLActive());

    EXPECT_TRUE(client.GetSASLMechanism(u"digest-md5"));
    client.SetSASLMechanismPriority(u"CRAM-MD5", 7);
    EXPECT_EQ(client.GetSASLMechanismPriority(u"CRAM-MD5"), 7);
    EXPECT_EQ(client.GetSASLMechanismPriority(u"XOAUTH2"), 0);
    // The name was unknown until now, hence the priority 0 above. Setting it adds it to the list,
    // where it is found whatever the case of its letters.
    client.SetSASLMechanism(u"XOAUTH2", true);
    EXPECT_TRUE(client.GetSASLMechanism(u"xoauth2"));
}

}  // namespace
}  // namespace orn
