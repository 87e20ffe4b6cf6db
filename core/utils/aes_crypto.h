// AES-128-CBC over streams, files and texts. Texts become bytes, and cipher bytes a text, through the ANSI code page.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/runtime/stream.h"

namespace orn {

// Streams are read from their start and written at their position. An empty input, a null stream or an empty file
// name produce nothing. Cipher and file errors are thrown.
class TOrnAESCrypto {
public:
    TOrnAESCrypto(std::string AKey, std::string AIV) : FKey(std::move(AKey)), FIV(std::move(AIV)) {}
    virtual ~TOrnAESCrypto() = default;

    virtual void EncryptStream(TStream* InStream, TStream* OutStream) = 0;
    virtual void EncryptStream(TStream* InStream, const std::u16string& FileName) = 0;
    virtual void EncryptStrings(std::span<const std::u16string> InList, const std::u16string& FileName) = 0;
    virtual std::u16string EncryptString(std::u16string_view InString) = 0;
    virtual void DecryptStream(TStream* InStream, TStream* OutStream) = 0;
    virtual void DecryptFile(const std::u16string& FileName, TStream* OutStream) = 0;
    virtual std::u16string DecryptString(std::u16string_view InString) = 0;

protected:
    std::string FKey;
    std::string FIV;
};

class TOrnPackAESCrypto : public TOrnAESCrypto {
public:
    using TOrnAESCrypto::TOrnAESCrypto;

    void EncryptStream(TStream* InStream, TStream* OutStream) override;
    void EncryptStream(TStream* InStream, const std::u16string& FileName) override;
    void EncryptStrings(std::span<const std::u16string> InList, const std::u16string& FileName) override;
    std::u16string EncryptString(std::u16string_view InString) override;
    void DecryptStream(TStream* InStream, TStream* OutStream) override;
    void DecryptFile(const std::u16string& FileName, TStream* OutStream) override;
    std::u16string DecryptString(std::u16string_view InString) override;

private:
    std::string Encrypt(std::string_view plain) const;
    std::string Decrypt(std::string_view cipher) const;
};

std::u16string AESEncryptString(std::u16string_view AText, std::u16string_view AKey, std::u16string_view AIV);
std::u16string AESDecryptString(std::u16string_view AText, std::u16string_view AKey, std::u16string_view AIV);

}  // namespace orn
