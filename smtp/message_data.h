// The bytes of a message on their way to the server.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/runtime/stream.h"

namespace orn {

struct TMessageHeader {
    // The header with its empty line, every line ending in CR LF.
    std::string Bytes;
};

// Reads the header from the stream's position up to and with its empty line, with CR LF, LF or CR as line ends, and
// leaves the stream behind it. Every Bcc field goes, with its continuation lines, since the blind copies' addresses
// must not reach the other recipients. A stream without an empty line is all header.
TMessageHeader ReadHeaderWithoutBcc(TStream& message);

// Writes message data as the DATA command wants it: every line end, CR LF, a lone CR or a lone LF, goes out as CR LF,
// and a dot that begins a line is doubled. So neither a line of one dot nor a bare line end in the content can end the
// mail early or slip a command in. The data may come in blocks cut anywhere.
class TDotStuffer {
public:
    explicit TDotStuffer(std::function<void(std::string_view)> out) : FOut(std::move(out)) {}

    void Write(std::string_view bytes);
    // The end of the data: ".\r\n", behind a CR LF of its own when the data did not end a line.
    std::string_view EndMarker() const { return FAtLineStart ? ".\r\n" : "\r\n.\r\n"; }

private:
    std::function<void(std::string_view)> FOut;
    bool FAtLineStart = true;
    bool FAfterCR = false;  // the CR has gone out as CR LF, so an LF that follows is its own
};

}  // namespace orn

namespace orn {

// The header from the stream's position up to and with its empty line, with any line ends; the position stays where
// it was. Empty when the stream holds no empty line.
std::string ReadHeaderText(TStream& message);

}  // namespace orn
