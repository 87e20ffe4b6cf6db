// The road of SendSMTPMail without Windows, for a profiler: the export frame decodes a request with the 25 MiB mail,
// the dispatcher rebuilds and sends it to a server in memory that answers every command and counts the data.
// `send_road [N [PARTS]]` sends it N times and prints the fastest; with PARTS, a mail of that many parts instead.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/data_wrapper.h"
#include "core/log/message_log.h"
#include "measure.h"
#include "platform/runtime/base64.h"
#include "platform/runtime/text.h"
#include "sample_mails.h"
#include "smtp/orn_smtp_client.h"
#include "smtp/smtp_dispatcher.h"

using namespace orn;
using namespace orn::bench;

namespace {

class TCountingServer : public TTransport {
public:
    explicit TCountingServer(size_t& received) : FReceived(received) {}

    void Connect(const std::u16string&, int32_t, TTimeout) override {
        FConnected = true;
        FReplies = "220 memory.test\r\n";
    }
    void StartTls(const std::u16string&, const TCertificateCheck&, TTimeout) override {
        throw ESocketError(u"No TLS here", kErrorTlsFailure);
    }
    void Send(std::string_view bytes, TTimeout) override {
        if (FInData) {
            FReceived += bytes.size();
            FTail.append(bytes.substr(bytes.size() - std::min<size_t>(bytes.size(), 5)));
            if (FTail.size() > 5) FTail.erase(0, FTail.size() - 5);
            if (FTail == "\r\n.\r\n") {
                FInData = false;
                FReplies += "250 Kept\r\n";
            }
            return;
        }
        for (FLine.append(bytes); FLine.find("\r\n") != std::string::npos;) {
            const std::string command = FLine.substr(0, FLine.find("\r\n"));
            FLine.erase(0, command.size() + 2);
            FReplies += command.starts_with("DATA")   ? "354 Go ahead\r\n"
                        : command.starts_with("QUIT") ? "221 Bye\r\n"
                                                      : "250 OK\r\n";
            FInData = command.starts_with("DATA");
            FTail = "\r\n";
        }
    }
    size_t Receive(std::span<char> buffer, TTimeout) override {
        if (FReplies.empty())
            throw ESocketError(u"The client waits for a reply the server owes it", kErrorConnectionLost);
        const size_t count = FReplies.copy(buffer.data(), buffer.size());
        FReplies.erase(0, count);
        return count;
    }
    void Close(bool) noexcept override { FConnected = false; }
    bool Connected() const override { return FConnected; }
    std::u16string LocalHostName() const override { return u"client.test"; }

private:
    size_t& FReceived;
    bool FConnected = false;
    bool FInData = false;
    std::string FLine, FTail, FReplies;
};

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        if (c == '\r') {
            json += "\\r";
        } else if (c == '\n') {
            json += "\\n";
        } else if (c == '\t') {
            json += "\\t";
        } else {
            if (c == '"' || c == '\\') json += '\\';
            json += c;
        }
    }
    return json += '"';
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
        const std::string mail = argc > 2 ? ManyPartsMail(std::atoi(argv[2])) : LargeMail(25 * kMiB);
        const std::string request = Base64EncodeLines(
            R"({"mailAccount":{"port":25,"host":"memory.test","mailAdress":"anna@example.org","protocolKind":"ums_SMTP",)"
            R"("tLSMode":"mtmNone","username":"","password":"","sASL_Authentification":false},"mailMessageText":)" +
            JsonString(mail) + "}");
        size_t received = 0;
        SmtpTransportFactory() = [&] { return std::make_unique<TCountingServer>(received); };
        double fastest = 1e9;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            received = 0;
            const int result = TOrnMailDataWrapper::SetData<TOrnMailSmtpDispatcherRequest>(
                request.c_str(), static_cast<int32_t>(request.size()),
                [](TOrnMailSmtpDispatcherRequest* r) { return TOrnMailSmtpDispatcher::HandleSendMail(r); });
            if (result != 0 || received < mail.size()) {
                throw std::runtime_error("The mail was not sent whole: result " + std::to_string(result) + ", " +
                                         std::to_string(received) + " bytes");
            }
            fastest =
                std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::printf("one send, native: %s\n", Milliseconds(fastest).c_str());
    } catch (const std::exception& error) {
        for (const auto& message : DLLMessageList()) {
            std::fprintf(stderr, "%s\n", Narrow(message->FMessageText).c_str());
        }
        std::fprintf(stderr, "send_road: %s\n", error.what());
        return 1;
    }
    return 0;
}
