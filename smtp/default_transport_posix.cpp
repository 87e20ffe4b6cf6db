#include "platform/security/net/transport.h"

namespace orn {

// The native build has no network of its own; its tests hand the client a scripted transport.
std::unique_ptr<TTransport> DefaultSmtpTransport() {
    throw ESocketError(u"The native build has no socket transport", kErrorCannotConnect);
}

}  // namespace orn
