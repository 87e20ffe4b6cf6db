/*
 * Checks that raw mail bytes pass through JSON as text in the ANSI code page, where byte 0x80 is
 * the euro sign, and come back unchanged.
 */
#include "mail/inbox_message.h"

#include "platform/runtime/json/writer.h"
#include "tests/support/printers.h"

namespace orn {
namespace {

TEST(InboxMessage, ContentTravelsAsAnsiText) {
    TOrnInboxMessage message;
    message.FMimeStream.WriteBuffer("5 \x80");
    message.WriteToText();
    EXPECT_EQ(ToJson(message),
              R"({"mailAccount":"","inSendDirectory":false,"hasBeenRead":false,)"
              R"("deliveryDate":"1899-12-30T00:00:00.000Z","subject":"","importance":0,"mD5HashValue":"",)"
              R"("carbonCopy":"","size":0,"sender":"","receiver":"","contentKind":0,"mimeStreamText":"5 \u20AC",)"
              R"("entryID":""})");

    // Stale bytes go in first, so the check proves that reading replaces the stream.
    message.FMimeStream.WriteBuffer("stale");
    message.ReadFromText();
    EXPECT_EQ(message.FMimeStream.View(), "5 \x80");
}

}  // namespace
}  // namespace orn
