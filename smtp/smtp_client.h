// The library's SMTP client (RFC 5321 with STARTTLS, AUTH, SIZE, DSN, CHUNKING and BINARYMIME) over a transport. It
// writes no log; every failure is thrown, the protocol's as ESmtpError or ECommandClientError, the network's as
// ESocketError. Calling order: set the properties, Open, Login, Send, Close(false) while still connected.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mime/message.h"
#include "platform/runtime/stream.h"
#include "platform/runtime/string_list.h"
#include "platform/security/sasl/sasl_client.h"
#include "smtp/command_client.h"
#include "smtp/simple_message.h"

namespace orn {

constexpr int32_t kErrorSslNegotiation = 0x12806;
constexpr int32_t kErrorNoOriginator = 0x27801;
constexpr int32_t kErrorMultipleOriginators = 0x27805;
constexpr int32_t kErrorUnacceptedDomain = 0x29802;
constexpr int32_t kErrorInvalidParameter = 0x29803;
constexpr int32_t kErrorNoCommonMechanism = 0x29804;
constexpr int32_t kErrorAuthenticationFailed = 0x29805;
constexpr int32_t kErrorTooManyChallenges = 0x29806;

struct ESmtpError : ECommandClientError {
    using ECommandClientError::ECommandClientError;
    ORN_HOST_EXCEPTION_CLASS(ESmtpError, ECommandClientError)
};

enum TTlsStartMode { smImplicit, smExplicit, smExplicitManual };
enum TSmtpState { ssPlain, ssEncrypted };
enum TDsnOption { sdnSuccess, sdnFailure, sdnDelay };
using TDsnOptions = std::set<TDsnOption>;
enum TDsnReturnType { srtFull, srtHeaders };

class TSmtpProtocolClient;

// Cancel ends the transfer: the connection is closed without QUIT and the mail is not delivered.
using TProgressEvent = std::function<void(TSmtpProtocolClient& Sender, int64_t Total, int64_t Current, bool& Cancel)>;
using TDsnEnvIDGenerateEvent =
    std::function<void(TSmtpProtocolClient& Sender, const TStringList& RcptTo, std::u16string& EnvID)>;
using TDsnOptionsEvent =
    std::function<void(TSmtpProtocolClient& Sender, std::u16string_view RcptTo, TDsnOptions& Options)>;

class TSmtpProtocolClient : public TCommandClient {
public:
    explicit TSmtpProtocolClient(std::unique_ptr<TTransport> transport);

    // ---- Session ----

    // Connects (with TLS from the first byte for smImplicit), reads the greeting, greets and, for smExplicit,
    // starts TLS whatever the server announced.
    void Open() override;
    // Authenticates when AllowAuthentication. A server that announces no AUTH gets no login and no error.
    void Login();
    // STARTTLS and the handshake on the open connection. Bytes that came behind the server's go-ahead fail it, since
    // they would be taken as if they had come under TLS. The server's extensions are read anew under TLS.
    void EstablishSSLSession();
    // QUIT unless Silent or it fails, then the connection is closed.
    void Close(bool Silent) override;

    // ---- Sending (an open, greeted and authenticated session) ----

    // Every line ends in CR LF on the wire and the whole message is dot-stuffed on the DATA road, so that no content
    // can end the mail early. With RemoveBCC every Bcc field leaves the transmitted header. A refusal from MAIL FROM
    // on is thrown after RSET, and the session stays open.
    void Send(std::u16string_view MailFrom, const TStringList& RcptTo, TStream& Message);
    // Sender: the first address of Sender, else of From, else none. Recipients: To, CC and BCC, each list's plain
    // addresses and then the members of its groups. The message goes as its assembler writes it.
    void Send(TMimeMessage& Message);
    // The envelope as the stream's header names it; the stream is sent from its position.
    void Send(TStream& Message);
    void Send(std::u16string_view MailFrom, const TStringList& RcptTo, const TStringList& Message);
    // As the stream form, with the text the message writes of itself.
    void Send(const TPackSimpleMessage& Message);

    // ---- Settings ----

    bool AllowAuthentication = true;
    // BDAT with BINARYMIME where the server offers both; off unless set.
    bool AllowBinaryMode = false;
    TTlsStartMode SSLMode = smExplicit;
    bool UseSSL = false;
    std::u16string Password;
    std::u16string Username;
    TUsernameOption UsernameOption = unoSplitUsername;
    // Empty: the local host name is sent with EHLO.
    std::u16string Domain;
    bool RemoveBCC = true;
    TDsnOptions DSNOptions;
    TDsnReturnType DSNReturnType = srtHeaders;
    TProgressEvent OnProgress;
    TDsnEnvIDGenerateEvent OnDSNEnvIDGenerate;
    TDsnOptionsEvent OnDSNOptions;

    int32_t BinaryChunkSize() const { return FBinaryChunkSize; }
    // Ignores values below 1024.
    void SetBinaryChunkSize(int32_t value);
    int32_t SendBufferSize() const { return FSendBufferSize; }
    // Ignores values below 1.
    void SetSendBufferSize(int32_t value);

    // The client's enabled mechanisms with their priorities; DIGEST-MD5, CRAM-MD5 and NTLM at first.
    void SetSASLMechanism(std::u16string_view Name, bool Value);
    bool GetSASLMechanism(std::u16string_view Name) const;
    // Moves the mechanism to the end of the list with its new priority.
    void SetSASLMechanismPriority(std::u16string_view Name, int32_t Value);
    int32_t GetSASLMechanismPriority(std::u16string_view Name) const;

    // ---- What the last EHLO reply announced ----

    // Every name the server announced in this client's life, as written; those from before TLS are forgotten.
    const std::vector<std::u16string>& ExtSASLMechanisms() const { return FExtSASLMechanisms; }
    bool ExtensionChunkingSupported() const { return FExtChunkingSupported; }
    bool ExtensionBinarySupported() const { return FExtBinarySupported; }
    bool ExtensionAuthPlainSupported() const { return FExtAuthPlainSupported; }
    bool ExtensionAuthLoginSupported() const { return FExtAuthLoginSupported; }
    bool ExtensionSASLLoginSupported() const { return FExtSASLLoginSupported; }
    bool ExtensionSizeSupported() const { return FExtSizeSupported; }
    bool ExtensionDSNSupported() const { return FExtDSNSupported; }
    bool ExtensionStartTLSSupported() const { return FExtStartTLSSupported; }
    bool ExtensionStatusCodesSupported() const { return FExtStatusCodesSupported; }
    // Only reported, never enforced.
    int32_t MaxMessageSize() const { return FMaxMessageSize; }
    bool SSLActive() const { return FState == ssEncrypted; }

protected:
    void DoError(TTlsSocketClient& Sender, int32_t ErrorCode, bool Fatal, bool Remote) override;

private:
    // Session and authentication
    void SendHello();
    void ParseExtensions(std::u16string_view ReplyText);
    void Authenticate();
    void AuthenticateSASL(const std::vector<std::u16string>& Mechanisms);
    bool GetCommonSASLMechanisms(std::vector<std::u16string>& Mechanisms) const;
    std::u16string BuildPlainAuthString(bool Short) const;
    void ClearExtensions();

    // Transfer
    void SendData(TStream& Message, int64_t Total, const std::string& header);
    void SendBinary(std::u16string_view MailFrom, const TStringList& RcptTo, TStream& Message);
    void SendEnvelope(std::u16string_view mailFromLine, const TStringList& RcptTo);
    void SendBinaryChunk(std::string_view bytes, bool last);
    // Ends a transaction that the server refused with RSET.
    void ResetAfterRefusal();
    void BufferData(std::string_view bytes);
    void FlushSendBuffer();
    bool DoProgress(int64_t Total, int64_t Current);
    std::u16string GenerateEnvID(const TStringList& RcptTo);
    std::u16string DSNReturnTypeToString() const;
    std::u16string RcptLine(const std::u16string& recipient);
    // What a reply with a code the step does not take is thrown as.
    static ECommandClientError UnacceptedCode(int16_t code);

    TSmtpState FState = ssPlain;
    int32_t FBinaryChunkSize = 65536;
    bool FErrorOccured = false;
    bool FExtEHLOSupported = false;
    bool FExtChunkingSupported = false;
    bool FExtBinarySupported = false;
    bool FExtSizeSupported = false;
    bool FExtAuthPlainSupported = false;
    bool FExtAuthLoginSupported = false;
    bool FExtDSNSupported = false;
    bool FExtStatusCodesSupported = false;
    bool FExtSASLLoginSupported = false;
    std::vector<std::u16string> FExtSASLMechanisms;
    bool FExtStartTLSSupported = false;
    std::vector<std::u16string> FSASLMechanismsList;  // NAME=priority
    int32_t FMaxMessageSize = 0;
    std::string FSendBuffer;
    int32_t FSendBufferSize = 1048576;
};

// RFC 3461 xtext of the UTF-8 bytes.
std::u16string EncodeXText(std::u16string_view s);

}  // namespace orn
