// AES-128 in CBC mode with PKCS#7 padding. Failures throw ESecurityPackError: a key or vector that is not 16 bytes
// long, cipher text that is not made of whole blocks, and wrong padding, which is what a wrong key usually gives.
#pragma once

#include <string>
#include <string_view>

namespace orn {

constexpr size_t kAesBlockSize = 16;

std::string AesCbcEncrypt(std::string_view plain, std::string_view key, std::string_view iv);
std::string AesCbcDecrypt(std::string_view cipher, std::string_view key, std::string_view iv);

// The system's cipher over whole blocks, in place and without checks.
enum class TCipherDirection { Encrypt, Decrypt };
void AesCbcBlocks(TCipherDirection direction, std::string& blocks, std::string_view key, std::string iv);

}  // namespace orn
