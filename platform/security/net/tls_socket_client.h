#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/security/net/certificate.h"
#include "platform/security/net/transport.h"

namespace orn {

using TSocketErrorEvent = std::function<void(TTlsSocketClient& Sender, int32_t ErrorCode, bool Fatal, bool Remote)>;

// Base of protocol clients: the settings and events of a connection, over a transport. Every failure of the transport
// is told to DoError and then thrown as the ESocketError that it is.
class TTlsSocketClient {
public:
    explicit TTlsSocketClient(std::unique_ptr<TTransport> transport) : FTransport(std::move(transport)) {}
    virtual ~TTlsSocketClient() = default;

    const std::u16string& Address() const { return FAddress; }
    void SetAddress(std::u16string value) { FAddress = std::move(value); }
    int32_t Port() const { return FPort; }
    void SetPort(int32_t value) { FPort = value; }
    // In milliseconds; 0 waits without limit.
    int32_t SocketTimeout() const { return FSocketTimeout; }
    void SetSocketTimeout(int32_t value) { FSocketTimeout = value; }

    // Without a handler every server is refused.
    void SetOnCertificateValidate(TCertificateValidateEvent value) { FOnCertificateValidate = std::move(value); }
    void SetOnError(TSocketErrorEvent value) { FOnError = std::move(value); }

    // TLS from the first byte: Open then makes the handshake before it returns.
    bool UseTls() const { return FUseTls; }
    void SetUseTls(bool value) { FUseTls = value; }

    bool Active() const { return FTransport->Connected(); }
    // The connection runs under TLS.
    bool TlsActive() const { return FTlsActive && Active(); }
    std::u16string LocalHostName() const { return FTransport->LocalHostName(); }

    // Connects to Address and Port, with the handshake when UseTls. An earlier connection is dropped.
    virtual void Open();
    // Unless Silent, TLS is ended by its closing alert.
    virtual void Close(bool Silent);

    // These throw kErrorNotConnected, "Connection not present", unless Active.
    void SendData(std::string_view bytes);
    // Answers as soon as some bytes are there, never 0.
    size_t ReceiveData(std::span<char> buffer);

protected:
    // The handshake on the open connection: straight after Open for TLS from the first byte, or later. When it fails
    // the connection is closed, so nothing can go on in the clear. The server's certificate must satisfy
    // OnCertificateValidate.
    void StartTls();

    // Records the code of a fatal error and fires OnError.
    virtual void DoError(TTlsSocketClient& Sender, int32_t ErrorCode, bool Fatal, bool Remote);
    int32_t LastError() const { return FLastError; }

private:
    auto Reported(auto operation);
    TTransport& Connection();
    void CheckCertificate(const TX509Certificate& certificate);

    std::unique_ptr<TTransport> FTransport;
    std::u16string FAddress;
    int32_t FPort = 0;
    int32_t FSocketTimeout = 60000;
    int32_t FLastError = 0;
    bool FUseTls = false;
    bool FTlsActive = false;
    TCertificateValidateEvent FOnCertificateValidate;
    TSocketErrorEvent FOnError;
};

}  // namespace orn
