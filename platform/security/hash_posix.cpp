/*
 * Computes digests and HMACs with Nettle through its nettle_hash descriptors, whose sizes and
 * function pointers let one body serve both MD4 and MD5. Contexts are buffers sized from the
 * descriptor that live for one call, so calls share no state.
 */
#include <nettle/hmac.h>
#include <nettle/md4.h>
#include <nettle/md5.h>
#include <nettle/nettle-meta.h>

#include <vector>

#include "platform/security/hash.h"

namespace orn {
namespace {

const nettle_hash& Algorithm(THashAlgorithm algorithm) {
    return algorithm == THashAlgorithm::Md4 ? nettle_md4 : nettle_md5;
}

const uint8_t* Bytes(std::string_view bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

}  // namespace

std::string Hash(THashAlgorithm algorithm, std::string_view bytes) {
    const nettle_hash& hash = Algorithm(algorithm);
    std::vector<uint8_t> context(hash.context_size);
    std::string digest(hash.digest_size, '\0');
    hash.init(context.data());
    hash.update(context.data(), bytes.size(), Bytes(bytes));
    hash.digest(context.data(), digest.size(), reinterpret_cast<uint8_t*>(digest.data()));
    return digest;
}

std::string Hmac(THashAlgorithm algorithm, std::string_view key, std::string_view bytes) {
    const nettle_hash& hash = Algorithm(algorithm);
    // The key is folded into outer and inner, while state carries the running hash. hmac_digest
    // needs all three, so they must come from the same hmac_set_key call.
    std::vector<uint8_t> outer(hash.context_size), inner(hash.context_size), state(hash.context_size);
    std::string digest(hash.digest_size, '\0');
    hmac_set_key(outer.data(), inner.data(), state.data(), &hash, key.size(), Bytes(key));
    hmac_update(state.data(), &hash, bytes.size(), Bytes(bytes));
    hmac_digest(outer.data(), inner.data(), state.data(), &hash, digest.size(),
                reinterpret_cast<uint8_t*>(digest.data()));
    return digest;
}

}  // namespace orn
