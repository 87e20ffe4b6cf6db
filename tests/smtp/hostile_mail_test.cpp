// SendSMTPMail with mails built to exhaust the stack, the time or the memory of the host. The host's thread has a
// stack of 1 MB (the test program's own); each mail is refused or sent within seconds, and the library sends the
// next mail as if nothing had happened.
#include <winsock2.h>

#include <gmock/gmock.h>

#include <chrono>
#include <functional>

#include "tests/support/loaded_dll.h"
#include "tests/support/loopback_smtp_server.h"
#include "tests/support/send_request.h"

namespace orn::test {
namespace {

using testing::HasSubstr;

constexpr char kHead[] = "From: anna@example.org\r\nTo: bert@example.com\r\nSubject: Hostile\r\nMIME-Version: 1.0\r\n";

std::string Repeated(std::string_view piece, size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

std::string Nested(int levels) {
    std::string mail = kHead, tail;
    for (int i = 0; i < levels; ++i) {
        const std::string boundary = "b" + std::to_string(i);
        mail += "Content-Type: multipart/mixed; boundary=" + boundary + "\r\n\r\n--" + boundary + "\r\n";
        tail = "\r\n--" + boundary + "--\r\n" + tail;
    }
    return mail + "Content-Type: text/plain\r\n\r\ninnen" + tail;
}

// Multiparts `levels` deep, each boundary its parent's with one letter more, so that every list meets its delimiter at
// the start of a line of the list inside it, over a Base64 body of about `size` bytes.
std::string PrefixNested(int levels, size_t size) {
    std::string mail = kHead, tail;
    for (int i = 0; i < levels; ++i) {
        const std::string boundary(i + 1, 'b');
        mail += "Content-Type: multipart/mixed; boundary=" + boundary + "\r\n\r\n--" + boundary + "\r\n";
        tail = "\r\n--" + boundary + "--\r\n" + tail;
    }
    mail += "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    return mail + Repeated(std::string(76, 'A') + "\r\n", size / 78) + tail;
}

std::string ManyParts(int count) {
    return kHead + std::string("Content-Type: multipart/mixed; boundary=b\r\n\r\n") +
           Repeated("--b\r\nContent-Type: text/plain\r\n\r\nTeil\r\n", count) + "--b--\r\n";
}

std::string ManyFields(int count) { return kHead + Repeated("X-Field: value\r\n", count) + "\r\nText\r\n"; }

// An attachment whose file name comes in sections, the last one first.
std::string ReversedSections(int count) {
    std::string disposition = "Content-Disposition: attachment";
    for (int i = count - 1; i >= 0; --i) disposition += ";\r\n filename*" + std::to_string(i) + "=\"x\"";
    return kHead +
           std::string("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n") +
           "Text\r\n--b\r\nContent-Type: application/octet-stream\r\n" + disposition +
           "\r\nContent-Transfer-Encoding: base64\r\n\r\nAAAA\r\n--b--\r\n";
}

std::string LongSubject(size_t size) {
    return "From: anna@example.org\r\nTo: bert@example.com\r\nSubject: " + Repeated("Wort ", size / 5) +
           "\r\n\r\nText\r\n";
}

// `piece` repeated to about `size` bytes.
std::string Brackets(size_t size, const std::string& piece = "<") {
    std::string field;
    while (field.size() < size) field += piece;
    return "From: anna@example.org\r\nTo: " + field + "\r\nSubject: Klammern\r\n\r\nText\r\n";
}

TEST(HostileMail, IsRefusedOrSentInSecondsAndTheNextMailGoesOut) {
    struct TCase {
        std::string Name;
        std::function<std::string()> Mail;
    };
    const std::vector<TCase> cases = {
        {"20,000 nesting levels", [] { return Nested(20000); }},
        {"100,000 parts", [] { return ManyParts(100000); }},
        {"99 levels, each boundary its parent's and one letter more, over 10 MiB",
         [] { return PrefixNested(99, 10 << 20); }},
        {"100,000 header fields", [] { return ManyFields(100000); }},
        {"30,000 RFC 2231 sections in reverse order", [] { return ReversedSections(30000); }},
        {"a subject of 1 MB", [] { return LongSubject(1 << 20); }},
        {"1 MB of opening brackets in an address field", [] { return Brackets(1 << 20); }},
        {"1 MB of parentheses in an address field", [] { return Brackets(1 << 20, "("); }},
        {"1 MB of unclosed angle addresses and commas", [] { return Brackets(1 << 20, "<,"); }},
    };
    const TLoadedDll dll;
    TLoopbackSmtpServer server;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSendRequest request;
        request.Port = server.Port();
        request.Mail = c.Mail();
        const std::string json = request.Json();

        const auto start = std::chrono::steady_clock::now();
        const int result = dll.Command("SendSMTPMail", json);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 10.0) << "under Wine, which runs code about three times slower";
        EXPECT_TRUE(result == ORN_OK || result == ORN_FAILED) << result;
        const std::vector<TSmtpSession> sessions = server.TakeSessions();
        if (result == ORN_OK) {
            // Sent whole: the mail ended, and it holds at least what came (long lines may be folded).
            ASSERT_EQ(sessions.size(), 1u);
            EXPECT_TRUE(sessions[0].DataEnded);
            EXPECT_GE(sessions[0].DataSize, request.Mail.size() / 2);
        } else {
            // Refused: no mail ended on the wire.
            for (const TSmtpSession& session : sessions) EXPECT_FALSE(session.DataEnded);
        }
        std::printf("[ %-45s ] %s in %.1f s\n", c.Name.c_str(), result == ORN_OK ? "sent" : "refused", seconds);
        ORN_EXPORT(dll, DeleteDLLMessages)();

        TSendRequest next;
        next.Port = server.Port();
        next.Mail = "From: anna@example.org\r\nTo: bert@example.com\r\nSubject: Danach\r\n\r\nNormal\r\n";
        ASSERT_EQ(dll.Command("SendSMTPMail", next.Json()), ORN_OK);
        const std::vector<TSmtpSession> after = server.TakeSessions();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_THAT(after[0].Mail(), HasSubstr("\r\nSubject: Danach\r\n"));
        EXPECT_THAT(after[0].Mail(), HasSubstr("\r\n\r\nNormal\r\n"));
    }
}

}  // namespace
}  // namespace orn::test
