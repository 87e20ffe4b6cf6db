// The base exports of the built DLL, as a host sees them.
#include <float.h>

#include "tests/support/loaded_dll.h"
#include "tests/support/printers.h"
#include "tests/support/recorded_log.h"

namespace orn::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const std::string kInfo = R"({"sBVersion":"16.0.327.0","version":"1.1.3.21","rWVersion":"8.1.1.36"})";

TEST(BaseExports, AnswerTheVersionsInTwoCalls) {
    const TLoadedDll dll;
    EXPECT_EQ(dll.Ask("GetDLLInfo"), kInfo);
}

TEST(BaseExports, ShortBufferGetsACutTextWithTheNulBehindIt) {
    const TLoadedDll dll;
    char buffer[] = "########";
    EXPECT_EQ(ORN_EXPORT(dll, GetDLLInfo)(buffer, 0), 98);
    EXPECT_STREQ(buffer, "########");
    EXPECT_EQ(ORN_EXPORT(dll, GetDLLInfo)(buffer, 4), ORN_OK);
    EXPECT_EQ(std::string_view(buffer, 6), std::string_view("eyJz\0#", 6));
}

TEST(BaseExports, WorkWithoutTheLoggingModule) {
    const TLoadedDll dll;
    EXPECT_EQ(ORN_EXPORT(dll, ActivateDeveloperMode)(), ORN_OK);
    EXPECT_TRUE(ORN_EXPORT(dll, AddCodeSiteLineSplitter)("text"));
    EXPECT_EQ(ORN_EXPORT(dll, DeactivateDeveloperMode)(), ORN_OK);
    EXPECT_EQ(ORN_EXPORT(dll, DeleteDLLMessages)(), 0);
    EXPECT_EQ(dll.Ask("GetDLLMessages"), R"({"listHelper":[0],"items":[]})");
}

TEST(BaseExports, DeveloperModeDrivesTheLoggingModule) {
    TRecordedLog log;
    const TLoadedDll dll;
    EXPECT_EQ(ORN_EXPORT(dll, ActivateDeveloperMode)(), ORN_OK);
    EXPECT_THAT(log.Take(),
                ElementsAre(testing::AllOf(testing::StartsWith("Start|C:\\"),
                                           testing::EndsWith("Documents\\Orn LOGS\\|OrnMailDLL")),
                            "SendMessage|11|", "SendFormat|3|DLL-EntryPoint %0:s.%1:s|OrnMail|ActivateDeveloperMode",
                            "SendMessage|0|CodeSite Logger wurde aktiviert!"));

    EXPECT_TRUE(ORN_EXPORT(dll, AddCodeSiteLineSplitter)("100%s \x80"));
    EXPECT_TRUE(ORN_EXPORT(dll, AddCodeSiteLineSplitter)(nullptr));
    EXPECT_THAT(log.Take(),
                ElementsAre("SendMessage|11|", "SendMessage|3|100%s €", "SendMessage|11|", "SendMessage|3|"));

    EXPECT_EQ(ORN_EXPORT(dll, DeactivateDeveloperMode)(), ORN_OK);
    EXPECT_THAT(log.Take(),
                ElementsAre("SendMessage|11|", "SendFormat|3|DLL-EntryPoint %0:s.%1:s|OrnMail|DeactivateDeveloperMode",
                            "SendMessage|0|CodeSite Logger wird deaktiviert!",
                            "SendMessageQueue|OrnMailDLL.DeactivateDeveloperMode|0|Codelogger wurde deaktivert.",
                            "SendMessage|11|", "Stop"));
}

TEST(BaseExports, TooOldAModuleIsToldNothing) {
    TRecordedLog log(0);
    const TLoadedDll dll;
    EXPECT_EQ(ORN_EXPORT(dll, ActivateDeveloperMode)(), ORN_OK);
    EXPECT_EQ(log.References(), 1);
    EXPECT_THAT(log.Take(), IsEmpty());
}

TEST(BaseExports, LeaveTheHostsFloatingPointControlAlone) {
    const TLoadedDll dll;
    const unsigned before = _control87(0, 0);
    const unsigned unmasked = _control87(0, _EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW);
    const std::string info = dll.Ask("GetDLLInfo");
    const unsigned after = _control87(0, 0);
    _control87(before, _MCW_EM);
    EXPECT_EQ(info, kInfo);
    EXPECT_EQ(after, unmasked);
}

TEST(Unloading, TakesTheLibraryAndItsModuleOutOfTheProcess) {
    for (int round = 0; round < 10; ++round) {
        {
            TRecordedLog log;
            {
                const TLoadedDll dll;
                EXPECT_EQ(log.References(), 0);
                ORN_EXPORT(dll, ActivateDeveloperMode)();
                EXPECT_EQ(dll.Ask("GetDLLInfo"), kInfo);
                log.Take();
            }
            EXPECT_EQ(log.References(), 0);
            EXPECT_THAT(log.Take(), IsEmpty());
        }
        ASSERT_EQ(GetModuleHandleW(L"ornmail.dll"), nullptr);
        ASSERT_EQ(GetModuleHandleW(L"OrnCodeSite.dll"), nullptr);
    }
}

}  // namespace
}  // namespace orn::test
