/*
 * These tests run the SMTP client against a scripted server and compare the whole conversation,
 * both sides of it, with the script. A script is put together from Session (greeting and EHLO
 * answer), an envelope, the message bytes and kQuit. Check plays each case: it sets up the client,
 * opens it, sends one message, closes it and then compares the error code and the record. The dot
 * stuffer is also tested by itself, without a server.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/runtime/text.h"
#include "smtp/message_data.h"
#include "smtp/smtp_client.h"
#include "tests/support/scripted_transport.h"

namespace orn {
namespace {

using test::C;
using test::S;
using test::TDialogue;
using test::TScriptedServer;
using test::TStep;

// A client step of exactly these bytes, line ends written out. Message content needs this, and so
// does a BDAT command, which stands in one step with its chunk.
TStep Data(std::string bytes) { return {TStep::Client, std::move(bytes)}; }

// The start of a conversation up to the end of the EHLO reply. In a multi-line reply "250-" means
// that more follows and "250 " marks the last line. Session({"DSN"}) ends with "250-PIPELINING"
// and "250 DSN", Session({}) with "250 PIPELINING".
TDialogue Session(std::vector<std::string> extensions) {
    TDialogue dialogue{S("220 mail.example.org ESMTP"), C("EHLO localhost.test"), S("250-mail.example.org")};
    // It goes in first, so the list is not empty even for Session({}) and the reply gets its
    // closing "250 " line.
    extensions.insert(extensions.begin(), "PIPELINING");
    for (size_t i = 0; i < extensions.size(); ++i) {
        dialogue.push_back(S((i + 1 < extensions.size() ? "250-" : "250 ") + extensions[i]));
    }
    return dialogue;
}

const TDialogue kQuit{C("QUIT"), S("221 bye")};
// The envelope for the default MailFrom and RcptTo of TTransferCase when no parameters are added.
// Cases with other addresses, or with extensions that add parameters, spell out their own.
const TDialogue kEnvelope{C("MAIL FROM:<anna@example.org>"),
                          S("250 ok"),
                          C("RCPT TO:<bert@example.com>"),
                          S("250 ok"),
                          C("DATA"),
                          S("354 go")};

// One message and the conversation it must produce. The cases are brace-initialised by position,
// so the order of the fields matters, and new ones belong at the end with a default.
struct TTransferCase {
    std::string Name;
    std::string Message;
    TDialogue Script;
    // Runs before the client opens; null leaves the client as Check prepared it.
    std::function<void(TSmtpProtocolClient&)> Setup = nullptr;
    // 0 means that Open and Send must not throw. A cancelled transfer also ends with 0.
    int32_t ErrorCode = 0;
    // Compared only when it is not empty and the client has thrown. It includes the line end, as
    // in "554 spam\r\n".
    std::u16string LastReply = {};
    std::u16string MailFrom = u"anna@example.org";
    std::vector<std::u16string> RcptTo = {u"bert@example.com"};
};

void Check(const std::vector<TTransferCase>& cases) {
    for (const TTransferCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedServer server(c.Script);
        TSmtpProtocolClient client(server.Transport());
        // The expected chunks and progress counts below rest on this size: after a header of 14
        // bytes the counts go on to 1038 and 2062.
        client.SetBinaryChunkSize(1024);
        // Pins the envelope ID, so that the scripts can name it in ENVID. The proposal handed to
        // the event must already have 16 characters.
        client.OnDSNEnvIDGenerate = [](TSmtpProtocolClient&, const TStringList&, std::u16string& id) {
            EXPECT_EQ(id.size(), 16u);
            id = u"fixedEnvelopeId1";
        };
        // Comes after the defaults above, so a case can replace them, and before Open, so its
        // settings hold for the whole session.
        if (c.Setup) c.Setup(client);
        int32_t errorCode = 0;
        try {
            client.Open();
            TMemoryStream message(TSharedBytes(c.Message));
            client.Send(c.MailFrom, TStringList(c.RcptTo.begin(), c.RcptTo.end()), message);
        } catch (const ESecurityPackError& error) {
            // Only ESecurityPackError is turned into a code; an exception of another type leaves
            // Check and fails the test.
            errorCode = error.ErrorCode;
            if (!c.LastReply.empty()) {
                EXPECT_EQ(Narrow(client.LastReply()), Narrow(c.LastReply));
            }
        }
        // This has to come before the record is compared, because the QUIT at the end of most
        // scripts is sent here. The scripts with a hang-up or a cancel have no QUIT.
        if (client.Active()) client.Close(false);
        EXPECT_EQ(errorCode, c.ErrorCode);
        // Comparing the full record also catches commands that were sent without being expected,
        // or left out, even when the error code is right.
        EXPECT_EQ(test::ToText(server.Record()), test::ToText(c.Script));
    }
}

// 55 bytes, of which the header with its blank line takes 48. The numbers in SIZE=55, "BDAT 48"
// and the progress total come from here.
constexpr char kSimple[] = "From: anna@example.org\r\nTo: bert@example.com\r\n\r\nHello\r\n";
// The message has no line that begins with a dot and already ends in CRLF, so only the end marker
// is added.
constexpr char kSimpleData[] = "From: anna@example.org\r\nTo: bert@example.com\r\n\r\nHello\r\n.\r\n";

// Each line that begins with a dot gets one more, so "..two" goes out as "...two", and a lone CR
// or LF becomes CRLF. A last line without an end, such as "end", gets its CRLF before the marker.
// Bcc fields go whatever their case and together with their folded lines, unless RemoveBCC is off;
// dots are doubled either way.
TEST(SmtpTransfer, DataIsDotStuffedWithCrLfEverywhere) {
    Check({
        {"dots begin lines, the header's too, and Bcc fields all go",
         "From: anna@example.org\r\nBcc: carl@example.net,\r\n\tdora@example.net\r\nTo: bert@example.com\r\n"
         ".X-Odd: header\r\nbcc: eve@example.net\r\n\r\n.\r\n..two\r\nend",
         Session({}) + kEnvelope +
             TDialogue{Data("From: anna@example.org\r\nTo: bert@example.com\r\n..X-Odd: header\r\n\r\n..\r\n"
                            "...two\r\nend\r\n.\r\n"),
                       S("250 queued")} +
             kQuit},
        {"LF header and lone CR or LF in the body",
         "From: anna@example.org\nBcc: carl@example.net\nTo: bert@example.com\n\nline\n.\nQUIT\rbare\r.dot\r\n",
         Session({}) + kEnvelope +
             TDialogue{Data("From: anna@example.org\r\nTo: bert@example.com\r\n\r\nline\r\n..\r\nQUIT\r\nbare\r\n"
                            "..dot\r\n.\r\n"),
                       S("250 queued")} +
             kQuit},
        {"a line end cut between two blocks", "\r\n" + std::string(1021, 'x') + "\r\n.\r\n",
         Session({}) + kEnvelope +
             TDialogue{Data("\r\n" + std::string(1021, 'x') + "\r\n..\r\n.\r\n"), S("250 queued")} + kQuit},
        {"a dot at the very start without header processing", ".start\r\n",
         Session({}) + kEnvelope + TDialogue{Data("..start\r\n.\r\n"), S("250 queued")} + kQuit,
         [](auto& client) { client.RemoveBCC = false; }},
        {"Bcc kept when asked", "Bcc: carl@example.net\r\n\r\nx",
         Session({}) + kEnvelope + TDialogue{Data("Bcc: carl@example.net\r\n\r\nx\r\n.\r\n"), S("250 queued")} + kQuit,
         [](auto& client) { client.RemoveBCC = false; }},
        {"no header at all is all header", "Subject: only",
         Session({}) + kEnvelope + TDialogue{Data("Subject: only\r\n.\r\n"), S("250 queued")} + kQuit},
    });
}

// The stuffer passes whole runs of lines through at once, so every place where a block may end must give the same.
TEST(SmtpTransfer, DotStuffingDoesNotDependOnWhereBlocksEnd) {
    // Mixes CRLF, lone CR and lone LF with dots at the start and end of lines, and ends in a lone
    // CR. For instance ".\r\r\n\n" is a line with a dot, ended by the lone CR, and then two empty
    // lines, ended by CRLF and LF.
    const std::string data = ".a\r\n.\r\r\n\n.b\rc\n\r\r..d\r\ne.\r\n\r";
    const std::string expected = "..a\r\n..\r\n\r\n\r\n..b\r\nc\r\n\r\n\r\n...d\r\ne.\r\n\r\n";
    // Each call uses a new stuffer, since it carries state from one block to the next: whether a
    // line has just begun and whether the last byte was a CR.
    const auto stuffed = [](const std::vector<std::string_view>& blocks) {
        std::string out;
        TDotStuffer stuffer([&](std::string_view bytes) { out += bytes; });
        for (const std::string_view block : blocks) stuffer.Write(block);
        // The text ends with a line end, so the marker needs no CRLF in front. The final lone CR
        // must count as a complete line end here.
        EXPECT_EQ(stuffer.EndMarker(), ".\r\n");
        return out;
    };
    EXPECT_EQ(stuffed({data}), expected);
    // Tries every pair of cuts, 378 for these 26 bytes, with empty blocks among them. With both
    // cuts at 3, an empty block falls between the CR and LF of the first line, and that pair must
    // still give a single line end.
    for (size_t first = 0; first <= data.size(); ++first) {
        for (size_t second = first; second <= data.size(); ++second) {
            const std::string_view view = data;
            SCOPED_TRACE(std::to_string(first) + " " + std::to_string(second));
            // An ASSERT, so that the first wrong split ends the test instead of being followed by
            // hundreds of similar failures.
            ASSERT_EQ(stuffed({view.substr(0, first), view.substr(first, second - first), view.substr(second)}),
                      expected);
        }
    }
}

// The client adds only parameters whose extension the server has offered. SIZE is the length of
// the message, 55 for kSimple. In ORCPT "+" and "=" become "+2B" and "+3D", while the address in
// angle brackets stays as it is. An address with a line break must not reach the server, as the
// rest of it would be read as another command; the record therefore goes from MAIL straight to
// RSET.
TEST(SmtpTransfer, EnvelopeParameters) {
    Check({
        {"SIZE and DSN by default", kSimple,
         Session({"SIZE 1000", "DSN"}) +
             TDialogue{C("MAIL FROM:<anna@example.org> SIZE=55 RET=HDRS ENVID=fixedEnvelopeId1"), S("250 ok"),
                       C("RCPT TO:<bert@example.com> NOTIFY=NEVER"), S("250 ok"), C("DATA"), S("354 go"),
                       Data(kSimpleData), S("250 queued")} +
             kQuit},
        {"notify options and xtext in ORCPT",
         kSimple,
         Session({"DSN"}) +
             TDialogue{C("MAIL FROM:<anna@example.org> RET=FULL ENVID=fixedEnvelopeId1"), S("250 ok"),
                       C("RCPT TO:<b+x=y@example.com> NOTIFY=SUCCESS,DELAY "
                         "ORCPT=rfc822;b+2Bx+3Dy@example.com"),
                       S("251 forwarded"), C("DATA"), S("354 go"), Data(kSimpleData), S("250 queued")} +
             kQuit,
         [](auto& client) {
             // Delay is named first here, yet NOTIFY must read SUCCESS,DELAY: the order in the
             // command does not follow this list. With an option other than NEVER, ORCPT is
             // expected too.
             client.DSNOptions = {sdnDelay, sdnSuccess};
             client.DSNReturnType = srtFull;
         },
         0,
         {},
         u"anna@example.org",
         {u"b+x=y@example.com"}},
        {"empty reverse path",
         kSimple,
         Session({}) +
             TDialogue{C("MAIL FROM:<>"), S("250 ok"), C("RCPT TO:<bert@example.com>"), S("250 ok"), C("DATA"),
                       S("354 go"), Data(kSimpleData), S("250 queued")} +
             kQuit,
         nullptr,
         0,
         {},
         u""},
        {"a line break in an address is refused, then RSET",
         kSimple,
         Session({}) + TDialogue{C("MAIL FROM:<anna@example.org>"), S("250 ok"), C("RSET"), S("250 ok")} + kQuit,
         nullptr,
         kErrorInvalidCommand,
         {},
         u"anna@example.org",
         {u"bert@example.com>\r\nRCPT TO:<eve@example.net"}},
    });
}

// After a refusal RSET drops the started mail, and the connection stays usable up to QUIT. Refused
// commands give kErrorUnacceptedReply, but a refusal after the data gives
// kErrorUnacceptedReplyCode. After a hang-up neither RSET nor QUIT can follow; after a stall QUIT
// is still expected, but no RSET.
TEST(SmtpTransfer, RefusalsAreFollowedByRset) {
    Check({
        {"recipient refused", kSimple,
         Session({}) +
             TDialogue{C("MAIL FROM:<anna@example.org>"), S("250 ok"), C("RCPT TO:<bert@example.com>"),
                       S("550 no such user"), C("RSET"), S("250 ok")} +
             kQuit,
         nullptr, kErrorUnacceptedReply, u"550 no such user\r\n"},
        {"sender refused", kSimple,
         Session({}) + TDialogue{C("MAIL FROM:<anna@example.org>"), S("553 no"), C("RSET"), S("250 ok")} + kQuit,
         nullptr, kErrorUnacceptedReply},
        {"DATA refused", kSimple,
         Session({}) +
             TDialogue{C("MAIL FROM:<anna@example.org>"), S("250 ok"), C("RCPT TO:<bert@example.com>"), S("250 ok"),
                       C("DATA"), S("451 later"), C("RSET"), S("250 ok")} +
             kQuit,
         nullptr, kErrorUnacceptedReply},
        {"end of data refused", kSimple,
         Session({}) + kEnvelope + TDialogue{Data(kSimpleData), S("554 spam"), C("RSET"), S("250 ok")} + kQuit, nullptr,
         kErrorUnacceptedReplyCode, u"554 spam\r\n"},
        {"hang-up before the end of data is no success", kSimple,
         Session({}) + kEnvelope + TDialogue{Data(kSimpleData), test::kHangUp}, nullptr, kErrorConnectionLost},
        {"stall after the data", kSimple, Session({}) + kEnvelope + TDialogue{Data(kSimpleData), test::kStall} + kQuit,
         nullptr, kErrorConnectionTimeout},
    });
}

// BDAT is used only when AllowBinaryMode is set and the server offers CHUNKING and BINARYMIME. The
// header goes as its own chunk, here "To: b\r\n\r\n" with 9 bytes once Bcc is gone, and the last
// chunk carries LAST. Lengths are announced, so the body ".\n" goes out unchanged, with no doubled
// dot and no CRLF. A refused chunk stops the rest and leads to RSET.
TEST(SmtpTransfer, BinaryChunks) {
    const auto binary = [](TSmtpProtocolClient& client) { client.AllowBinaryMode = true; };
    Check({
        {"BDAT with BINARYMIME", "Bcc: x@y\r\nTo: b\r\n\r\n.\n",
         Session({"CHUNKING", "BINARYMIME"}) +
             TDialogue{C("MAIL FROM:<anna@example.org> BODY=BINARYMIME"), S("250 ok"), C("RCPT TO:<bert@example.com>"),
                       S("250 ok"), Data("BDAT 9\r\nTo: b\r\n\r\n"), S("250 ok"), Data("BDAT 2 LAST\r\n.\n"),
                       S("250 ok")} +
             kQuit,
         binary},
        {"DSN parameters, and no SIZE", "To: b\r\n\r\nx",
         Session({"SIZE 1000", "DSN", "CHUNKING", "BINARYMIME"}) +
             TDialogue{C("MAIL FROM:<anna@example.org> BODY=BINARYMIME RET=HDRS ENVID=fixedEnvelopeId1"), S("250 ok"),
                       C("RCPT TO:<bert@example.com> NOTIFY=NEVER"), S("250 ok"), Data("BDAT 9\r\nTo: b\r\n\r\n"),
                       S("250 ok"), Data("BDAT 1 LAST\r\nx"), S("250 ok")} +
             kQuit,
         binary},
        {"an empty message still ends", "",
         Session({"CHUNKING", "BINARYMIME"}) +
             TDialogue{C("MAIL FROM:<anna@example.org> BODY=BINARYMIME"), S("250 ok"), C("RCPT TO:<bert@example.com>"),
                       S("250 ok"), Data("BDAT 0 LAST\r\n"), S("250 ok")} +
             kQuit,
         [](auto& client) {
             client.AllowBinaryMode = true;
             // With header processing off, the empty message has no header chunk, and "BDAT 0
             // LAST" alone ends it.
             client.RemoveBCC = false;
         }},
        {"chunk refused", kSimple,
         Session({"CHUNKING", "BINARYMIME"}) +
             TDialogue{C("MAIL FROM:<anna@example.org> BODY=BINARYMIME"), S("250 ok"), C("RCPT TO:<bert@example.com>"),
                       S("250 ok"), Data("BDAT 48\r\nFrom: anna@example.org\r\nTo: bert@example.com\r\n\r\n"),
                       S("552 too big"), C("RSET"), S("250 ok")} +
             kQuit,
         binary, kErrorUnacceptedReplyCode},
        {"not allowed: DATA", kSimple,
         Session({"CHUNKING", "BINARYMIME"}) + kEnvelope + TDialogue{Data(kSimpleData), S("250 queued")} + kQuit},
    });
}

TEST(SmtpTransfer, PerRecipientNotifyOptions) {
    Check({{"the event changes one recipient's options",
            kSimple,
            Session({"DSN"}) +
                TDialogue{C("MAIL FROM:<anna@example.org> RET=HDRS ENVID=fixedEnvelopeId1"), S("250 ok"),
                          C("RCPT TO:<bert@example.com> NOTIFY=NEVER"), S("250 ok"),
                          C("RCPT TO:<boss@example.com> NOTIFY=FAILURE ORCPT=rfc822;boss@example.com"), S("250 ok"),
                          C("DATA"), S("354 go"), Data(kSimpleData), S("250 queued")} +
                kQuit,
            [](auto& client) {
                // The event is asked about each recipient and changes the options in place. It
                // leaves bert alone, who keeps the default NOTIFY=NEVER, and boss gets FAILURE and
                // with it ORCPT.
                client.OnDSNOptions = [](TSmtpProtocolClient&, std::u16string_view rcptTo, TDsnOptions& options) {
                    if (rcptTo.starts_with(u"boss")) options = {sdnFailure};
                };
            },
            0,
            {},
            u"anna@example.org",
            {u"bert@example.com", u"boss@example.com"}}});
}

// The progress counts the header as it goes out and then every block read; a cancel stops the transfer where it is.
TEST(SmtpTransfer, ProgressAndCancel) {
    using TCalls = std::vector<std::pair<int64_t, int64_t>>;
    // 14 bytes of header and 2500 of body make the total of 2514 in the expected calls.
    const std::string header = "Subject: x\r\n\r\n", body(2500, 'y');
    struct TProgressCase {
        std::string Name;
        bool Binary;
        size_t CancelAt;  // the call that cancels; past the end for none
        TDialogue Script;
        TCalls Calls;
    };
    // The counts are of message bytes read, not of bytes sent: the DATA case ends at 2514 although
    // a CRLF and the end marker go out as well. In the DATA case cancelled at 2062 the server has
    // seen no data, whereas the BDAT case cancelled at 1038 has already delivered its chunks of 14
    // and 1024 bytes.
    const std::vector<TProgressCase> cases = {
        {"DATA to its end",
         false,
         99,
         Session({}) + kEnvelope + TDialogue{Data(header + body + "\r\n.\r\n"), S("250 queued")} + kQuit,
         {{2514, 0}, {2514, 14}, {2514, 14}, {2514, 1038}, {2514, 2062}, {2514, 2514}}},
        {"DATA cancelled: nothing of the data goes out, and no QUIT",
         false,
         4,
         Session({}) + kEnvelope,
         {{2514, 0}, {2514, 14}, {2514, 14}, {2514, 1038}, {2514, 2062}}},
        {"BDAT cancelled after the first block",
         true,
         3,
         Session({"CHUNKING", "BINARYMIME"}) + TDialogue{C("MAIL FROM:<anna@example.org> BODY=BINARYMIME"), S("250 ok"),
                                                         C("RCPT TO:<bert@example.com>"), S("250 ok"),
                                                         Data("BDAT 14\r\n" + header), S("250 ok"),
                                                         Data("BDAT 1024\r\n" + body.substr(0, 1024)), S("250 ok")},
         {{2514, 0}, {2514, 14}, {2514, 14}, {2514, 1038}}},
    };
    for (const TProgressCase& c : cases) {
        // New for each case, and declared outside Check because the callback fills it by
        // reference.
        TCalls calls;
        Check({{c.Name, header + body, c.Script, [&](TSmtpProtocolClient& client) {
                    client.AllowBinaryMode = c.Binary;
                    client.OnProgress = [&](TSmtpProtocolClient&, int64_t total, int64_t current, bool& cancel) {
                        calls.emplace_back(total, current);
                        // The call is already in the list, so the size is its index plus one:
                        // CancelAt 4 cancels in the fifth call. Later calls would still be
                        // recorded, so comparing the lists also shows that none came.
                        cancel = calls.size() == c.CancelAt + 1;
                    };
                }}});
        EXPECT_EQ(calls, c.Calls) << c.Name;
    }
}

// The flag is set from the first progress call on. The envelope is complete by then, but nothing
// follows the 354, neither data nor RSET nor QUIT.
TEST(SmtpTransfer, CancelClosesWithoutQuit) {
    Check({{"cancel", kSimple, Session({}) + kEnvelope, [](auto& client) {
                client.OnProgress = [](TSmtpProtocolClient&, int64_t total, int64_t, bool& cancel) {
                    EXPECT_EQ(total, 55);
                    cancel = true;
                };
            }}});
}

}  // namespace
}  // namespace orn
