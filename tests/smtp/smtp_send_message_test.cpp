#include <gtest/gtest.h>

#include "mime/streams.h"
#include "platform/runtime/text.h"
#include "smtp/smtp_client.h"
#include "tests/support/scripted_transport.h"

namespace orn {
namespace {

using test::S;
using test::TDialogue;
using test::TScriptedServer;
using test::TStep;

constexpr char kMail[] =
    "Sender: office@example.org\r\nFrom: Anna <anna@example.org>\r\n"
    "To: friends: carl@example.net, dora@example.net;, bert@example.com\r\nCc: fred@example.com\r\n"
    "Bcc: eve@example.net\r\nSubject: Hi\r\n\r\nHello\r\n.\r\n";

// A server that takes everything, and what the client said to it.
struct TRun {
    std::vector<std::string> Envelope;  // MAIL and RCPT lines
    std::string Data;
    int32_t ErrorCode = 0;
};

// The server's go-ahead for the data comes after MAIL and as many RCPT as the mail has recipients.
template <class Work>
TRun Deliver(Work&& work, size_t recipients = 5) {
    TDialogue script{S("220 hi"), S("250 hello")};
    for (int i = 0; i < 10; ++i) script.push_back(S("250 ok"));
    script[3 + recipients] = S("354 go");
    TScriptedServer server(script + TDialogue{S("250 queued"), S("221 bye")});
    TSmtpProtocolClient client(server.Transport());
    TRun run;
    try {
        client.Open();
        work(client);
    } catch (const ESecurityPackError& error) {
        run.ErrorCode = error.ErrorCode;
    }
    std::string said;
    for (const TStep& step : server.Record()) {
        if (step.Kind == TStep::Client) said += step.Bytes;
    }
    const std::u16string text = Widen(said);
    for (const std::u16string_view line : SplitLines(text)) {
        if (StartsText(line, u"MAIL ") || StartsText(line, u"RCPT ")) run.Envelope.push_back(Narrow(line));
    }
    if (const size_t data = said.find("DATA\r\n"); data != std::string::npos) run.Data = said.substr(data + 6);
    return run;
}

const std::vector<std::string> kEnvelope = {"MAIL FROM:<office@example.org>", "RCPT TO:<bert@example.com>",
                                            "RCPT TO:<carl@example.net>",     "RCPT TO:<dora@example.net>",
                                            "RCPT TO:<fred@example.com>",     "RCPT TO:<eve@example.net>"};

TEST(SmtpSendMessage, MessageGivesEnvelopeWithGroupMembers) {
    TMimeMessage message(true, u"");
    TAnsiStringMIMEStream source{std::string(kMail)};
    ASSERT_EQ(message.ParseMessage(&source, u"", u"", mpoStoreStream | mpoLoadData | mpoCalcDataSize), 0);
    const TRun run = Deliver([&](TSmtpProtocolClient& client) { client.Send(message); });
    EXPECT_EQ(run.ErrorCode, 0);
    EXPECT_EQ(run.Envelope, kEnvelope);
    EXPECT_EQ(run.Data.find("eve@example.net"), std::string::npos);
    EXPECT_NE(run.Data.find("\r\n\r\nHello\r\n..\r\n"), std::string::npos) << run.Data;
    EXPECT_TRUE(run.Data.ends_with("\r\n.\r\n"));
}

TEST(SmtpSendMessage, MessageWithoutOriginatorHasEmptyReversePath) {
    TMimeMessage message(true, u"");
    TAnsiStringMIMEStream source{std::string("To: bert@example.com\r\n\r\nx\r\n")};
    ASSERT_EQ(message.ParseMessage(&source, u"", u"", mpoStoreStream | mpoLoadData | mpoCalcDataSize), 0);
    const TRun run = Deliver([&](TSmtpProtocolClient& client) { client.Send(message); });
    EXPECT_EQ(run.Envelope, (std::vector<std::string>{"MAIL FROM:<>", "RCPT TO:<bert@example.com>"}));
}

TEST(SmtpSendMessage, StreamGivesEnvelopeFromItsHeader) {
    TMemoryStream stream{TSharedBytes(std::string(kMail))};
    const TRun run = Deliver([&](TSmtpProtocolClient& client) { client.Send(stream); });
    EXPECT_EQ(run.ErrorCode, 0);
    EXPECT_EQ(run.Envelope, kEnvelope);
    EXPECT_TRUE(run.Data.starts_with("Sender: office@example.org\r\nFrom: Anna <anna@example.org>\r\nTo: friends:"));
    EXPECT_EQ(run.Data.find("eve@example.net"), std::string::npos);
}

// A mail may repeat a field; every field of a name counts, in the order of the header, in both forms that find the
// envelope in the mail.
// A mailbox named again, here in Bcc with its domain in capitals, gets no second RCPT.
TEST(SmtpSendMessage, EveryFieldOfANameGivesRecipients) {
    const std::string mail =
        "From: anna@example.org\r\nTo: one@example.com\r\nCc: c1@example.com\r\nTo: two@example.com\r\n"
        "CC: c2@example.com\r\nBcc: b1@example.com\r\nbcc: b2@example.com, one@EXAMPLE.COM\r\nSubject: Hi\r\n\r\n"
        "Hello\r\n";
    const std::vector<std::string> envelope = {"MAIL FROM:<anna@example.org>", "RCPT TO:<one@example.com>",
                                               "RCPT TO:<two@example.com>",    "RCPT TO:<c1@example.com>",
                                               "RCPT TO:<c2@example.com>",     "RCPT TO:<b1@example.com>",
                                               "RCPT TO:<b2@example.com>"};
    TMimeMessage message(true, u"");
    TAnsiStringMIMEStream source{std::string(mail)};
    ASSERT_EQ(message.ParseMessage(&source, u"", u"", mpoStoreStream | mpoLoadData | mpoCalcDataSize), 0);
    const TRun parsed = Deliver([&](TSmtpProtocolClient& client) { client.Send(message); }, 6);
    EXPECT_EQ(parsed.Envelope, envelope);
    // The header keeps both To and both Cc fields.
    EXPECT_NE(parsed.Data.find("To: one@example.com\r\n"), std::string::npos) << parsed.Data;
    EXPECT_NE(parsed.Data.find("To: two@example.com\r\n"), std::string::npos) << parsed.Data;
    EXPECT_NE(parsed.Data.find("CC: c2@example.com\r\n"), std::string::npos) << parsed.Data;
    EXPECT_EQ(parsed.Data.find("b2@example.com"), std::string::npos) << parsed.Data;

    TMemoryStream stream{TSharedBytes(std::string(mail))};
    const TRun streamed = Deliver([&](TSmtpProtocolClient& client) { client.Send(stream); }, 6);
    EXPECT_EQ(streamed.Envelope, envelope);
    EXPECT_EQ(streamed.Data.find("b2@example.com"), std::string::npos) << streamed.Data;
}

// A message built by a component of the caller's own: the envelope comes from the text it writes.
class TWrittenMail : public TPackSimpleMessage {
public:
    void SaveToStream(TStream& Stream) const override { Stream.WriteBuffer(kMail); }
};

TEST(SmtpSendMessage, SimpleMessageAndLinesGoAsTheyAreWritten) {
    const TRun simple = Deliver([](TSmtpProtocolClient& client) { client.Send(TWrittenMail()); });
    EXPECT_EQ(simple.ErrorCode, 0);
    EXPECT_EQ(simple.Envelope, kEnvelope);
    EXPECT_TRUE(simple.Data.starts_with("Sender: office@example.org\r\n")) << simple.Data;
    EXPECT_EQ(simple.Data.find("eve@example.net"), std::string::npos);

    const TRun lines = Deliver(
        [](TSmtpProtocolClient& client) {
            client.Send(u"anna@example.org", {TStringItem(u"bert@example.com")},
                        TStringList{TStringItem(u"Bcc: eve@example.net"), TStringItem(u"Subject: Hi"), TStringItem(u""),
                                    TStringItem(u".")});
        },
        1);
    EXPECT_EQ(lines.ErrorCode, 0);
    EXPECT_EQ(lines.Envelope, (std::vector<std::string>{"MAIL FROM:<anna@example.org>", "RCPT TO:<bert@example.com>"}));
    EXPECT_EQ(lines.Data, "Subject: Hi\r\n\r\n..\r\n.\r\n");
}

// A stream that reads forward only, as from a pipe.
class TForwardOnly : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        if (Offset != 0 || Origin != soCurrent) throw EStreamError(u"The stream cannot seek");
        return TMemoryStream::Seek(Offset, Origin);
    }
};

TEST(SmtpSendMessage, StreamThatCannotGoBackToItsHeaderSendsNothing) {
    for (const bool envelopeGiven : {false, true}) {
        TForwardOnly stream{TSharedBytes(std::string(kMail))};
        const TRun run = Deliver([&](TSmtpProtocolClient& client) {
            if (envelopeGiven) {
                client.Send(u"anna@example.org", {TStringItem(u"bert@example.com")}, stream);
            } else {
                client.Send(stream);
            }
        });
        EXPECT_EQ(run.ErrorCode, 0x27803);
        EXPECT_TRUE(run.Envelope.empty());
    }
}

TEST(SmtpSendMessage, StreamWithoutUsableOriginatorOrRecipients) {
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"To: bert@example.com\r\n\r\nx", kErrorNoOriginator},
        {"From: a@example.org, b@example.org\r\nTo: bert@example.com\r\n\r\nx", kErrorMultipleOriginators},
        {"From: a@example.org\r\nSubject: none\r\n\r\nx", kErrorNoOriginator},
    };
    for (const auto& [mail, code] : cases) {
        SCOPED_TRACE(mail);
        TMemoryStream stream{TSharedBytes(std::string(mail))};
        const TRun run = Deliver([&](TSmtpProtocolClient& client) { client.Send(stream); });
        EXPECT_EQ(run.ErrorCode, code);
        EXPECT_TRUE(run.Envelope.empty());
    }
}

}  // namespace
}  // namespace orn
