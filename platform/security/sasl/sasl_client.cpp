#include "platform/security/sasl/sasl_client.h"

#include <chrono>

#include "platform/runtime/text.h"
#include "platform/security/hash.h"
#include "platform/security/sasl/mechanisms.h"

namespace orn {
namespace {

// RFC 4616: the identity to act as, the user name and the password.
class TPlainClient final : public TScriptedSaslClient {
public:
    explicit TPlainClient(TSaslSettings settings) : TScriptedSaslClient(u"PLAIN", 1, std::move(settings)) {}

private:
    std::string Respond(size_t, std::string_view) override {
        return CredentialBytes(FSettings.AuthID) + '\0' + CredentialBytes(FSettings.UserName) + '\0' +
               CredentialBytes(FSettings.Password);
    }
};

// The server asks for the user name and then for the password.
class TLoginClient final : public TScriptedSaslClient {
public:
    explicit TLoginClient(TSaslSettings settings) : TScriptedSaslClient(u"LOGIN", 3, std::move(settings)) {}

private:
    std::string Respond(size_t step, std::string_view) override {
        if (step == 0) return {};
        return CredentialBytes(step == 1 ? FSettings.UserName : FSettings.Password);
    }
};

// RFC 2195: the user name and the keyed digest of the server's challenge.
class TCramMd5Client final : public TScriptedSaslClient {
public:
    explicit TCramMd5Client(TSaslSettings settings) : TScriptedSaslClient(u"CRAM-MD5", 2, std::move(settings)) {}

private:
    std::string Respond(size_t step, std::string_view challenge) override {
        if (step == 0) return {};
        if (challenge.empty()) throw ESaslError(u"CRAM-MD5: the server sent no challenge", kErrorSaslInvalidChallenge);
        return CredentialBytes(FSettings.UserName) + ' ' +
               HexDigits(HmacMd5(CredentialBytes(FSettings.Password), challenge));
    }
};

// The bearer token of OAuth 2.0 in the form of the large mail services.
class TXOAuth2Client final : public TScriptedSaslClient {
public:
    explicit TXOAuth2Client(TSaslSettings settings) : TScriptedSaslClient(u"XOAUTH2", 1, std::move(settings)) {}

private:
    std::string Respond(size_t, std::string_view) override {
        return "user=" + CredentialBytes(FSettings.UserName) + "\x01" + "auth=Bearer " +
               CredentialBytes(FSettings.AccessToken) + "\x01\x01";
    }
};

}  // namespace

std::string TScriptedSaslClient::ProcessChallenge(std::string_view challenge) {
    if (Complete()) return {};
    return Respond(FStep++, challenge);
}

std::string CredentialBytes(std::u16string_view text) {
    for (const char16_t c : text) {
        if (c > 0xFF) return Utf8Encode(text);
    }
    return Narrow(text);
}

uint64_t SystemFileTime() {
    constexpr uint64_t kUnixEpoch = 116444736000000000;  // 1970 in 100 ns since 1601
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpoch + std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
}

std::unique_ptr<TSaslClient> CreateSaslClient(std::u16string_view mechanism, TSaslSettings settings) {
    if (SameText(mechanism, u"PLAIN")) return std::make_unique<TPlainClient>(std::move(settings));
    if (SameText(mechanism, u"LOGIN")) return std::make_unique<TLoginClient>(std::move(settings));
    if (SameText(mechanism, u"CRAM-MD5")) return std::make_unique<TCramMd5Client>(std::move(settings));
    if (SameText(mechanism, u"DIGEST-MD5")) return CreateDigestMd5Client(std::move(settings));
    if (SameText(mechanism, u"NTLM")) return CreateNtlmClient(std::move(settings));
    if (SameText(mechanism, u"XOAUTH2")) return std::make_unique<TXOAuth2Client>(std::move(settings));
    return nullptr;
}

}  // namespace orn
