// A TCP connection over Winsock with a time-out on every wait. Internal to the socket transport.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "platform/security/net/transport.h"

namespace orn {

// The moment by which an operation must be done; none when the time-out is 0 or less.
class TDeadline {
public:
    explicit TDeadline(TTimeout timeout);

    // Milliseconds left for select, at least 0; -1 without limit.
    long Remaining() const;
    bool Limited() const { return FLimited; }

private:
    bool FLimited;
    std::chrono::steady_clock::time_point FEnd;
};

class TWinsockConnection {
public:
    TWinsockConnection();
    TWinsockConnection(const TWinsockConnection&) = delete;
    ~TWinsockConnection() { Close(); }

    // Tries every address of the host, IPv6 and IPv4, in the resolver's order, each within the whole time-out.
    void Connect(const std::u16string& host, int32_t port, TTimeout timeout);
    // The same over addresses already resolved; `where` names them in the error when none answers.
    void Connect(const ADDRINFOW* addresses, TTimeout timeout, std::u16string_view where);

    void SendAll(std::string_view bytes, const TDeadline& deadline);
    // At least one byte; the end of the stream is kErrorConnectionLost, silence until the deadline a time-out.
    size_t ReceiveSome(std::span<char> buffer, const TDeadline& deadline);
    // One try without waiting, for the last words before closing.
    void SendWithoutWaiting(std::string_view bytes) noexcept;

    void Close() noexcept;
    bool Open() const { return FSocket != INVALID_SOCKET; }

    static std::u16string LocalHostName();

private:
    // Answers false when the deadline passed first.
    bool Wait(bool forWriting, const TDeadline& deadline);
    [[noreturn]] void Fail(int32_t code, std::u16string_view text, int systemCode);

    SOCKET FSocket = INVALID_SOCKET;
};

}  // namespace orn
