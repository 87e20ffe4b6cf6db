/*
 * Turns a TSendRequest into JSON text, with the account nested inside it and the mail beside it. A
 * clear password is turned to Base64, enciphered with AES and changed to UTF-8 on the way, while
 * an already enciphered one goes in untouched.
 */
#include "tests/support/send_request.h"

#include "tests/support/loaded_dll.h"

#include <bcrypt.h>

#include <stdexcept>

namespace orn::test {
namespace {

PUCHAR Bytes(std::string& text) { return reinterpret_cast<PUCHAR>(text.data()); }

// The texts are taken by value because Bytes needs writable memory and BCryptEncrypt changes the
// vector it is given.
std::string AesEncrypt(std::string plain, std::string key, std::string iv) {
    BCRYPT_ALG_HANDLE aes = nullptr;
    BCRYPT_KEY_HANDLE keyHandle = nullptr;
    // Block padding adds 1 to 16 bytes, so 16 spare ones suffice: 16 bytes of plain text become
    // 32, while 8 become 16 and substr cuts the rest.
    std::string cipher(plain.size() + 16, '\0');
    ULONG size = 0;
    // CBC is the provider's default mode.
    const bool failed = BCryptOpenAlgorithmProvider(&aes, BCRYPT_AES_ALGORITHM, nullptr, 0) ||
                        BCryptGenerateSymmetricKey(aes, &keyHandle, nullptr, 0, Bytes(key), key.size(), 0) ||
                        BCryptEncrypt(keyHandle, Bytes(plain), plain.size(), nullptr, Bytes(iv), iv.size(),
                                      Bytes(cipher), cipher.size(), &size, BCRYPT_BLOCK_PADDING);
    // Both handles are released before the throw, so a failed step takes the same way out.
    BCryptDestroyKey(keyHandle);
    BCryptCloseAlgorithmProvider(aes, 0);
    if (failed) throw std::runtime_error("Cannot encipher the password");
    return cipher.substr(0, size);
}

std::string Encipher(const std::string& password) {
    // Key and vector have 16 characters each, AES's block size; the key's length selects AES-128.
    constexpr char kKey[] = "key of the tests";
    constexpr char kVector[] = "vector of tests.";
    // Set even for an empty password, which itself stays empty instead of becoming a block of
    // padding.
    SetEnvironmentVariableA("ORNMAIL_PASSWORD_KEY", kKey);
    SetEnvironmentVariableA("ORNMAIL_PASSWORD_IV", kVector);
    return password.empty() ? "" : AnsiToUtf8(AesEncrypt(ToBase64(password), kKey, kVector));
}

}  // namespace

std::string TSendRequest::Json() const {
    // Each helper puts its comma in front, so the port, which has none, must stay first.
    const auto text = [](std::string name, const std::string& value) {
        return ",\"" + name + "\":" + JsonString(value);
    };
    const auto flag = [](std::string name, bool value) { return ",\"" + name + (value ? "\":true" : "\":false"); };
    return R"({"mailAccount":{"port":)" + std::to_string(Port) + text("host", Host) + text("mailAdress", MailAdress) +
           text("protocolKind", ProtocolKind) + text("tLSMode", TLSMode) + text("username", Username) +
           text("password", EncipheredPassword.empty() ? Encipher(Password) : EncipheredPassword) +
           flag("sASL_Authentification", Authenticate) + flag("sASL_Digest_MD5", DigestMd5) +
           flag("sASL_Cram_MD5", CramMd5) + flag("sASL_NTLM", Ntlm) + "}" + text("mailMessageText", Mail) + "}";
}

}  // namespace orn::test
