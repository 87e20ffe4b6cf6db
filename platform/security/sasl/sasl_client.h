// The client's side of the SASL mechanisms. Challenges and responses are raw bytes; Base64 is the protocol's business.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/security/error.h"
#include "platform/security/random.h"

namespace orn {

constexpr int32_t kErrorSaslInvalidChallenge = 0x13001;
constexpr int32_t kErrorSaslServerNotAuthentic = 0x13002;

// Its message never holds a credential or a piece of the challenge.
struct ESaslError : ESecurityPackError {
    using ESecurityPackError::ESecurityPackError;
    ORN_HOST_EXCEPTION_CLASS(ESaslError, ESecurityPackError)
};

// What NTLM makes of the user name "DOMAIN\user".
enum TUsernameOption {
    unoSplitUsername,          // "user" in "DOMAIN"
    unoFullUsernameNoDomain,   // "DOMAIN\user" in no domain
    unoFullUsernameAndDomain,  // "DOMAIN\user" in "DOMAIN"
};

// A user name or password as the mechanisms send it: one byte for each character when all are below U+0100, UTF-8
// otherwise, so that no character turns into another.
std::string CredentialBytes(std::u16string_view text);

uint64_t SystemFileTime();

// Each mechanism takes what it needs.
struct TSaslSettings {
    std::u16string UserName = {};
    std::u16string Password = {};
    std::u16string AuthID = {};       // the identity to act as: PLAIN, DIGEST-MD5
    std::u16string AccessToken = {};  // XOAUTH2
    std::u16string RequestURI = {};   // DIGEST-MD5: service and host, "smtp/mail.example.org"
    TUsernameOption UsernameOption = unoSplitUsername;
    // Tests make these two repeatable.
    std::function<std::string(size_t count)> NonceSource = RandomBytes;
    std::function<uint64_t()> FileTimeNow = SystemFileTime;  // 100 ns since 1601, for NTLM
};

class TSaslClient {
public:
    virtual ~TSaslClient() = default;

    virtual std::u16string_view MechanismName() const = 0;

    // The first call takes an empty challenge and answers the initial response, which is empty when the server speaks
    // first. Once Complete, it answers nothing. Throws ESaslError for a challenge that is malformed or missing.
    virtual std::string ProcessChallenge(std::string_view challenge) = 0;

    // The mechanism has said all it has to say and, where it can, has verified the server.
    virtual bool Complete() const = 0;
};

// Knows PLAIN, LOGIN, CRAM-MD5, DIGEST-MD5, NTLM and XOAUTH2, ignoring case; null for any other name.
std::unique_ptr<TSaslClient> CreateSaslClient(std::u16string_view mechanism, TSaslSettings settings);

}  // namespace orn
