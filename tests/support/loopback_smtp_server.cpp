/*
 * An SMTP server on the loopback address for clients that need a real socket. One thread accepts
 * connections and serves them one after the other; each conversation answers from the settings or
 * the friendly defaults and leaves a TSmtpSession. FMutex guards the finished sessions, the
 * current connection and the stop flag, which the thread shares with TakeSessions and the
 * destructor.
 */
#include "tests/support/loopback_smtp_server.h"

#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace orn::test {
namespace {

// The keys are command verbs, "greeting" for the start and "." for the end of the data. A step
// that is missing here and in the settings, such as MAIL, gets "250 OK".
const std::map<std::string, std::string> kFriendlyReplies = {
    {"greeting", "220 loopback.test"}, {"EHLO", "250-loopback.test\r\n250 AUTH PLAIN"},
    {"AUTH", "235 Welcome"},           {"STARTTLS", "502 Not here"},
    {"DATA", "354 Go ahead"},          {"QUIT", "221 Bye"},
};

void Require(bool success) {
    if (!success) throw std::runtime_error("Loopback server: error " + std::to_string(WSAGetLastError()));
}

// Holds the settings by reference, so they must outlive it; the server owns them and joins its
// thread before they go.
class TConversation {
public:
    TConversation(SOCKET socket, const TSmtpServerSettings& settings) : FSocket(socket), FSettings(settings) {}

    TSmtpSession Run() {
        for (std::string step = "greeting";;) {
            const std::string reply = ReplyTo(step);
            // An empty reply in the settings makes the server hang up at that step.
            if (reply.empty()) break;
            if (reply == kStallReply) {
                // Silent until the client gives up.
                while (!Receive().empty()) {
                }
                break;
            }
            const std::string line = reply + "\r\n";
            send(FSocket, line.data(), static_cast<int>(line.size()), 0);

            // The reply decides what is read next, not the command: when the settings refuse DATA
            // with a 451, the server goes on reading commands.
            const auto next = reply.starts_with("354") ? ReadData() : ReadCommand();
            if (!next) break;
            step = *next;
        }
        return std::move(FSession);
    }

private:
    std::string ReplyTo(const std::string& step) const {
        if (FSettings.Replies.contains(step)) return FSettings.Replies.at(step);
        return kFriendlyReplies.contains(step) ? kFriendlyReplies.at(step) : "250 OK";
    }

    // Empty when the client is gone.
    std::string_view Receive() {
        const int count = recv(FSocket, FBuffer.data(), static_cast<int>(FBuffer.size()), 0);
        // recv gives 0 for a closed connection and a negative value for an error; both become an
        // empty view. The view points into FBuffer and is good only until the next call.
        return {FBuffer.data(), static_cast<size_t>(std::max(count, 0))};
    }

    std::optional<std::string> ReadCommand() {
        while (FInput.find("\r\n") == FInput.npos) {
            const std::string_view bytes = Receive();
            if (bytes.empty()) return std::nullopt;
            FInput += bytes;
        }
        // The session keeps the whole line, and only the verb is returned: "MAIL FROM:<a@b>" gives
        // "MAIL". Bytes behind the line stay in FInput for the next call, because a client may
        // send several commands at once.
        const std::string& command = FSession.Commands.emplace_back(FInput, 0, FInput.find("\r\n"));
        FInput.erase(0, command.size() + 2);
        return command.substr(0, command.find(' '));
    }

    // A client waits behind the end marker, so only the last bytes of each read need a look.
    std::optional<std::string> ReadData() {
        constexpr std::string_view kEndMarker = "\r\n.\r\n";
        // Keeps the commands but drops an earlier message, so a session shows the data of its last
        // one.
        FSession = {std::move(FSession.Commands), {}};
        // Starting with a line end lets a message of nothing but ".\r\n" end as well. A marker
        // split over two reads is found because the tail keeps the end of the earlier ones.
        for (std::string tail = "\r\n"; !tail.ends_with(kEndMarker);) {
            const std::string_view bytes = Receive();
            if (bytes.empty()) return std::nullopt;
            FSession.DataSize += bytes.size();
            if (FSettings.KeepData) FSession.Data += bytes;
            tail += bytes.substr(bytes.size() - std::min(bytes.size(), kEndMarker.size()));
        }
        // Takes off ".\r\n" but leaves the CRLF before it, which ends the last line: "a\r\n.\r\n"
        // counts 3 bytes.
        FSession.DataSize -= 3;
        if (FSettings.KeepData) FSession.Data.resize(FSession.DataSize);
        FSession.DataEnded = true;
        return ".";
    }

    const SOCKET FSocket;
    const TSmtpServerSettings& FSettings;
    std::vector<char> FBuffer = std::vector<char>(256 * 1024);
    std::string FInput;
    TSmtpSession FSession;
};

}  // namespace

// Undoes the dot stuffing by leaving out a dot at the start of a line. The dropped dot still
// counts as the last character, so "..two" gives ".two". Data is filled only with KeepData.
std::string TSmtpSession::Mail() const {
    std::string mail;
    char last = '\n';
    for (const char c : Data) {
        if (c != '.' || last != '\n') mail += c;
        last = c;
    }
    return mail;
}

TLoopbackSmtpServer::TLoopbackSmtpServer(TSmtpServerSettings settings) : FSettings(std::move(settings)) {
    WSADATA winsock;
    Require(WSAStartup(MAKEWORD(2, 2), &winsock) == 0);

    // The port stays 0, so the system picks a free one, and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    FListener = socket(AF_INET, SOCK_STREAM, 0);
    Require(bind(FListener, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(FListener, SOMAXCONN) == 0 &&
            getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size) == 0);
    FPort = ntohs(address.sin_port);

    // Started last, since the thread uses the listener at once. Clients can connect as soon as the
    // constructor returns.
    FThread = std::thread(&TLoopbackSmtpServer::Run, this);
}

TLoopbackSmtpServer::~TLoopbackSmtpServer() {
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
        // Wakes a conversation that waits in recv, while closing the listener ends accept. Without
        // both the join below could wait forever.
        shutdown(FConnection, SD_BOTH);
        closesocket(FListener);
    }
    FThread.join();
    WSACleanup();
}

std::vector<TSmtpSession> TLoopbackSmtpServer::TakeSessions() {
    std::unique_lock lock(FMutex);
    // The thread stores the session before it clears FConnection, so a finished connection is
    // already in the list.
    if (!FSessionEnded.wait_for(lock, std::chrono::seconds(30), [&] { return FConnection == INVALID_SOCKET; })) {
        throw std::runtime_error("Loopback server: the client left its connection open");
    }
    return std::exchange(FSessions, {});
}

void TLoopbackSmtpServer::Run() {
    for (SOCKET connection; (connection = accept(FListener, nullptr, nullptr)) != INVALID_SOCKET;) {
        std::unique_lock lock(FMutex);
        if (!FStopping) {
            FConnection = connection;
            // Released during the conversation, so that the destructor can break it off and
            // TakeSessions can wait.
            lock.unlock();
            TSmtpSession session = TConversation(connection, FSettings).Run();
            lock.lock();
            FSessions.push_back(std::move(session));
        }
        // Closing and clearing happen under one lock, so the destructor cannot shut down a handle
        // that is already closed.
        closesocket(connection);
        FConnection = INVALID_SOCKET;
        FSessionEnded.notify_all();
    }
}

}  // namespace orn::test
