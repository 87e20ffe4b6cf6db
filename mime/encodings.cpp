#include "mime/encodings.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/base64.h"

namespace orn {
namespace {

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

// ---- TTransferEncodingStream ----

TTransferEncodingStream::TTransferEncodingStream(TStream* Stream, int32_t StreamLen, int32_t SplitOnLen) {
    TTransferEncodingStream::ReInit(Stream, StreamLen, SplitOnLen);
}

void TTransferEncodingStream::ReInit(TStream* Stream, int32_t StreamLen, int32_t SplitOnLen) {
    Flush();
    fStream = Stream;
    fStreamLen = StreamLen;
    fSplitOnLen = SplitOnLen ? SplitOnLen : GetDefaultSplitOnLen();
    fErrorOccured = false;
    fCharInLineCount = 0;
}

int64_t TTransferEncodingStream::ReadSource(void* Buffer, int64_t Count) {
    if (!fStream || Count <= 0) return 0;
    if (fStreamLen < 0) return fStream->Read(Buffer, Count);
    const int64_t got = fStream->Read(Buffer, std::min<int64_t>(Count, fStreamLen));
    if (got > 0) fStreamLen -= static_cast<int32_t>(got);
    return got;
}

std::string_view TTransferEncodingStream::ReadSourceView(size_t Count, std::string& scratch) {
    if (!fStream || Count == 0) return {};
    if (fStreamLen >= 0) Count = std::min<size_t>(Count, fStreamLen);
    std::string_view memory;
    bool inMemory = false;
    if (const auto* stream = dynamic_cast<const TMemoryStream*>(fStream)) {
        memory = stream->View();
        inMemory = true;
    } else if (const auto* mime = dynamic_cast<const TCustomMemoryMIMEStream*>(fStream)) {
        memory = mime->View();
        inMemory = true;
    }
    if (inMemory) {
        // Read in place: a body in memory is decoded where it lies.
        const size_t position = static_cast<size_t>(fStream->Position());
        const std::string_view view = memory.substr(std::min(position, memory.size()), Count);
        fStream->Seek(static_cast<int64_t>(view.size()), soCurrent);
        if (fStreamLen >= 0) fStreamLen -= static_cast<int32_t>(view.size());
        return view;
    }
    scratch.resize(std::max(scratch.size(), Count));
    const int64_t got = ReadSource(scratch.data(), static_cast<int64_t>(Count));
    return std::string_view(scratch.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

int64_t TTransferEncodingStream::_CopyTo(TStream* DestStream, int64_t Count) {
    if (!DestStream || Count < 0) return 0;
    const int64_t chunk = fStreamLen >= 1 && fStreamLen <= 32767 ? fStreamLen : 32768;
    return Copy(*this, *DestStream, Count, chunk);
}

// ---- TBase64Stream ----

void TBase64Stream::ReInit(TStream* Stream, int32_t StreamLen, int32_t SplitOnLen) {
    if (fWriteMode) Flush();
    fPending.clear();
    fLineChars = 0;
    fOutStart = fOutEnd = 0;
    fGroup = 0;
    fGroupChars = 0;
    fWriteMode = false;
    TTransferEncodingStream::ReInit(Stream, StreamLen, SplitOnLen);
}

int32_t TBase64Stream::GetEncodedSize(int32_t n) const {
    if (n <= 0) return 0;
    const int32_t e = CeilDiv(n, 3) * 4;
    return fSplitOnLen > 0 ? e + 2 * (e / fSplitOnLen) : e;
}

int32_t TBase64Stream::GetDecodedSize(int32_t n) const {
    if (n <= 0) return 0;
    const int32_t s = fSplitOnLen > 0 ? fSplitOnLen : 50;
    const int32_t m = std::max(n - 2 * CeilDiv(n, s), 0);
    return (m + 3) / 4 * 3;
}

int64_t TBase64Stream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0 || !fStream) return 0;
    fWriteMode = true;
    constexpr size_t kLineChars = 64, kLineBytes = kLineChars / 4 * 3;
    // Written in pieces of this many bytes, so that a large body is not held a second time in encoded form.
    constexpr size_t kPieceLines = 1024;
    std::string_view bytes(static_cast<const char*>(Buffer), Count);
    while (!bytes.empty()) {
        const size_t piece = std::min(bytes.size(), kPieceLines * kLineBytes);
        fEncoded.resize(Base64EncodedSize(piece + 3) + 2 * (piece / kLineBytes + 2));
        char* out = fEncoded.data();
        std::string_view rest = bytes.substr(0, piece);
        bytes.remove_prefix(piece);
        auto lineBreak = [&] {
            if (fLineChars == static_cast<int32_t>(kLineChars)) {
                *out++ = '\r';
                *out++ = '\n';
                fLineChars = 0;
            }
        };
        if (!fPending.empty()) {
            const size_t take = std::min(rest.size(), 3 - fPending.size());
            fPending.append(rest.substr(0, take));
            rest.remove_prefix(take);
            if (fPending.size() < 3) break;
            lineBreak();
            out = Base64EncodeTo(fPending, out);
            fLineChars += 4;
            fPending.clear();
        }
        // Whole groups, a line at a time; the line counter is always a multiple of four.
        while (rest.size() >= 3) {
            lineBreak();
            const size_t groups = std::min((kLineChars - fLineChars) / 4, rest.size() / 3);
            out = Base64EncodeTo(rest.substr(0, 3 * groups), out);
            fLineChars += static_cast<int32_t>(4 * groups);
            rest.remove_prefix(3 * groups);
        }
        fPending.append(rest);
        fStream->WriteBuffer(std::string_view(fEncoded.data(), out - fEncoded.data()));
    }
    return Count;
}

void TBase64Stream::Flush() {
    if (fWriteMode && fStream && !fPending.empty()) {
        std::string out;
        if (fLineChars == 64) {
            out += "\r\n";
            fLineChars = 0;
        }
        char chars[4];
        Base64EncodeTo(fPending, chars);
        out.append(chars, 4);
        fLineChars += 4;
        fPending.clear();
        fStream->WriteBuffer(out);
    }
    fOutStart = fOutEnd = 0;
}

char* TBase64Stream::FinishGroup(char* out) {
    if (fGroupChars == 2) *out++ = static_cast<char>(fGroup >> 4);
    if (fGroupChars == 3) {
        *out++ = static_cast<char>(fGroup >> 10);
        *out++ = static_cast<char>(fGroup >> 2);
    }
    fGroup = 0;
    fGroupChars = 0;
    return out;
}

char* TBase64Stream::DecodeBlock(std::string_view text, char* out) {
    while (!text.empty()) {
        if (fGroupChars == 0) {
            out = Base64DecodeGroups(text, out);
            // Line ends between whole groups, as encoders write them, are passed over without ado.
            size_t breaks = 0;
            while (breaks < text.size() && (text[breaks] == '\r' || text[breaks] == '\n')) ++breaks;
            if (breaks) {
                text.remove_prefix(breaks);
                continue;
            }
        }
        // Character by character until a group is whole again, or the text ends.
        while (!text.empty()) {
            const char c = text.front();
            text.remove_prefix(1);
            if (c == '=') {
                // Padding ends the group; decoding goes on with whatever follows (joined bodies).
                out = FinishGroup(out);
                continue;
            }
            const int value = Base64Value(c);
            if (value < 0) continue;
            fGroup = fGroup << 6 | value;
            if (++fGroupChars == 4) {
                *out++ = static_cast<char>(fGroup >> 16);
                *out++ = static_cast<char>(fGroup >> 8);
                *out++ = static_cast<char>(fGroup);
                fGroup = 0;
                fGroupChars = 0;
                break;
            }
        }
    }
    return out;
}

char* TBase64Stream::ReadBlock(char* out, size_t room) {
    if (fStreamLen <= 0) return out;
    // Four characters give at most three bytes; a group left over from the last block adds at most five.
    const size_t chars =
        std::min<size_t>({static_cast<size_t>(fStreamLen), room > 8 ? (room - 5) / 3 * 4 : 4, 1 << 16});
    const std::string_view text = ReadSourceView(chars, fReadBuf);
    if (!text.empty()) out = DecodeBlock(text, out);
    if (text.empty() || fStreamLen <= 0) {
        // An unpadded last group still carries its bytes.
        out = FinishGroup(out);
        fStreamLen = 0;
    }
    return out;
}

int64_t TBase64Stream::Read(void* Buffer, int64_t Count) {
    fWriteMode = false;
    char* out = static_cast<char*>(Buffer);
    int64_t delivered = 0;
    while (delivered < Count) {
        if (fOutStart == fOutEnd) {
            if (fStreamLen <= 0) break;
            const size_t room = static_cast<size_t>(Count - delivered);
            if (room > 8) {
                // Straight into the caller's buffer.
                char* end = ReadBlock(out + delivered, room);
                delivered = end - out;
                continue;
            }
            fOutBuffer.resize(16);
            fOutStart = 0;
            fOutEnd = ReadBlock(fOutBuffer.data(), 16) - fOutBuffer.data();
            if (fOutEnd == 0) continue;
        }
        const size_t take = std::min<size_t>(fOutEnd - fOutStart, Count - delivered);
        std::memcpy(out + delivered, fOutBuffer.data() + fOutStart, take);
        fOutStart += take;
        delivered += take;
    }
    return delivered;
}

// ---- TQuotedPrintableStream ----

void TQuotedPrintableStream::ReInit(TStream* Stream, int32_t StreamLen, int32_t SplitOnLen) {
    Flush();
    fIn.clear();
    fInStart = 0;
    fPadding = false;
    TTransferEncodingStream::ReInit(Stream, StreamLen, SplitOnLen);
}

int32_t TQuotedPrintableStream::GetEncodedSize(int32_t n) const {
    if (n <= 0) return 0;
    return fSplitOnLen > 0 ? 3 * n + 2 * (3 * n / fSplitOnLen) : 3 * n;
}

int32_t TQuotedPrintableStream::GetDecodedSize(int32_t n) const {
    if (n <= 0) return 0;
    const int32_t s = fSplitOnLen > 0 ? fSplitOnLen : 50;
    return (std::max(n - 2 * CeilDiv(n, s), 0) + 2) / 3;
}

void TQuotedPrintableStream::Put(std::string_view piece) {
    if (fCharInLineCount + static_cast<int32_t>(piece.size()) > fSplitOnLen) {
        fOut += "=\r\n";
        fCharInLineCount = 0;
    }
    fOut += piece;
    fCharInLineCount += piece.size();
}

void TQuotedPrintableStream::PutByte(unsigned char c, bool escape) {
    if (escape || c == '=' || c < 0x20 || c > 0x7E) {
        const char escape[3] = {'=', kHexDigits[c >> 4], kHexDigits[c & 15]};
        Put({escape, 3});
    } else {
        const char byte = static_cast<char>(c);
        Put({&byte, 1});
    }
}

int64_t TQuotedPrintableStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0 || !fStream) return 0;
    const auto* bytes = static_cast<const unsigned char*>(Buffer);
    fOut.reserve(std::min<int64_t>(Count + Count / 8 + 16, (1 << 16) + 256));
    // Bytes that go out as they are, when nothing that needs care follows them.
    auto plain = [&](int64_t i) {
        const unsigned char c = bytes[i];
        if (c >= 0x21 && c <= 0x7E && c != '=') return true;
        // A blank stays as it is when a byte other than CR follows in this write.
        return (c == ' ' || c == '\t') && i + 1 < Count && bytes[i + 1] != '\r';
    };
    for (int64_t i = 0; i < Count;) {
        // The output goes to the target in pieces, so that a large body is not held a second time in encoded form.
        if (fOut.size() >= (1 << 16)) {
            fStream->WriteBuffer(fOut);
            fOut.clear();
        }
        const unsigned char c = bytes[i];
        if (!fPendingCR && !fPendingBlank && plain(i)) {
            // A run of plain bytes, a line's rest at a time.
            int64_t end = i + 1;
            while (end < Count && plain(end)) ++end;
            while (i < end) {
                if (fCharInLineCount >= fSplitOnLen) {
                    fOut += "=\r\n";
                    fCharInLineCount = 0;
                }
                const int64_t n = std::min<int64_t>(end - i, fSplitOnLen - fCharInLineCount);
                fOut.append(reinterpret_cast<const char*>(bytes + i), n);
                fCharInLineCount += static_cast<int32_t>(n);
                i += n;
            }
            continue;
        }
        ++i;
        if (fPendingCR) {
            fPendingCR = false;
            if (c == '\n') {
                // A real line break: a blank before it would be lost by transport, so it is escaped.
                if (fPendingBlank) PutByte(static_cast<unsigned char>(fPendingBlank), true);
                fPendingBlank = 0;
                fOut += "\r\n";
                fCharInLineCount = 0;
                continue;
            }
            if (fPendingBlank) Put({&fPendingBlank, 1});
            fPendingBlank = 0;
            PutByte('\r');
        }
        if (c == '\r') {
            fPendingCR = true;
            continue;
        }
        if (fPendingBlank) {
            Put({&fPendingBlank, 1});
            fPendingBlank = 0;
        }
        if (c == ' ' || c == '\t') {
            fPendingBlank = static_cast<char>(c);
        } else {
            // Escapes everything but the printable characters, so a lone LF is =0A.
            PutByte(c);
        }
    }
    fStream->WriteBuffer(fOut);
    fOut.clear();
    return Count;
}

void TQuotedPrintableStream::Flush() {
    if (!fStream) return;
    if (fPendingBlank) PutByte(static_cast<unsigned char>(fPendingBlank), true);
    if (fPendingCR) PutByte('\r');
    fPendingBlank = 0;
    fPendingCR = false;
    fStream->WriteBuffer(fOut);
    fOut.clear();
}

int TQuotedPrintableStream::Peek(size_t ahead) {
    while (fIn.size() - fInStart <= ahead) {
        if (fInStart > 0) {
            fIn.erase(0, fInStart);
            fInStart = 0;
        }
        char block[8192];
        const int64_t got = ReadSource(block, sizeof block);
        if (got <= 0) return -1;
        fIn.append(block, got);
    }
    return static_cast<unsigned char>(fIn[fInStart + ahead]);
}

int64_t TQuotedPrintableStream::Read(void* Buffer, int64_t Count) {
    char* out = static_cast<char*>(Buffer);
    int64_t delivered = 0;
    while (delivered < Count) {
        const int c = Peek(0);
        if (c < 0) break;
        if (fPadding) {
            // Blanks after "=" up to the line end form a soft break together with it.
            ++fInStart;
            if (c == '\n')
                fPadding = false;
            else if (c != ' ' && c != '\t' && c != '\r') {
                fPadding = false;
                --fInStart;
            }
            continue;
        }
        if (c != '=') {
            // The run up to the next "=" goes as it is; bytes outside the printable range are noted.
            const size_t most = std::min<size_t>(fIn.size() - fInStart, Count - delivered);
            const char* run = fIn.data() + fInStart;
            const void* equals = std::memchr(run, '=', most);
            const size_t n = equals ? static_cast<const char*>(equals) - run : most;
            for (size_t i = 0; i < n && !fErrorOccured; ++i) {
                const auto b = static_cast<unsigned char>(run[i]);
                if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b >= 0x7F) fErrorOccured = true;
            }
            std::memcpy(out + delivered, run, n);
            delivered += n;
            fInStart += n;
            continue;
        }
        const int a = Peek(1);
        if (a < 0) {
            // The body ends inside the escape, as with a soft break before the delimiter's line break: nothing.
            fErrorOccured = true;
            ++fInStart;
            continue;
        }
        if (a == '\n') {
            fInStart += 2;
            continue;
        }
        if (a == '\r' && (Peek(2) == '\n' || Peek(2) < 0)) {
            fInStart += Peek(2) < 0 ? 2 : 3;
            continue;
        }
        if (a == ' ' || a == '\t') {
            // Only blanks up to the line end make a soft break; "=" before a blank in mid-line is text, as readers
            // take it.
            size_t k = 2;
            while (Peek(k) == ' ' || Peek(k) == '\t') ++k;
            const int next = Peek(k);
            if (next >= 0 && next != '\n' && !(next == '\r' && (Peek(k + 1) == '\n' || Peek(k + 1) < 0))) {
                fErrorOccured = true;
                out[delivered++] = '=';
                ++fInStart;
                continue;
            }
            fPadding = true;
            fInStart += 1;
            continue;
        }
        const int b = Peek(2);
        const int high = HexDigitValue(static_cast<char>(a)), low = b < 0 ? -1 : HexDigitValue(static_cast<char>(b));
        if (high < 0 || low < 0) {
            // Not an escape: kept as it stands, as readers do.
            fErrorOccured = true;
            out[delivered++] = '=';
            ++fInStart;
            continue;
        }
        if (a > 'F' || b > 'F') fErrorOccured = true;
        out[delivered++] = static_cast<char>(high << 4 | low);
        fInStart += 3;
    }
    return delivered;
}

// ---- 7bit, 8bit ----

void TSevenBitStream::ReInit(TStream* Stream, int32_t StreamLen, int32_t SplitOnLen) {
    TTransferEncodingStream::ReInit(Stream, StreamLen, SplitOnLen);
    FPassthrough = false;
}

int64_t TSevenBitStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0 || !fStream) return 0;
    if (FPassthrough) return fStream->Write(Buffer, Count);
    int64_t total = 0;
    const char* bytes = static_cast<const char*>(Buffer);
    for (int64_t done = 0; done < Count; done += 65536) {
        std::string piece(bytes + done, std::min<int64_t>(65536, Count - done));
        for (char& c : piece) c &= 0x7F;
        total += fStream->Write(piece.data(), piece.size());
    }
    return total;
}

int64_t TSevenBitStream::Read(void* Buffer, int64_t Count) {
    const int64_t got = ReadSource(Buffer, Count);
    if (!FPassthrough) {
        char* bytes = static_cast<char*>(Buffer);
        for (int64_t i = 0; i < got; ++i) bytes[i] &= 0x7F;
    }
    return got;
}

int64_t TEightBitStream::Write(const void* Buffer, int64_t Count) {
    return fStream && Count > 0 ? fStream->Write(Buffer, Count) : 0;
}

}  // namespace orn
