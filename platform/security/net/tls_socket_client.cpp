#include "platform/security/net/tls_socket_client.h"

#include "platform/runtime/text.h"

namespace orn {

// A failure of the transport reaches the error handler before it leaves, so that a subclass learns of it even where
// the exception is caught far away. A lost connection is the peer's doing; everything else is ours or the network's.
auto TTlsSocketClient::Reported(auto operation) {
    try {
        return operation();
    } catch (const ESocketError& error) {
        DoError(*this, error.ErrorCode, true, error.ErrorCode == kErrorConnectionLost);
        throw;
    }
}

TTransport& TTlsSocketClient::Connection() {
    if (!FTransport->Connected()) throw ESocketError(u"Connection not present", kErrorNotConnected);
    return *FTransport;
}

void TTlsSocketClient::Open() {
    Close(true);
    FLastError = 0;
    Reported([&] { FTransport->Connect(FAddress, FPort, TTimeout(FSocketTimeout)); });
    if (FUseTls) StartTls();
}

void TTlsSocketClient::Close(bool Silent) {
    FTransport->Close(Silent || !FTlsActive);
    FTlsActive = false;
}

void TTlsSocketClient::SendData(std::string_view bytes) {
    Reported([&] { Connection().Send(bytes, TTimeout(FSocketTimeout)); });
}

size_t TTlsSocketClient::ReceiveData(std::span<char> buffer) {
    return Reported([&] { return Connection().Receive(buffer, TTimeout(FSocketTimeout)); });
}

void TTlsSocketClient::StartTls() {
    Reported([&] {
        FTlsActive = false;
        const TCertificateCheck check = [this](const TX509Certificate& certificate) { CheckCertificate(certificate); };
        try {
            Connection().StartTls(FAddress, check, TTimeout(FSocketTimeout));
        } catch (...) {
            // Whatever went wrong, nothing may go on in the clear.
            FTransport->Close(true);
            throw;
        }
        FTlsActive = true;
    });
}

void TTlsSocketClient::CheckCertificate(const TX509Certificate& certificate) {
    TCertificateValidity validity = cvInvalid;
    TCertificateValidityReason reason;
    if (FOnCertificateValidate) FOnCertificateValidate(*this, certificate, validity, reason);
    if (validity == cvOk) return;

    static constexpr std::u16string_view kFaults[] = {u"unknown certificate authority", u"outside its validity period",
                                                      u"does not name the host", u"invalid chain"};
    std::u16string why;
    for (const TCertificateFault fault : reason) why.append(why.empty() ? u": " : u", ").append(kFaults[fault]);
    throw ESocketError(u"The server's certificate was refused" + why, kErrorCertificateRefused);
}

void TTlsSocketClient::DoError(TTlsSocketClient& Sender, int32_t ErrorCode, bool Fatal, bool Remote) {
    if (Fatal) FLastError = ErrorCode;
    if (FOnError) FOnError(Sender, ErrorCode, Fatal, Remote);
}

}  // namespace orn
