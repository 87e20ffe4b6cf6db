// SendSMTPMail against a server that falls silent. A program of its own, since the wait takes two minutes and the
// other SMTP tests run beside it, each from its own folder.
#include <gmock/gmock.h>

#include <chrono>

#include "tests/support/loaded_dll.h"
#include "tests/support/loopback_smtp_server.h"
#include "tests/support/send_request.h"

namespace orn::test {
namespace {

// A server that falls silent after the data: the time-out of a minute ends the wait, and the mail counts as failed.
// The session is still up then, so QUIT goes out and waits its own minute.
TEST(SendSMTPMailStall, SilenceAfterTheDataFailsWithinTheTimeOut) {
    const TLoadedDll dll;
    TLoopbackSmtpServer server({.Replies = {{".", kStallReply}}});
    TSendRequest request;
    request.Port = server.Port();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dll.Command("SendSMTPMail", request.Json()), ORN_FAILED);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(119));
    EXPECT_LT(waited, std::chrono::seconds(150));
    const auto sessions = server.TakeSessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].DataEnded);
}

}  // namespace
}  // namespace orn::test
