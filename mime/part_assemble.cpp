#include <algorithm>
#include <utility>
#include <vector>

#include "mime/encodings.h"
#include "mime/header_text.h"
#include "mime/message.h"
#include "mime/part.h"
#include "platform/runtime/stream.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

// Text is written with CR LF line ends, whatever the lines ended in before.
template <class Char>
std::basic_string<Char> CanonicalLines(std::basic_string<Char>&& text) {
    bool canonical = true;
    for (size_t i = 0; i < text.size() && canonical; ++i) {
        if (text[i] == '\r')
            canonical = i + 1 < text.size() && text[++i] == '\n';
        else if (text[i] == '\n')
            canonical = false;
    }
    if (canonical) return std::move(text);
    std::basic_string<Char> result;
    result.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            result += {'\r', '\n'};
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (text[i] == '\n') {
            result += {'\r', '\n'};
        } else {
            result += text[i];
        }
    }
    return result;
}

// UTF-16LE text into the charset, with CR LF line ends. Charsets without state or byte order mark are converted a
// piece at a time, so that a long text is not held once more as a whole; a piece never ends inside a surrogate pair
// or behind a CR, whose LF may follow.
bool EncodeLines(std::string_view utf16, const TCharset& charset, std::string& out) {
    out.clear();
    const size_t units = utf16.size() / 2;
    if (!charset.AsciiCompatible()) return charset.Encode(CanonicalLines(FromUtf16Bytes(utf16)), out);
    constexpr size_t kPiece = 16384;
    out.reserve(units + units / 16);
    bool ok = true;
    std::string piece;
    auto unit = [&](size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(utf16[2 * i]) |
                                     static_cast<unsigned char>(utf16[2 * i + 1]) << 8);
    };
    for (size_t start = 0; start < units;) {
        size_t end = std::min(units, start + kPiece);
        while (end < units && end > start + 1 && (unit(end - 1) == u'\r' || (unit(end - 1) & 0xFC00) == 0xD800)) --end;
        ok = charset.Encode(CanonicalLines(FromUtf16Bytes(utf16.substr(2 * start, 2 * (end - start)))), piece) && ok;
        out += piece;
        start = end;
    }
    return ok;
}

bool SevenBitClean(std::string_view bytes) { return ChooseTransferEncoding(bytes) == TTransferEncodingKind::SevenBit; }

// What SMTP carries without BINARYMIME: no NUL, CR and LF only as pairs, lines within 998 bytes.
bool EightBitClean(std::string_view bytes) {
    size_t line = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            line = 0;
            ++i;
        } else if (c == 0 || c == '\r' || c == '\n' || ++line > 998) {
            return false;
        }
    }
    return true;
}

// The handler of a part at a writing event; Handled ends the writing.
struct TAssembleHooks {
    TMimePartHandler* handler;
    TAssembleContext context;
    TMimeResult result = 0;
    bool skip = false;

    bool Ask(int32_t event, int32_t index = -1) {
        if (!handler) return false;
        bool handled = false;
        skip = false;
        const TMimeResult answer = AskAssembleHandler(handler, context, event, index, skip, handled);
        if (answer && !result) result = answer;
        return handled;
    }
};

// Generated boundaries are long and random: a second one that a part holds as well would be a mail made for it.
constexpr int kBoundaryAttempts = 3;

// Whether a line of the bytes written at [begin, end) of `stream` begins with `delimiter`; a line begins at `begin`.
// The bytes are read back in pieces, and the stream is left where it was.
bool LineBeginsWith(TStream& stream, int64_t begin, int64_t end, std::string_view delimiter) {
    constexpr int64_t kPiece = 1 << 16;
    const int64_t position = stream.Position();
    // The byte before each candidate, then the piece; a delimiter may begin in one piece and end in the next.
    std::string window = "\n";
    bool found = false;
    stream.SetPosition(begin);
    for (int64_t at = begin; at < end && !found;) {
        const size_t kept = window.size();
        window.resize(kept + std::min(kPiece, end - at));
        const int64_t read = stream.Read(window.data() + kept, static_cast<int64_t>(window.size() - kept));
        if (read <= 0) break;
        window.resize(kept + read);
        at += read;
        for (size_t i = window.find(delimiter, 1); i != window.npos && !found; i = window.find(delimiter, i + 1))
            found = window[i - 1] == '\n' || window[i - 1] == '\r';
        window.erase(0, window.size() - std::min(window.size(), delimiter.size()));
    }
    stream.SetPosition(position);
    return found;
}

// Copies `count` bytes from the position of `from` to that of `to`.
void CopyBytes(TStream& from, TStream& to, int64_t count) {
    std::string piece;
    while (count > 0) {
        piece.resize(static_cast<size_t>(std::min<int64_t>(count, 1 << 16)));
        const int64_t read = from.Read(piece.data(), static_cast<int64_t>(piece.size()));
        if (read <= 0) break;
        to.WriteBuffer(std::string_view(piece).substr(0, static_cast<size_t>(read)));
        count -= read;
    }
}

}  // namespace

TMimeResult TMimePart::AssembleSource(TStream* Destination) {
    if (!Destination) return 3;
    if (!fSourceHeader.empty() || !fSourceBody.empty()) {
        Destination->WriteBuffer(fSourceHeader.View());
        Destination->WriteBuffer(fSourceBody.View());
        return 0;
    }
    if (!fStream || fStreamPosBegin < 0 || fBodyLen <= 0) return 0;
    fStream->SetPosition(fHeader->StreamPosBegin() >= 0 ? fHeader->StreamPosBegin() : fStreamPosBegin);
    const int64_t count = fHeader->StreamPosBegin() >= 0 ? fHeader->BodyLen() + fBodyLen : fBodyLen;
    std::string bytes(count, '\0');
    bytes.resize(std::max<int64_t>(fStream->Read(bytes.data(), count), 0));
    Destination->WriteBuffer(bytes);
    return 0;
}

TMimeResult TMimePart::Assemble(TStream* Destination, std::u16string_view Charset, THeaderEncoding HeaderEncoding,
                                std::u16string_view BodyEncoding, std::u16string_view AttachEncoding,
                                bool bAssembleSource) {
    return AssemblePart(Destination, Charset, HeaderEncoding, BodyEncoding, AttachEncoding, bAssembleSource, false);
}

TMimeResult TMimeTextPart::Assemble(TStream* Destination, std::u16string_view Charset, THeaderEncoding HeaderEncoding,
                                    std::u16string_view BodyEncoding, std::u16string_view AttachEncoding,
                                    bool bAssembleSource) {
    return AssemblePart(Destination, Charset, HeaderEncoding, BodyEncoding, AttachEncoding, bAssembleSource, true);
}

TMimeResult TMimePart::AssemblePart(TStream* Destination, std::u16string_view Charset, THeaderEncoding HeaderEncoding,
                                    std::u16string_view BodyEncoding, std::u16string_view AttachEncoding,
                                    bool bAssembleSource, bool textHeld) {
    if (bAssembleSource) return AssembleSource(Destination);
    if (!Destination) return 3;
    const std::u16string ownCharset = CharSet();
    const std::u16string effective = ownCharset.empty() ? std::u16string(Charset) : ownCharset;
    // Without a handler that could veto the part, it is written straight into the destination: a mail is not held
    // once more for each level of nesting.
    TAnsiStringMIMEStream held;
    TStream& buffer = fMessagePartHandler ? static_cast<TStream&>(held) : *Destination;
    TAssembleHooks hooks{fMessagePartHandler.get(),
                         {&buffer, effective, HeaderEncoding, BodyEncoding, AttachEncoding, u""}};
    if (hooks.Ask(0) || hooks.Ask(2)) {
        hooks.Ask(1);
        return hooks.result;
    }
    TMimeResult result = 0;

    // The bytes of the body, and whether they are text still to be written in a charset.
    TSharedBytes bytes;
    bool delayed = false;
    bool converted = false;
    std::u16string charsetNote;
    if (textHeld && fUnreadableText.empty()) {
        // The text as UTF-16LE bytes: those held, or those read now.
        TSharedBytes text;
        if (FDataSize != 0 || !fSourceBody.empty()) {
            if (fHasData && !fDelayedData && !IsAttachment()) {
                text = FData;
            } else {
                std::u16string read;
                GetText(read);
                text = ToUtf16Bytes(read);
            }
        }
        if (!text.empty()) {
            std::string encoded;
            charsetNote = effective.empty() ? u"us-ascii" : effective;
            // Text that the charset cannot hold is written in UTF-8 rather than damaged.
            if (!EncodeLines(text.View(), TCharset(charsetNote), encoded)) {
                charsetNote = u"utf-8";
                EncodeLines(text.View(), TCharset(charsetNote), encoded);
            }
            bytes = std::move(encoded);
            converted = true;
        }
    } else if (textHeld) {
        bytes = fUnreadableText;
    } else if (fHasData) {
        bytes = FData;
        delayed = fDelayedData;
    } else if (fDataStream && FDataSize > 0) {
        const int64_t position = fDataStream->Position();
        std::string data(FDataSize, '\0');
        data.resize(std::max<int64_t>(fDataStream->Read(data.data(), FDataSize), 0));
        fDataStream->SetPosition(position);
        bytes = std::move(data);
    } else if (!fSourceBody.empty() || fStream) {
        bytes = Data();
    }

    // The transfer encoding: the part's own, else the default for its kind.
    std::u16string cte(Trim(ContentTransferEncoding()));
    const bool ownEncoding = !cte.empty();
    if (cte.empty()) cte = IsAttachment() || (!IsText() && !IsMessage()) ? AttachEncoding : BodyEncoding;
    const bool isText = IsText() || SameTextWide(ContentType(), u"text");
    // Attached mails, and multipart bodies that had no boundary to be read by, are never encoded anew (RFC 2045).
    const bool composite = SameTextWide(ContentType(), u"message") || SameTextWide(ContentType(), u"multipart");
    TTransferEncodingKind kind = TTransferEncodingKind::EightBit;
    bool keepUnknown = false;
    if (delayed) {
        keepUnknown = true;
    } else if (SameTextWide(cte, u"base64")) {
        kind = TTransferEncodingKind::Base64;
    } else if (SameTextWide(cte, u"quoted-printable")) {
        kind = TTransferEncodingKind::QuotedPrintable;
    } else if (SameTextWide(cte, u"8bit") || SameTextWide(cte, u"binary")) {
        // Data that SMTP cannot carry as they are get an encoding that keeps them; attached messages excepted.
        kind = EightBitClean(bytes.View()) || composite ? TTransferEncodingKind::EightBit
                                                        : ChooseTransferEncoding(bytes.View());
    } else if (SameTextWide(cte, u"7bit")) {
        // 8-bit bytes pass under 7bit only when asked to; otherwise, and for lines SMTP cannot carry, they get an
        // encoding that keeps them.
        kind = SevenBitClean(bytes.View()) || (Ignore7bit() && EightBitClean(bytes.View()))
                   ? TTransferEncodingKind::SevenBit
                   : ChooseTransferEncoding(bytes.View());
    } else if (!cte.empty()) {
        // An encoding this engine does not know: its label and its bytes stay as they came.
        keepUnknown = true;
    } else {
        kind = isText ? ChooseTransferEncoding(bytes.View()) : TTransferEncodingKind::Base64;
    }
    // An attached message is never encoded anew; its own lines stay readable (RFC 2046). Its lines end in CR LF as
    // those of the mail around it, or servers refuse the bare line ends.
    const bool encoded = kind == TTransferEncodingKind::Base64 || kind == TTransferEncodingKind::QuotedPrintable;
    const bool labelledEncoded =
        ownEncoding && (SameTextWide(cte, u"base64") || SameTextWide(cte, u"quoted-printable"));
    // What even then holds a NUL or a line above 998 bytes is labelled binary, the label such data need.
    bool binary = false;
    if (composite && !keepUnknown && !labelledEncoded) {
        if (!EightBitClean(bytes.View())) bytes = CanonicalLines(std::string(bytes.View()));
        if (encoded)
            kind = SevenBitClean(bytes.View()) ? TTransferEncodingKind::SevenBit : TTransferEncodingKind::EightBit;
        binary = kind == TTransferEncodingKind::EightBit && !EightBitClean(bytes.View());
    }
    if (!keepUnknown) {
        std::u16string name = kind == TTransferEncodingKind::Base64            ? u"base64"
                              : kind == TTransferEncodingKind::QuotedPrintable ? u"quoted-printable"
                              : kind == TTransferEncodingKind::SevenBit        ? u"7bit"
                              : binary || SameTextWide(cte, u"binary")         ? u"binary"
                                                                               : u"8bit";
        if (bytes.empty() && !ownEncoding && cte.empty()) name.clear();
        if (!name.empty() && !SameTextWide(name, ContentTransferEncoding())) SetContentTransferEncoding(name, false);
    }
    if (converted && isText) {
        TMimeHeaderField* type = HeaderContentTypeField();
        if (!type) type = fHeader->AddField(u"Content-Type", u"text/plain");
        if (type->GetParamValue(u"charset") != charsetNote) type->SetParamValue(u"charset", charsetNote);
    }

    std::string header;
    const TMimeResult headerResult = fHeader->Assemble(header, effective, HeaderEncoding, fMessagePartHandler.get());
    if (headerResult && !result) result = headerResult;
    if (!header.empty()) header += "\r\n";
    buffer.WriteBuffer(header);
    if (hooks.Ask(3) || hooks.Ask(10)) {
        hooks.Ask(1);
        return hooks.result ? hooks.result : result;
    }
    if (!hooks.skip && !bytes.empty()) {
        if (keepUnknown || kind == TTransferEncodingKind::EightBit || kind == TTransferEncodingKind::SevenBit) {
            buffer.WriteBuffer(bytes.View());
        } else if (kind == TTransferEncodingKind::Base64) {
            TBase64Stream encoder(&buffer, -1, 0);
            encoder.Write(bytes.View().data(), bytes.size());
            encoder.Flush();
            buffer.WriteBuffer("\r\n");
        } else {
            TQuotedPrintableStream encoder(&buffer, -1, 0);
            encoder.Write(bytes.View().data(), bytes.size());
            encoder.Flush();
        }
    }
    if (fMessageBodyPartHandler) {
        bool skip = false, handled = false;
        AskAssembleHandler(fMessageBodyPartHandler.get(), hooks.context, 11, -1, skip, handled);
    }
    hooks.Ask(11);
    hooks.Ask(1);
    if (hooks.result > 1) {
        if (fMessagePartHandler && fMessagePartHandler->ErrorText().empty()) fMessagePartHandler->SetInternalError();
        return hooks.result;
    }
    if (fMessagePartHandler) Destination->WriteBuffer(held.View());
    return result ? result : hooks.result;
}

TMimeResult TMimeMultipart::Assemble(TStream* Destination, std::u16string_view Charset, THeaderEncoding HeaderEncoding,
                                     std::u16string_view BodyEncoding, std::u16string_view AttachEncoding,
                                     bool bAssembleSource) {
    if (bAssembleSource) {
        if (fSourceBody.empty() && !fStream) return 3;
        return AssembleSource(Destination);
    }
    if (!Destination) return 3;
    std::erase(fParts, nullptr);
    const std::u16string ownCharset = CharSet();
    const std::u16string effective = ownCharset.empty() ? std::u16string(Charset) : ownCharset;
    TAnsiStringMIMEStream held;
    TStream& buffer = fMessagePartHandler ? static_cast<TStream&>(held) : *Destination;
    TAssembleHooks hooks{fMessagePartHandler.get(),
                         {&buffer, effective, HeaderEncoding, BodyEncoding, AttachEncoding, u""}};
    if (hooks.Ask(0)) {
        hooks.Ask(1);
        return hooks.result;
    }
    // A signed body is written byte for byte, or its signature would no longer match.
    const bool signedBody = SameTextWide(ContentSubtype(), u"signed") && !fSourceBody.empty();
    // The delimiter lines carry the boundary as a reader takes it from the header, which drops a closing quote.
    std::u16string boundary = GetBoundaryDelimiter(fHeader.get()).substr(4);
    // A NUL in the boundary becomes a blank in the header and no longer matches the delimiter lines: such a list gets
    // a new one.
    if (boundary.empty() || (boundary.find(u'\0') != boundary.npos && !signedBody)) {
        boundary = GenerateBoundary();
        SetBoundary(boundary);
    }
    hooks.context.Boundary = boundary;
    if (!signedBody && !effective.empty()) {
        if (TMimeHeaderField* type = HeaderContentTypeField()) {
            if (type->GetParamValue(u"charset") != effective) type->SetParamValue(u"charset", effective);
        }
    }
    if (fMessagePartHandler) {
        fHeader->DeleteField(u"Content-Transfer-Encoding");
        if (hooks.Ask(2)) {
            hooks.Ask(1);
            return hooks.result;
        }
    }
    const int64_t start = buffer.Position();
    const bool appending = start == buffer.Size();
    std::string header;
    TMimeResult result = fHeader->Assemble(header, effective, HeaderEncoding, fMessagePartHandler.get());
    buffer.WriteBuffer(header + "\r\n");
    if (hooks.Ask(3) || hooks.Ask(10)) {
        hooks.Ask(1);
        return hooks.result;
    }
    if (signedBody) {
        buffer.WriteBuffer(fSourceBody.View());
    } else {
        // The preamble and the delimiter lines around the first `count` parts, each part written by `writePart`;
        // `parts` tells where each part's lines begin and end.
        std::vector<std::pair<int64_t, int64_t>> parts;
        const auto writeBody = [&](size_t count, bool ask, const auto& writePart) {
            parts.clear();
            if (!fParent && !fMessagePartHandler) {
                const std::u16string prefix =
                    fMessage && !fMessage->MIMEPrefix.empty() ? fMessage->MIMEPrefix : Widen(kMimePreamble);
                buffer.WriteBuffer(Narrow(prefix) + "\r\n");
            }
            const std::string delimiter = "--" + Narrow(boundary);
            if (fParts.empty()) {
                // Every multipart is closed, also one without parts.
                buffer.WriteBuffer(delimiter + "--\r\n");
                return;
            }
            buffer.WriteBuffer(delimiter + "\r\n");
            if (ask) hooks.Ask(12);
            for (size_t i = 0; i < count; ++i) {
                if (ask && hooks.Ask(13, static_cast<int32_t>(i))) break;
                const int64_t begin = buffer.Position();
                writePart(i);
                parts.emplace_back(begin, buffer.Position());
                buffer.WriteBuffer("\r\n");
                if (ask) hooks.Ask(14, static_cast<int32_t>(i));
                buffer.WriteBuffer(delimiter + (i + 1 == fParts.size() ? "--\r\n" : "\r\n"));
            }
        };
        writeBody(fParts.size(), true, [&](size_t i) {
            const TMimeResult child =
                fParts[i]->Assemble(&buffer, Charset, HeaderEncoding, BodyEncoding, AttachEncoding, false);
            if (child && !result) result = child;
        });
        // A line of a part that begins with the delimiter ends the part there for a reader, which needs no more than
        // that (RFC 2046, 5.1.1). The list then takes a generated boundary, and its header and delimiter lines are
        // written anew around the parts' bytes as they stand: no part is written twice, and a nested list is not
        // written once more for each list around it.
        const auto clashes = [&] {
            const std::string delimiter = "--" + Narrow(boundary);
            return std::ranges::any_of(
                parts, [&](const auto& part) { return LineBeginsWith(buffer, part.first, part.second, delimiter); });
        };
        for (int attempt = 0; appending && attempt < kBoundaryAttempts && clashes(); ++attempt) {
            TBlockStream kept;
            std::vector<std::pair<int64_t, int64_t>> keptParts;
            const int64_t end = buffer.Position();
            for (const auto& [begin, partEnd] : parts) {
                buffer.SetPosition(begin);
                const int64_t at = kept.Position();
                CopyBytes(buffer, kept, partEnd - begin);
                keptParts.emplace_back(at, kept.Position());
            }
            buffer.SetSize(start);
            if (buffer.Size() != start) {
                // A stream that cannot take back what it holds keeps it.
                buffer.SetPosition(end);
                break;
            }
            buffer.SetPosition(start);
            boundary = GenerateBoundary();
            SetBoundary(boundary);
            hooks.context.Boundary = boundary;
            header.clear();
            fHeader->Assemble(header, effective, HeaderEncoding, fMessagePartHandler.get());
            buffer.WriteBuffer(header + "\r\n");
            writeBody(keptParts.size(), false, [&](size_t i) {
                kept.SetPosition(keptParts[i].first);
                CopyBytes(kept, buffer, keptParts[i].second - keptParts[i].first);
            });
        }
    }
    hooks.Ask(11);
    hooks.Ask(1);
    if (hooks.result > 1) return hooks.result;
    if (fMessagePartHandler) Destination->WriteBuffer(held.View());
    return result ? result : hooks.result;
}

}  // namespace orn
