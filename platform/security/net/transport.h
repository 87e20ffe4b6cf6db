// The seam between a protocol and the network. The product uses sockets; tests put a script here.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/security/error.h"
#include "platform/security/net/certificate.h"

namespace orn {

constexpr int32_t kErrorCannotConnect = 0x12001;
constexpr int32_t kErrorConnectionTimeout = 0x12002;
constexpr int32_t kErrorConnectionLost = 0x12003;
constexpr int32_t kErrorTlsFailure = 0x12004;
constexpr int32_t kErrorCertificateRefused = 0x12005;
constexpr int32_t kErrorNotConnected = 0x1200B;

// ErrorCode is one of the above, SupplErrorCode the system's own code, if there is one.
struct ESocketError : ESecurityPackError {
    using ESecurityPackError::ESecurityPackError;
    ORN_HOST_EXCEPTION_CLASS(ESocketError, ESecurityPackError)
};

// 0 or less waits without limit.
using TTimeout = std::chrono::milliseconds;

// Refuses the server by throwing; the exception leaves StartTls as it is.
using TCertificateCheck = std::function<void(const TX509Certificate&)>;

// One connection at a time. Failures throw ESocketError and end the connection, since nothing sensible could follow
// half a write or half a handshake. The one exception is a time-out of Receive, which leaves it as it was.
class TTransport {
public:
    virtual ~TTransport() = default;

    // Tries each of the host's addresses in turn, each with the whole time-out.
    virtual void Connect(const std::u16string& host, int32_t port, TTimeout timeout) = 0;

    // The whole handshake, within the time-out. From then on Send and Receive go through TLS.
    virtual void StartTls(const std::u16string& host, const TCertificateCheck& check, TTimeout timeout) = 0;

    // Sends everything. Times out when the peer takes nothing for that long.
    virtual void Send(std::string_view bytes, TTimeout timeout) = 0;

    // Waits for at least one byte and answers how many it stored. The end of the stream is kErrorConnectionLost.
    virtual size_t Receive(std::span<char> buffer, TTimeout timeout) = 0;

    // Does not wait. Unless `silent`, TLS is ended by its closing alert.
    virtual void Close(bool silent) noexcept = 0;

    virtual bool Connected() const = 0;
    virtual std::u16string LocalHostName() const = 0;
};

// Winsock and Schannel, TLS 1.2 or later. Exists in the Windows build only.
std::unique_ptr<TTransport> CreateSocketTransport();

}  // namespace orn
