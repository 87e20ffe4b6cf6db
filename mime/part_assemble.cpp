#include <algorithm>

#include "mime/encodings.h"
#include "mime/header_text.h"
#include "mime/message.h"
#include "mime/part.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

// Text is written with CR LF line ends, whatever the lines ended in before.
std::u16string CanonicalLines(std::u16string&& text) {
    bool canonical = true;
    for (size_t i = 0; i < text.size() && canonical; ++i) {
        if (text[i] == u'\r')
            canonical = i + 1 < text.size() && text[++i] == u'\n';
        else if (text[i] == u'\n')
            canonical = false;
    }
    if (canonical) return std::move(text);
    std::u16string result;
    result.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            result += u"\r\n";
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (text[i] == u'\n') {
            result += u"\r\n";
        } else {
            result += text[i];
        }
    }
    return result;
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
    TStream* stream;
    std::u16string_view charset;
    THeaderEncoding encoding;
    TMimeResult result = 0;
    bool skip = false;

    bool Ask(int32_t event, int32_t index = -1) {
        if (!handler) return false;
        bool handled = false;
        skip = false;
        const TMimeResult answer = AskAssembleHandler(handler, stream, charset, encoding, event, index, skip, handled);
        if (answer && !result) result = answer;
        return handled;
    }
};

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
    TAssembleHooks hooks{fMessagePartHandler.get(), &buffer, effective, HeaderEncoding};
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
        std::u16string text;
        if (FDataSize != 0 || !fSourceBody.empty()) GetText(text);
        if (!text.empty()) {
            std::string encoded;
            charsetNote = effective.empty() ? u"us-ascii" : effective;
            const std::u16string lines = CanonicalLines(std::move(text));
            // Text that the charset cannot hold is written in UTF-8 rather than damaged.
            if (!TCharset(charsetNote).Encode(lines, encoded)) {
                charsetNote = u"utf-8";
                TCharset(charsetNote).Encode(lines, encoded);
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
        kind = EightBitClean(bytes.View()) || SameTextWide(ContentType(), u"message")
                   ? TTransferEncodingKind::EightBit
                   : ChooseTransferEncoding(bytes.View());
    } else if (SameTextWide(cte, u"7bit")) {
        // 8-bit bytes pass under 7bit only when asked to; otherwise they get an encoding that keeps them.
        kind = SevenBitClean(bytes.View()) || Ignore7bit() ? TTransferEncodingKind::SevenBit
                                                           : ChooseTransferEncoding(bytes.View());
    } else if (!cte.empty()) {
        // An encoding this engine does not know: its label and its bytes stay as they came.
        keepUnknown = true;
    } else {
        kind = isText ? ChooseTransferEncoding(bytes.View()) : TTransferEncodingKind::Base64;
    }
    // An attached message is never encoded anew; its own lines stay readable (RFC 2046).
    if (SameTextWide(ContentType(), u"message") && !ownEncoding &&
        (kind == TTransferEncodingKind::Base64 || kind == TTransferEncodingKind::QuotedPrintable)) {
        kind = SevenBitClean(bytes.View()) ? TTransferEncodingKind::SevenBit : TTransferEncodingKind::EightBit;
    }
    if (!keepUnknown) {
        std::u16string name = kind == TTransferEncodingKind::Base64            ? u"base64"
                              : kind == TTransferEncodingKind::QuotedPrintable ? u"quoted-printable"
                              : kind == TTransferEncodingKind::SevenBit        ? u"7bit"
                              : SameTextWide(cte, u"binary")                   ? u"binary"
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
        AskAssembleHandler(fMessageBodyPartHandler.get(), &buffer, effective, HeaderEncoding, 11, -1, skip, handled);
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
    TAssembleHooks hooks{fMessagePartHandler.get(), &buffer, effective, HeaderEncoding};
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
        if (!fParent && !fMessagePartHandler) {
            const std::u16string prefix =
                fMessage && !fMessage->MIMEPrefix.empty() ? fMessage->MIMEPrefix : Widen(kMimePreamble);
            buffer.WriteBuffer(Narrow(prefix) + "\r\n");
        }
        const std::string delimiter = "--" + Narrow(boundary);
        if (fParts.empty()) {
            // Every multipart is closed, also one without parts.
            buffer.WriteBuffer(delimiter + "--\r\n");
        } else {
            buffer.WriteBuffer(delimiter + "\r\n");
            hooks.Ask(12);
            for (size_t i = 0; i < fParts.size(); ++i) {
                if (hooks.Ask(13, static_cast<int32_t>(i))) break;
                const TMimeResult child =
                    fParts[i]->Assemble(&buffer, Charset, HeaderEncoding, BodyEncoding, AttachEncoding, false);
                if (child && !result) result = child;
                buffer.WriteBuffer("\r\n");
                hooks.Ask(14, static_cast<int32_t>(i));
                buffer.WriteBuffer(delimiter + (i + 1 == fParts.size() ? "--\r\n" : "\r\n"));
            }
        }
    }
    hooks.Ask(11);
    hooks.Ask(1);
    if (hooks.result > 1) return hooks.result;
    if (fMessagePartHandler) Destination->WriteBuffer(held.View());
    return result ? result : hooks.result;
}

}  // namespace orn
