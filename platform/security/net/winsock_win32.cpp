#include "platform/security/net/winsock_win32.h"

#include <algorithm>
#include <climits>

#include "platform/runtime/format.h"
#include "platform/runtime/text.h"
#include "platform/runtime/win32.h"

namespace orn {
namespace {

// Winsock is started once for the life of the process; the system ends it with the process.
void StartWinsock() {
    static const int started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (started != 0) throw ESocketError(u"Winsock cannot be started", kErrorCannotConnect, started);
}

std::u16string WithReason(std::u16string_view text, int systemCode) {
    const std::u16string reason = SysErrorMessage(systemCode);
    return reason.empty() ? std::u16string(text) : std::u16string(text) + u": " + std::u16string(Trim(reason));
}

struct TAddressInfoDeleter {
    void operator()(ADDRINFOW* info) const { FreeAddrInfoW(info); }
};

}  // namespace

TDeadline::TDeadline(TTimeout timeout)
    : FLimited(timeout.count() > 0), FEnd(std::chrono::steady_clock::now() + std::max(timeout, TTimeout(0))) {}

long TDeadline::Remaining() const {
    if (!FLimited) return -1;
    const auto left = std::chrono::duration_cast<TTimeout>(FEnd - std::chrono::steady_clock::now()).count();
    return static_cast<long>(std::clamp<int64_t>(left, 0, LONG_MAX));
}

TWinsockConnection::TWinsockConnection() { StartWinsock(); }

void TWinsockConnection::Connect(const std::u16string& host, int32_t port, TTimeout timeout) {
    Close();
    const std::u16string service = IntToStr(port);
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    const std::u16string where = Format(u"Cannot connect to %s:%d", {host, port});
    if (const int status = GetAddrInfoW(Wide(host), Wide(service), &hints, &found); status != 0) {
        throw ESocketError(WithReason(where, status), kErrorCannotConnect, status);
    }
    const std::unique_ptr<ADDRINFOW, TAddressInfoDeleter> addresses(found);
    Connect(found, timeout, where);
}

void TWinsockConnection::Connect(const ADDRINFOW* addresses, TTimeout timeout, std::u16string_view where) {
    Close();
    int lastError = 0;
    bool timedOut = false;
    for (const ADDRINFOW* address = addresses; address; address = address->ai_next) {
        FSocket = socket(address->ai_family, address->ai_socktype, address->ai_protocol);
        if (FSocket == INVALID_SOCKET) {
            lastError = WSAGetLastError();
            continue;
        }
        // Non-blocking, so that every wait goes through select and its time-out.
        u_long nonBlocking = 1;
        ioctlsocket(FSocket, FIONBIO, &nonBlocking);
        const TDeadline deadline(timeout);
        if (connect(FSocket, address->ai_addr, static_cast<int>(address->ai_addrlen)) == 0) return;
        lastError = WSAGetLastError();
        if (lastError == WSAEWOULDBLOCK) {
            if (Wait(true, deadline)) {
                int error = 0;
                int size = sizeof(error);
                getsockopt(FSocket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
                if (error == 0) return;
                lastError = error;
            } else {
                timedOut = true;
                lastError = WSAETIMEDOUT;
            }
        }
        Close();
    }
    if (timedOut) throw ESocketError(u"Connection timeout", kErrorConnectionTimeout, lastError);
    throw ESocketError(WithReason(where, lastError), kErrorCannotConnect, lastError);
}

bool TWinsockConnection::Wait(bool forWriting, const TDeadline& deadline) {
    for (;;) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(FSocket, &set);
        fd_set failed = set;
        const long left = deadline.Remaining();
        timeval limit{left / 1000, left % 1000 * 1000};
        const int ready =
            select(0, forWriting ? nullptr : &set, forWriting ? &set : nullptr, &failed, left < 0 ? nullptr : &limit);
        if (ready > 0) return true;
        if (ready == SOCKET_ERROR) Fail(kErrorConnectionLost, u"Connection lost", WSAGetLastError());
        if (deadline.Remaining() == 0) return false;
    }
}

void TWinsockConnection::SendAll(std::string_view bytes, const TDeadline& deadline) {
    if (!Open()) throw ESocketError(u"Connection not present", kErrorNotConnected);
    while (!bytes.empty()) {
        const int count = static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20));
        const int sent = send(FSocket, bytes.data(), count, 0);
        if (sent > 0) {
            bytes.remove_prefix(sent);
            continue;
        }
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) Fail(kErrorConnectionLost, u"Connection lost", error);
        if (!Wait(true, deadline)) Fail(kErrorConnectionTimeout, u"Connection timeout", WSAETIMEDOUT);
    }
}

size_t TWinsockConnection::ReceiveSome(std::span<char> buffer, const TDeadline& deadline) {
    if (!Open()) throw ESocketError(u"Connection not present", kErrorNotConnected);
    for (;;) {
        const int count = recv(FSocket, buffer.data(), static_cast<int>(std::min<size_t>(buffer.size(), INT_MAX)), 0);
        if (count > 0) return count;
        if (count == 0) Fail(kErrorConnectionLost, u"Connection lost", 0);
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) Fail(kErrorConnectionLost, u"Connection lost", error);
        // A time-out leaves the connection as it is.
        if (!Wait(false, deadline)) throw ESocketError(u"Connection timeout", kErrorConnectionTimeout, WSAETIMEDOUT);
    }
}

void TWinsockConnection::SendWithoutWaiting(std::string_view bytes) noexcept {
    if (Open()) send(FSocket, bytes.data(), static_cast<int>(bytes.size()), 0);
}

void TWinsockConnection::Fail(int32_t code, std::u16string_view text, int systemCode) {
    Close();
    throw ESocketError(std::u16string(text), code, systemCode);
}

void TWinsockConnection::Close() noexcept {
    if (FSocket == INVALID_SOCKET) return;
    closesocket(FSocket);
    FSocket = INVALID_SOCKET;
}

std::u16string TWinsockConnection::LocalHostName() {
    StartWinsock();
    // The ANSI form, which every version of Windows has; host names are ASCII.
    char name[256] = {};
    if (gethostname(name, sizeof(name)) != 0) return u"localhost";
    return Widen(name);
}

}  // namespace orn
