#include "smtp/message_data.h"

#include "mime/header_text.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

constexpr int32_t kErrorInvalidHeader = 0x27803;

// A stream that cannot go back to where its header began, or on to behind it, cannot be sent.
void Reposition(TStream& message, int64_t position) {
    try {
        message.SetPosition(position);
    } catch (const Exception&) {
        throw EMimeError(u"Invalid MIME header", kErrorInvalidHeader);
    }
}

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
    Reposition(message, start);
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
    Reposition(message, start + static_cast<int64_t>(end));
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

// Lines that already end in CR LF and begin with no dot go out as they are, in one piece with their neighbours; only a
// lone CR or LF and a leading dot break the run.
void TDotStuffer::Write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (FAfterCR && bytes[0] == '\n') bytes.remove_prefix(1);
    FAfterCR = false;
    size_t run = 0;  // the start of what goes out unchanged
    const auto flush = [&](size_t end) {
        if (end > run) FOut(bytes.substr(run, end - run));
    };
    for (size_t at = 0; at < bytes.size();) {
        if (FAtLineStart && bytes[at] == '.') {
            flush(at);
            FOut(".");
            run = at;
        }
        at = std::min(FindLineBreak(bytes, at), bytes.size());
        if (at == bytes.size()) {
            FAtLineStart = false;
            break;
        }
        if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            at += 2;
        } else {
            // A lone line end; a CR at the end of the block may still find its LF in the next.
            flush(at);
            FOut("\r\n");
            FAfterCR = bytes[at] == '\r' && at + 1 == bytes.size();
            run = ++at;
        }
        FAtLineStart = true;
    }
    flush(bytes.size());
}

}  // namespace orn
