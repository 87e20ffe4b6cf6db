// A client for line-oriented request and reply protocols: one command line out, one complete reply in, its
// three-digit code checked against the codes the caller accepts. It writes no log.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/security/error.h"
#include "platform/security/net/tls_socket_client.h"

namespace orn {

constexpr int32_t kErrorUnacceptedReply = 0x28801;
constexpr int32_t kErrorInvalidCommand = 0x28802;
constexpr int32_t kErrorUnacceptedReplyCode = 0x29801;

// The errors of this layer and, through ESmtpError, of the SMTP client.
struct ECommandClientError : ESecurityPackError {
    using ESecurityPackError::ESecurityPackError;
    ORN_HOST_EXCEPTION_CLASS(ECommandClientError, ESecurityPackError)
};

class TCommandClient;

using TTextDataEvent = std::function<void(TCommandClient& Sender, std::string_view TextLine)>;

class TCommandClient : public TTlsSocketClient {
public:
    explicit TCommandClient(std::unique_ptr<TTransport> transport) : TTlsSocketClient(std::move(transport)) {}

    // Sends the command and CR LF and answers the reply's code when AcceptCodes holds it or is empty; else throws
    // "Unaccepted server reply for command %s" naming `naming`, or the command itself when `naming` is empty. A command
    // that holds a control character or one above U+00FF is refused before anything is sent, since a line break in an
    // address would end the command and start another.
    int16_t SendCmd(std::u16string_view Command, std::initializer_list<int16_t> AcceptCodes,
                    std::u16string_view naming = {});

    // The last complete reply, all its lines with their line ends.
    const std::u16string& LastReply() const { return FLastGotString; }

    // With the bytes of every command line sent and of every reply line taken from the input.
    void SetOnSent(TTextDataEvent value) { FOnSent = std::move(value); }
    void SetOnReceived(TTextDataEvent value) { FOnReceived = std::move(value); }

protected:
    // Serves a reply that arrived with an earlier one before it receives anything.
    int16_t ReadReply();
    static bool IsCodeAccepted(int16_t Code, std::span<const int16_t> AcceptCodes);
    void ReceiveMore();
    // Takes one complete reply off the front of the input; false while it is incomplete.
    bool ExtractReply(std::u16string& Text);
    void DoSent(std::string_view bytes);
    void DoReceived(std::string_view bytes);

    int32_t FCommandBufferSize = 1024;
    std::u16string FLastGotString;
    // Received and not yet consumed: possibly the start of the next reply.
    std::string FInBuffer;

private:
    TTextDataEvent FOnSent;
    TTextDataEvent FOnReceived;
};

}  // namespace orn
