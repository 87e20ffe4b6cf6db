// The readers of the SASL challenges: DIGEST-MD5's directives, NTLM's type-2 message and CRAM-MD5's challenge. The
// first byte chooses the mechanism and its settings; the rest are the server's challenges, cut apart by the byte 0x1E.
// A malformed challenge may only be refused with ESaslError, and a response stays within a multiple of what it echoes.
#include <string>

#include "fuzz_support.h"
#include "platform/security/sasl/sasl_client.h"

namespace orn::fuzz {
namespace {

constexpr const char16_t* kMechanisms[] = {u"DIGEST-MD5", u"NTLM", u"CRAM-MD5"};

}  // namespace
}  // namespace orn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orn;
    using namespace orn::fuzz;
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    TSaslSettings settings{
        .UserName = choice & 4 ? u"EXAMPLE\\\u0141ukasz" : u"anna",
        .Password = u"geheim",
        .AuthID = choice & 8 ? u"chef" : u"",
        .RequestURI = u"smtp/mail.example.org",
        .UsernameOption = static_cast<TUsernameOption>((choice >> 4 & 3) % 3),
        .NonceSource = [](size_t count) { return std::string(count, 'n'); },
        .FileTimeNow = [] { return uint64_t{132000000000000000}; },
    };
    const auto client = CreateSaslClient(kMechanisms[choice % 3], std::move(settings));
    Expect(client != nullptr, "the mechanism exists");

    std::string_view challenges = Bytes(data + 1, size - 1);
    try {
        client->ProcessChallenge({});
        while (!client->Complete()) {
            const size_t end = std::min(challenges.find('\x1e'), challenges.size());
            const std::string_view challenge = challenges.substr(0, end);
            const std::string response = client->ProcessChallenge(challenge);
            Expect(response.size() <= 2 * challenge.size() + 1024, "a response stays within bounds");
            if (end == challenges.size()) break;
            challenges.remove_prefix(end + 1);
        }
    } catch (const ESaslError&) {
    }
    return 0;
}
