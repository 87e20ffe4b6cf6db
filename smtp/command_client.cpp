#include "smtp/command_client.h"

#include <vector>

#include "platform/runtime/format.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

// A misbehaving server cannot make the client hold more than this.
constexpr size_t kLargestInput = 8192;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int ReplyCode(std::string_view line) { return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'); }

}  // namespace

int16_t TCommandClient::SendCmd(std::u16string_view Command, std::initializer_list<int16_t> AcceptCodes,
                                std::u16string_view naming) {
    if (!Active()) throw ECommandClientError(u"Connection not present", kErrorNotConnected);
    for (const char16_t c : Command) {
        if (c < 0x20 || c == 0x7F || c > 0xFF) {
            throw ECommandClientError(
                u"Command refused: it holds a line break, a control character or a character above U+00FF",
                kErrorInvalidCommand);
        }
    }
    const std::string line = Narrow(Command) + "\r\n";
    SendData(line);
    DoSent(line);
    const int16_t code = ReadReply();
    if (IsCodeAccepted(code, AcceptCodes)) return code;
    throw ECommandClientError(Format(u"Unaccepted server reply for command %s", {naming.empty() ? Command : naming}),
                              kErrorUnacceptedReply, code);
}

bool TCommandClient::IsCodeAccepted(int16_t Code, std::span<const int16_t> AcceptCodes) {
    if (AcceptCodes.empty()) return true;
    for (const int16_t accepted : AcceptCodes) {
        if (accepted == Code) return true;
    }
    return false;
}

int16_t TCommandClient::ReadReply() {
    std::u16string text;
    while (!ExtractReply(text)) ReceiveMore();
    FLastGotString = std::move(text);
    return static_cast<int16_t>(ReplyCode(Narrow(std::u16string_view(FLastGotString).substr(0, 3))));
}

void TCommandClient::ReceiveMore() {
    std::string chunk(FCommandBufferSize, '\0');
    const size_t count = ReceiveData(chunk);
    FInBuffer.append(chunk, 0, count);
}

bool TCommandClient::ExtractReply(std::u16string& Text) {
    Text.clear();
    if (FInBuffer.size() < 4) return false;
    const std::string_view buffer = FInBuffer;
    size_t index = 0;
    bool first = true;
    int firstCode = -1;
    std::vector<size_t> lineEnds;
    for (;;) {
        // A line ends at its first line end, CR LF or a lone LF: a server that mixes them ends every line.
        size_t end = buffer.find('\n', index);
        if (end != std::string_view::npos) end += 1;
        if (buffer.size() > kLargestInput) throw ECommandClientError(u"Invalid server reply", kErrorUnacceptedReply);
        if (end == std::string_view::npos) return false;

        const std::string_view line = buffer.substr(index, end - index);
        if (line.size() >= 4 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) && ReplyCode(line) > 0) {
            const int code = ReplyCode(line);
            if (first) firstCode = code;
            // The code alone before the line end also ends a reply: RFC 5321 makes the text optional. A CR that is
            // no part of the line end is no such end.
            const std::string_view afterCode = line.substr(3);
            const bool last = line[3] == ' ' || afterCode == "\r\n" || afterCode == "\n";
            if (last) {
                if (!first && code != firstCode) {
                    throw ECommandClientError(u"Invalid server reply", kErrorUnacceptedReply, code);
                }
                Text = Widen(buffer.substr(0, end));
                // Told once the reply is whole, so that a line that had to wait for more bytes is told of once.
                size_t start = 0;
                for (const size_t lineEnd : lineEnds) {
                    DoReceived(buffer.substr(start, lineEnd - start));
                    start = lineEnd;
                }
                DoReceived(line);
                FInBuffer.erase(0, end);
                return true;
            }
        }
        first = false;
        lineEnds.push_back(end);
        index = end;
    }
}

void TCommandClient::DoSent(std::string_view bytes) {
    if (FOnSent) FOnSent(*this, bytes);
}

void TCommandClient::DoReceived(std::string_view bytes) {
    if (FOnReceived) FOnReceived(*this, bytes);
}

}  // namespace orn
