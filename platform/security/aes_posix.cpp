/*
 * Runs AES-128 in CBC mode over the blocks in place with Nettle, choosing key setup, chaining and
 * block function by direction.
 */
#include <nettle/cbc.h>
#include <nettle/nettle-meta.h>

#include <vector>

#include "platform/security/aes.h"

namespace orn {

// Nettle updates the vector as it goes, so `iv` is a copy of the caller's.
void AesCbcBlocks(TCipherDirection direction, std::string& blocks, std::string_view key, std::string iv) {
    const nettle_cipher& aes = nettle_aes128;
    const bool encrypt = direction == TCipherDirection::Encrypt;
    // Holds the expanded key; the cipher's description gives its size.
    std::vector<uint8_t> context(aes.context_size);
    (encrypt ? aes.set_encrypt_key : aes.set_decrypt_key)(context.data(), reinterpret_cast<const uint8_t*>(key.data()));
    auto* data = reinterpret_cast<uint8_t*>(blocks.data());
    (encrypt ? cbc_encrypt : cbc_decrypt)(context.data(), encrypt ? aes.encrypt : aes.decrypt, kAesBlockSize,
                                          reinterpret_cast<uint8_t*>(iv.data()), blocks.size(), data, data);
}

}  // namespace orn
