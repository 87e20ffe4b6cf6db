// Simple MAPI through the system's mapi32.dll, the road to an Outlook of the other bitness. The system library here is
// the stand-in's relay, copied over the prefix's own for the test's run: it passes on the sends alone, and the
// sessions of its MAPILogon mean nothing to the client behind it.
#include <gmock/gmock.h>

#include "platform/mapi/error.h"
#include "platform/mapi/installation.h"
#include "platform/mapi/message.h"
#include "platform/mapi/session.h"
#include "tests/support/journal.h"
#include "tests/support/loaded_dll.h"
#include "tests/support/recorded_log.h"
#include "tests/support/standin_client.h"

namespace orn::test {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

const wchar_t kClients[] = L"Software\\Clients\\Mail";
const wchar_t kOtherOutlook[] = L"Software\\Clients\\Mail\\Fremdes Outlook";

class SystemDispatcher : public testing::Test {
protected:
    void SetUp() override {
        FSystemLibrary = reinterpret_cast<const wchar_t*>(mapi::SystemFolder().c_str()) + std::wstring(L"mapi32.dll");
        FKept = FSystemLibrary + L".orn-kept";
        // A run that ended early has kept the prefix's own library already.
        if (GetFileAttributesW(FKept.c_str()) == INVALID_FILE_ATTRIBUTES) {
            MoveFileExW(FSystemLibrary.c_str(), FKept.c_str(), MOVEFILE_REPLACE_EXISTING);
        }
        ASSERT_TRUE(CopyFileW(TStandInClient::SystemDispatcherPath().c_str(), FSystemLibrary.c_str(), FALSE));
        // Outlook of the other bitness is the default client; its Simple MAPI path is the bare system library.
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        const std::wstring library = std::wstring(folder) + L"olmapi32.dll";
        WriteLibraryOfTheOtherBitness(library);
        SetMachineText(kOtherOutlook, L"DLLPathEx", library);
        SetMachineText(kOtherOutlook, L"DLLPath", L"mapi32.dll");
        SetMachineText(kClients, L"", L"Fremdes Outlook");
    }

    void TearDown() override {
        DeleteMachineTree(kOtherOutlook);
        DeleteFileW(FSystemLibrary.c_str());
        MoveFileExW(FKept.c_str(), FSystemLibrary.c_str(), MOVEFILE_REPLACE_EXISTING);
        EXPECT_THAT(TJournal(FClient.Journal()).Violations(), IsEmpty());
        EXPECT_EQ(FClient.Leaks(), "");
    }

    // Registered under a name of its own, so that it is not the default client.
    TStandInClient FClient{L"Stand-in", false};
    std::wstring FSystemLibrary;
    std::wstring FKept;
};

TEST_F(SystemDispatcher, SendsWithoutASessionOfItsMaking) {
    ASSERT_TRUE(mapi::SimpleLibrary(u"").SystemDispatcher);
    for (const bool dialog : {false, true}) {
        FClient.Configure("{}");
        mapi::TMapiSession session;
        session.LogonInfo.UseExtendedMAPI = false;
        session.Logon();
        {
            auto message = session.CreateMessage(mapi::mftDrafts, 0);
            message->AddRecipients(u"Anna <anna@example.org>", mapi::rtTo, false);
            message->SetSubject(u"Über die Brücke");
            if (dialog) {
                EXPECT_EQ(message->ShowForm(), 0);
            } else {
                EXPECT_NO_THROW(message->SubmitMessage(1, 0));
            }
        }
        session.Logoff();
        // The client logs on for the send itself.
        const auto sends = TJournal(FClient.Journal()).Calls("MAPISendMailW");
        ASSERT_EQ(sends.size(), 1u) << dialog;
        EXPECT_EQ((*sends[0])["flags"].GetUint(), dialog ? 9u : 1u);  // MAPI_LOGON_UI, and MAPI_DIALOG
        EXPECT_EQ(Text(*sends[0], "subject"), "Über die Brücke");
    }
}

// There is no logon through the system library, so a profile that the account names is not used; the logging module
// learns that, and the DLL message log of a send that went out stays empty.
TEST_F(SystemDispatcher, SaysThatTheProfileIsNotUsed) {
    TRecordedLog log;
    const TLoadedDll dll;
    ASSERT_EQ(ORN_EXPORT(dll, ActivateDeveloperMode)(), ORN_OK);
    for (const std::string profile : {"Buchhaltung", ""}) {
        SCOPED_TRACE(profile);
        FClient.Configure("{}");
        const std::string request =
            R"({"mailAccount":{"protocolKind":"ums_Simple","mailAdress":"anna@example.org","mAPIProfil":")" + profile +
            R"("},"mailMessageText":"From: anna@example.org\r\nTo: bert@example.org\r\nSubject: Hallo\r\n\r\nText\r\n"})";
        EXPECT_EQ(dll.Command("SendMapiMail", request), ORN_OK);
        EXPECT_EQ(TJournal(FClient.Journal()).Calls("MAPISendMailW").size(), 1u);
        EXPECT_THAT(dll.Messages(), IsEmpty());
        const std::vector<std::string> lines = log.Take();
        if (profile.empty()) {
            EXPECT_THAT(lines, Not(Contains(HasSubstr("Das Mapi-Profil"))));
        } else {
            EXPECT_THAT(lines, Contains(AllOf(StartsWith("SendFormat|1|Das Mapi-Profil \"%0:s\" und sein Passwort"),
                                              HasSubstr("|Buchhaltung"))));
        }
    }
}

// Windows drops the dots and blanks at the end of a name when it opens a path, so these name the system library as
// well: a client registered with one of them has no library of its own, and the system library is no client's
// Extended MAPI library. Through the built DLL.
TEST_F(SystemDispatcher, ALibraryPathWithDotsOrBlanksAtItsEndIsTheSystemLibraryToo) {
    const std::wstring key = L"Software\\Clients\\Mail\\Fremder Client";
    const std::wstring defaultClient = L"Software\\Clients\\Mail\\Fremdes Outlook";
    const TLoadedDll dll;
    for (const std::wstring& path : {FSystemLibrary + L".", FSystemLibrary + L" ", FSystemLibrary + L". .",
                                     std::wstring(L"mapi32.dll."), std::wstring(L"mapi32.dll ")}) {
        const std::string label(path.begin(), path.end());
        SCOPED_TRACE(label);
        FClient.Configure("{}");
        SetMachineText(key, L"DLLPath", path);
        const std::string request =
            R"({"mailAccount":{"protocolKind":"ums_Simple","mailAdress":"anna@example.org","mAPIClient":)"
            R"("Fremder Client"},"mailMessageText":"From: anna@example.org\r\nTo: bert@example.org\r\n)"
            R"(Subject: Hallo\r\n\r\nText\r\n"})";
        // The named client has no library of its own: no logon through the system library, which would hand the mail
        // to the default client.
        EXPECT_EQ(dll.Command("SendMapiMail", request), ORN_FAILED);
        EXPECT_THAT(dll.Messages(), Contains(HasSubstr("\"Fremder Client\" ist keine Simple-MAPI-Bibliothek")));
        ORN_EXPORT(dll, DeleteDLLMessages)();
        EXPECT_THAT(TJournal(FClient.Journal()).Calls("MAPISendMailW"), IsEmpty());
        EXPECT_THAT(TJournal(FClient.Journal()).Calls("MAPISendMail"), IsEmpty());
        DeleteMachineTree(key);

        // Outlook of the other bitness names the system library as its Extended MAPI library: there is none here.
        SetMachineText(defaultClient, L"DLLPathEx", path);
        EXPECT_EQ(ORN_EXPORT(dll, SystemSupportesExtendedMapi)(), 1);
    }
}

}  // namespace
}  // namespace orn::test
