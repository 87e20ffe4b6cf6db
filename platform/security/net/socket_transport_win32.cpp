// The product's transport: Winsock for the connection, Schannel for TLS 1.2 or later.
#include "platform/security/net/winsock_win32.h"

#include "platform/runtime/win32.h"

#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <sspi.h>

#include <algorithm>
#include <optional>

#include "platform/runtime/format.h"
#include "platform/security/net/certificate_win32.h"

namespace orn {
namespace {

// Shared by each call on the context after and during the handshake. ISC_REQ_ALLOCATE_MEMORY makes
// Schannel allocate the output, which TOutputToken relies on when it frees it, and
// ISC_REQ_MANUAL_CRED_VALIDATION leaves the verdict on the certificate to the check in StartTls.
constexpr DWORD kContextRequests = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                   ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR |
                                   ISC_REQ_MANUAL_CRED_VALIDATION;

[[noreturn]] void TlsFailure(std::u16string_view what, SECURITY_STATUS status) {
    throw ESocketError(Format(u"%s (0x%.8x)", {what, static_cast<int32_t>(status)}), kErrorTlsFailure, status);
}

// Output tokens that Schannel allocated.
struct TOutputToken {
    // The pointer starts as null and Schannel fills it in, so the destructor can tell whether
    // there is something to free.
    SecBuffer Buffer{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc Desc{SECBUFFER_VERSION, 1, &Buffer};

    TOutputToken() = default;
    // A copy would free the same buffer twice, and its Desc would still point at the Buffer of the
    // original.
    TOutputToken(const TOutputToken&) = delete;
    ~TOutputToken() {
        if (Buffer.pvBuffer) FreeContextBuffer(Buffer.pvBuffer);
    }
    std::string_view Bytes() const { return {static_cast<const char*>(Buffer.pvBuffer), Buffer.cbBuffer}; }
};

// One connection that starts in the clear and may be switched to TLS once. FContext decides the
// mode: without it Send and Receive go straight to FConnection, with it they pass through Encrypt
// and Decrypt. Received bytes wait in FEncrypted until they form a whole record, and its text
// waits in FPlain until a caller takes it. Close brings everything back to the initial state, so
// that the object can connect again.
class TSocketTransport final : public TTransport {
public:
    ~TSocketTransport() override { Close(true); }

    void Connect(const std::u16string& host, int32_t port, TTimeout timeout) override {
        // Drops the TLS context and buffered bytes of an earlier connection, which would otherwise
        // be applied to the new one.
        Close(true);
        FConnection.Connect(host, port, timeout);
    }

    void StartTls(const std::u16string& host, const TCertificateCheck& check, TTimeout timeout) override {
        if (!FConnection.Open()) throw ESocketError(u"Connection not present", kErrorNotConnected);
        try {
            Handshake(host, TDeadline(timeout));
            // The query hands out a reference of its own. It passes to the TWindowsCertificate
            // built for the check, which releases it.
            PCCERT_CONTEXT remote = nullptr;
            const SECURITY_STATUS status =
                QueryContextAttributesW(&*FContext, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &remote);
            if (status != SEC_E_OK || !remote) TlsFailure(u"The server sent no certificate", status);
            // Before a single byte of ours goes out under TLS.
            check(TWindowsCertificate(remote));
            if (const SECURITY_STATUS sizes = QueryContextAttributesW(&*FContext, SECPKG_ATTR_STREAM_SIZES, &FSizes);
                sizes != SEC_E_OK) {
                TlsFailure(u"TLS handshake failed", sizes);
            }
        } catch (...) {
            // Covers a refusal by the check as well as a failed handshake. Close resets FContext,
            // and Send without a context writes in the clear, so the connection has to go with it.
            Close(true);
            throw;
        }
    }

    void Send(std::string_view bytes, TTimeout timeout) override {
        // One deadline spans all the records of this call; the time does not start afresh for
        // each.
        const TDeadline deadline(timeout);
        if (!FContext) return FConnection.SendAll(bytes, deadline);
        while (!bytes.empty()) {
            // A record holds at most cbMaximumMessage bytes of text. With a limit of 16384, 40000
            // bytes go out as 16384, 16384 and 7232.
            const size_t count = std::min<size_t>(bytes.size(), FSizes.cbMaximumMessage);
            FConnection.SendAll(Encrypt(bytes.substr(0, count)), deadline);
            bytes.remove_prefix(count);
        }
    }

    size_t Receive(std::span<char> buffer, TTimeout timeout) override {
        const TDeadline deadline(timeout);
        if (!FContext) return FConnection.ReceiveSome(buffer, deadline);
        // Bytes already held are tried before the socket is read, because one read may have
        // brought several records and waiting for more could block although an answer is at hand.
        // A record without text, such as a handshake message, just leads to another round.
        while (FPlain.empty()) {
            if (FEncrypted.empty() || !Decrypt(deadline)) ReadMore(deadline);
        }
        const size_t count = std::min(buffer.size(), FPlain.size());
        // What does not fit stays for the next call: of 5000 decrypted bytes, a buffer of 1024
        // takes the first 1024 and leaves 3976.
        std::copy_n(FPlain.data(), count, buffer.data());
        FPlain.erase(0, count);
        return count;
    }

    void Close(bool silent) noexcept override {
        // The closing alert needs the context, the credentials and the open socket, so it comes
        // before they are released. The context is deleted before the credentials it was made
        // from. Calling this twice is harmless to the handles, as the optionals are empty the
        // second time.
        if (FContext && !silent && FConnection.Open()) SendCloseNotify();
        if (FContext) DeleteSecurityContext(&*FContext);
        if (FCredentials) FreeCredentialsHandle(&*FCredentials);
        FContext.reset();
        FCredentials.reset();
        FEncrypted.clear();
        FPlain.clear();
        FConnection.Close();
    }

    bool Connected() const override { return FConnection.Open(); }
    std::u16string LocalHostName() const override { return TWinsockConnection::LocalHostName(); }

private:
    void AcquireCredentials() {
        SCHANNEL_CRED settings{};
        settings.dwVersion = SCHANNEL_CRED_VERSION;
        settings.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT;
        // The certificate is judged by the caller's check, which knows the host; nothing of ours is offered.
        settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
        CredHandle handle;
        SECURITY_STATUS status =
            AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr,
                                      &settings, nullptr, nullptr, &handle, nullptr);
        if (status != SEC_E_OK) {
            // Systems that know no TLS 1.3 refuse to hear of it.
            settings.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
            status = AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                               nullptr, &settings, nullptr, nullptr, &handle, nullptr);
        }
        if (status != SEC_E_OK) TlsFailure(u"TLS is not available", status);
        // Stored only after success, so Close never frees a handle that was not acquired.
        FCredentials = handle;
    }

    // The whole exchange up to the finished messages. The server's name goes out in the hello, so that a server of
    // several names shows the right certificate.
    void Handshake(const std::u16string& host, const TDeadline& deadline) {
        AcquireCredentials();
        std::wstring target(host.begin(), host.end());
        FEncrypted.clear();
        bool needInput = false;
        DWORD requests = kContextRequests;
        for (bool first = true;; first = false) {
            // Rounds that wait for nothing are bounded by the time-out too.
            if (deadline.Limited() && deadline.Remaining() == 0) {
                throw ESocketError(u"Connection timeout", kErrorConnectionTimeout);
            }
            if (needInput) ReadMore(deadline);
            // Rebuilt in each round, since ReadMore may have moved the storage of FEncrypted.
            // Schannel uses the empty second buffer to report unconsumed bytes.
            SecBuffer input[2] = {{static_cast<unsigned long>(FEncrypted.size()), SECBUFFER_TOKEN, FEncrypted.data()},
                                  {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc inputDesc{SECBUFFER_VERSION, 2, input};
            TOutputToken output;
            CtxtHandle context;
            ULONG attributes = 0;
            // The first call has no context and no input and yields the client's hello; later
            // calls pass the same context in and out.
            const SECURITY_STATUS status = InitializeSecurityContextW(
                &*FCredentials, first ? nullptr : &*FContext, target.data(), requests, 0, 0,
                first ? nullptr : &inputDesc, 0, first ? &context : &*FContext, &output.Desc, &attributes, nullptr);
            // Kept only when Schannel really created a context, because Close deletes whatever is
            // stored here.
            if (first && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) FContext = context;
            // Sent before the status is judged, so that an alert produced by a failing handshake
            // still reaches the server.
            if (!output.Bytes().empty()) FConnection.SendAll(output.Bytes(), deadline);
            // Nothing was consumed, so the partial message stays in FEncrypted and the next read
            // appends to it.
            if (status == SEC_E_INCOMPLETE_MESSAGE) {
                needInput = true;
                continue;
            }
            if (status == SEC_I_INCOMPLETE_CREDENTIALS) {
                // The server asks for a certificate of ours; we have none and go on without, with the same input,
                // which the context has not taken yet. Asked again, the system would only ask the same again.
                if (requests & ISC_REQ_USE_SUPPLIED_CREDS) TlsFailure(u"TLS handshake failed", status);
                requests |= ISC_REQ_USE_SUPPLIED_CREDS;
                needInput = false;
                continue;
            }
            // Done before the test for success, as bytes behind the server's last handshake
            // message may already belong to a record that Receive must decrypt.
            if (!first) KeepExtra(input[1]);
            if (status == SEC_E_OK) return;
            if (status != SEC_I_CONTINUE_NEEDED) TlsFailure(u"TLS handshake failed", status);
            // Bytes left over feed the next round directly. Reading then could wait for a server
            // that is itself waiting for our answer.
            needInput = FEncrypted.empty();
        }
    }

    // What Schannel did not consume yet: the start of the next record, or several records that came at once.
    void KeepExtra(const SecBuffer& extra) {
        // The unconsumed bytes are the tail of the input and are found by their count: with 1000
        // bytes held and 200 extra, the first 800 go. Not to be called after
        // SEC_E_INCOMPLETE_MESSAGE, where the clearing branch would throw away a message that has
        // only partly arrived.
        if (extra.BufferType == SECBUFFER_EXTRA && extra.cbBuffer > 0) {
            FEncrypted.erase(0, FEncrypted.size() - extra.cbBuffer);
        } else {
            FEncrypted.clear();
        }
    }

    void ReadMore(const TDeadline& deadline) {
        char chunk[16384 + 512];
        const size_t count = FConnection.ReceiveSome(chunk, deadline);
        FEncrypted.append(chunk, count);
    }

    // Answers false when a record is still incomplete.
    bool Decrypt(const TDeadline& deadline) {
        // DecryptMessage works in place and wants four buffers for a stream; on return it relabels
        // them as header, text, trailer and extra. The text then points into FEncrypted, so it
        // must be copied out before that string is replaced.
        SecBuffer buffers[4] = {{static_cast<unsigned long>(FEncrypted.size()), SECBUFFER_DATA, FEncrypted.data()},
                                {0, SECBUFFER_EMPTY, nullptr},
                                {0, SECBUFFER_EMPTY, nullptr},
                                {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
        const SECURITY_STATUS status = DecryptMessage(&*FContext, &desc, 0, nullptr);
        if (status == SEC_E_INCOMPLETE_MESSAGE) return false;
        if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE && status != SEC_I_CONTEXT_EXPIRED) {
            TlsFailure(u"Cannot decrypt what the server sent", status);
        }
        std::optional<std::string> extra;
        for (const SecBuffer& buffer : buffers) {
            if (buffer.BufferType == SECBUFFER_DATA)
                FPlain.append(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
            if (buffer.BufferType == SECBUFFER_EXTRA) {
                // Copied into a string of its own, because the source lies in FEncrypted, which is
                // assigned just below.
                extra.emplace(FEncrypted.data() + FEncrypted.size() - buffer.cbBuffer, buffer.cbBuffer);
            }
        }
        FEncrypted = extra.value_or(std::string());
        if (status == SEC_I_CONTEXT_EXPIRED && FPlain.empty()) {
            // The server's closing alert.
            Close(true);
            throw ESocketError(u"Connection lost", kErrorConnectionLost);
        }
        // Has to follow the update of FEncrypted, whose remaining bytes are the input of the
        // renegotiation.
        if (status == SEC_I_RENEGOTIATE) Renegotiate(deadline);
        return true;
    }

    // After TLS 1.3 tickets or a request to renegotiate, the context takes the pending bytes as handshake input. What
    // it cannot take yet waits for more bytes from the server, within the time-out of the receive.
    void Renegotiate(const TDeadline& deadline) {
        for (;;) {
            // Remembered to notice a round that consumed nothing; without that test the loop could
            // spin on the same bytes.
            const size_t pending = FEncrypted.size();
            SecBuffer input[2] = {{static_cast<unsigned long>(FEncrypted.size()), SECBUFFER_TOKEN,
                                   FEncrypted.empty() ? nullptr : FEncrypted.data()},
                                  {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc inputDesc{SECBUFFER_VERSION, 2, input};
            TOutputToken output;
            ULONG attributes = 0;
            const SECURITY_STATUS status =
                InitializeSecurityContextW(&*FCredentials, &*FContext, nullptr, kContextRequests, 0, 0, &inputDesc, 0,
                                           &*FContext, &output.Desc, &attributes, nullptr);
            if (!output.Bytes().empty()) FConnection.SendAll(output.Bytes(), deadline);
            if (status == SEC_E_INCOMPLETE_MESSAGE) return;
            KeepExtra(input[1]);
            if (status == SEC_E_OK) return;
            if (status != SEC_I_CONTINUE_NEEDED) TlsFailure(u"TLS renegotiation failed", status);
            // Nothing taken: going round again would take nothing either.
            if (FEncrypted.empty() || FEncrypted.size() == pending) return;
        }
    }

    std::string Encrypt(std::string_view plain) {
        // EncryptMessage also works in place, so the text is laid between room for the header and
        // room for the trailer, all in one block that can be sent as it is.
        std::string record(FSizes.cbHeader + plain.size() + FSizes.cbTrailer, '\0');
        std::copy(plain.begin(), plain.end(), record.begin() + FSizes.cbHeader);
        SecBuffer buffers[4] = {
            {FSizes.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
            {static_cast<unsigned long>(plain.size()), SECBUFFER_DATA, record.data() + FSizes.cbHeader},
            {FSizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + FSizes.cbHeader + plain.size()},
            {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
        if (const SECURITY_STATUS status = EncryptMessage(&*FContext, 0, &desc, 0); status != SEC_E_OK) {
            TlsFailure(u"Cannot encrypt", status);
        }
        // The trailer may turn out shorter than the maximum reserved for it. The surplus zero
        // bytes must not be sent, as the server would read them as the start of the next record.
        record.resize(buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
        return record;
    }

    // Schannel is first told to shut down, and the next call on the context then produces the
    // alert as its output token. Failures are passed over, since Close goes on to release
    // everything anyway.
    void SendCloseNotify() noexcept {
        DWORD type = SCHANNEL_SHUTDOWN;
        SecBuffer token{sizeof(type), SECBUFFER_TOKEN, &type};
        SecBufferDesc tokenDesc{SECBUFFER_VERSION, 1, &token};
        if (ApplyControlToken(&*FContext, &tokenDesc) != SEC_E_OK) return;
        TOutputToken output;
        ULONG attributes = 0;
        InitializeSecurityContextW(&*FCredentials, &*FContext, nullptr, kContextRequests, 0, 0, nullptr, 0, &*FContext,
                                   &output.Desc, &attributes, nullptr);
        FConnection.SendWithoutWaiting(output.Bytes());
    }

    TWinsockConnection FConnection;
    // Must outlive FContext, as later calls on the context pass these credentials again.
    std::optional<CredHandle> FCredentials;
    std::optional<CtxtHandle> FContext;
    // Filled at the end of StartTls and meaningful only while TLS is active; Send and Encrypt size
    // their records by it.
    SecPkgContext_StreamSizes FSizes{};
    std::string FEncrypted;  // received, not yet decrypted
    std::string FPlain;      // decrypted, not yet taken
};

}  // namespace

std::unique_ptr<TTransport> CreateSocketTransport() { return std::make_unique<TSocketTransport>(); }

}  // namespace orn
