#include "core/utils/aes_crypto.h"

#include <filesystem>

#include "platform/runtime/base64.h"
#include "platform/runtime/system.h"
#include "platform/runtime/text.h"
#include "platform/security/error.h"
#include "tests/support/printers.h"

namespace orn {
namespace {

constexpr std::u16string_view kKey = u"0123456789abcdef";
constexpr std::u16string_view kVector = u"fedcba9876543210";

TEST(AesCrypto, AgreesWithOpenSsl) {
    // printf 'sixteen letters!' | openssl enc -aes-128-cbc -a -K ... -iv ...
    const std::u16string cipher = AnsiDecode(Base64Decode("8ojmvtf9vrvTSzS9FJyb2HCMChK3HYWGQXSTz1Q/F2U="));
    EXPECT_EQ(AESEncryptString(u"sixteen letters!", kKey, kVector), cipher);
    EXPECT_EQ(AESDecryptString(cipher, kKey, kVector), u"sixteen letters!");
}

TEST(AesCrypto, RefusesWhatItCannotDecipher) {
    const std::u16string cipher = AESEncryptString(u"Grüße €", kKey, kVector);
    EXPECT_EQ(AESDecryptString(cipher, kKey, kVector), u"Grüße €");
    EXPECT_THROW(AESDecryptString(cipher.substr(1), kKey, kVector), ESecurityPackError);
    EXPECT_THROW(AESDecryptString(cipher, kVector, kVector), ESecurityPackError);
    EXPECT_THROW(AESDecryptString(cipher, u"short", kVector), ESecurityPackError);
    EXPECT_EQ(AESDecryptString(u"", u"", u""), u"");
}

TEST(AesCrypto, LinesSurviveAFile) {
    TOrnPackAESCrypto crypto(Narrow(kKey), Narrow(kVector));
    const std::u16string file = NewGuidText();
    crypto.EncryptStrings(std::vector<std::u16string>{u"ä", u"b"}, file);
    TMemoryStream plain;
    plain.WriteBuffer(">");
    crypto.DecryptFile(file, &plain);
    std::filesystem::remove(file);
    EXPECT_EQ(plain.View(), ">\xE4\r\nb\r\n");
    EXPECT_THROW(crypto.DecryptFile(file, &plain), EStreamError);
}

}  // namespace
}  // namespace orn
