#include <algorithm>

#include "mime/header_text.h"
#include "mime/message.h"
#include "mime/part.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

bool IsXmlType(std::u16string_view type) {
    for (std::u16string_view xml : {u"text/xml", u"application/xml", u"text/xml-external-parsed-entity",
                                    u"application/xml-external-parsed-entity"}) {
        if (SameTextWide(type, xml)) return true;
    }
    return false;
}

// The boundary of a delimiter text (CR LF "--" boundary) as bytes.
std::string BoundaryOf(std::u16string_view delimiter) {
    if (delimiter.starts_with(u"\r\n--")) delimiter.remove_prefix(4);
    return Narrow(delimiter);
}

// The delimiter line at `line` (a line start), if it is one of `boundaries`: its index, the closing flag and the
// end of the line. -1 when it is none.
int MatchDelimiter(std::string_view text, size_t line, const std::vector<std::string>& boundaries, bool& closing,
                   size_t& lineEnd) {
    if (text.substr(line, 2) != "--") return -1;
    // The innermost boundary is asked first: an inner one may be longer than an outer one it begins with.
    for (int i = static_cast<int>(boundaries.size()) - 1; i >= 0; --i) {
        const std::string& boundary = boundaries[i];
        if (boundary.empty() || text.substr(line + 2, boundary.size()) != boundary) continue;
        size_t p = line + 2 + boundary.size();
        closing = text.substr(p, 2) == "--";
        if (closing) p += 2;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p == text.size()) {
            lineEnd = p;
            return i;
        }
        // A line ends in CR LF, LF or a lone CR, as readers take it.
        if (text[p] == '\n' || text[p] == '\r') {
            lineEnd = p + (text.substr(p, 2) == "\r\n" ? 2 : 1);
            return i;
        }
    }
    return -1;
}

// The first delimiter line of any of the boundaries at or after `from` (which counts as a line start). Answers the
// index of the boundary, or -1 at the end of the text; `start` is where the line break before it begins.
int FindDelimiter(std::string_view text, size_t from, const std::vector<std::string>& boundaries, size_t& start,
                  size_t& lineEnd, bool& closing) {
    for (size_t line = from; line <= text.size();) {
        const int match = MatchDelimiter(text, line, boundaries, closing, lineEnd);
        if (match >= 0) {
            start = line;
            if (line > from && (text[line - 1] == '\n' || text[line - 1] == '\r')) {
                --start;
                if (text[start] == '\n' && start > from && text[start - 1] == '\r') --start;
            }
            return match;
        }
        // The next "--" at the start of a line.
        size_t next = text.find("--", line + 1);
        while (next != text.npos && text[next - 1] != '\n' && text[next - 1] != '\r') next = text.find("--", next + 1);
        if (next == text.npos) break;
        line = next;
    }
    start = lineEnd = text.size();
    return -1;
}

}  // namespace

bool FindBoundary(std::string_view Text, size_t& Position, std::string_view Delimiter, size_t& Length) {
    std::string boundary(Delimiter);
    if (boundary.starts_with("\r\n--")) boundary.erase(0, 4);
    Length = 0;
    if (boundary.empty()) {
        Position = Text.size();
        return false;
    }
    size_t start = 0, lineEnd = 0;
    bool closing = false;
    if (FindDelimiter(Text, Position, {boundary}, start, lineEnd, closing) < 0) {
        Position = Text.size();
        return false;
    }
    Length = lineEnd - start;
    Position = lineEnd;
    return closing;
}

bool FindBoundary(TStream* Source, std::u16string_view Delimiter, int32_t& Length) {
    Length = 0;
    const int64_t position = Source->Position();
    const TSharedBytes rest = Source->ReadToEnd();
    size_t at = 0, length = 0;
    const bool closing = FindBoundary(rest.View(), at, Narrow(Delimiter), length);
    Length = static_cast<int32_t>(length);
    Source->SetPosition(position + at);
    return closing;
}

std::unique_ptr<TMimePart> TMimePart::CreatePartForHeader(TMimeHeader* Header, TMimeMessage* AMessage,
                                                          TMimePart* AParent) {
    const bool raise =
        (AParent && (AParent->Options() & mpoRaiseError)) || (AMessage && (AMessage->Options() & mpoRaiseError));
    try {
        const TMimeHeaderField* typeField = Header ? Header->GetField(u"Content-Type") : nullptr;
        const std::u16string type = typeField ? std::u16string(Trim(typeField->Value())) : u"";
        // A registered handler class that knows the header decides the class.
        TMimePartHandlerRegistry& registry = MimePartHandlers();
        for (int32_t i = 0; i < registry.GetHandlersCount(); ++i) {
            const TMimePartHandlerClass* hc = registry.GetHandlerClass(i);
            if (!hc->CanHandleHeader || !hc->CanHandleHeader(type, const_cast<TMimeHeaderField*>(typeField), Header))
                continue;
            std::unique_ptr<TMimePartHandler> handler =
                hc->Create ? hc->Create(nullptr) : std::make_unique<TMimePartHandler>();
            std::unique_ptr<TMimePart> part;
            if (handler->IsMultipartContent(type, const_cast<TMimeHeaderField*>(typeField), Header))
                part = std::make_unique<TMimeMultipart>(AMessage, AParent);
            else if (handler->IsTextPartContent(type, const_cast<TMimeHeaderField*>(typeField), Header))
                part = std::make_unique<TMimeTextPart>(AMessage, AParent);
            else
                part = std::make_unique<TMimePart>(AMessage, AParent);
            part->SetMessagePartHandler(std::move(handler));
            return part;
        }
        const TMimeHeaderField* disposition = Header ? Header->GetField(u"Content-Disposition") : nullptr;
        const bool attachment = disposition && SameTextWide(Trim(disposition->Value()), u"attachment");
        if (typeField) {
            const std::u16string main = GetContentMainType(type);
            if (SameTextWide(main, u"multipart")) {
                if (typeField->GetParamValue(u"boundary").empty())
                    return std::make_unique<TMimePart>(AMessage, AParent);
                return std::make_unique<TMimeMultipart>(AMessage, AParent);
            }
            if (attachment) return std::make_unique<TMimePart>(AMessage, AParent);
            if (IsXmlType(type)) return std::make_unique<TMimeXmlPart>(AMessage, AParent);
            if (SameTextWide(main, u"text")) return std::make_unique<TMimeTextPart>(AMessage, AParent);
            return std::make_unique<TMimePart>(AMessage, AParent);
        }
        const std::u16string defaultType = AMessage ? AMessage->DefaultContentType : u"text/plain";
        if (attachment) return std::make_unique<TMimePart>(AMessage, AParent);
        if (SameTextWide(defaultType, u"text/plain")) return std::make_unique<TMimeTextPart>(AMessage, AParent);
        if (IsXmlType(defaultType)) return std::make_unique<TMimeXmlPart>(AMessage, AParent);
        return std::make_unique<TMimePart>(AMessage, AParent);
    } catch (const Exception&) {
        if (raise) throw;
        return nullptr;
    }
}

TMimeResult TMimePart::Parse(std::unique_ptr<TMimeHeader> Header, TStream* Source, std::u16string_view Boundary,
                             std::u16string_view HeaderCharset, std::u16string_view BodyCharset,
                             TMimeParsingOptions AOptions, bool IgnoreHeaderNativeCharset, bool IgnoreBodyNativeCharset,
                             bool bActivatePartHandlers) {
    if (!Source) return 3;
    TParseInput input;
    input.Source = Source;
    input.Origin = Source->Position();
    input.Data = Source->ReadToEnd();
    if (!Boundary.empty()) input.Boundaries.push_back(BoundaryOf(Boundary));
    size_t position = 0;
    const TMimeResult result =
        ParseFrom(std::move(Header), input, position, Boundary, HeaderCharset, BodyCharset, AOptions,
                  IgnoreHeaderNativeCharset, IgnoreBodyNativeCharset, bActivatePartHandlers, 0);
    Source->SetPosition(input.Origin + position);
    return result;
}

TMimeResult TMimePart::ParseBody(std::unique_ptr<TMimeHeader> Header, TParseInput& Input, size_t& Position,
                                 std::u16string_view, std::u16string_view HeaderCharset,
                                 std::u16string_view BodyCharset, TMimeParsingOptions AOptions,
                                 bool IgnoreHeaderNativeCharset, bool IgnoreBodyNativeCharset) {
    Clear();
    SetOptions(AOptions);
    fHeaderCharset = HeaderCharset;
    fBodyCharset = BodyCharset;
    fIgnoreHeaderNativeCharset = IgnoreHeaderNativeCharset;
    fIgnoreBodyNativeCharset = IgnoreBodyNativeCharset;
    bool wantData = false, handled = false;
    if (fMessagePartHandler) {
        const TMimeResult answer =
            fMessagePartHandler->DispatchParseEvent(Input.Source, u"", 0, -1, false, wantData, handled);
        if (handled) return answer;
    }
    fHeader = Header ? std::move(Header) : std::make_unique<TMimeHeader>();
    const std::string_view text = Input.Data.View();
    const size_t start = std::min(Position, text.size());
    size_t end = text.size(), lineEnd = 0;
    bool closing = false;
    // The delimiter found from the header's start serves unless it lay inside the header block: a header whose empty
    // line is the line break of the delimiter line that follows.
    if (Input.KnownEnd.From == start && Input.KnownEnd.Depth == Input.Boundaries.size() &&
        Input.KnownEnd.Start >= start) {
        end = Input.KnownEnd.Start;
        lineEnd = Input.KnownEnd.LineEnd;
        closing = Input.KnownEnd.Closing;
    } else if (!Input.Boundaries.empty()) {
        FindDelimiter(text, start, Input.Boundaries, end, lineEnd, closing);
    }
    Input.KnownEnd.From = std::string::npos;
    fStream = Input.Source;
    fStreamPosBegin = static_cast<int32_t>(Input.Origin + start);
    fBodyLen = static_cast<int32_t>(end - start);
    fSourceBody = Input.Data.Slice(start, end - start);
    if (fMessagePartHandler) {
        const TMimeResult answer =
            fMessagePartHandler->DispatchParseEvent(Input.Source, u"", 10, -1, false, wantData, handled);
        if (handled) return answer;
    }
    // A registered body handler may take the body, and may ask for its data.
    TMimePartHandlerRegistry& registry = MimePartHandlers();
    for (int32_t i = 0; i < registry.GetHandlersCount(); ++i) {
        const TMimePartHandlerClass* hc = registry.GetHandlerClass(i);
        if (!hc->CanHandleBody) continue;
        std::shared_ptr<void> params;
        bool takes = false;
        try {
            takes = hc->CanHandleBody(this, params);
        } catch (const Exception& error) {
            if (!(fOptions & mpoRaiseError)) continue;
            const std::u16string name =
                !hc->Description.empty() && hc->Description != u"Unknown" ? hc->Description : hc->Name;
            throw EMimePartHandlerError(u"MessagePartHandler \"" + name + u"\" error: " + error.Message());
        }
        if (!takes) continue;
        SetMessageBodyPartHandler(hc->Create ? hc->Create(params) : std::make_unique<TMimePartHandler>());
        bool bodyWants = false, bodyHandled = false;
        fMessageBodyPartHandler->DispatchParseEvent(Input.Source, u"", 10, -1, false, bodyWants, bodyHandled);
        // A handler that unset itself at that event declines the body: the next classes are asked.
        if (!fMessageBodyPartHandler) continue;
        wantData = wantData || bodyWants;
        break;
    }
    fRetiredHandler.reset();
    if ((fOptions & mpoLoadData) || wantData) {
        if (wantData) fOptions |= mpoLoadData;
        const bool delayed = fOptions & mpoDelayDataDecode;
        FData = DecodeBody(delayed);
        fHasData = true;
        fDelayedData = delayed;
        FDataSize = static_cast<int32_t>(FData.size());
    } else if (fOptions & mpoCalcDataSize) {
        FDataSize = static_cast<int32_t>(DecodeBody(false).size());
    }
    Position = end;
    if (fMessagePartHandler) {
        fMessagePartHandler->DispatchParseEvent(Input.Source, u"", 11, -1, false, wantData, handled);
        fMessagePartHandler->DispatchParseEvent(Input.Source, u"", 1, -1, false, wantData, handled);
    }
    if (!(fOptions & mpoStoreStream)) {
        fStream = nullptr;
        fStreamPosBegin = -1;
    }
    return 0;
}

TMimeResult TMimePart::ParseFrom(std::unique_ptr<TMimeHeader> Header, TParseInput& Input, size_t& Position,
                                 std::u16string_view Boundary, std::u16string_view HeaderCharset,
                                 std::u16string_view BodyCharset, TMimeParsingOptions AOptions,
                                 bool IgnoreHeaderNativeCharset, bool IgnoreBodyNativeCharset,
                                 bool bActivatePartHandlers, int) {
    const TMimeResult result = ParseBody(std::move(Header), Input, Position, Boundary, HeaderCharset, BodyCharset,
                                         AOptions, IgnoreHeaderNativeCharset, IgnoreBodyNativeCharset);
    if (bActivatePartHandlers && fMessagePartHandler) fMessagePartHandler->Activate(false);
    if (result && !fParsingResult) fParsingResult = result;
    return result;
}

TMimeResult TMimeTextPart::ParseFrom(std::unique_ptr<TMimeHeader> Header, TParseInput& Input, size_t& Position,
                                     std::u16string_view Boundary, std::u16string_view HeaderCharset,
                                     std::u16string_view BodyCharset, TMimeParsingOptions AOptions,
                                     bool IgnoreHeaderNativeCharset, bool IgnoreBodyNativeCharset,
                                     bool bActivatePartHandlers, int) {
    fParts.clear();
    const TMimeResult result = ParseBody(std::move(Header), Input, Position, Boundary, HeaderCharset, BodyCharset,
                                         AOptions, IgnoreHeaderNativeCharset, IgnoreBodyNativeCharset);
    if (FDataSize > 0 && fHasData && !fDelayedData && !IsAttachment()) {
        const TMimeResult converted = ConvertToText(FData);
        if (converted && !fParsingResult) fParsingResult = converted;
    }
    if (bActivatePartHandlers && fMessagePartHandler) fMessagePartHandler->Activate(false);
    return result;
}

// Where the header block of a part ends: behind its empty line, or at the first line that is neither a field nor a
// continuation, where the body then begins, as readers take it. A first line "From " (a mailbox's separator) belongs
// to the header. Never past `limit`. `from` itself when the part has no header.
size_t MimeHeaderBlockEnd(std::string_view text, size_t from, size_t limit) {
    // Lines end in CR LF, LF or a lone CR; two line ends in a row are the empty line.
    auto lineEnd = [&](size_t at) -> size_t {
        if (text.substr(at, 2) == "\r\n") return 2;
        return at < text.size() && (text[at] == '\n' || text[at] == '\r') ? 1 : 0;
    };
    limit = std::min(limit, text.size());
    size_t line = from;
    while (line < limit) {
        if (const size_t n = lineEnd(line)) return std::min(line + n, limit);
        const size_t end = std::min(std::min(FindLineBreak(text, line), text.size()), limit);
        const std::string_view content = text.substr(line, end - line);
        const bool continuation = line > from && (content[0] == ' ' || content[0] == '\t');
        std::string_view name = content.substr(0, content.find(':'));
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        const bool field = name.size() < content.size() && IsFieldName(name);
        const bool mailbox = line == from && content.starts_with("From ");
        if (!continuation && !field && !mailbox) return line;
        line = end + lineEnd(end);
    }
    return std::min(line, limit);
}

TMimeResult TMimeMultipart::ParseFrom(std::unique_ptr<TMimeHeader> Header, TParseInput& Input, size_t& Position,
                                      std::u16string_view, std::u16string_view HeaderCharset,
                                      std::u16string_view BodyCharset, TMimeParsingOptions AOptions,
                                      bool IgnoreHeaderNativeCharset, bool IgnoreBodyNativeCharset,
                                      bool bActivatePartHandlers, int Depth) {
    if (Depth >= kMaxMimeNesting) throw EMimeError(u"MIME parts are nested too deeply");
    Input.KnownEnd.From = std::string::npos;
    Clear();
    SetOptions(AOptions);
    fHeader = Header ? std::move(Header) : std::make_unique<TMimeHeader>();
    fHeaderCharset = HeaderCharset;
    fBodyCharset = BodyCharset;
    fIgnoreHeaderNativeCharset = IgnoreHeaderNativeCharset;
    fIgnoreBodyNativeCharset = IgnoreBodyNativeCharset;
    const std::string_view text = Input.Data.View();
    const size_t bodyStart = std::min(Position, text.size());
    fStream = Input.Source;
    fStreamPosBegin = static_cast<int32_t>(Input.Origin + bodyStart);
    fBodyLen = -1;
    Input.Boundaries.push_back(BoundaryOf(GetBoundaryDelimiter(fHeader.get())));
    const int own = static_cast<int>(Input.Boundaries.size()) - 1;
    TMimeResult result = 0;
    size_t position = bodyStart, start = 0, lineEnd = 0;
    bool closing = false;
    int match = FindDelimiter(text, position, Input.Boundaries, start, lineEnd, closing);
    size_t end = text.size();
    if (match != own) {
        // No delimiter of its own: one part without header holds the whole body.
        auto part = std::make_unique<TMimePart>(fMessage, this);
        size_t childPosition = bodyStart;
        Input.Boundaries.pop_back();
        result = part->ParseFrom(nullptr, Input, childPosition, u"", HeaderCharset, BodyCharset, fOptions,
                                 IgnoreHeaderNativeCharset, IgnoreBodyNativeCharset, false, Depth + 1);
        Input.Boundaries.push_back({});
        fParts.push_back(std::move(part));
        end = childPosition;
    } else {
        while (match == own && !closing) {
            position = lineEnd;
            // The header block ends at its empty line, but never past the next delimiter.
            size_t nextStart = 0, nextEnd = 0;
            bool nextClosing = false;
            FindDelimiter(text, position, Input.Boundaries, nextStart, nextEnd, nextClosing);
            const size_t headerEnd = MimeHeaderBlockEnd(text, position, nextStart);
            auto header = std::make_unique<TMimeHeader>();
            if (fMessage) {
                header->SetAllowLongLines(fMessage->ExtendedOptions & meoAllowLongHeaderLines);
                header->SetCombineParameters(fMessage->ExtendedOptions & meoCombineHeaderParameters);
            }
            header->SetStreamPosBegin(static_cast<int32_t>(Input.Origin + position));
            header->SetBodyLen(static_cast<int32_t>(headerEnd - position));
            std::u16string charset(HeaderCharset);
            header->Parse(text.substr(position, headerEnd - position), charset, IgnoreHeaderNativeCharset);
            // In a digest a part without Content-Type is a mail of its own (RFC 2046, 5.1.5), and is written so.
            if (!header->GetField(u"Content-Type") && SameTextWide(ContentSubtype(), u"digest"))
                header->AddField(u"Content-Type", u"message/rfc822");
            std::unique_ptr<TMimePart> child = CreatePartForHeader(header.get(), fMessage, this);
            if (!child) child = std::make_unique<TMimePart>(fMessage, this);
            size_t childPosition = headerEnd;
            Input.KnownEnd = {headerEnd, Input.Boundaries.size(), nextStart, nextEnd, nextClosing};
            result = child->ParseFrom(std::move(header), Input, childPosition, u"\r\n--", HeaderCharset, BodyCharset,
                                      fOptions, IgnoreHeaderNativeCharset, IgnoreBodyNativeCharset,
                                      bActivatePartHandlers, Depth + 1);
            Input.KnownEnd.From = std::string::npos;
            child->fSourceHeader = Input.Data.Slice(position, headerEnd - position);
            fParts.push_back(std::move(child));
            match = FindDelimiter(text, childPosition, Input.Boundaries, start, lineEnd, closing);
        }
        // Closed: what follows the closing line up to an enclosing delimiter is not read. Not closed (another
        // delimiter or the end came first): the list ends there, and its siblings stay the enclosing list's.
        if (match == own) {
            end = lineEnd;
            size_t skipStart = 0, skipEnd = 0;
            bool skipClosing = false;
            Input.Boundaries.pop_back();
            const int outer = Input.Boundaries.empty()
                                  ? -1
                                  : FindDelimiter(text, lineEnd, Input.Boundaries, skipStart, skipEnd, skipClosing);
            Input.Boundaries.push_back({});
            Position = outer >= 0 ? skipStart : text.size();
        } else {
            end = start;
            Position = start;
        }
    }
    Input.Boundaries.pop_back();
    if (match != own) Position = end;
    fBodyLen = static_cast<int32_t>(end - bodyStart);
    fSourceBody = Input.Data.Slice(bodyStart, end - bodyStart);
    if (fMessagePartHandler && fMessagePartHandler->NeedsOwnStream() && !(fOptions & mpoStoreStream)) {
        // The handler reads the list's body later: the list keeps it as a stream of its own.
        fOwnedStream = std::make_shared<TMemoryStream>(fSourceBody);
        fStream = fOwnedStream.get();
        fStreamPosBegin = 0;
        fOptions |= mpoStoreStream;
    }
    if (bActivatePartHandlers && fMessagePartHandler) result = fMessagePartHandler->Activate(false);
    if (!(fOptions & mpoStoreStream)) {
        fStream = nullptr;
        fStreamPosBegin = -1;
        fBodyLen = -1;
    }
    if (result && !fParsingResult) fParsingResult = result;
    return result;
}

}  // namespace orn
