#include "platform/security/bcrypt_support.h"
#include "platform/security/random.h"

namespace orn {

std::string RandomBytes(size_t count) {
    std::string bytes(count, '\0');
    CheckBCrypt(BCryptGenRandom(nullptr, BCryptBytes(bytes), bytes.size(), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    return bytes;
}

}  // namespace orn
