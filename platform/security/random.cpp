#include "platform/security/random.h"

#include <cstring>

namespace orn {

uint32_t RandomBelow(uint32_t limit) {
    // Draws above the last whole multiple of the limit would favour the small results.
    const uint32_t usable = UINT32_MAX - UINT32_MAX % limit;
    uint32_t value;
    do {
        std::memcpy(&value, RandomBytes(sizeof value).data(), sizeof value);
    } while (value >= usable);
    return value % limit;
}

}  // namespace orn
