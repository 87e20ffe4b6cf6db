// The records of the MAPI exports and the manager's small text operations.
#include <gmock/gmock.h>

#include "mapi/rapware_manager.h"
#include "mapi/records.h"
#include "platform/runtime/json/reader.h"
#include "platform/runtime/json/writer.h"

namespace orn {
namespace {

template <class T>
std::unique_ptr<T> Read(std::string json) {
    return ReadJsonRecord<T>(ParseJsonObject(json));
}

TEST(MapiRecords, AbsentMembersKeepTheDefaults) {
    const auto client = Read<TOrnMailClientSimpleRequestInfo>("{}");
    EXPECT_EQ(client->FProtocolKind, ums_None);
    EXPECT_EQ(client->FClientName, u"");
    const auto registration = Read<TOrnMAPIRegisterComServerRequest>(R"({"filepath":"C:\\Server"})");
    EXPECT_EQ(registration->FBitness, 32);
    EXPECT_TRUE(registration->FValidateAdminRights);
    const auto bridge = Read<TOrnMapiRWEasyMapi>(R"({"clientBitness":"mapi_x64"})");
    EXPECT_EQ(ToJson(*bridge),
              R"({"serverBitness":"mapi_x86","clientBitness":"mapi_x64","comServerRequired":false,)"
              R"("rWEasyServerVersion":"0.0.0.0","comServerInstalled":false,"rWEasyClientVersion":"0.0.0.0",)"
              R"("rWEasyServerUpdateRequired":false})");
    EXPECT_EQ(ToJson(TOrnMAPIRegisterComServerRequest{}), R"({"bitness":32,"filepath":"","validateAdminRights":true})");
}

TEST(MapiRecords, ClonesAreIndependent) {
    TOrnMAPIAccount account;
    account.FDisplayName = u"Anna";
    const auto copy = account.Clone();
    copy->FDisplayName = u"Bob";
    EXPECT_EQ(account.FDisplayName, u"Anna");
    EXPECT_EQ(ToJson(*TOrnMAPIVersion{}.Clone()), ToJson(TOrnMAPIVersion{}));
}

TEST(MapiRecords, TextsForTheLog) {
    TOrnMAPIAccount account{.FAccountType = u"POP3",
                            .FDisplayName = u"Anna",
                            .FEMailAdress = u"a@example.org",
                            .FStandard = true,
                            .FIsExchange = false,
                            .FProfileName = u"Outlook"};
    EXPECT_EQ(account.ToString(),
              u"Displayname: Anna\r\nProfileName: Outlook\r\nAdress: a@example.org\r\nIsExchange: Nein\r\n"
              u"Standard: Ja\r\nAccountType: POP3");
    TOrnMAPIVersion version{.FBitness = u"32bit",
                            .FMAPI_DLL = u"C:\\x %1 y.dll",
                            .FMode = u"Regular",
                            .FVersion = u"OL2016",
                            .FVersionNr = u"16.0.1",
                            .FIsExtendedMapi = true};
    EXPECT_EQ(version.ToString(),
              u"Bitness: 32bit\r\nMAPI-DLL-Pfad: C:\\x %1 y.dll\r\nInstallationsmodus: Regular\r\nVersion: OL2016\r\n"
              u"Versions-Nr.: 16.0.1\r\nExtended.Modus: Ja\r\n");
}

TEST(MapiManager, StripMailAdress) {
    for (const auto& [source, stripped] :
         {std::pair{u"Anna <anna@example.org>", u"anna@example.org"},
          std::pair{u"anna@example.org", u"anna@example.org"}, std::pair{u"anna@example.org>", u"anna@example.org"},
          std::pair{u"x> <y", u""}, std::pair{u"", u""}}) {
        EXPECT_EQ(TOrnRapwareManager::StripMailAdress(source), stripped) << std::string(source, source + 3);
    }
}

TEST(MapiManager, ExtendedClientsAreKnownByName) {
    for (const auto& [name, extended] : {std::pair{u"Microsoft Outlook", true}, std::pair{u"MICROSOFT OUTLOOK", true},
                                         std::pair{u"exchangemapi", true}, std::pair{u" Microsoft Outlook", false},
                                         std::pair{u"Thunderbird", false}}) {
        EXPECT_EQ(TOrnRapwareManager::SupportsExtendedMAPI(name), extended);
    }
}

}  // namespace
}  // namespace orn
