#include "core/utils/aes_crypto.h"

#include "platform/runtime/file.h"
#include "platform/runtime/text.h"
#include "platform/security/aes.h"

namespace orn {
namespace {

TSharedBytes WholeContent(TStream* stream) {
    if (!stream) return {};
    stream->SetPosition(0);
    return stream->ReadToEnd();
}

}  // namespace

std::string TOrnPackAESCrypto::Encrypt(std::string_view plain) const {
    return plain.empty() ? "" : AesCbcEncrypt(plain, FKey, FIV);
}

std::string TOrnPackAESCrypto::Decrypt(std::string_view cipher) const {
    return cipher.empty() ? "" : AesCbcDecrypt(cipher, FKey, FIV);
}

void TOrnPackAESCrypto::EncryptStream(TStream* InStream, TStream* OutStream) {
    if (OutStream) OutStream->WriteBuffer(Encrypt(WholeContent(InStream)));
}

void TOrnPackAESCrypto::EncryptStream(TStream* InStream, const std::u16string& FileName) {
    if (FileName.empty()) return;
    if (const std::string cipher = Encrypt(WholeContent(InStream)); !cipher.empty()) SaveFile(FileName, cipher);
}

void TOrnPackAESCrypto::EncryptStrings(std::span<const std::u16string> InList, const std::u16string& FileName) {
    TMemoryStream text(AnsiEncode(JoinLines(InList)));
    EncryptStream(&text, FileName);
}

std::u16string TOrnPackAESCrypto::EncryptString(std::u16string_view InString) {
    return AnsiDecode(Encrypt(AnsiEncode(InString)));
}

void TOrnPackAESCrypto::DecryptStream(TStream* InStream, TStream* OutStream) {
    if (OutStream) OutStream->WriteBuffer(Decrypt(WholeContent(InStream)));
}

void TOrnPackAESCrypto::DecryptFile(const std::u16string& FileName, TStream* OutStream) {
    if (!FileName.empty() && OutStream) OutStream->WriteBuffer(Decrypt(LoadFile(FileName)));
}

std::u16string TOrnPackAESCrypto::DecryptString(std::u16string_view InString) {
    return AnsiDecode(Decrypt(AnsiEncode(InString)));
}

std::u16string AESEncryptString(std::u16string_view AText, std::u16string_view AKey, std::u16string_view AIV) {
    return TOrnPackAESCrypto(AnsiEncode(AKey), AnsiEncode(AIV)).EncryptString(AText);
}

std::u16string AESDecryptString(std::u16string_view AText, std::u16string_view AKey, std::u16string_view AIV) {
    return TOrnPackAESCrypto(AnsiEncode(AKey), AnsiEncode(AIV)).DecryptString(AText);
}

}  // namespace orn
