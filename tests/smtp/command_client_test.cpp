/*
 * Runs the SMTP command client against a scripted server and checks how it splits the incoming
 * bytes into replies, which codes it accepts and how it reports failures. A script fixes both what
 * is sent and the pieces in which replies arrive, so line ends and read borders can fall anywhere.
 * Open has to come before SendCmd. Failures arrive as exceptions whose ErrorCode names the kind
 * and whose SupplErrorCode holds the server's reply code, or 0 where no such code applies.
 */
#include <gtest/gtest.h>

#include "platform/runtime/text.h"
#include "smtp/command_client.h"
#include "tests/support/scripted_transport.h"

namespace orn {
namespace {

using test::C;
using test::S;
using test::TDialogue;
using test::TScriptedServer;
using test::TStep;

// Adds no line end, so that a case can cut a reply at any byte, even between CR and LF.
TStep Bytes(std::string bytes) { return {TStep::Server, std::move(bytes)}; }

struct TCommandCase {
    std::string Name;
    TDialogue Script;
    std::vector<std::u16string> Commands;  // each accepting 250
    std::u16string LastReply;              // of the last command, when it succeeded
    int32_t ErrorCode = 0;
    int32_t SupplErrorCode = 0;
    size_t Received = 0;  // lines told to OnReceived
};

TEST(CommandClient, RepliesAsTheyArrive) {
    // The last line of a reply decides its code: "250-a" followed by "251 b" counts as 251. The
    // size cases meet at the limit: 4 + 8178 + 2 bytes for the first line and 8 for the second
    // make exactly 8192, which is still accepted.
    const std::vector<TCommandCase> cases = {
        {"multi-line reply in one read",
         {C("NOOP"), Bytes("250-first\r\n250-second\r\n250 last\r\n")},
         {u"NOOP"},
         u"250-first\r\n250-second\r\n250 last\r\n",
         0,
         0,
         3},
        {"two replies in one read, the second served without a receive",
         {C("NOOP"), Bytes("250 one\r\n250 two\r\n"), C("NOOP")},
         {u"NOOP", u"NOOP"},
         u"250 two\r\n",
         0,
         0,
         2},
        {"lines ending in LF only", {C("NOOP"), Bytes("250-a\n250 b\n")}, {u"NOOP"}, u"250-a\n250 b\n", 0, 0, 2},
        {"a lone LF before a CR LF ends its own line",
         {C("NOOP"), Bytes("250-sink\n250 SIZE 1000\r\n")},
         {u"NOOP"},
         u"250-sink\n250 SIZE 1000\r\n",
         0,
         0,
         2},
        {"a reply cut into pieces",
         {C("NOOP"), Bytes("25"), Bytes("0-a\r"), Bytes("\n250 b\r\n")},
         {u"NOOP"},
         u"250-a\r\n250 b\r\n",
         0,
         0,
         2},
        {"the bare code ends a reply", {C("NOOP"), Bytes("250-a\r\n250\r\n")}, {u"NOOP"}, u"250-a\r\n250\r\n", 0, 0, 2},
        {"the bare code before a lone LF too", {C("NOOP"), Bytes("250\n")}, {u"NOOP"}, u"250\n", 0, 0, 1},
        {"a CR behind the code is no end of the reply",
         {C("NOOP"), Bytes("250\rx\r\n251 b\r\n")},
         {u"NOOP"},
         u"",
         kErrorUnacceptedReply,
         251},
        {"last code differs from the first",
         {C("NOOP"), Bytes("250-a\r\n251 b\r\n")},
         {u"NOOP"},
         u"",
         kErrorUnacceptedReply,
         251},
        {"unaccepted code", {C("NOOP"), S("500 no")}, {u"NOOP"}, u"", kErrorUnacceptedReply, 500},
        {"hang-up while waiting", {C("NOOP"), Bytes("250-a\r\n")}, {u"NOOP"}, u"", kErrorConnectionLost},
        {"stall while waiting", {C("NOOP"), test::kStall}, {u"NOOP"}, u"", kErrorConnectionTimeout},
        {"more than 8192 bytes without an end",
         {C("NOOP"), Bytes(std::string(9000, 'x'))},
         {u"NOOP"},
         u"",
         kErrorUnacceptedReply},
        {"8192 bytes are still a reply",
         {C("NOOP"), Bytes("250-" + std::string(8178, 'x') + "\r\n250 ok\r\n")},
         {u"NOOP"},
         u"250-" + std::u16string(8178, u'x') + u"\r\n250 ok\r\n",
         0,
         0,
         2},
    };
    for (const TCommandCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedServer server(c.Script);
        TCommandClient client(server.Transport());
        // Counts over all commands of a case, so two one-line replies to two commands give 2.
        size_t received = 0;
        client.SetOnReceived([&](TCommandClient&, std::string_view) { ++received; });
        client.Open();
        int32_t errorCode = 0, suppl = 0;
        try {
            // The first command that throws ends the loop, and the codes caught below belong to
            // it.
            for (const std::u16string& command : c.Commands) client.SendCmd(command, {250});
        } catch (const ESecurityPackError& error) {
            errorCode = error.ErrorCode;
            suppl = error.SupplErrorCode;
        }
        EXPECT_EQ(errorCode, c.ErrorCode);
        EXPECT_EQ(suppl, c.SupplErrorCode);
        // Failing cases leave the reply and the line count at their defaults in the table; these
        // are no expectations and are not compared.
        if (!c.ErrorCode) {
            EXPECT_EQ(Narrow(client.LastReply()), Narrow(c.LastReply));
            EXPECT_EQ(received, c.Received);
        }
    }
}

TEST(CommandClient, NamesTheCommandAndAcceptsAnyCodeWithoutList) {
    TScriptedServer server({C("QUIT"), S("500 what"), C("NOOP"), S("421 bye")});
    TCommandClient client(server.Transport());
    client.Open();
    try {
        client.SendCmd(u"QUIT", {221});
        FAIL();
    } catch (const ECommandClientError& error) {
        EXPECT_EQ(error.Message(), u"Unaccepted server reply for command QUIT");
        EXPECT_EQ(error.SupplErrorCode, 500);
    }
    // The client stays usable after an unaccepted reply. An empty list accepts any code, so even
    // 421 is returned and not thrown.
    EXPECT_EQ(client.SendCmd(u"NOOP", {}), 421);
}

TEST(CommandClient, RefusesLineBreaksAndWideCharactersBeforeSending) {
    // U+010A has 0x0A as its low byte, so cutting it down to one byte would put a line feed into
    // the command. The tab shows that control characters other than line breaks are refused too.
    for (const std::u16string command : {u"RCPT TO: <a@b>\r\nDATA", u"MAIL FROM: <a\u010A@b>", u"X\tY", u"\u20ac"}) {
        TScriptedServer server({S("250 never read")});
        TCommandClient client(server.Transport());
        // Without this call SendCmd would fail with kErrorNotConnected, and the check of the
        // command would not be what is tested.
        client.Open();
        try {
            client.SendCmd(command, {250});
            FAIL();
        } catch (const ECommandClientError& error) {
            EXPECT_EQ(error.ErrorCode, kErrorInvalidCommand);
        }
        // The error code alone would not show whether part of the command had already gone out;
        // the empty record does.
        EXPECT_TRUE(server.Record().empty());
    }
}

TEST(CommandClient, WithoutConnection) {
    TScriptedServer server({});
    // Open is left out on purpose: creating the client with a transport does not connect it.
    TCommandClient client(server.Transport());
    try {
        client.SendCmd(u"NOOP", {});
        FAIL();
    } catch (const ECommandClientError& error) {
        EXPECT_EQ(error.ErrorCode, kErrorNotConnected);
        EXPECT_EQ(error.Message(), u"Connection not present");
    }
}

}  // namespace
}  // namespace orn
