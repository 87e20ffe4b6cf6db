#pragma once

#include <winsock2.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orn::test {

inline constexpr char kStallReply[] = "(stall)";

struct TSmtpServerSettings {
    // Replies in place of the friendly ones, without the last CR LF, by step: "greeting", a command's first word, or
    // "." for the end of the data. The empty reply hangs up, kStallReply says nothing until the client hangs up. EHLO
    // announces AUTH PLAIN, which accepts everybody.
    std::map<std::string, std::string> Replies = {};
    // Without it the data is only counted, which takes no memory and next to no time.
    bool KeepData = true;
};

// What one connection brought.
struct TSmtpSession {
    std::vector<std::string> Commands;
    // Of the last DATA: its bytes on the wire without the closing ".\r\n", and whether that came.
    std::string Data;
    size_t DataSize = 0;
    bool DataEnded = false;

    // Data without the doubled dots.
    std::string Mail() const;
};

// An SMTP server without TLS on a free port of 127.0.0.1. A thread of its own serves one connection after the other.
class TLoopbackSmtpServer {
public:
    explicit TLoopbackSmtpServer(TSmtpServerSettings settings = {});
    TLoopbackSmtpServer(const TLoopbackSmtpServer&) = delete;
    ~TLoopbackSmtpServer();

    int Port() const { return FPort; }

    // The sessions since the last call. Waits for the end of one that has been greeted, and throws when the client
    // leaves it open.
    std::vector<TSmtpSession> TakeSessions();

private:
    void Run();

    const TSmtpServerSettings FSettings;
    SOCKET FListener = INVALID_SOCKET;
    int FPort = 0;

    std::mutex FMutex;
    std::condition_variable FSessionEnded;
    SOCKET FConnection = INVALID_SOCKET;
    bool FStopping = false;
    std::vector<TSmtpSession> FSessions;
    std::thread FThread;
};

}  // namespace orn::test
