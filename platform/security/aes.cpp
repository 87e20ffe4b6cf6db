/*
 * Adds and removes the padding around the platform's block cipher. Encryption pads, then
 * transforms; decryption checks the length, transforms, then checks and strips the padding. Both
 * pass through one function that checks key and vector.
 */
#include "platform/security/aes.h"

#include "platform/security/error.h"

namespace orn {
namespace {

void Transform(TCipherDirection direction, std::string& blocks, std::string_view key, std::string_view iv) {
    if (key.size() != kAesBlockSize || iv.size() != kAesBlockSize) {
        throw ESecurityPackError(u"The key and the initialisation vector must be 16 bytes long");
    }
    AesCbcBlocks(direction, blocks, key, std::string(iv));
}

}  // namespace

std::string AesCbcEncrypt(std::string_view plain, std::string_view key, std::string_view iv) {
    // From 1 to 16, never 0: 5 bytes get 11 bytes of value 11, and 16 bytes get a whole extra
    // block, so the last byte is always a count.
    const size_t padding = kAesBlockSize - plain.size() % kAesBlockSize;
    std::string blocks(plain);
    blocks.append(padding, static_cast<char>(padding));
    Transform(TCipherDirection::Encrypt, blocks, key, iv);
    return blocks;
}

std::string AesCbcDecrypt(std::string_view cipher, std::string_view key, std::string_view iv) {
    // Even an empty plain text encrypts to one block, and back() below needs a byte to read.
    if (cipher.empty() || cipher.size() % kAesBlockSize != 0) {
        throw ESecurityPackError(u"Decryption failed: the input is not made of whole cipher blocks");
    }
    std::string blocks(cipher);
    Transform(TCipherDirection::Decrypt, blocks, key, iv);
    const size_t padding = static_cast<uint8_t>(blocks.back());
    if (padding == 0 || padding > kAesBlockSize || !blocks.ends_with(std::string(padding, blocks.back()))) {
        throw ESecurityPackError(u"Decryption failed: invalid padding (wrong key or initialisation vector?)");
    }
    blocks.resize(blocks.size() - padding);
    return blocks;
}

}  // namespace orn
