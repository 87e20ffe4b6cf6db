// The MAPI layer against the stand-in mail client: what the client receives, and that it is left with nothing held.
#include <gmock/gmock.h>

#include <cstdio>
#include <thread>

#include "platform/mapi/accounts.h"
#include "platform/mapi/error.h"
#include "platform/mapi/installation.h"
#include "platform/mapi/message.h"
#include "platform/mapi/session.h"
#include "tests/support/journal.h"
#include "tests/support/standin_client.h"

// After the system's headers, which they need.
#include <mapi.h>
#include <mapix.h>

namespace orn::test {
namespace {

using mapi::TMapiSession;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The order 2,1 is the reverse of the list. The account used by default is therefore the second,
// while accounts.front() is the first, and a test can tell whether an explicit choice took effect.
const char kAccounts[] = R"({"accounts":[
    {"0x00010003":1,"0x0002001F":"first@example.org","0x000E001F":"send-1","0x000D001F":"stamp-1"},
    {"0x00010003":2,"0x0002001F":"second@example.org","0x000E001F":"send-2","0x000D001F":"stamp-2"}],
    "order":[2,1]})";

// MAPI_EXTENDED, MAPI_NEW_SESSION and MAPI_UNICODE.
constexpr unsigned kExtendedNewUnicode = 0x20 | 0x2 | 0x80000000;

// Two recipients in To and one in Bcc make the three that a submit with headers must show. The
// submitted text is compared with this one as a whole, so the CRLF line ends count too.
const char kMime[] =
    "From: first@example.org\r\nTo: Anna <anna@example.org>, bob@example.org\r\nBcc: carl@example.org\r\n"
    "Subject: Quartal\r\n\r\nHallo\r\n";

// Each test gets a client of its own, whose journal is the record that the checks read. Sessions
// and messages are locals of the test bodies, so they are destroyed before TearDown asks what the
// client still holds.
class MapiLayer : public testing::Test {
protected:
    void TearDown() override {
        // Configure starts the journal afresh, so after a test that configures in a loop this sees
        // only the calls of the last turn.
        EXPECT_THAT(TJournal(FClient.Journal()).Violations(), IsEmpty());
        EXPECT_EQ(FClient.Leaks(), "");
    }

    // Must run before Logon, which works from LogonInfo. A test that needs another profile
    // overwrites ProfileName between the two calls.
    static void Extended(TMapiSession& session) {
        session.LogonInfo.UseExtendedMAPI = true;
        session.LogonInfo.ProfileName = u"Outlook";
    }

    TStandInClient FClient;
};

TEST_F(MapiLayer, FindsTheRegisteredClientAndItsLibrary) {
    EXPECT_EQ(mapi::DefaultMailClient(), u"Microsoft Outlook");
    const auto library = mapi::ExtendedLibrary(u"");
    EXPECT_TRUE(library.Loadable());
    EXPECT_FALSE(library.SystemDispatcher);
    EXPECT_TRUE(mapi::ReadMapiInfo().ExtendedMAPI);
}

// The names come from the client without a session being opened: the journal must hold no
// MAPILogonEx, and so there is no Logoff either. The caller chooses the separator.
TEST_F(MapiLayer, ListsProfilesWithoutLogon) {
    FClient.Configure(R"({"profiles":[{"name":"Büro","default":true},{"name":"Privat"}]})");
    TMapiSession session;
    EXPECT_EQ(session.GetProfiles(u","), u"Büro,Privat");
    EXPECT_TRUE(TJournal(FClient.Journal()).Calls("MAPILogonEx").empty());
}

TEST_F(MapiLayer, SubmitsAnImportedMimeMessageThroughTheChosenAccount) {
    FClient.Configure(kAccounts);
    TMapiSession session;
    Extended(session);
    session.Logon();
    {
        // The braces around the message end its life before Logoff, so that it lets go of its
        // client objects while the session still stands. The other tests keep the same order.
        auto message = session.CreateMessage(mapi::mftSentItems, 0);
        // With 2 the headers are taken over together with their recipients, which the submit shows
        // as mimeFlags 0x22. The next test imports the same text with 4 and gets mimeFlags 0 and
        // no recipient from the headers.
        message->ImportFromMime(kMime, 2);
        // Without a stamp the message goes through the first account of the sending order.
        EXPECT_EQ(message->SendUsingAccount()->AccountName(), u"second@example.org");
        const auto accounts = session.AccountManager()->Accounts();
        // front() follows the list of accounts, not the sending order, so this switches from the
        // second account to the first.
        message->SetSendUsingAccount(*accounts.front());
        EXPECT_EQ(message->SendUsingAccount()->AccountName(), u"first@example.org");
        message->SubmitMessage(1, 0);
        // A submitted message takes no more changes: a setter must throw rather than seem to
        // succeed.
        EXPECT_THROW(message->SetSubject(u"zu spät"), mapi::EMapiError);
    }
    session.FlushQueues(14);
    session.Logoff();

    const TJournal journal(FClient.Journal());
    const auto logons = journal.Calls("MAPILogonEx");
    ASSERT_EQ(logons.size(), 1u);
    EXPECT_EQ(Text(*logons[0], "profile"), "Outlook");
    // Masked, because the logon may carry further flags. Only the three named bits, together
    // 0x80000022, are demanded.
    EXPECT_EQ((*logons[0])["flags"].GetUint() & kExtendedNewUnicode, kExtendedNewUnicode);
    const auto submits = journal.Calls("SubmitMessage");
    ASSERT_EQ(submits.size(), 1u);
    const auto& submit = *submits[0];
    EXPECT_EQ(Text(submit, "folder"), "outbox");
    EXPECT_EQ(Text(submit, "mime"), kMime);
    EXPECT_EQ(submit["mimeFlags"].GetUint(), 0x22u);  // the headers, Bcc included
    EXPECT_EQ(submit["recipients"].Size(), 3u);
    EXPECT_EQ(Text(submit["props"], "0x0037001F"), "Quartal");
    // Both properties take the send value of the chosen account. Had the choice been lost, they
    // would read send-2, as the second account leads the sending order.
    EXPECT_EQ(Text(submit["props"], "0x0E28001F"), "send-1");
    EXPECT_EQ(Text(submit["props"], "0x0E29001F"), "send-1");
    EXPECT_EQ(Text(submit["props"], "0x0E0A0102"), "4549443A73656E74");  // the sent copy goes to Sent Items
    // The named properties carry the account's name and stamp, so that the client can tell which
    // account was chosen.
    EXPECT_EQ(Text(submit["named"], "8580"), "first@example.org");
    EXPECT_EQ(Text(submit["named"], "8581"), "stamp-1");
    const auto flushes = journal.Calls("FlushQueues");
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ((*flushes[0])["flags"].GetUint(), 14u);
    // Each use of the accounts brings up a manager of its own, told the profile of the logon.
    ASSERT_EQ(journal.Calls("Init").size(), 3u);
    for (const auto* init : journal.Calls("Init")) {
        EXPECT_EQ(Text(*init, "identity"), "Outlook");
        EXPECT_EQ((*init)["flags"].GetUint(), 1u);
    }
}

TEST_F(MapiLayer, IgnoringTheHeadersLeavesOnlyTheRecipientsAddedAfterwards) {
    TMapiSession session;
    Extended(session);
    session.Logon();
    {
        auto message = session.CreateMessage(mapi::mftSentItems, 0);
        message->ImportFromMime(kMime, 4);
        // Added after the import, so it is the only recipient left: the three of the headers were
        // ignored. The text is split into display name and address, and the Cyrillic part of the
        // name must arrive undamaged.
        message->AddRecipients(u"Dora Днепр <dora@example.org>", mapi::rtCC, false);
        message->SetSubject(u"Neuer Betreff");
        message->SetFlag(mapi::TMessageFlag::ReadReceipt, true);
        // The first argument 0 asks for no sent copy, which shows below as the property
        // 0x0E01000B. With 1, as in the test before, the message names the Sent Items entry
        // instead.
        message->SubmitMessage(0, 0);
    }
    session.Logoff();
    const auto submits = TJournal(FClient.Journal()).Calls("SubmitMessage");
    ASSERT_EQ(submits.size(), 1u);
    const auto& submit = *submits[0];
    EXPECT_EQ(submit["mimeFlags"].GetUint(), 0u);
    ASSERT_EQ(submit["recipients"].Size(), 1u);
    const auto& recipient = submit["recipients"][0];
    EXPECT_EQ(recipient["kind"].GetUint(), 2u);
    EXPECT_EQ(Text(recipient, "name"), "Dora Днепр");
    EXPECT_EQ(Text(recipient, "address"), "dora@example.org");
    EXPECT_EQ(Text(recipient, "type"), "SMTP");
    EXPECT_TRUE(recipient["entryId"].GetBool());
    EXPECT_EQ(Text(submit["props"], "0x0037001F"), "Neuer Betreff");
    EXPECT_TRUE(submit["props"]["0x0029000B"].GetBool());
    EXPECT_TRUE(submit["props"]["0x0E01000B"].GetBool());  // no sent copy: deleted after the submit
}

TEST_F(MapiLayer, ShowsTheComposeWindowWithTheMessageReleased) {
    // The second answer is negative and thus a failed HRESULT, yet ShowForm must return it as the
    // result 1 and not throw.
    for (const auto& [answer, expected] : {std::pair{"0", 0}, std::pair{"-2147221229", 1}}) {
        // Each turn configures anew, which also empties the journal. That is why exactly one
        // ShowForm is expected in both turns.
        FClient.Configure(std::string(R"({"showFormResult":)") + answer + "}");
        TMapiSession session;
        Extended(session);
        session.Logon();
        {
            auto message = session.CreateMessage(mapi::mftDrafts, 0);
            message->ImportFromMime(kMime, 2);
            EXPECT_EQ(message->ShowForm(), expected);
        }
        session.Logoff();
        const auto forms = TJournal(FClient.Journal()).Calls("ShowForm");
        ASSERT_EQ(forms.size(), 1u);
        EXPECT_EQ(Text(*forms[0], "folder"), "drafts");
        // Unsent from its first save, or the window opens it read-only, without Send.
        const auto& props = (*forms[0])["props"];
        ASSERT_TRUE(props.HasMember("0x0E070003"));
        // Only the unsent bit is tested, since the flags may hold others beside it.
        EXPECT_EQ(props["0x0E070003"].GetInt() & MSGFLAG_UNSENT, MSGFLAG_UNSENT);
    }
}

TEST_F(MapiLayer, ReportsTheClientsFailure) {
    // The codes are signed decimals: -2147467259 is 0x80004005, the form in which the error text
    // shows it. The 0 for MAPILogonEx is success, so the session stands and only the submit fails.
    FClient.Configure(R"({"fail":{"SubmitMessage":-2147467259,"MAPILogonEx":0}})");
    TMapiSession session;
    Extended(session);
    session.Logon();
    {
        auto message = session.CreateMessage(mapi::mftSentItems, 0);
        message->ImportFromMime(kMime, 2);
        try {
            message->SubmitMessage(1, 0);
            // Without this line a submit that throws nothing would let the test pass unnoticed.
            ADD_FAILURE() << "no failure";
        } catch (const mapi::EMapiError& error) {
            // Code() is signed, while the literal 0x80004005 is unsigned, hence the cast.
            EXPECT_EQ(error.Code(), static_cast<int32_t>(0x80004005));
            EXPECT_EQ(error.Message(),
                      u"MAPI-Aufruf IMessage.SubmitMessage ist fehlgeschlagen (Fehlercode 0x80004005).");
        }
    }
    session.Logoff();
}

TEST_F(MapiLayer, ADefaultStoreThatWantsAPasswordRaisesNoDialog) {
    FClient.Configure(R"({"storePassword":true})");
    TMapiSession session;
    Extended(session);
    session.Logon();
    try {
        // The store comes into play here and not at the logon, which succeeds. The error reaches
        // the caller as MAPI_E_LOGON_FAILED, and the session can and must still be logged off.
        session.CreateMessage(mapi::mftSentItems, 0);
        ADD_FAILURE() << "no failure";
    } catch (const mapi::EMapiError& error) {
        EXPECT_EQ(error.Code(), MAPI_E_LOGON_FAILED);
    }
    session.Logoff();
}

TEST_F(MapiLayer, LogsOnFromAThreadOfTheMultithreadedApartment) {
    std::u16string failure;
    // An apartment is chosen per thread, so a fresh thread is needed to be sure of the
    // multithreaded one. An exception that left the thread would end the whole program, so its
    // text is carried out in failure, which is read only after join.
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        try {
            // Declared inside the try block, so the session is destroyed before CoUninitialize
            // takes COM away from the thread.
            TMapiSession session;
            Extended(session);
            session.Logon();
            session.Logoff();
        } catch (const mapi::EMapiError& error) {
            failure = error.Message();
        }
        CoUninitialize();
    }).join();
    EXPECT_EQ(failure, u"");
    EXPECT_EQ(TJournal(FClient.Journal()).Calls("MAPILogonEx").size(), 1u);
}

// A failed logon leaves the session inactive, so no Logoff follows. TearDown then demands that
// whatever the attempt had already acquired was given back.
TEST_F(MapiLayer, UnknownProfileFailsTheLogon) {
    TMapiSession session;
    Extended(session);
    session.LogonInfo.ProfileName = u"Unbekannt";
    EXPECT_THROW(session.Logon(), mapi::EMapiError);
    EXPECT_FALSE(session.Active());
}

// The same client and the same final checks as for Extended MAPI, but sessions that go through the
// MAPISendMail calls.
class SimpleMapi : public MapiLayer {
protected:
    static void Simple(TMapiSession& session) {
        session.LogonInfo.UseExtendedMAPI = false;
        session.MAPIClient = u"Microsoft Outlook";
    }

    // Writes the bytes unchanged, as "wb" translates no line ends. GetTempPathW ends its result
    // with a backslash, so the name can be appended directly. The name is fixed: a second call
    // overwrites the first file, and the caller deletes it.
    std::wstring AttachmentFile(const std::string& content) {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        const std::wstring path = std::wstring(folder) + L"orn_mapi_layer_test.txt";
        FILE* file = _wfopen(path.c_str(), L"wb");
        fwrite(content.data(), 1, content.size(), file);
        fclose(file);
        return path;
    }
};

TEST_F(SimpleMapi, SendsEveryFieldInOneWideCall) {
    const std::wstring file = AttachmentFile("Inhalt");
    TMapiSession session;
    Simple(session);
    session.Logon();
    {
        auto message = session.CreateMessage(mapi::mftDrafts, 0);
        message->AddRecipients(u"Anna Ärger <anna@example.org>", mapi::rtTo, false);
        // A recipient without a display name gets its address as the name, without the SMTP:
        // prefix that the address field carries.
        message->AddRecipients(u"<bob@example.org>", mapi::rtBCC, false);
        message->SetSubject(u"Grüße");
        message->SetPlainText(u"Text €");
        message->SetFlag(mapi::TMessageFlag::ReadReceipt, true);
        message->SetFlag(mapi::TMessageFlag::DeliveryReport, true);
        // wchar_t and char16_t are both 16 bits wide on Windows but distinct types, hence the
        // cast. The second argument is the name the recipient sees in place of that of the
        // temporary file.
        message->AddFileAttachment(reinterpret_cast<const char16_t*>(file.c_str()), u"Bericht.txt");
        message->SubmitMessage(1, 0);
    }
    session.Logoff();
    // Deleted only after the send, because the client reads the file's content during the call.
    DeleteFileW(file.c_str());

    const auto sends = TJournal(FClient.Journal()).Calls("MAPISendMailW");
    ASSERT_EQ(sends.size(), 1u);
    const auto& send = *sends[0];
    // Neither a logon nor a dialog is asked of the client, because the session is already logged
    // on. The tests below expect 1 and 8 for those two cases.
    EXPECT_EQ(send["flags"].GetUint(), 0u);
    EXPECT_EQ(Text(send, "subject"), "Grüße");
    EXPECT_EQ(Text(send, "text"), "Text €");
    EXPECT_TRUE(send["receipt"].GetBool());
    ASSERT_EQ(send["recipients"].Size(), 2u);
    EXPECT_EQ(Text(send["recipients"][0], "name"), "Anna Ärger");
    EXPECT_EQ(Text(send["recipients"][0], "address"), "SMTP:anna@example.org");
    EXPECT_EQ(send["recipients"][1]["kind"].GetUint(), 3u);
    EXPECT_EQ(Text(send["recipients"][1], "name"), "bob@example.org");
    ASSERT_EQ(send["files"].Size(), 1u);
    EXPECT_EQ(Text(send["files"][0], "name"), "Bericht.txt");
    EXPECT_EQ(Text(send["files"][0], "content"), "Inhalt");
}

TEST_F(SimpleMapi, FallsBackToTheAnsiCallWhenTheClientHasNoWideOne) {
    // Without the wide call the text has to be converted for the narrow one, and the umlaut in the
    // subject shows whether it survives.
    FClient.Configure(R"({"wideSend":false})");
    TMapiSession session;
    Simple(session);
    session.Logon();
    {
        auto message = session.CreateMessage(mapi::mftDrafts, 0);
        message->AddRecipients(u"<anna@example.org>", mapi::rtTo, false);
        message->SetSubject(u"Grüße");
        message->SubmitMessage(1, 0);
    }
    session.Logoff();
    const TJournal journal(FClient.Journal());
    ASSERT_EQ(journal.Calls("MAPISendMail").size(), 1u);
    EXPECT_EQ(Text(*journal.Calls("MAPISendMail")[0], "subject"), "Grüße");
}

TEST_F(SimpleMapi, AClientWithoutALogonOfItsOwnLogsOnForTheSend) {
    // This answer to MAPILogon is not treated as a failure: the session counts as active, and the
    // logon is left to the send, which then carries the flag for it.
    FClient.Configure(R"({"fail":{"MAPILogon":26}})");
    TMapiSession session;
    Simple(session);
    session.Logon();
    EXPECT_TRUE(session.Active());
    {
        auto message = session.CreateMessage(mapi::mftDrafts, 0);
        message->AddRecipients(u"<anna@example.org>", mapi::rtTo, false);
        message->SubmitMessage(1, 0);
    }
    session.Logoff();
    const auto sends = TJournal(FClient.Journal()).Calls("MAPISendMailW");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ((*sends[0])["flags"].GetUint(), 1u);  // MAPI_LOGON_UI
}

TEST_F(SimpleMapi, ComposeWindowAndItsCancel) {
    for (const auto& [answer, expected] : {std::pair{"0", 0}, std::pair{"1", 1}}) {
        FClient.Configure(std::string(R"({"simpleDialogResult":)") + answer + "}");
        TMapiSession session;
        Simple(session);
        session.Logon();
        // The message is a temporary and is gone at the end of this statement, before Logoff. It
        // has no recipients, which the compose window allows and SubmitMessage refuses.
        EXPECT_EQ(session.CreateMessage(mapi::mftDrafts, 0)->ShowForm(), expected);
        session.Logoff();
        const auto sends = TJournal(FClient.Journal()).Calls("MAPISendMailW");
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ((*sends[0])["flags"].GetUint(), 8u);
    }
}

TEST_F(SimpleMapi, RefusesToSubmitWithoutRecipients) {
    TMapiSession session;
    Simple(session);
    session.Logon();
    // The refusal comes from the layer itself, before the client is called, as the empty journal
    // shows below.
    EXPECT_THROW(session.CreateMessage(mapi::mftDrafts, 0)->SubmitMessage(1, 0), mapi::EMapiError);
    session.Logoff();
    EXPECT_TRUE(TJournal(FClient.Journal()).Calls("MAPISendMailW").empty());
}

// The stand-in's own checks: were they unable to fail, every test that relies on them would pass for nothing.
TEST(StandInClient, ReportsLeaksForbiddenCallsAndTheFailuresItIsToldOf) {
    const TStandInClient client;
    const HMODULE module = LoadLibraryW(TStandInClient::Path().c_str());
    ASSERT_NE(module, nullptr);
    // The function type is deduced from the pointer passed in, so the cast fits the declaration of
    // each variable. A failed ASSERT_NE leaves only the lambda, not the test.
    const auto find = [&]<class Function>(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
        ASSERT_NE(function, nullptr) << name;
    };
    // GetProcAddress knows no types, so the compiler cannot notice a declaration that differs from
    // the export in its parameters or calling convention.
    SCODE(WINAPI * allocate)(ULONG, void**);
    ULONG(WINAPI * freeBuffer)(void*);
    HRESULT(WINAPI * initialize)(void*);
    void(WINAPI * uninitialize)();
    HRESULT(WINAPI * logon)(ULONG_PTR, LPTSTR, LPTSTR, ULONG, LPMAPISESSION*);
    ULONG(WINAPI * send)(LHANDLE, ULONG_PTR, lpMapiMessage, FLAGS, ULONG);
    find(allocate, "MAPIAllocateBuffer");
    find(freeBuffer, "MAPIFreeBuffer");
    find(initialize, "MAPIInitialize");
    find(uninitialize, "MAPIUninitialize");
    find(logon, "MAPILogonEx");
    find(send, "MAPISendMail");

    void* buffer = nullptr;
    ASSERT_EQ(allocate(16, &buffer), S_OK);
    ASSERT_EQ(initialize(nullptr), S_OK);
    // One line for each kind of thing still held, with its count. Kinds that are balanced do not
    // appear.
    EXPECT_EQ(client.Leaks(), "buffers: 1\ninitializations: 1\n");
    freeBuffer(buffer);
    // The second release of the same buffer is deliberate and gives the first of the violations
    // expected below.
    freeBuffer(buffer);
    LPMAPISESSION session = nullptr;
    EXPECT_EQ(logon(0, nullptr, nullptr, MAPI_USE_DEFAULT, &session), MAPI_E_INVALID_PARAMETER);
    ASSERT_EQ(logon(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_USE_DEFAULT, &session), S_OK);
    EXPECT_EQ(client.Leaks(), "objects: 1\ninitializations: 1\n");
    // Releasing the session brings the object count down, but without a Logoff before it the
    // client records a violation.
    session->Release();
    uninitialize();

    MapiRecipDesc recipient{0, MAPI_TO, const_cast<char*>("Anna"), const_cast<char*>("anna@example.org"), 0, nullptr};
    MapiMessage message{};
    message.nRecipCount = 1;
    message.lpRecips = &recipient;
    // The address lacks its SMTP: prefix, so the send is refused. That is an ordinary error and
    // not a violation: the list below has no entry for it.
    EXPECT_EQ(send(0, 0, &message, 0, 0), static_cast<ULONG>(MAPI_E_UNKNOWN_RECIPIENT));
    recipient.lpszAddress = const_cast<char*>("SMTP:anna@example.org");
    EXPECT_EQ(send(0, 0, &message, 0x100, 0), static_cast<ULONG>(MAPI_E_FAILURE));
    // In the order of the calls: the second free, the logon without MAPI_EXTENDED, the release
    // without Logoff, and the send with 0x100, which is 256.
    EXPECT_THAT(TJournal(client.Journal()).Violations(),
                ElementsAre(HasSubstr("MAPIFreeBuffer"), HasSubstr("without MAPI_EXTENDED"),
                            HasSubstr("released without Logoff"), HasSubstr("MAPISendMail with flags 256")));

    client.Configure(R"({"fail":{"MAPISendMail":5}})");
    EXPECT_EQ(send(0, 0, &message, 0, 0), static_cast<ULONG>(MAPI_E_INSUFFICIENT_MEMORY));
    client.Configure("{}");
    EXPECT_EQ(send(0, 0, &message, 0, 0), static_cast<ULONG>(SUCCESS_SUCCESS));
    // Four sends were made, but configuring emptied the journal each time, so only the last one is
    // left.
    EXPECT_EQ(TJournal(client.Journal()).Calls("MAPISendMail").size(), 1u);
    FreeLibrary(module);
    EXPECT_EQ(client.Leaks(), "");
}

// The forms in which a client's registration may name the system's mapi32.dll: Outlook may hold the bare name.
std::vector<std::wstring> SystemLibraryNames() {
    const auto folder = mapi::SystemFolder();
    std::wstring upper(folder.begin(), folder.end());
    CharUpperW(upper.data());
    std::wstring slashes(folder.begin(), folder.end());
    for (wchar_t& c : slashes) c = c == L'\\' ? L'/' : c;
    const std::wstring plain(folder.begin(), folder.end());
    const std::wstring last = plain.substr(plain.find_last_of(L'\\', plain.size() - 2) + 1);
    return {L"mapi32.dll", upper + L"MAPI32.DLL", slashes + L"mapi32.dll", plain + L"..\\" + last + L"mapi32.dll"};
}

TEST(MapiLayerWithOutlookOfTheOtherBitness, SendsSimpleMapiThroughTheSystemsDispatcherOnly) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring library = std::wstring(folder) + L"olmapi32.dll";
    WriteLibraryOfTheOtherBitness(library);
    const std::wstring key = L"Software\\Clients\\Mail\\Fremdes Outlook";
    wchar_t previous[256] = {};
    DWORD size = sizeof previous;
    // Keeps the machine's default client, which each turn puts back. The size is in bytes, as
    // RegGetValueW counts it.
    RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Clients\\Mail", nullptr, RRF_RT_REG_SZ, nullptr, previous, &size);
    for (const std::wstring& name : SystemLibraryNames()) {
        SetMachineText(key, L"DLLPathEx", library);
        SetMachineText(key, L"DLLPath", name);
        SetMachineText(L"Software\\Clients\\Mail", L"", L"Fremdes Outlook");

        // All results are gathered while the registration stands and are judged only after it has
        // been removed.
        const auto extended = mapi::ExtendedLibrary(u"");
        const auto simple = mapi::SimpleLibrary(u"");
        const auto info = mapi::ReadMapiInfo();
        SetMachineText(L"Software\\Clients\\Mail", L"", previous);
        // Not the default any more: the dispatcher would hand the mail to another client.
        const auto named = mapi::SimpleLibrary(u"Fremdes Outlook");
        // Nor does the system library become the client's Extended MAPI library.
        SetMachineText(key, L"DLLPathEx", name);
        const auto namedExtended = mapi::ExtendedLibrary(u"Fremdes Outlook");
        DeleteMachineTree(key);

        const std::string label(name.begin(), name.end());
        EXPECT_FALSE(extended.Loadable()) << label;
        // The bitness is read from the file although it cannot be loaded, so a caller can tell a
        // library of the wrong kind from none at all.
        EXPECT_EQ(extended.Bitness, mapi::TBitness::bit64) << label;
        EXPECT_TRUE(simple.SystemDispatcher) << label;
        EXPECT_TRUE(simple.Loadable()) << label;
        EXPECT_TRUE(simple.Path.ends_with(u"\\mapi32.dll")) << label;
        EXPECT_FALSE(info.ExtendedMAPI) << label;
        EXPECT_TRUE(info.SimpleMAPI) << label;
        EXPECT_FALSE(info.InProc) << label;
        EXPECT_FALSE(named.Loadable()) << label;
        EXPECT_FALSE(named.SystemDispatcher) << label;
        EXPECT_EQ(namedExtended.Path, u"") << label;
    }
}

TEST(MapiLayerWithoutClient, SaysThatNoClientIsInstalled) {
    // The prefix's own client has a bare library name only, which is no library of a client.
    try {
        TMapiSession session;
        session.LogonInfo.UseExtendedMAPI = true;
        session.MAPIClient = u"Kein Client";
        session.Logon();
        ADD_FAILURE() << "no failure";
    } catch (const mapi::EMapiError& error) {
        // Only the quoted client name is looked for, so the rest of the wording may change.
        EXPECT_NE(error.Message().find(u"\"Kein Client\""), std::u16string::npos);
    }
}

}  // namespace
}  // namespace orn::test
