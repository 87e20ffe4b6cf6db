// NTLM with the version 2 response, computed here since not every system's security packages offer it.
#include "platform/runtime/text.h"
#include "platform/security/hash.h"
#include "platform/security/sasl/mechanisms.h"

namespace orn {
namespace {

constexpr uint32_t kNegotiateUnicode = 0x00000001;
constexpr uint32_t kNegotiateOem = 0x00000002;
constexpr uint32_t kRequestTarget = 0x00000004;
constexpr uint32_t kNegotiateNtlm = 0x00000200;
constexpr uint32_t kAlwaysSign = 0x00008000;
constexpr uint32_t kExtendedSessionSecurity = 0x00080000;
constexpr uint32_t kNegotiate128 = 0x20000000;
constexpr uint32_t kNegotiate56 = 0x80000000;
constexpr uint32_t kOurFlags = kNegotiateUnicode | kNegotiateOem | kRequestTarget | kNegotiateNtlm | kAlwaysSign |
                               kExtendedSessionSecurity | kNegotiate128 | kNegotiate56;

constexpr std::string_view kSignature{"NTLMSSP\0", 8};
constexpr uint16_t kAvEnd = 0;
constexpr uint16_t kAvTimestamp = 7;

void PutLittleEndian(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

uint64_t GetLittleEndian(std::string_view in, size_t at, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(in[at + i]);
    return value;
}

std::string Utf16Le(std::u16string_view text) {
    std::string bytes;
    for (const char16_t c : text) PutLittleEndian(bytes, c, 2);
    return bytes;
}

[[noreturn]] void Malformed() { throw ESaslError(u"NTLM: malformed challenge", kErrorSaslInvalidChallenge); }

// A field of a message: length, room and offset of its bytes in the payload.
std::string_view Field(std::string_view message, size_t at) {
    if (message.size() < at + 8) Malformed();
    const size_t length = GetLittleEndian(message, at, 2);
    const size_t offset = GetLittleEndian(message, at + 4, 4);
    if (offset > message.size() || length > message.size() - offset) Malformed();
    return message.substr(offset, length);
}

class TNtlmClient final : public TScriptedSaslClient {
public:
    explicit TNtlmClient(TSaslSettings settings) : TScriptedSaslClient(u"NTLM", 2, std::move(settings)) {}

private:
    std::string Respond(size_t step, std::string_view challenge) override {
        if (step == 0) {
            std::string negotiate(kSignature);
            PutLittleEndian(negotiate, 1, 4);
            PutLittleEndian(negotiate, kOurFlags, 4);
            negotiate.append(16, '\0');  // no domain, no workstation
            return negotiate;
        }
        return Authenticate(challenge);
    }

    std::string Authenticate(std::string_view challenge) {
        if (challenge.size() < 32 || !challenge.starts_with(kSignature) || GetLittleEndian(challenge, 8, 4) != 2) {
            Malformed();
        }
        const uint32_t serverFlags = static_cast<uint32_t>(GetLittleEndian(challenge, 20, 4));
        const std::string serverChallenge(challenge.substr(24, 8));
        const std::string targetInfo(challenge.size() >= 48 ? Field(challenge, 40) : std::string_view());

        auto [user, domain] = SplitUserName();
        const std::string key =
            HmacMd5(Hash(THashAlgorithm::Md4, Utf16Le(FSettings.Password)), Utf16Le(UnicodeUpperCase(user) + domain));
        const std::string clientChallenge = FSettings.NonceSource(8);
        const uint64_t timestamp = Timestamp(targetInfo);

        std::string blob("\x01\x01\0\0\0\0\0\0", 8);
        PutLittleEndian(blob, timestamp, 8);
        blob += clientChallenge;
        blob.append(4, '\0');
        blob += targetInfo;
        blob.append(4, '\0');
        const std::string ntResponse = HmacMd5(key, serverChallenge + blob) + blob;
        const std::string lmResponse = HmacMd5(key, serverChallenge + clientChallenge) + clientChallenge;

        const bool unicode = serverFlags & kNegotiateUnicode;
        const auto text = [&](std::u16string_view value) { return unicode ? Utf16Le(value) : Narrow(value); };
        const std::string fields[] = {lmResponse, ntResponse, text(domain), text(user), std::string(), std::string()};

        std::string message(kSignature);
        PutLittleEndian(message, 3, 4);
        size_t offset = 64;
        for (const std::string& field : fields) {
            PutLittleEndian(message, field.size(), 2);
            PutLittleEndian(message, field.size(), 2);
            PutLittleEndian(message, offset, 4);
            offset += field.size();
        }
        PutLittleEndian(message, (serverFlags & kOurFlags) | (unicode ? kNegotiateUnicode : kNegotiateOem), 4);
        for (const std::string& field : fields) message += field;
        return message;
    }

    std::pair<std::u16string, std::u16string> SplitUserName() const {
        const std::u16string& name = FSettings.UserName;
        const size_t slash = name.find(u'\\');
        if (slash == std::u16string::npos) return {name, u""};
        switch (FSettings.UsernameOption) {
            case unoSplitUsername:
                return {name.substr(slash + 1), name.substr(0, slash)};
            case unoFullUsernameNoDomain:
                return {name, u""};
            case unoFullUsernameAndDomain:
                return {name, name.substr(0, slash)};
        }
        return {name, u""};
    }

    // The server's clock where it tells it, so that the response fits its window; else ours.
    uint64_t Timestamp(std::string_view targetInfo) const {
        for (size_t at = 0; at + 4 <= targetInfo.size();) {
            const auto id = static_cast<uint16_t>(GetLittleEndian(targetInfo, at, 2));
            const size_t length = GetLittleEndian(targetInfo, at + 2, 2);
            if (id == kAvEnd || at + 4 + length > targetInfo.size()) break;
            if (id == kAvTimestamp && length == 8) return GetLittleEndian(targetInfo, at + 4, 8);
            at += 4 + length;
        }
        return FSettings.FileTimeNow();
    }
};

}  // namespace

std::unique_ptr<TSaslClient> CreateNtlmClient(TSaslSettings settings) {
    return std::make_unique<TNtlmClient>(std::move(settings));
}

}  // namespace orn
