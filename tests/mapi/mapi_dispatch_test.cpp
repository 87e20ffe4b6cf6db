// The three MAPI dispatchers with mails built in memory, against the stand-in mail client.
#include <gmock/gmock.h>

#include "core/log/message_log.h"
#include "mapi/rapware_manager.h"
#include "mapi/send/dispatcher.h"
#include "mapi/send/mail_copy.h"
#include "mapi/send/send_step.h"
#include "platform/runtime/stream.h"
#include "tests/support/journal.h"
#include "tests/support/standin_client.h"

namespace orn::test {
namespace {

using testing::IsEmpty;

// GetTempPathW ends the folder with a backslash, so callers can append a name or use the result as
// a prefix without adding a delimiter. The cast works because wchar_t on Windows is a 16-bit unit,
// like char16_t.
std::u16string TempPath() {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return reinterpret_cast<const char16_t*>(folder);
}

// The stream ends with this helper, yet the dispatch reads the content later, so AddAttachment has
// to take the bytes over during the call. A failed ASSERT leaves the helper but not the test that
// called it.
void Attach(TOrnMailMessage& mail, const std::u16string& name, const std::string& content, bool embedded = false) {
    TMemoryStream stream{TSharedBytes(content)};
    ASSERT_TRUE(mail.MailAttachments().AddAttachment(name, &stream, embedded));
}

// Turns each UTF-16 unit into one byte, which equals UTF-8 for ASCII text. It serves to compare
// the temporary folder with the paths in the journal, so that folder's path is expected to be
// ASCII.
std::string Utf8(std::u16string_view text) {
    std::string bytes;
    for (const char16_t c : text) bytes += static_cast<char>(c);
    return bytes;
}

// Looks for a part of a message text, with case respected, in a list shared by the whole process.
// A hit may stem from any dispatch since the last DeleteAll, so a test with several rounds has to
// clear the list between them.
bool Logged(const std::u16string& text) {
    return DLLMessageList().FindFirst([&](TOrnDLLMessage& message) {
        return std::u16string_view(message.FMessageText).find(text) != std::u16string_view::npos;
    }) != nullptr;
}

// The low half of a key is the MAPI type: 001F is Unicode text, 0003 a 32-bit integer. The sender
// is matched against 0x0002001F, and the value under 0x000E001F is the one expected in the message
// as 0x0E28001F. Tests insert further members at position 1, right behind the opening brace, so
// the text must start with that brace and each inserted piece must end in a comma.
const char kAccounts[] = R"({"accounts":[
    {"0x00010003":1,"0x0002001F":"first@example.org","0x000E001F":"send-1","0x000D001F":"stamp-1"},
    {"0x00010003":2,"0x0002001F":"Vertrieb <sales@example.org>","0x000E001F":"send-2","0x000D001F":"stamp-2"}]})";

class MapiDispatch : public testing::Test {
protected:
    MapiDispatch() {
        FAccount.FMAPIClient = u"Microsoft Outlook";
        FAccount.FMAPIProfil = u"Outlook";
        FAccount.FMailAdress = u"first@example.org";
        FAccount.FMAPITempPath = TempPath();
        // The recipients cover the cases of a display name: one with blanks around it must arrive
        // trimmed, a blank or empty one must be replaced by the address, and the group must be
        // resolved into its members, so that "Team" itself is not among the recipients.
        FMail.To_()->AddAddress(u" Anna ", u"anna@example.org");
        FMail.To_()->AddAddress(u"  ", u"bob@example.org");
        auto group = std::make_unique<TMailAddressGroup>();
        group->SetName(u"Team");
        group->AddAddress(u"Carl", u"carl@example.org");
        FMail.To_()->AddGroup(std::move(group));
        FMail.CC()->AddAddress(u"", u"dora@example.org");
        FMail.BCC()->AddAddress(u"", u"emil@example.org");
        FMail.SetSubject(u"Quartalsbericht");
        FMail.SetPlainMessage(TSharedText(u"Hallo"));
        FMail.SetRequestReadReceipt(true);
        // Subject and recipient differ from those set above on purpose: "Aus dem Kopf" in a
        // submitted message shows that the headers of this text were imported, "Quartalsbericht"
        // that the fields of the mail object were used.
        FMail.SetMimeMessage(
            TSharedText(u"From: first@example.org\r\nTo: other@example.org\r\nSubject: Aus dem Kopf\r\n\r\nHallo\r\n"));
        DLLMessageList().DeleteAll();
    }

    // Runs after every test of the fixture, also after one that an ASSERT ended early, so no test
    // has to check the client's call rules and unreleased objects itself.
    void TearDown() override {
        EXPECT_THAT(TJournal(FClient.Journal()).Violations(), IsEmpty());
        EXPECT_EQ(FClient.Leaks(), "");
    }

    TStandInClient FClient;
    TOrnMailMapiAccount FAccount;
    TOrnMailMessage FMail;
};

TEST_F(MapiDispatch, SimpleMapiGetsEveryRecipientAndEachAttachmentInAFileOfItsOwn) {
    FAccount.FProtocolKind = ums_Simple;
    // Seven attachments, chosen for their names: a duplicate, a path that climbs out of the
    // folder, a device name, a forbidden character, a name that is only dots, and an embedded
    // picture. The client must still get the right content for each file it is given.
    Attach(FMail, u"a.txt", "erste");
    Attach(FMail, u"a.txt", "zweite");
    Attach(FMail, u"..\\..\\boot.ini", "dritte");
    Attach(FMail, u"NUL", "vierte");
    Attach(FMail, u"a:b", "fünfte");
    Attach(FMail, u"..", "sechste");
    Attach(FMail, u"bild.png", "eingebettet", true);
    ASSERT_TRUE(DispatchMapiMail(FMail, FAccount));

    const auto sends = TJournal(FClient.Journal()).Calls("MAPISendMailW");
    ASSERT_EQ(sends.size(), 1u);
    const auto& send = *sends[0];
    EXPECT_EQ(send["flags"].GetUint(), 0u);
    EXPECT_EQ(Text(send, "subject"), "Quartalsbericht");
    EXPECT_EQ(Text(send, "text"), "Hallo");
    EXPECT_TRUE(send["receipt"].GetBool());
    std::vector<std::string> recipients;
    for (const auto& recipient : send["recipients"].GetArray()) {
        recipients.push_back(std::to_string(recipient["kind"].GetUint()) + " " + Text(recipient, "name") + " " +
                             Text(recipient, "address"));
    }
    EXPECT_THAT(recipients,
                testing::ElementsAre("1 Anna SMTP:anna@example.org", "1 bob@example.org SMTP:bob@example.org",
                                     "1 Carl SMTP:carl@example.org", "2 dora@example.org SMTP:dora@example.org",
                                     "3 emil@example.org SMTP:emil@example.org"));
    // Six files for seven attachments: the embedded picture is not handed over as a file.
    ASSERT_EQ(send["files"].Size(), 6u);
    std::set<std::string> paths;
    const std::string folder = Utf8(TempPath());
    // The name shown to the client and the path on disk are separate. The name loses its folders,
    // so "..\..\boot.ini" becomes "boot.ini", and ".." leaves nothing usable and becomes "Anhang",
    // while "NUL" and "a:b" stay as they are because they need not be file names.
    for (const auto& [index, name, content] :
         {std::tuple{0, "a.txt", "erste"}, std::tuple{1, "a.txt", "zweite"}, std::tuple{2, "boot.ini", "dritte"},
          std::tuple{3, "NUL", "vierte"}, std::tuple{4, "a:b", "fünfte"}, std::tuple{5, "Anhang", "sechste"}}) {
        const auto& file = send["files"][index];
        EXPECT_EQ(Text(file, "name"), name);
        EXPECT_EQ(Text(file, "content"), content);
        const std::string path = Text(file, "path");
        // With a start position of 0, rfind can match at the very beginning only, so this tests
        // that the path lies under the temporary folder.
        EXPECT_EQ(path.rfind(folder, 0), 0u) << path;
        EXPECT_EQ(path.find(".."), std::string::npos) << path;
        paths.insert(path);
    }
    EXPECT_EQ(paths.size(), 6u);
}

TEST_F(MapiDispatch, AllAddressesOfAMailAreCopiedAtOnce) {
    mapi::TMapiSession session;
    // Has to be set before Logon, which chooses the kind of MAPI by it. The submit then shows up
    // in the journal as a MAPISendMailW call.
    session.LogonInfo.UseExtendedMAPI = false;
    session.Logon();
    {
        // The block ends the life of the message before Logoff, so that nothing of the session is
        // still held when it closes.
        const auto message = session.CreateMessage(mapi::mftDrafts, 0);
        EXPECT_TRUE(CopyAdressDataToRapwareMessage(FMail, *message));
        message->SubmitMessage(1, 0);
    }
    session.Logoff();
    const auto sends = TJournal(FClient.Journal()).Calls("MAPISendMailW");
    ASSERT_EQ(sends.size(), 1u);
    // A multiset keeps duplicates, so a recipient copied twice would fail the comparison, while
    // the order is left open.
    std::multiset<std::string> recipients;
    for (const auto& recipient : (*sends[0])["recipients"].GetArray()) {
        recipients.insert(std::to_string(recipient["kind"].GetUint()) + " " + Text(recipient, "address"));
    }
    EXPECT_THAT(recipients, testing::UnorderedElementsAre("1 SMTP:anna@example.org", "1 SMTP:bob@example.org",
                                                          "1 SMTP:carl@example.org", "2 SMTP:dora@example.org",
                                                          "3 SMTP:emil@example.org"));
}

TEST_F(MapiDispatch, SimpleMapiSubmitsNothingWhenAnAttachmentIsMissing) {
    FAccount.FProtocolKind = ums_Simple;
    // A folder that does not exist, so the attachment cannot be written to a file and the
    // hand-over is incomplete.
    FAccount.FMAPITempPath = u"Z:\\gibt\\es\\nicht";
    Attach(FMail, u"a.txt", "Inhalt");
    EXPECT_FALSE(DispatchMapiMail(FMail, FAccount));
    EXPECT_TRUE(TJournal(FClient.Journal()).Calls("MAPISendMailW").empty());
    EXPECT_TRUE(Logged(u"nicht alle Empfänger und Dateianhänge"));

    // With the compose window the user sees what is there.
    FAccount.FMAPIDialog = true;
    EXPECT_TRUE(DispatchMapiMail(FMail, FAccount));
    const auto sends = TJournal(FClient.Journal()).Calls("MAPISendMailW");
    // The journal still covers the refused dispatch as well, so exactly one send also confirms
    // that the first attempt reached no client. The flags are 8 with the compose window and 0
    // without it, and the file list is empty because the folder is still missing.
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ((*sends[0])["flags"].GetUint(), 8u);
    EXPECT_EQ((*sends[0])["files"].Size(), 0u);
}

TEST_F(MapiDispatch, OutlookInSmtpModeImportsTheHeadersAndSwitchesToTheSendersAccount) {
    FClient.Configure(kAccounts);
    FAccount.FProtocolKind = ums_Extended;
    FAccount.FSMTPModus = true;
    // Matches the second account by its whole text, display name included. That account's "send-2"
    // must therefore end up in the message, although the first account is the default one.
    FAccount.FMailAdress = u"Vertrieb <sales@example.org>";
    ASSERT_TRUE(DispatchMapiMail(FMail, FAccount));

    const TJournal journal(FClient.Journal());
    const auto submits = journal.Calls("SubmitMessage");
    ASSERT_EQ(submits.size(), 1u);
    const auto& submit = *submits[0];
    // The flags of the MIME import in SMTP mode. The plain mode expects 0 here, as it fills the
    // message field by field.
    EXPECT_EQ(submit["mimeFlags"].GetUint(), 0x22u);
    EXPECT_EQ(Text(submit["props"], "0x0037001F"), "Aus dem Kopf");
    // One recipient instead of the five of the mail object: in this mode they come from the To
    // header of the MIME text.
    ASSERT_EQ(submit["recipients"].Size(), 1u);
    EXPECT_EQ(Text(submit["recipients"][0], "address"), "other@example.org");
    EXPECT_EQ(Text(submit["props"], "0x0E28001F"), "send-2");
    EXPECT_EQ(Text(submit["named"], "8580"), "Vertrieb <sales@example.org>");
    ASSERT_EQ(journal.Calls("FlushQueues").size(), 1u);
    EXPECT_EQ((*journal.Calls("FlushQueues")[0])["flags"].GetUint(), 14u);
}

TEST_F(MapiDispatch, PlainOutlookModeTakesRecipientsAndSubjectFromTheParsedMail) {
    FClient.Configure(kAccounts);
    FAccount.FProtocolKind = ums_Extended;
    ASSERT_TRUE(DispatchMapiMail(FMail, FAccount));
    const auto submits = TJournal(FClient.Journal()).Calls("SubmitMessage");
    ASSERT_EQ(submits.size(), 1u);
    const auto& submit = *submits[0];
    EXPECT_EQ(submit["mimeFlags"].GetUint(), 0u);
    EXPECT_EQ(Text(submit["props"], "0x0037001F"), "Quartalsbericht");
    // Carries the read receipt that the fixture requested on the mail object.
    EXPECT_TRUE(submit["props"]["0x0029000B"].GetBool());
    EXPECT_EQ(submit["recipients"].Size(), 5u);
    // The sender is the default account already: no account is looked up, and the message carries that account's
    // stamp, so that it goes out through the account that was compared.
    EXPECT_EQ(Text(submit["props"], "0x0E28001F"), "send-1");
    EXPECT_EQ(TJournal(FClient.Journal()).Calls("Init").size(), 1u);
}

TEST_F(MapiDispatch, OutlookWithoutTheSendersAccountSendsNothing) {
    FClient.Configure(kAccounts);
    FAccount.FProtocolKind = ums_Extended;
    FAccount.FSMTPModus = true;
    FAccount.FMailAdress = u"Niemand <nobody@example.org>";
    EXPECT_FALSE(DispatchMapiMail(FMail, FAccount));
    const TJournal journal(FClient.Journal());
    EXPECT_TRUE(journal.Calls("SubmitMessage").empty());
    // The queues are flushed on the way out even though no message was submitted.
    EXPECT_EQ(journal.Calls("FlushQueues").size(), 1u);
    EXPECT_TRUE(Logged(u"Niemand <nobody@example.org>"));
}

TEST_F(MapiDispatch, SimpleMapiSubmitsNothingWhenARecipientHasNoAddress) {
    FAccount.FProtocolKind = ums_Simple;
    // A name without an address makes the whole dispatch fail. The five valid recipients get
    // nothing either, so a mail does not go out to a part of its recipients unnoticed.
    FMail.CC()->AddAddress(u"Nur ein Name", u"");
    EXPECT_FALSE(DispatchMapiMail(FMail, FAccount));
    EXPECT_TRUE(TJournal(FClient.Journal()).Calls("MAPISendMailW").empty());
    EXPECT_TRUE(Logged(u"Nur ein Name"));
}

TEST_F(MapiDispatch, PlainOutlookModeSubmitsNothingWhenARecipientCannotBeAdded) {
    // Makes the client fail CreateOneOff, and thereby the adding of recipients, while the accounts
    // stay available. The failure is thus not one of the account lookup.
    FClient.Configure(std::string(kAccounts).insert(1, R"("fail":{"CreateOneOff":-2147467259},)"));
    FAccount.FProtocolKind = ums_Extended;
    EXPECT_FALSE(DispatchMapiMail(FMail, FAccount));
    EXPECT_TRUE(TJournal(FClient.Journal()).Calls("SubmitMessage").empty());
    EXPECT_TRUE(Logged(u"nicht alle Empfänger"));

    // The same failure is tolerated with the compose window, where the user can complete the
    // recipients before sending.
    FAccount.FMAPIDialog = true;
    EXPECT_TRUE(DispatchMapiMail(FMail, FAccount));
    EXPECT_EQ(TJournal(FClient.Journal()).Calls("ShowForm").size(), 1u);
}

TEST_F(MapiDispatch, AFailedLogonIsReportedWithItsReasonAndHandsNothingOver) {
    // Simple MAPI reports failure as a positive code and Extended MAPI as a negative HRESULT, so
    // both forms go through the same checks. "MAPILogon" is also contained in "MAPILogonEx", which
    // lets one search text fit both rounds.
    for (const auto& [kind, failure] : {std::pair{ums_Simple, R"({"fail":{"MAPILogon":3}})"},
                                        std::pair{ums_Extended, R"({"fail":{"MAPILogonEx":-2147221231}})"}}) {
        FClient.Configure(failure);
        DLLMessageList().DeleteAll();
        FAccount.FProtocolKind = kind;
        EXPECT_FALSE(DispatchMapiMail(FMail, FAccount));
        EXPECT_TRUE(Logged(u"Fehler - Mapi-Session Login wurde fehlerhaft durchgeführt."));
        EXPECT_TRUE(Logged(u"MAPILogon"));  // the layer's reason
        const TJournal journal(FClient.Journal());
        EXPECT_TRUE(journal.Calls("MAPISendMailW").empty());
        EXPECT_TRUE(journal.Calls("SubmitMessage").empty());
    }
}

TEST_F(MapiDispatch, AFailedFlushKeepsTheHandOverAndStillLogsOff) {
    FClient.Configure(std::string(kAccounts).insert(1, R"("fail":{"FlushQueues":-2147467259},)"));
    FAccount.FProtocolKind = ums_Extended;
    // The message was submitted before the flush failed, so the result stays true: false would
    // tell the caller that nothing was handed over and invite a second send. The failure is
    // visible in the messages instead.
    EXPECT_TRUE(DispatchMapiMail(FMail, FAccount));
    EXPECT_EQ(TJournal(FClient.Journal()).Calls("SubmitMessage").size(), 1u);
    EXPECT_TRUE(Logged(u"IMAPIStatus.FlushQueues"));
    EXPECT_TRUE(Logged(u"Funktion wurde fehlerhaft durchgeführt."));
}

TEST_F(MapiDispatch, OutlookShowsTheComposeWindow) {
    // The form ends with a negative result, as when the user closes it unsent. Having shown the
    // window counts as success all the same.
    FClient.Configure(std::string(kAccounts).insert(1, R"("showFormResult":-2147221229,)"));
    FAccount.FProtocolKind = ums_Extended;
    FAccount.FMAPIDialog = true;
    EXPECT_TRUE(DispatchMapiMail(FMail, FAccount));
    const auto forms = TJournal(FClient.Journal()).Calls("ShowForm");
    ASSERT_EQ(forms.size(), 1u);
    // Where Outlook keeps a message being edited; one that is closed unsent stays there as a draft.
    EXPECT_EQ(Text(*forms[0], "folder"), "drafts");
}

TEST_F(MapiDispatch, AccountsAreFoundAfterASimpleMapiSend) {
    FClient.Configure(kAccounts);
    FAccount.FProtocolKind = ums_Simple;
    ASSERT_TRUE(DispatchMapiMail(FMail, FAccount));
    // The pooled session that the query takes may be the one of the send, in Simple MAPI mode.
    TOrnRapwareManager::PrepareSingletonMapiSession(false)->LogonInfo.UseExtendedMAPI = false;
    TOrnMailClientSimpleRequestInfo request;
    request.FProfileName = u"Outlook";
    // Reading accounts needs Extended MAPI, so the query must switch the pooled session over by
    // itself. Both configured accounts have to be found.
    EXPECT_EQ(TOrnRapwareManager::GetMapiAccounts(request).Count(), 2u);
}

TEST_F(MapiDispatch, OutlooksLibraryAlreadyInTheProcessIsTheOneUsed) {
    // A copy of the client under Outlook's name, loaded before the library looks: the registered one stays unused.
    const std::wstring folder = reinterpret_cast<const wchar_t*>(TempPath().c_str()) + std::wstring(L"orn_loaded\\");
    // The result is not checked, since the folder may be left from an earlier run. The copy below
    // overwrites an old file for the same reason.
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(TStandInClient::Path().c_str(), (folder + L"olmapi32.dll").c_str(), FALSE));
    const HMODULE loaded = LoadLibraryW((folder + L"olmapi32.dll").c_str());
    ASSERT_NE(loaded, nullptr);
    // The library in the process must win both for a client asked for by name and for the default
    // one, so two logons are expected in its journal.
    for (const std::u16string client : {u"Microsoft Outlook", u""}) {
        mapi::TMapiSession session;
        session.MAPIClient = client;
        session.Logon();
        session.Logoff();
    }
    // Reads a text export of the loaded copy, which has its own journal apart from FClient's. The
    // first call, without a buffer, gives the length; one more character leaves room for the
    // terminator, and the second call's result cuts the text to its real length.
    const auto ask = [&](const char* name) {
        const auto call =
            reinterpret_cast<int(WINAPI*)(char*, int)>(reinterpret_cast<void*>(GetProcAddress(loaded, name)));
        std::string text(call(nullptr, 0) + 1, '\0');
        text.resize(call(text.data(), static_cast<int>(text.size())));
        return text;
    };
    EXPECT_EQ(TJournal(ask("StandInJournal")).Calls("MAPILogonEx").size(), 2u);
    EXPECT_EQ(ask("StandInLeaks"), "");
    EXPECT_TRUE(TJournal(FClient.Journal()).Calls("MAPILogonEx").empty());
    // Must follow the last ask, whose function pointers lead into this module.
    FreeLibrary(loaded);
}

// A request as the export decodes it; rebuilding hands out the mail of the test.
struct TFakeRequest {
    // Counts its calls, so that a test can tell whether the step rebuilt the mail once or not at
    // all.
    void Rebuild() {
        ++Rebuilds;
        FMailMessage = Mail;
    }

    std::shared_ptr<TOrnMailMapiAccount> FMailAccount;
    std::shared_ptr<TOrnMailMessage> FMailMessage;
    std::shared_ptr<TOrnMailMessage> Mail;
    int Rebuilds = 0;
};

TEST_F(MapiDispatch, TheSendStepTakesAccountAndMailOutOfTheRequest) {
    FAccount.FProtocolKind = ums_Simple;
    TFakeRequest request;
    request.FMailAccount = std::make_shared<TOrnMailMapiAccount>(FAccount);
    // Observes the account without keeping it alive. It expires when the last owner lets go, which
    // shows that the step left no second reference behind.
    const std::weak_ptr<TOrnMailMapiAccount> watched = request.FMailAccount;
    request.Mail = std::make_shared<TOrnMailMessage>();
    request.Mail->To_()->AddAddress(u"", u"anna@example.org");
    EXPECT_TRUE(SendMapiMailStep(&request));
    EXPECT_EQ(request.Rebuilds, 1);
    EXPECT_EQ(request.FMailAccount, nullptr);
    EXPECT_EQ(request.FMailMessage, nullptr);
    EXPECT_TRUE(watched.expired());  // freed once, by the step

    // Without an account the step gives up before it rebuilds the mail.
    TFakeRequest empty;
    EXPECT_FALSE(SendMapiMailStep(&empty));
    EXPECT_EQ(empty.Rebuilds, 0);
    // The type has to be named here because nullptr gives the template nothing to deduce it from.
    EXPECT_FALSE(SendMapiMailStep<TFakeRequest>(nullptr));

    // The dispatcher throws for this kind, and the account must have left the request by then:
    // ownership moves before the dispatch, so it is released on the failure path too.
    FAccount.FProtocolKind = ums_SMTP;
    TFakeRequest smtp;
    smtp.FMailAccount = std::make_shared<TOrnMailMapiAccount>(FAccount);
    smtp.Mail = request.Mail;
    EXPECT_THROW(SendMapiMailStep(&smtp), Exception);
    EXPECT_EQ(smtp.FMailAccount, nullptr);
}

TEST_F(MapiDispatch, OtherProtocolKindsAreRefused) {
    FAccount.FProtocolKind = ums_SMTP;
    try {
        DispatchMapiMail(FMail, FAccount);
        // Reached only if the dispatch returns normally. EXPECT_THROW would not do here, since the
        // text of the exception is checked as well.
        ADD_FAILURE() << "no failure";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), u"Ungültige Parametrisierung des MAPI-Dispatchers!");
    }
}

}  // namespace
}  // namespace orn::test
