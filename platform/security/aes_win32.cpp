/*
 * Runs AES in CBC mode over the blocks in place with Windows' BCrypt; a failing call throws
 * through CheckBCrypt.
 */
#include "platform/security/aes.h"
#include "platform/security/bcrypt_support.h"

namespace orn {

void AesCbcBlocks(TCipherDirection direction, std::string& blocks, std::string_view key, std::string iv) {
    // CBC is the provider's default mode.
    const auto algorithm = OpenBCryptAlgorithm(BCRYPT_AES_ALGORITHM);
    BCRYPT_KEY_HANDLE handle = nullptr;
    CheckBCrypt(BCryptGenerateSymmetricKey(algorithm.get(), &handle, nullptr, 0, BCryptBytes(key), key.size(), 0));
    // Declared after `algorithm`, so the key is destroyed before its provider is closed.
    const TOwned<BCRYPT_KEY_HANDLE, BCryptDestroyKey> cipher(handle);

    const auto transform = direction == TCipherDirection::Encrypt ? BCryptEncrypt : BCryptDecrypt;
    ULONG written = 0;
    // Without a padding flag BCrypt takes whole blocks only. It also changes `iv`, which is this
    // function's own copy.
    CheckBCrypt(transform(cipher.get(), BCryptBytes(blocks), blocks.size(), nullptr, BCryptBytes(iv), iv.size(),
                          BCryptBytes(blocks), blocks.size(), &written, 0));
}

}  // namespace orn
