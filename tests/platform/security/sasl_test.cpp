/*
 * Drives the SASL client mechanisms through scripted server challenges and compares their
 * responses byte for byte. Settings replaces the random and clock sources with fixed ones, without
 * which the DIGEST-MD5 and NTLM answers would change from run to run. A client keeps the state of
 * one login, so a test creates a new one for each exchange. The first ProcessChallenge call, with
 * empty input, asks for the initial response; later calls carry what the server said. Le, Utf16
 * and FromHex build the binary NTLM messages.
 */
#include <gtest/gtest.h>

#include "platform/runtime/text.h"
#include "platform/security/hash.h"
#include "platform/security/sasl/sasl_client.h"

namespace orn {
namespace {

std::string Hex(std::string_view bytes) { return HexDigits(bytes); }

// Takes two digits at a time, so "0123" gives the bytes 0x01 and 0x23. A single digit left at the
// end is dropped, and std::stoi throws when a pair does not start with a hex digit.
std::string FromHex(std::string_view hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

// Runs a mechanism through the server's challenges and answers its responses, the initial one first.
std::vector<std::string> Exchange(TSaslClient& client, const std::vector<std::string>& challenges) {
    // The initial response takes index 0, so the answer to the first challenge is at index 1.
    std::vector<std::string> responses{client.ProcessChallenge({})};
    for (const std::string& challenge : challenges) responses.push_back(client.ProcessChallenge(challenge));
    return responses;
}

TSaslSettings Settings(std::u16string user, std::u16string password) {
    TSaslSettings settings;
    settings.UserName = user;
    settings.Password = password;
    settings.AuthID = user;
    // The token is the password again, so one pair of credentials serves the XOAUTH2 case too.
    settings.AccessToken = password;
    // Yields at most 16 bytes, since substr stops at the end of the string. DIGEST-MD5 asks for
    // 12: its expected cnonce is the Base64 form of "abcdefghijkl".
    settings.NonceSource = [](size_t count) { return std::string("abcdefghijklmnop").substr(0, count); };
    settings.FileTimeNow = [] { return uint64_t{0}; };
    return settings;
}

TEST(Hash, KnownDigests) {
    EXPECT_EQ(Hex(Md5("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Hex(Hash(THashAlgorithm::Md4, "abc")), "a448017aaf21d8525fc10ae87aa6729d");
    EXPECT_EQ(Hex(HmacMd5("Jefe", "what do ya want for nothing?")), "750c783e6ab0b503eaa86e310a5db738");
}

TEST(Sasl, SimpleMechanismsAndCompletion) {
    struct TCase {
        std::u16string Name;
        std::vector<std::string> Challenges;
        std::vector<std::string> Responses;
    };
    // The PLAIN response needs its explicit length, 4 + 1 + 4 + 1 + 6 = 16, because the string
    // would otherwise end at the first zero byte.
    const std::vector<TCase> cases = {
        {u"plain", {}, {std::string("anna\0anna\0geheim", 16)}},
        {u"LOGIN", {"Username:", "Password:"}, {"", "anna", "geheim"}},
        {u"XOAUTH2",
         {},
         {"user=anna\x01"
          "auth=Bearer geheim\x01\x01"}},
        // RFC 2195
        {u"CRAM-MD5", {"<1896.697170952@postoffice.reston.mci.net>"}, {"", "anna 92b8a641c484a16b5b73269ead3123f4"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Narrow(c.Name));
        const auto client = CreateSaslClient(c.Name, Settings(u"anna", u"geheim"));
        ASSERT_TRUE(client);
        EXPECT_FALSE(client->Complete());
        EXPECT_EQ(Exchange(*client, c.Challenges), c.Responses);
        EXPECT_TRUE(client->Complete());
        // A completed client answers further input with an empty string and does not throw.
        EXPECT_EQ(client->ProcessChallenge("more"), "");
    }
    EXPECT_FALSE(CreateSaslClient(u"GSSAPI", {}));
}

TEST(Sasl, CramMd5KnownAnswerAndEmptyChallenge) {
    const auto client = CreateSaslClient(u"CRAM-MD5", Settings(u"tim", u"tanstaaftanstaaf"));
    EXPECT_EQ(Exchange(*client, {"<1896.697170952@postoffice.reston.mci.net>"})[1],
              "tim b913a602c7eda7a495b4e6e7334d3890");
    const auto empty = CreateSaslClient(u"CRAM-MD5", Settings(u"tim", u"x"));
    // This empty input only starts the exchange. The same input in the next call stands for an
    // empty challenge from the server and is an error.
    empty->ProcessChallenge({});
    EXPECT_THROW(empty->ProcessChallenge({}), ESaslError);
}

TEST(Sasl, CredentialsAboveLatin1GoAsUtf8) {
    EXPECT_EQ(CredentialBytes(u"J\u00fcrgen"),
              "J\xfc"
              "rgen");
    EXPECT_EQ(CredentialBytes(u"\u0141ukasz"), "\xc5\x81ukasz");
    const auto client = CreateSaslClient(u"PLAIN", Settings(u"\u0141", u"\u00e4"));
    // The encoding is chosen for each credential by itself: the name does not fit Latin-1 and
    // takes two bytes each time, while the password stays the single byte 0xE4. With the two
    // separators that makes 7 bytes.
    EXPECT_EQ(client->ProcessChallenge({}), std::string("\xc5\x81\0\xc5\x81\0\xe4", 7));
}

constexpr char kDigestChallenge[] =
    R"(realm="elwood.innosoft.com",nonce="OA6MG9tEQGm2hh",qop="auth",algorithm=md5-sess,charset=utf-8)";

TEST(Sasl, DigestMd5AnswersAndChecksTheServer) {
    TSaslSettings settings = Settings(u"chris", u"secret");
    settings.RequestURI = u"smtp/elwood.innosoft.com";
    auto client = CreateSaslClient(u"DIGEST-MD5", settings);
    // The second challenge carries the server's own proof. The client has nothing left to say to
    // it, but must check it before it counts the login as complete.
    const auto responses = Exchange(*client, {kDigestChallenge, "rspauth=928dd748cbf7202688c0b9385443dec5"});
    EXPECT_EQ(responses[0], "");
    EXPECT_EQ(responses[1],
              R"(username="chris",realm="elwood.innosoft.com",nonce="OA6MG9tEQGm2hh",cnonce="YWJjZGVmZ2hpamts",)"
              R"(nc=00000001,qop=auth,digest-uri="smtp/elwood.innosoft.com",)"
              R"(response=d4750278595d43f580b61b0278045a9d,charset=utf-8)");
    EXPECT_EQ(responses[2], "");
    EXPECT_TRUE(client->Complete());

    // A server that does not know the password cannot produce the proof.
    client = CreateSaslClient(u"DIGEST-MD5", settings);
    Exchange(*client, {kDigestChallenge});
    // The code matters here as well as the exception, hence the catch block; FAIL is reached only
    // when nothing is thrown.
    try {
        client->ProcessChallenge("rspauth=00000000000000000000000000000000");
        FAIL();
    } catch (const ESaslError& error) {
        EXPECT_EQ(error.ErrorCode, kErrorSaslServerNotAuthentic);
    }
    client = CreateSaslClient(u"DIGEST-MD5", settings);
    Exchange(*client, {kDigestChallenge});
    // A missing proof is refused just like a wrong one.
    EXPECT_THROW(client->ProcessChallenge(""), ESaslError);
}

// Under charset=utf-8 the user name travels in UTF-8, while the digest takes it in ISO 8859-1, where it fits, as the
// server computes it.
TEST(Sasl, DigestMd5SendsUtf8NamesAndHashesLatin1) {
    TSaslSettings settings = Settings(u"j\u00fcrgen", u"geheim");
    settings.RequestURI = u"smtp/elwood.innosoft.com";
    const auto client = CreateSaslClient(u"DIGEST-MD5", settings);
    const std::string response = Exchange(*client, {kDigestChallenge})[1];
    EXPECT_TRUE(response.starts_with("username=\"j\xc3\xbcrgen\",")) << response;
    EXPECT_NE(response.find(",response=8d88137504f218497cd80152d47ac6cd,"), std::string::npos) << response;
}

TEST(Sasl, DigestMd5RefusesMalformedChallenges) {
    // In order: nothing at all, no nonce, a quote left open, an algorithm other than md5-sess, and
    // an offer without qop "auth".
    for (const char* challenge : {"", "realm=\"x\"", "nonce=\"abc", "nonce=\"n\",algorithm=md5",
                                  "nonce=\"n\",algorithm=md5-sess,qop=\"auth-conf\""}) {
        SCOPED_TRACE(challenge);
        const auto client = CreateSaslClient(u"DIGEST-MD5", Settings(u"a", u"b"));
        client->ProcessChallenge({});
        EXPECT_THROW(client->ProcessChallenge(challenge), ESaslError);
    }
}

// Writes the low byte first, as NTLM does: Le(48, 4) gives 30 00 00 00. The count may be at most
// 8, the width of the value.
std::string Le(uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

// Appends a zero byte to each character, which is UTF-16LE for ASCII input only. "User" becomes 8
// bytes.
std::string Utf16(std::string_view ascii) {
    std::string out;
    for (const char c : ascii) out += std::string{c, '\0'};
    return out;
}

// The example of NTLMv2 that the protocol's documentation works through.
TEST(Sasl, NtlmV2KnownAnswer) {
    TSaslSettings settings = Settings(u"Domain\\User", u"Password");
    settings.NonceSource = [](size_t count) { return std::string(count, '\xaa'); };
    const auto client = CreateSaslClient(u"NTLM", settings);
    const std::string negotiate = client->ProcessChallenge({});
    ASSERT_EQ(negotiate.substr(0, 12), std::string("NTLMSSP\0\1\0\0\0", 12));

    // Each entry is a two-byte id, a two-byte length in bytes and the text: six letters make 12
    // bytes. An entry with id and length 0 ends the list.
    const std::string targetInfo =
        Le(2, 2) + Le(12, 2) + Utf16("Domain") + Le(1, 2) + Le(12, 2) + Utf16("Server") + Le(0, 4);
    // The parts before the target info add up to 8 + 4 + 2 + 2 + 4 + 4 + 8 + 8 + 2 + 2 + 4 = 48
    // bytes, which is the offset given for it. Adding a part in front means changing that offset.
    const std::string challenge = std::string("NTLMSSP\0", 8) + Le(2, 4) + Le(0, 2) + Le(0, 2) + Le(48, 4) +
                                  Le(0xe2828233, 4) + FromHex("0123456789abcdef") + std::string(8, '\0') +
                                  Le(targetInfo.size(), 2) + Le(targetInfo.size(), 2) + Le(48, 4) + targetInfo;
    const std::string message = client->ProcessChallenge(challenge);
    EXPECT_TRUE(client->Complete());
    // The field lambda indexes the fixed header without a check of its own, so a shorter message
    // has to end the test here.
    ASSERT_GE(message.size(), 64u);
    // A field descriptor holds the length at its start and the offset four bytes on. Only the low
    // two bytes of the offset are read, enough for a message under 64 KiB. The casts keep bytes
    // from 0x80 up from turning negative.
    const auto field = [&](size_t at) {
        const size_t length = static_cast<uint8_t>(message[at]) | static_cast<uint8_t>(message[at + 1]) << 8;
        const size_t offset = static_cast<uint8_t>(message[at + 4]) | static_cast<uint8_t>(message[at + 5]) << 8;
        return message.substr(offset, length);
    };
    // Only the first 16 bytes, the proof, are compared; the rest of this response is the client
    // data that the proof covers.
    EXPECT_EQ(Hex(field(20).substr(0, 16)), "68cd0ab851e51c96aabc927bebef6a1c");
    EXPECT_EQ(field(28), Utf16("Domain"));
    EXPECT_EQ(field(36), Utf16("User"));
    // These 24 bytes are a 16-byte digest followed by the 8-byte client nonce, here 0xAA
    // throughout.
    EXPECT_EQ(Hex(field(12)), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
}

TEST(Sasl, NtlmRefusesMalformedChallenges) {
    // The second message has type 3 instead of 2. The third is 12 + 28 + 8 = 48 bytes long but
    // announces 100 bytes of target info at offset 48, past its end.
    for (const std::string& challenge :
         {std::string(), std::string("NTLMSSP\0\3\0\0\0", 12) + std::string(20, '\0'),
          std::string("NTLMSSP\0\2\0\0\0", 12) + std::string(28, '\0') + Le(100, 2) + Le(100, 2) + Le(48, 4)}) {
        const auto client = CreateSaslClient(u"NTLM", Settings(u"u", u"p"));
        client->ProcessChallenge({});
        EXPECT_THROW(client->ProcessChallenge(challenge), ESaslError);
    }
}

}  // namespace
}  // namespace orn
