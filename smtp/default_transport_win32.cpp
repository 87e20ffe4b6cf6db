/*
 * Supplies the SMTP client's default connection on Windows, a socket transport.
 */
#include "platform/security/net/transport.h"

namespace orn {

std::unique_ptr<TTransport> DefaultSmtpTransport() { return CreateSocketTransport(); }

}  // namespace orn
