// Connecting, greeting, the server's extensions, STARTTLS and QUIT.
#include <algorithm>

#include "platform/runtime/format.h"
#include "platform/runtime/text.h"
#include "smtp/smtp_client.h"

namespace orn {
namespace {

// Only digits make a number; a number too large for 32 bits stops at the largest one.
int32_t DecimalOrZero(std::u16string_view text) {
    if (text.empty()) return 0;
    int64_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return 0;
        value = std::min<int64_t>(value * 10 + (c - u'0'), INT32_MAX);
    }
    return static_cast<int32_t>(value);
}

}  // namespace

TSmtpProtocolClient::TSmtpProtocolClient(std::unique_ptr<TTransport> transport) : TCommandClient(std::move(transport)) {
    SetPort(25);
    for (const auto name : {u"DIGEST-MD5", u"CRAM-MD5", u"NTLM"}) SetSASLMechanism(name, true);
}

void TSmtpProtocolClient::Open() {
    FLastGotString.clear();
    FState = ssPlain;
    FInBuffer.clear();
    FErrorOccured = false;
    FExtEHLOSupported = false;
    SetUseTls(UseSSL && SSLMode == smImplicit);
    TCommandClient::Open();
    if (TlsActive()) FState = ssEncrypted;
    FSendBuffer.clear();
    FSendBuffer.reserve(FSendBufferSize);

    if (const int16_t code = ReadReply(); code != 220) {
        throw ESmtpError(Format(u"Unaccepted server reply code %d", {code}), kErrorUnacceptedReply, code);
    }
    SendHello();
    if (UseSSL && SSLMode == smExplicit) EstablishSSLSession();
}

void TSmtpProtocolClient::ClearExtensions() {
    FExtEHLOSupported = FExtChunkingSupported = FExtBinarySupported = FExtSizeSupported = false;
    FExtAuthPlainSupported = FExtAuthLoginSupported = FExtDSNSupported = FExtStatusCodesSupported = false;
    FExtSASLLoginSupported = FExtStartTLSSupported = false;
    FMaxMessageSize = 0;
}

void TSmtpProtocolClient::SendHello() {
    ClearExtensions();
    const std::u16string name = Domain.empty() ? LocalHostName() : Domain;
    const auto refused = [](int16_t code) {
        return ESmtpError(u"Unaccepted domain name", kErrorUnacceptedDomain, code);
    };

    int16_t code = SendCmd(u"EHLO " + name, {250, 500, 502, 504, 550});
    if (code == 250) {
        FExtEHLOSupported = true;
        ParseExtensions(LastReply());
        return;
    }
    if (code == 504 || code == 550) throw refused(code);
    code = SendCmd(u"HELO " + name, {250, 500, 502, 504, 550});
    if (code == 250) return;
    if (code == 504 || code == 550) throw refused(code);
    throw UnacceptedCode(code);
}

ECommandClientError TSmtpProtocolClient::UnacceptedCode(int16_t code) {
    return ECommandClientError(Format(u"Unaccepted server reply code %d", {code}), kErrorUnacceptedReplyCode, code);
}

void TSmtpProtocolClient::ParseExtensions(std::u16string_view ReplyText) {
    const auto lines = SplitLines(ReplyText);
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].size() <= 4) continue;
        const std::u16string_view text = Trim(lines[i].substr(4));
        if (StartsText(text, u"SIZE ")) {
            FExtSizeSupported = true;
            FMaxMessageSize = DecimalOrZero(text.substr(5));
        } else if (SameText(text, u"BINARYMIME")) {
            FExtBinarySupported = true;
        } else if (SameText(text, u"CHUNKING")) {
            FExtChunkingSupported = true;
        } else if (SameText(text, u"DSN")) {
            FExtDSNSupported = true;
        } else if (SameText(text, u"STARTTLS")) {
            FExtStartTLSSupported = true;
        } else if (SameText(text, u"ENHANCEDSTATUSCODES")) {
            FExtStatusCodesSupported = true;
        } else if (StartsText(text, u"AUTH ")) {
            const auto words = Split(text, u" ");
            for (size_t w = 1; w < words.size(); ++w) {
                const std::u16string_view word = words[w];
                if (word.empty()) continue;
                if (SameText(word, u"PLAIN")) {
                    FExtAuthPlainSupported = true;
                } else if (SameText(word, u"LOGIN")) {
                    FExtAuthLoginSupported = true;
                } else {
                    for (const auto known :
                         {u"DIGEST-MD5", u"CRAM-MD5", u"NTLM", u"GSSAPI", u"ANONYMOUS", u"XOAUTH2"}) {
                        if (!SameText(word, known)) continue;
                        FExtSASLLoginSupported = true;
                        FExtSASLMechanisms.emplace_back(word);
                    }
                }
            }
        }
    }
}

void TSmtpProtocolClient::EstablishSSLSession() {
    try {
        SendCmd(u"STARTTLS", {220});
        if (!FInBuffer.empty()) {
            // A server, or someone on the way, that talks ahead of the handshake.
            TCommandClient::Close(true);
            throw ESmtpError(Format(u"Server cannot perform SSL negotiation due to error %d", {kErrorTlsFailure}),
                             kErrorSslNegotiation, kErrorTlsFailure);
        }
        FErrorOccured = false;
        try {
            StartTls();
        } catch (const ESocketError&) {
            // StartTls has reported the error, so it stands as the last one.
        }
        FState = TlsActive() ? ssEncrypted : ssPlain;
        if (FErrorOccured || !TlsActive()) {
            const int32_t code = LastError() ? LastError() : kErrorTlsFailure;
            throw ESmtpError(Format(u"Server cannot perform SSL negotiation due to error %d", {code}),
                             kErrorSslNegotiation, code);
        }
    } catch (const ESmtpError&) {
        throw;
    } catch (const ECommandClientError& error) {
        throw ESmtpError(Format(u"Server cannot perform SSL negotiation due to error %d", {error.ErrorCode}),
                         kErrorSslNegotiation, error.ErrorCode);
    }
    // What the server said in the clear may have been forged; only what it says under TLS counts.
    FExtSASLMechanisms.clear();
    if (FExtEHLOSupported) SendHello();
}

void TSmtpProtocolClient::Close(bool Silent) {
    if (!Silent) {
        try {
            SendCmd(u"QUIT", {221});
        } catch (const Exception&) {
            Silent = true;
        }
    }
    FSendBuffer = std::string();
    TCommandClient::Close(Silent);
}

void TSmtpProtocolClient::DoError(TTlsSocketClient& Sender, int32_t ErrorCode, bool Fatal, bool Remote) {
    if (Fatal) FErrorOccured = true;
    TCommandClient::DoError(Sender, ErrorCode, Fatal, Remote);
}

void TSmtpProtocolClient::SetBinaryChunkSize(int32_t value) {
    if (value >= 1024) FBinaryChunkSize = value;
}

void TSmtpProtocolClient::SetSendBufferSize(int32_t value) {
    if (value < 1 || value == FSendBufferSize) return;
    FSendBufferSize = value;
    // The buffer is sent whole whenever it is full, so a smaller one must not hold more than fits.
    if (!FSendBuffer.empty()) FlushSendBuffer();
}

}  // namespace orn
