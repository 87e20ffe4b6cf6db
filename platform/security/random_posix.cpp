#include <sys/random.h>

#include "platform/security/error.h"
#include "platform/security/random.h"

namespace orn {

std::string RandomBytes(size_t count) {
    std::string bytes(count, '\0');
    if (getrandom(bytes.data(), count, 0) != std::ssize(bytes)) throw ESecurityPackError(u"No random numbers");
    return bytes;
}

}  // namespace orn
