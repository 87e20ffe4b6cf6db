#include "mail/accounts/generic_account.h"

#include "core/utils/aes_crypto.h"
#include "password_defaults.h"
#include "platform/runtime/base64.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/format.h"
#include "platform/runtime/system.h"
#include "platform/runtime/text.h"
#include "platform/security/aes.h"

namespace orn {
namespace {

// The value is a secret, so the errors name the setting only.
std::u16string CipherSetting(const std::u16string& name, std::u16string_view builtValue) {
    std::u16string value = EnvironmentVariable(name).value_or(u"");
    if (value.empty()) value = builtValue;
    if (value.empty()) throw Exception(Format(u"Die Einstellung %0:s fehlt.", {name}));
    if (value.size() != kAesBlockSize) {
        throw Exception(Format(u"Die Einstellung %0:s muss genau %1:d Zeichen lang sein.", {name, kAesBlockSize}));
    }
    return value;
}

std::u16string RunCipher(decltype(AESEncryptString)& cipher, std::u16string_view text) {
    if (text.empty()) return {};
    const auto key = CipherSetting(u"ORNMAIL_PASSWORD_KEY", kDefaultPasswordKey);
    return cipher(text, key, CipherSetting(u"ORNMAIL_PASSWORD_IV", kDefaultPasswordIV));
}

}  // namespace

std::unique_ptr<TOrnMailBaseAccount> TOrnMailGenericAccount::CreateInstance() const {
    return std::make_unique<TOrnMailGenericAccount>();
}

std::unique_ptr<TOrnMailBaseAccount> TOrnMailGenericAccount::Clone() const {
    auto result = TOrnMailBaseAccount::Clone();
    auto& copy = static_cast<TOrnMailGenericAccount&>(*result);
    copy.FUsername = FUsername;
    copy.FHost = FHost;
    copy.FPort = FPort;
    copy.SetPassword(FPassword);
    copy.FTLSMode = FTLSMode;
    copy.FSASL_Cram_MD5 = FSASL_Cram_MD5;
    copy.FSASL_Authentification = FSASL_Authentification;
    copy.FSASL_Digest_MD5 = FSASL_Digest_MD5;
    copy.FSASL_NTLM = FSASL_NTLM;
    return result;
}

void TOrnMailGenericAccount::SetPassword(std::u16string value) {
    FPassword = std::move(value);
    FAuthMode = Trim(FPassword).empty() ? mamNone : mamPlain;
}

void TOrnMailGenericAccount::Encrypt() {
    SetPassword(RunCipher(AESEncryptString, Widen(Base64EncodeLines(Utf8Encode(FPassword)))));
}

void TOrnMailGenericAccount::Decrypt() {
    SetPassword(Utf8Decode(Base64Decode(Utf8Encode(RunCipher(AESDecryptString, FPassword)))));
}

}  // namespace orn
