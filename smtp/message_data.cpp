#include "smtp/message_data.h"

#include "platform/runtime/text.h"

namespace orn {
namespace {

bool IsBccLine(std::string_view line) { return StartsText(line, "BCC:"); }

bool IsContinuation(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

// The end of the header's empty line in `bytes`, or npos while there is none yet.
size_t HeaderEnd(std::string_view bytes) {
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) return std::string_view::npos;
        size_t next = end + 1;
        if (bytes[end] == '\r') {
            // A CR at the very end may be the first half of CR LF.
            if (next == bytes.size()) return std::string_view::npos;
            if (bytes[next] == '\n') ++next;
        }
        if (end == start) return next;
        start = next;
    }
    return std::string_view::npos;
}

}  // namespace

std::string ReadHeaderText(TStream& message) {
    const int64_t start = message.Position();
    std::string text;
    std::string block(65536, '\0');
    size_t end = std::string::npos;
    for (int64_t count; end == std::string::npos && (count = message.Read(block.data(), block.size())) > 0;) {
        text.append(block, 0, count);
        end = HeaderEnd(text);
    }
    message.SetPosition(start);
    if (end == std::string::npos) return {};
    text.resize(end);
    return text;
}

TMessageHeader ReadHeaderWithoutBcc(TStream& message) {
    const int64_t start = message.Position();
    std::string text;
    size_t end = std::string::npos;
    std::string block(65536, '\0');
    for (;;) {
        const int64_t count = message.Read(block.data(), block.size());
        if (count <= 0) break;
        text.append(block, 0, count);
        if ((end = HeaderEnd(text)) != std::string::npos) break;
    }
    if (end == std::string::npos) {
        // A last CR alone ends a line too.
        end = text.size();
    }
    message.SetPosition(start + static_cast<int64_t>(end));
    text.resize(end);

    TMessageHeader header;
    bool inBcc = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t lineEnd = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, lineEnd);
        size_t next = lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1;
        if (lineEnd != std::string_view::npos && rest[lineEnd] == '\r' && next < rest.size() && rest[next] == '\n') {
            ++next;
        }
        rest.remove_prefix(next);
        inBcc = IsBccLine(line) || (inBcc && IsContinuation(line));
        if (!inBcc) header.Bytes.append(line).append("\r\n");
    }
    return header;
}

void TDotStuffer::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (FAfterCR && bytes[0] == '\n') bytes.remove_prefix(1);
        FAfterCR = false;
        if (bytes.empty()) return;
        if (FAtLineStart && bytes[0] == '.') FOut(".");
        const size_t end = bytes.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            FOut(bytes);
            FAtLineStart = false;
            return;
        }
        FOut(bytes.substr(0, end));
        FOut("\r\n");
        FAtLineStart = true;
        if (bytes[end] == '\r') {
            if (end + 1 < bytes.size() && bytes[end + 1] == '\n') {
                bytes.remove_prefix(end + 2);
                continue;
            }
            FAfterCR = true;
        }
        bytes.remove_prefix(end + 1);
    }
}

}  // namespace orn
