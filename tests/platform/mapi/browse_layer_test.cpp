// The layer's browsing against the stand-in: a message's MIME form through the client's converter, and the sender's
// address from the address book.
#include <gmock/gmock.h>

#include <cstdio>

#include "platform/mapi/browse.h"
#include "platform/mapi/error.h"
#include "platform/mapi/session.h"
#include "tests/support/journal.h"
#include "tests/support/standin_client.h"

namespace orn::test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;

// m1 carries finished MIME text. m2 has properties alone, and its sender is the entry "EX:smtp" of
// the recipients, which is how the address book comes into its export. "EX:legacy" lacks the
// 0x39FE001F property on purpose.
const char kStore[] = R"({"folders":[{"id":"inbox","name":"Posteingang","messages":[
    {"id":"m1","mime":"Subject: Hallo\r\n\r\nText\r\n","props":{"0x0037001F":"Hallo"}},
    {"id":"m2","props":{"0x0037001F":"Intern","0x0065001F":"/o=Org/cn=anna","0x0C190102":"EX:smtp"}}]}],
    "recipients":{"EX:smtp":{"0x39FE001F":"anna@example.org","0x3003001F":"/o=Org/cn=anna"},
                  "EX:legacy":{"0x3003001F":"/o=Org/cn=bob"}}})";

class BrowseLayer : public testing::Test {
protected:
    void SetUp() override {
        FClient.ConfigureBrowse(kStore);
        FSession.LogonInfo.ProfileName = u"Outlook";
        FSession.Logon();
    }

    void TearDown() override {
        // Logoff comes before the checks so that they see the session's end as well. Messages and
        // books held in a test's locals are already released by then.
        FSession.Logoff();
        EXPECT_THAT(TJournal(FClient.Journal()).Violations(), IsEmpty());
        EXPECT_EQ(FClient.Leaks(), "");
    }

    std::shared_ptr<mapi::TMapiMessage> Message() {
        // Opens the store anew on each call, so a test that has configured another store gets its
        // content. The store pointer is a temporary: the returned message has to work without the
        // caller holding the store.
        return mapi::OpenMsgStore(FSession, "STORE:browse", true)->OpenMessage("BM:inbox:m1");
    }

    TStandInClient FClient;
    mapi::TMapiSession FSession;
};

TEST_F(BrowseLayer, ExportsAMessageAsMimeThroughTheConverter) {
    EXPECT_EQ(Message()->ExportToMime(), "Subject: Hallo\r\n\r\nText\r\n");
    const TJournal journal(FClient.Journal());
    ASSERT_EQ(journal.Calls("SetSaveFormat").size(), 1u);
    EXPECT_EQ((*journal.Calls("SetSaveFormat")[0])["format"].GetUint(), 1u);  // MIME, not uuencode
    ASSERT_EQ(journal.Calls("MAPIToMIMEStm").size(), 1u);
    EXPECT_EQ((*journal.Calls("MAPIToMIMEStm")[0])["flags"].GetUint(), 2u);  // the converter's SMTP form
}

TEST_F(BrowseLayer, AnExchangeSenderIsExportedWithTheSmtpAddressOfTheAddressBook) {
    // The message itself knows its sender just as "/o=Org/cn=anna"; the SMTP address expected
    // below stands in the recipient entry alone.
    const auto message = mapi::OpenMsgStore(FSession, "STORE:browse", true)->OpenMessage("BM:inbox:m2");
    EXPECT_THAT(message->ExportToMime(), HasSubstr("From: anna@example.org\r\n"));
}

// A time as the stand-in's journal shows it: the FILETIME's eight bytes in hex.
std::string FileTimeHex(const char* text) {
    SYSTEMTIME time{};
    sscanf(text, "%hu-%hu-%huT%hu:%hu:%hu", &time.wYear, &time.wMonth, &time.wDay, &time.wHour, &time.wMinute,
           &time.wSecond);
    FILETIME file{};
    SystemTimeToFileTime(&time, &file);
    // Counts 100-nanosecond steps since 1601-01-01, so one second after that start is 10,000,000,
    // or 0x989680.
    const uint64_t ticks = (uint64_t{file.dwHighDateTime} << 32) | file.dwLowDateTime;
    std::string hex;
    for (int byte = 0; byte < 8; ++byte) {
        char pair[3];
        // The lowest byte goes first, as it lies in memory: that one second becomes
        // "8096980000000000".
        snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>((ticks >> (8 * byte)) & 0xFF));
        hex += pair;
    }
    return hex;
}

TEST_F(BrowseLayer, DatesCountAsTheHostsCountThem) {
    // The hosts' date keeps the day's sign apart from a time of day that always counts forward from midnight. Between
    // -1 and 0 that makes two values of one time; the one read back is the positive.
    struct TCase {
        double Written;
        const char* Time;
        double Read;
    };
    // Day 0 is 1899-12-30. For -1.25 the day is -1, the 29th, and .25 adds six hours to its
    // midnight. -0.75 has day 0 and 18:00, the same time as 0.75, hence the different value in
    // Read. The fractions are quarters and halves, exact in binary, so the values can be compared
    // without a tolerance.
    const TCase cases[] = {
        {-1.25, "1899-12-29T06:00:00", -1.25},
        {-2.5, "1899-12-28T12:00:00", -2.5},
        {-1.0, "1899-12-29T00:00:00", -1.0},
        {-0.75, "1899-12-30T18:00:00", 0.75},
        {1.25, "1899-12-31T06:00:00", 1.25},
        {45'500.5, "2024-07-27T12:00:00", 45'500.5},
        {-36'522.25, "1800-01-01T06:00:00", -36'522.25},
        {-109'204.75, "1601-01-02T18:00:00", -109'204.75},
    };
    for (const TCase& test : cases) {
        // The time goes into a fresh store under the same ids, and Message() must come after this
        // to find it.
        FClient.ConfigureBrowse(std::string(R"({"folders":[{"id":"inbox","messages":[{"id":"m1","props":{)") +
                                R"("0x0E060040":")" + test.Time + R"("}}]}]})");
        const auto message = Message();
        EXPECT_EQ(message->Prop(PR_MESSAGE_DELIVERY_TIME).AsDateTime().Value, test.Read) << test.Time;
        // Writing is tested on a second property, so the time read above cannot pass for the one
        // written.
        message->SetDateProp(PR_CLIENT_SUBMIT_TIME, {test.Written});
        message->SaveChanges(KEEP_OPEN_READWRITE);
        const auto saves = TJournal(FClient.Journal()).Calls("SaveChanges");
        ASSERT_FALSE(saves.empty());
        // The journal may still hold the saves of earlier cases; the last one belongs to this
        // case.
        EXPECT_EQ(Text((*saves.back())["props"], "0x00390040"), FileTimeHex(test.Time)) << test.Written;
    }
}

TEST_F(BrowseLayer, AnExportThatIsNotWholeFails) {
    // A partial conversion succeeds by the letter, and its text lacks parts of the message.
    for (const auto& [failure, code] : {std::pair{"263808", 0x00040680u}, std::pair{"-2147467259", 0x80004005u}}) {
        FClient.Configure(std::string(R"({"fail":{"MAPIToMIMEStm":)") + failure + "}}");
        try {
            Message()->ExportToMime();
            ADD_FAILURE() << "no failure for " << failure;
        } catch (const mapi::EMapiError& error) {
            EXPECT_EQ(static_cast<uint32_t>(error.Code()), code);
        }
    }
}

TEST_F(BrowseLayer, AnUnregisteredConverterIsNamedAsSuch) {
    const std::wstring key = L"Software\\Classes\\CLSID\\{4E3A7680-B77A-11D0-9DA5-00C04FD65685}";
    // Takes the converter's class out of the machine's registry until the lines at the end put it
    // back. Use no ASSERT in between: its early return would leave later tests without a
    // converter.
    DeleteMachineTree(key);
    try {
        Message()->ExportToMime();
        ADD_FAILURE() << "no failure";
    } catch (const mapi::EMapiError& error) {
        EXPECT_EQ(error.Message(), u"Der MIME-Konverter des MAPI-Clients ist nicht registriert.");
    }
    SetMachineText(key + L"\\InprocServer32", L"", TStandInClient::Path());
    SetMachineText(key + L"\\InprocServer32", L"ThreadingModel", L"Both");
}

TEST_F(BrowseLayer, SenderAddressComesFromTheAddressBook) {
    auto book = mapi::OpenAddressBook(FSession);
    ASSERT_TRUE(book);
    const mapi::TRecipientAddress smtp = book->RecipientAddress("EX:smtp");
    // This entry has both addresses, and the SMTP one wins. "EX:legacy" falls back to its
    // 0x3003001F address, with Smtp false to tell the caller so.
    EXPECT_TRUE(smtp.Smtp);
    EXPECT_EQ(smtp.Address, u"anna@example.org");
    const mapi::TRecipientAddress legacy = book->RecipientAddress("EX:legacy");
    EXPECT_FALSE(legacy.Smtp);
    EXPECT_EQ(legacy.Address, u"/o=Org/cn=bob");
    // An unknown entry throws instead of giving an empty address.
    EXPECT_THROW(book->RecipientAddress("EX:unknown"), mapi::EMapiError);
    const auto opened = TJournal(FClient.Journal()).Calls("OpenAddressBook");
    // One opening serves all three lookups, the failed one included.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ((*opened[0])["flags"].GetUint(), 1u);  // AB_NO_DIALOG
}

}  // namespace
}  // namespace orn::test
