// The part tree of a message: a plain part, the multipart list, the text part and the XML part.
//
// A part holds its body as bytes (shared, not copied, when it came from the parsed text unchanged), by reference to a
// caller's stream, or as a stretch of the source it was parsed from. After a parse with mpoLoadData a part never
// reads its source again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mime/header.h"
#include "mime/part_handler.h"
#include "mime/streams.h"
#include "platform/runtime/shared.h"

namespace orn {

class TMimeMessage;
class TTransferEncodingStream;
struct TParseInput;

class TMimePart {
public:
    TMimePart();
    TMimePart(TMimeMessage* AMessage, TMimePart* AParent);
    virtual ~TMimePart();
    TMimePart(const TMimePart&) = delete;
    TMimePart& operator=(const TMimePart&) = delete;

    // The encoder or decoder for a Content-Transfer-Encoding value; unknown values get 8bit.
    static std::unique_ptr<TTransferEncodingStream> GetEncodingStreamClass(std::u16string_view CTE);
    // The class the parser makes for a parsed header; nothing when creating it fails without mpoRaiseError.
    static std::unique_ptr<TMimePart> CreatePartForHeader(TMimeHeader* Header, TMimeMessage* AMessage,
                                                          TMimePart* AParent);

    virtual void Assign(const TMimePart& Source);
    virtual void Clear();
    virtual std::unique_ptr<TMimePart> Clone() const;
    virtual void SetOptions(TMimeParsingOptions Value);
    TMimeParsingOptions Options() const { return fOptions; }

    // Takes over Header; Source stands at the body. Boundary is the enclosing multipart's delimiter.
    virtual TMimeResult Parse(std::unique_ptr<TMimeHeader> Header, TStream* Source, std::u16string_view Boundary,
                              std::u16string_view HeaderCharset, std::u16string_view BodyCharset,
                              TMimeParsingOptions AOptions, bool IgnoreHeaderNativeCharset,
                              bool IgnoreBodyNativeCharset, bool bActivatePartHandlers);
    virtual TMimeResult Assemble(TStream* Destination, std::u16string_view Charset, THeaderEncoding HeaderEncoding,
                                 std::u16string_view BodyEncoding, std::u16string_view AttachEncoding,
                                 bool bAssembleSource);

    virtual bool IsText();
    virtual bool IsTextPlain();
    virtual bool IsTextHtml();
    virtual bool IsMessage();
    virtual bool IsImage();
    virtual bool IsAudio();
    virtual bool IsVideo();
    virtual bool IsMultipart() { return false; }
    virtual bool IsAttachment();
    virtual bool IsInline() { return !IsAttachment(); }
    virtual bool IsApplication();

    virtual std::u16string ContentType();
    virtual std::u16string ContentSubtype();
    virtual TMimeResult GetDataSize(int32_t& Size);
    int32_t DataSize();
    void SetDataSize(int32_t Value) { FDataSize = Value; }
    // The bytes packed two to a UTF-16 code unit; empty for an odd count.
    virtual TMimeResult GetData(std::u16string& wsData);
    virtual TMimeResult GetData(TSharedBytes& Buffer, int32_t& BufferSize);
    TSharedBytes Data();
    virtual TMimeResult SaveDataToStream(TStream* Stream);
    virtual TMimeResult SaveDataToFile(const std::u16string& wsFileName);
    // With bMakeCopy the bytes are read now; without, the part keeps the stream (owned while DisposeDataStream).
    virtual void SetData(std::shared_ptr<TStream> Stream, int32_t ADataSize, bool bMakeCopy);
    virtual void SetData(std::u16string_view wsData);
    virtual void SetData(TSharedBytes Buffer, int32_t Offset, int32_t Count);
    void SetData(TSharedBytes Buffer) { SetData(Buffer, 0, static_cast<int32_t>(Buffer.size())); }
    virtual std::u16string CharSet() { return fBodyCharset; }
    virtual void SetCharSet(std::u16string_view Value) { fBodyCharset = Value; }
    const std::u16string& HeaderCharSet() const { return fHeaderCharset; }
    const std::u16string& BodyCharSet() const { return fBodyCharset; }
    bool IgnoreHeaderNativeCharset() const { return fIgnoreHeaderNativeCharset; }
    bool IgnoreBodyNativeCharset() const { return fIgnoreBodyNativeCharset; }
    virtual TMimeResult GetText(std::u16string& AText);
    virtual void SetText(std::u16string_view) {}

    virtual int32_t PartsCount() { return 0; }
    virtual TMimePart* GetPart(int32_t) { return nullptr; }
    virtual TMimePart* AddPart(std::unique_ptr<TMimePart> Part, int32_t PartIndex = -1);
    // A copy of Part is added; the caller keeps Part.
    virtual TMimePart* AddPartCopy(const TMimePart& Part, int32_t PartIndex = -1);
    // Without bDestroy the part is handed back.
    virtual std::unique_ptr<TMimePart> DeletePart(int32_t Index, bool bDestroy = true);
    virtual std::unique_ptr<TMimePart> DeletePart(TMimePart* Part, bool bDestroy = true);
    virtual int32_t AttachmentsCount() { return 0; }
    virtual TMimePart* GetAttachment(int32_t) { return nullptr; }

    // Header field accessors.
    TMimeHeader* Header() const { return fHeader.get(); }
    TMimeMessage* ParentMessage() const { return fMessage; }
    TMimePart* Parent() const { return fParent; }
    void Attach(TMimeMessage* AMessage, TMimePart* AParent);
    std::u16string ContentTransferEncoding();
    std::u16string ContentID();
    std::u16string ContentDisposition();
    std::u16string ContentDescription();
    std::u16string FileName();
    void SetFileName(std::u16string_view Value);
    TMimeHeaderField* SetFieldValue(std::u16string_view Name, std::u16string_view Value, bool ClearParams);
    void SetContentType(std::u16string_view AValue, bool ClearParams);
    void SetContentSubtype(std::u16string_view AValue, bool ClearParams);
    void SetContentTransferEncoding(std::u16string_view AValue, bool ClearParams);
    void SetContentDisposition(std::u16string_view AValue, bool ClearParams);
    void SetContentDescription(std::u16string_view AValue, bool ClearParams);
    void SetContentID(std::u16string_view AValue, bool ClearParams);
    TMimeHeaderField* GetHeaderField(std::u16string_view wsFieldName) const;
    TMimeHeaderField* HeaderContentTypeField() const { return GetHeaderField(u"Content-Type"); }
    TMimeHeaderField* HeaderContentDispositionField() const { return GetHeaderField(u"Content-Disposition"); }
    TMimeHeaderField* HeaderContentTransferEncodingField() const {
        return GetHeaderField(u"Content-Transfer-Encoding");
    }
    TMimeHeaderField* HeaderContentLocationField() const { return GetHeaderField(u"Content-Location"); }

    TStream* Stream() const { return fStream; }
    // The part owns the stream it refers to (a copy of its source that a handler asked for).
    bool DisposeStream() const { return fOwnedStream != nullptr; }
    int32_t StreamPosBegin() const { return fStreamPosBegin; }
    int32_t BodyLen() const { return fBodyLen; }
    bool DisposeDataStream() const { return FDisposeDataStream; }
    void SetDisposeDataStream(bool Value) { FDisposeDataStream = Value; }
    TStream* DataStream() const { return fDataStream.get(); }
    TMimeResult ParsingResult() const { return fParsingResult; }
    bool DelayedData() const { return fDelayedData; }

    TMimePartHandler* MessagePartHandler() const { return fMessagePartHandler.get(); }
    void SetMessagePartHandler(std::unique_ptr<TMimePartHandler> Value);
    TMimePartHandler* MessageBodyPartHandler() const { return fMessageBodyPartHandler.get(); }
    void SetMessageBodyPartHandler(std::unique_ptr<TMimePartHandler> Value);
    bool IsActivatedMessagePartHandler() const { return fIsActivatedMessagePartHandler; }
    void SetActivatedMessagePartHandler(bool Value) { fIsActivatedMessagePartHandler = Value; }

    // For the parser: parses from a shared text at Position, which moves to the end of the part.
    virtual TMimeResult ParseFrom(std::unique_ptr<TMimeHeader> Header, TParseInput& Input, size_t& Position,
                                  std::u16string_view Boundary, std::u16string_view HeaderCharset,
                                  std::u16string_view BodyCharset, TMimeParsingOptions AOptions,
                                  bool IgnoreHeaderNativeCharset, bool IgnoreBodyNativeCharset,
                                  bool bActivatePartHandlers, int Depth);

protected:
    friend class TMimeMultipart;
    friend class TMimeMessage;

    // The state that Clone and Assign copy.
    void CopyStateFrom(const TMimePart& Source);
    // What every SetData does first: no data held, and the data count as loaded.
    void ClearData();
    // With bMakeCopy reads up to ADataSize bytes of Stream now (none when it is not positive); without, keeps the
    // stream and that size.
    void TakeStream(std::shared_ptr<TStream> Stream, int32_t ADataSize, bool bMakeCopy);
    // Reads the body extent and loads or measures the data, as the options ask.
    TMimeResult ParseBody(std::unique_ptr<TMimeHeader> Header, TParseInput& Input, size_t& Position,
                          std::u16string_view Boundary, std::u16string_view HeaderCharset,
                          std::u16string_view BodyCharset, TMimeParsingOptions AOptions, bool IgnoreHeaderNativeCharset,
                          bool IgnoreBodyNativeCharset);
    // The body's bytes with the transfer encoding undone. `raw` keeps the encoding.
    TSharedBytes DecodeBody(bool raw);
    // The charset a text body is read in.
    std::u16string BodyTextCharset();
    // Writes the part with its header; `textHeld` says the data are UTF-16 text to convert.
    TMimeResult AssemblePart(TStream* Destination, std::u16string_view Charset, THeaderEncoding HeaderEncoding,
                             std::u16string_view BodyEncoding, std::u16string_view AttachEncoding, bool bAssembleSource,
                             bool textHeld);
    TMimeResult AssembleSource(TStream* Destination);
    bool Ignore7bit() const;

    TMimeMessage* fMessage = nullptr;
    std::unique_ptr<TMimeHeader> fHeader;
    TMimePart* fParent = nullptr;
    TMimeParsingOptions fOptions = 0;
    TStream* fStream = nullptr;
    std::shared_ptr<TStream> fOwnedStream;
    int32_t fStreamPosBegin = -1;
    int32_t fBodyLen = -1;
    bool FDisposeDataStream = true;
    std::shared_ptr<TStream> fDataStream;
    int32_t FDataSize = -1;
    TSharedBytes FData;
    bool fHasData = false;
    bool fDelayedData = false;
    std::u16string fDataEncoding;
    TMimeResult fParsingResult = 0;
    TMimeResult fConvertResult = 0;
    std::u16string fHeaderCharset;
    std::u16string fBodyCharset;
    bool fIgnoreHeaderNativeCharset = false;
    bool fIgnoreBodyNativeCharset = false;
    std::unique_ptr<TMimePartHandler> fMessagePartHandler;
    bool fIsActivatedMessagePartHandler = false;
    std::unique_ptr<TMimePartHandler> fMessageBodyPartHandler;
    std::unique_ptr<TMimePartHandler> fRetiredHandler;

    // The raw body as it was parsed, shared with the source text; it outlives the source stream.
    TSharedBytes fSourceBody;
    // The raw header block as it was parsed.
    TSharedBytes fSourceHeader;
    // A text body that its charset could not read: these bytes and the original label are written back.
    TSharedBytes fUnreadableText;
};

class TMimeMultipart : public TMimePart {
public:
    TMimeMultipart();
    TMimeMultipart(TMimeMessage* AMessage, TMimePart* AParent);
    ~TMimeMultipart() override;

    static std::u16string GenerateBoundary();

    void Assign(const TMimePart& Source) override;
    void Clear() override;
    std::unique_ptr<TMimePart> Clone() const override;
    TMimeResult ParseFrom(std::unique_ptr<TMimeHeader> Header, TParseInput& Input, size_t& Position,
                          std::u16string_view Boundary, std::u16string_view HeaderCharset,
                          std::u16string_view BodyCharset, TMimeParsingOptions AOptions, bool IgnoreHeaderNativeCharset,
                          bool IgnoreBodyNativeCharset, bool bActivatePartHandlers, int Depth) override;
    TMimeResult Assemble(TStream* Destination, std::u16string_view Charset, THeaderEncoding HeaderEncoding,
                         std::u16string_view BodyEncoding, std::u16string_view AttachEncoding,
                         bool bAssembleSource) override;

    bool IsText() override { return false; }
    bool IsTextPlain() override { return false; }
    bool IsMessage() override { return false; }
    bool IsImage() override { return false; }
    bool IsAudio() override { return false; }
    bool IsVideo() override { return false; }
    bool IsMultipart() override { return true; }
    TMimeResult GetDataSize(int32_t& Size) override;
    TMimeResult GetData(std::u16string& wsData) override;
    TMimeResult GetData(TSharedBytes& Buffer, int32_t& BufferSize) override;
    // Each call adds one new attachment part holding the data.
    void SetData(std::shared_ptr<TStream> Stream, int32_t ADataSize, bool bMakeCopy) override;
    void SetData(std::u16string_view wsData) override;
    void SetData(TSharedBytes Buffer, int32_t Offset, int32_t Count) override;
    using TMimePart::SetData;

    int32_t PartsCount() override { return static_cast<int32_t>(fParts.size()); }
    TMimePart* GetPart(int32_t Index) override;
    TMimePart* AddPart(std::unique_ptr<TMimePart> Part, int32_t PartIndex = -1) override;
    TMimePart* AddPartCopy(const TMimePart& Part, int32_t PartIndex = -1) override;
    std::unique_ptr<TMimePart> DeletePart(int32_t Index, bool bDestroy = true) override;
    std::unique_ptr<TMimePart> DeletePart(TMimePart* Part, bool bDestroy = true) override;
    int32_t AttachmentsCount() override;
    TMimePart* GetAttachment(int32_t Index) override;

    virtual std::u16string Boundary();
    virtual void SetBoundary(std::u16string_view Value);

protected:
    void CopyChildrenFrom(const TMimeMultipart& Source);
    std::vector<std::unique_ptr<TMimePart>> fParts;
};

class TMimeTextPart : public TMimeMultipart {
public:
    TMimeTextPart();
    TMimeTextPart(TMimeMessage* AMessage, TMimePart* AParent);

    void Assign(const TMimePart& Source) override;
    std::unique_ptr<TMimePart> Clone() const override;
    TMimeResult ParseFrom(std::unique_ptr<TMimeHeader> Header, TParseInput& Input, size_t& Position,
                          std::u16string_view Boundary, std::u16string_view HeaderCharset,
                          std::u16string_view BodyCharset, TMimeParsingOptions AOptions, bool IgnoreHeaderNativeCharset,
                          bool IgnoreBodyNativeCharset, bool bActivatePartHandlers, int Depth) override;
    TMimeResult Assemble(TStream* Destination, std::u16string_view Charset, THeaderEncoding HeaderEncoding,
                         std::u16string_view BodyEncoding, std::u16string_view AttachEncoding,
                         bool bAssembleSource) override;

    bool IsText() override { return true; }
    bool IsTextPlain() override;
    bool IsTextHtml() override { return TMimePart::IsTextHtml(); }
    bool IsMultipart() override { return false; }
    std::u16string ContentType() override;
    // "plain" when the part has no Content-Type, as for its type: such text is plain text (RFC 2045).
    std::u16string ContentSubtype() override;
    TMimeResult GetDataSize(int32_t& Size) override;
    TMimeResult GetData(std::u16string& wsData) override { return TMimePart::GetData(wsData); }
    TMimeResult GetData(TSharedBytes& Buffer, int32_t& BufferSize) override {
        return TMimePart::GetData(Buffer, BufferSize);
    }
    void SetData(std::shared_ptr<TStream> Stream, int32_t ADataSize, bool bMakeCopy) override;
    void SetData(std::u16string_view wsData) override;
    void SetData(TSharedBytes Buffer, int32_t Offset, int32_t Count) override;
    using TMimePart::SetData;
    std::u16string CharSet() override;
    void SetCharSet(std::u16string_view Value) override;
    TMimeResult GetText(std::u16string& AText) override;
    void SetText(std::u16string_view AText) override;
    int32_t AttachmentsCount() override { return IsAttachment() ? 1 : 0; }
    TMimePart* GetAttachment(int32_t Index) override {
        return Index >= 0 && Index < AttachmentsCount() ? this : nullptr;
    }

private:
    // Converts held bytes of the body charset into the UTF-16 data.
    TMimeResult ConvertToText(TSharedBytes bytes);
};

class TMimeXmlPart : public TMimePart {
public:
    TMimeXmlPart();
    TMimeXmlPart(TMimeMessage* AMessage, TMimePart* AParent);
    std::unique_ptr<TMimePart> Clone() const override;
    bool IsText() override { return true; }
    bool IsTextPlain() override { return false; }
    bool IsTextHtml() override { return false; }
    bool IsMessage() override { return false; }
    bool IsImage() override { return false; }
    bool IsAudio() override { return false; }
    bool IsVideo() override { return false; }
};

// The parsed text shared by all parts of one parse, and where it stood in its stream.
struct TParseInput {
    TSharedBytes Data;
    int64_t Origin = 0;
    TStream* Source = nullptr;
    // The boundaries of the enclosing multiparts, innermost last; any of their delimiters ends a body.
    std::vector<std::string> Boundaries;
    // The delimiter that a multipart already found behind a child's header, so that the child's body is not searched
    // a second time: valid for a body that starts at From under as many boundaries as Depth.
    struct TKnownEnd {
        size_t From = std::string::npos;
        size_t Depth = 0;
        size_t Start = 0;
        size_t LineEnd = 0;
        bool Closing = false;
    } KnownEnd;
};

// Beyond this depth of nested multiparts parsing fails, so hostile mails cannot exhaust the stack.
inline constexpr int kMaxMimeNesting = 100;

// Where a header block that starts at `from` ends: behind its empty line, or at `limit` when the lines before it all
// look like header lines (a part without body). `from` itself when there is no header.
size_t MimeHeaderBlockEnd(std::string_view text, size_t from, size_t limit);

// The delimiter search: true when the delimiter found is the closing one. Length is the bytes from the line break
// before the delimiter to the end of its line; 0 when none was found. Lines may end in LF alone.
bool FindBoundary(TStream* Source, std::u16string_view Delimiter, int32_t& Length);
// The same on a text: searches from Position, which ends behind the delimiter line (or at the end).
bool FindBoundary(std::string_view Text, size_t& Position, std::string_view Delimiter, size_t& Length);

}  // namespace orn
