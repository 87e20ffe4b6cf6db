#include <cstdlib>

#include "mail/accounts/generic_account.h"
#include "mail/accounts/mapi_account.h"
#include "password_defaults.h"
#include "platform/runtime/json/reader.h"
#include "platform/runtime/json/writer.h"
#include "tests/support/printers.h"

namespace orn {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

constexpr char kKey[] = "ORNMAIL_PASSWORD_KEY=0123456789abcdef";
constexpr char kVector[] = "ORNMAIL_PASSWORD_IV=fedcba9876543210";

// The environment keeps the pointers, so these are constants.
void UseSettings(const char* key, const char* vector) {
    for (const char* setting : {key, vector}) ASSERT_EQ(putenv(const_cast<char*>(setting)), 0);
}

TOrnMailGenericAccount WithPassword(std::u16string password) {
    TOrnMailGenericAccount account;
    account.SetPassword(std::move(password));
    return account;
}

TEST(AccountPassword, TravelsAsTheHostEnciphersIt) {
    UseSettings(kKey, kVector);
    auto account = WithPassword(u"Grüße");
    account.Encrypt();
    // From `openssl enc -aes-128-cbc` over the Base64 text of the UTF-8 bytes.
    EXPECT_EQ(AnsiEncode(account.Password()), "\x61\x0f\x17\x05\x3d\x28\x63\x25\x05\xa4\x2f\x91\x62\xd9\x30\x8b");

    for (const std::u16string& password : {std::u16string(u"Grüße 👍"), std::u16string(2000, u'x')}) {
        account.SetPassword(password);
        account.Encrypt();
        const auto received = FromJson<TOrnMailGenericAccount>(ToJson(account));
        received->Decrypt();
        EXPECT_EQ(received->Password(), password);
        EXPECT_EQ(received->AuthMode(), mamPlain);
    }
}

TEST(AccountPassword, FailureLeavesThePasswordAndNamesABadSetting) {
    auto account = WithPassword(u"no cipher text");
    UseSettings("ORNMAIL_PASSWORD_KEY=short", kVector);
    EXPECT_THAT([&] { account.Decrypt(); }, ThrowsMessage<Exception>(HasSubstr("ORNMAIL_PASSWORD_KEY")));
    UseSettings(kKey, "ORNMAIL_PASSWORD_IV=seventeen letters");
    EXPECT_THAT([&] { account.Encrypt(); }, ThrowsMessage<Exception>(HasSubstr("ORNMAIL_PASSWORD_IV")));
    UseSettings(kKey, kVector);
    EXPECT_THROW(account.Decrypt(), Exception);
    EXPECT_EQ(account.Password(), u"no cipher text");
}

TEST(AccountPassword, MissingSettingFallsBackOnTheBuiltOneOrIsNamed) {
    // The built settings are the CMake options of the same names, empty unless a build gives them.
    const std::pair<const char*, const char*> settings[] = {
        {"ORNMAIL_PASSWORD_KEY=", kVector},
        {kKey, "ORNMAIL_PASSWORD_IV="},
    };
    const bool built[] = {*kDefaultPasswordKey != 0, *kDefaultPasswordIV != 0};
    for (size_t i = 0; i < std::size(settings); ++i) {
        UseSettings(settings[i].first, settings[i].second);
        auto account = WithPassword(u"geheim");
        if (built[i]) {
            account.Encrypt();
            account.Decrypt();
            EXPECT_EQ(account.Password(), u"geheim");
        } else {
            const char* name = i == 0 ? "ORNMAIL_PASSWORD_KEY" : "ORNMAIL_PASSWORD_IV";
            EXPECT_THAT([&] { account.Encrypt(); }, ThrowsMessage<Exception>(HasSubstr(name)));
        }
    }
}

TEST(AccountPassword, EmptyNeedsNoSettingAndMeansNoLogin) {
    UseSettings("ORNMAIL_PASSWORD_KEY=", "ORNMAIL_PASSWORD_IV=");
    const auto account = FromJson<TOrnMailGenericAccount>(R"({"authMode":"mamPlain","password":""})");
    account->Decrypt();
    EXPECT_EQ(account->AuthMode(), mamNone);
    EXPECT_EQ(WithPassword(u" \t ").AuthMode(), mamNone);
}

// Reads an account with no member at its default; it must be written the same, and cloned without the bookkeeping.
template <class Account>
void ExpectTravelsAndClones(const std::string& ownMembers) {
    const std::string json = "{" + ownMembers +
                             R"(,"mailMode":"emIMAP4SMTP","displayName":"Anna","iD":7,"standard":true,)"
                             R"("mailAdress":"a@x.de","protocolKind":"ums_POP3","mandantNr":2,"programmNr":3})";
    const auto account = FromJson<Account>(json);
    EXPECT_EQ(ToJson(*account), json);
    EXPECT_EQ(ToJson(dynamic_cast<Account&>(*account->Clone())),
              "{" + ownMembers +
                  R"(,"mailMode":"emNone","displayName":"Anna","iD":-1,"standard":false,)"
                  R"("mailAdress":"a@x.de","protocolKind":"ums_POP3","mandantNr":0,"programmNr":0})");
}

TEST(Account, EveryMemberTravelsAndClonesDropTheBookkeeping) {
    ExpectTravelsAndClones<TOrnMailGenericAccount>(
        R"("authMode":"mamPlain","port":587,"password":"p","host":"h","username":"u","tLSMode":"mtmStartTLS",)"
        R"("sASL_Cram_MD5":true,"sASL_Authentification":true,"sASL_Digest_MD5":true,"sASL_NTLM":true)");
    ExpectTravelsAndClones<TOrnMailMapiAccount>(
        R"("isExtended":true,"mAPIDllPath":"d","mAPIClient":"c","mAPIProfil":"p","mAPITempPath":"t",)"
        R"("mAPIDialog":true,"mapiPassword":"w","sMTPModus":true)");
    EXPECT_EQ(TOrnMailGenericAccount().FProtocolKind, ums_SMTP);
    EXPECT_EQ(TOrnMailMapiAccount().FProtocolKind, ums_None);
}

TEST(Account, SimpleMapiShowsItsClientInPlaceOfTheAddress) {
    const auto account =
        FromJson<TOrnMailMapiAccount>(R"({"displayName":" ","mailAdress":" a@x.de","mAPIClient":"C"})");
    EXPECT_EQ(account->FormattedAccount(), u"<C>");
    account->FIsExtended = true;
    account->FDisplayName = u" Anna ";
    EXPECT_EQ(account->FormattedAccount(), u"Anna <a@x.de>");
}

}  // namespace
}  // namespace orn
