/*
 * Computes plain and keyed digests through Windows CNG, with Hash and Hmac both ending in Digest.
 * The keyed flag must agree in two places: the provider is opened for HMAC and the hash object is
 * given the key.
 */
#include "platform/security/bcrypt_support.h"
#include "platform/security/hash.h"

namespace orn {
namespace {

std::string Digest(THashAlgorithm algorithm, std::string_view key, std::string_view bytes, bool keyed) {
    const auto provider =
        OpenBCryptAlgorithm(algorithm == THashAlgorithm::Md4 ? BCRYPT_MD4_ALGORITHM : BCRYPT_MD5_ALGORITHM,
                            keyed ? BCRYPT_ALG_HANDLE_HMAC_FLAG : 0);
    BCRYPT_HASH_HANDLE handle = nullptr;
    CheckBCrypt(BCryptCreateHash(provider.get(), &handle, nullptr, 0, keyed ? BCryptBytes(key) : nullptr,
                                 keyed ? key.size() : 0, 0));
    // Declared after provider, so the hash object is destroyed before the algorithm handle it came
    // from.
    const TOwned<BCRYPT_HASH_HANDLE, BCryptDestroyHash> hash(handle);
    CheckBCrypt(BCryptHashData(hash.get(), BCryptBytes(bytes), bytes.size(), 0));
    // MD4 and MD5 both give 16 bytes; an algorithm of another length needs another size here.
    std::string digest(16, '\0');
    CheckBCrypt(BCryptFinishHash(hash.get(), BCryptBytes(digest), digest.size(), 0));
    return digest;
}

}  // namespace

std::string Hash(THashAlgorithm algorithm, std::string_view bytes) { return Digest(algorithm, {}, bytes, false); }

std::string Hmac(THashAlgorithm algorithm, std::string_view key, std::string_view bytes) {
    return Digest(algorithm, key, bytes, true);
}

}  // namespace orn
