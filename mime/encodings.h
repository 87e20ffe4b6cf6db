// Content transfer encodings as streams in front of a target (writing encodes) or over a bounded stretch of a source
// (reading decodes), and the codecs of encoded words in header text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mime/streams.h"

namespace orn {

class TTransferEncodingStream : public TCustomMIMEStream {
public:
    TTransferEncodingStream() = default;
    // StreamLen bounds what a decoder reads from the source (-1: no bound); SplitOnLen 0 takes the default.
    TTransferEncodingStream(TStream* Stream, int32_t StreamLen, int32_t SplitOnLen);
    ~TTransferEncodingStream() override = default;

    virtual int32_t GetDefaultSplitOnLen() const { return 70; }
    virtual void ReInit(TStream* Stream, int32_t StreamLen, int32_t SplitOnLen);
    virtual const char16_t* GetEncodingName() const { return u""; }
    virtual int32_t GetEncodedSize(int32_t SourceSize) const { return SourceSize > 0 ? SourceSize : 0; }
    virtual int32_t GetDecodedSize(int32_t SourceSize) const { return SourceSize > 0 ? SourceSize : 0; }

    TStream* Stream() const { return fStream; }
    void SetStream(TStream* Value) { ReInit(Value, -1, 0); }
    int32_t SplitOnLen() const { return fSplitOnLen; }
    void SetSplitOnLen(int32_t Value) { fSplitOnLen = Value; }
    bool IsErrorOccured() const { return fErrorOccured; }

    // An encoding stream has no size or position of its own.
    void SetSize(int64_t) override {}
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    int64_t Size() override { return 0; }
    int64_t _CopyTo(TStream* DestStream, int64_t Count) override;

protected:
    // Reads from the source within the bound.
    int64_t ReadSource(void* Buffer, int64_t Count);
    // The same as a view: of the source's own memory when it is a memory stream, else of `scratch`.
    std::string_view ReadSourceView(size_t Count, std::string& scratch);

    int32_t fSplitOnLen = 70;
    TStream* fStream = nullptr;
    int32_t fStreamLen = -1;
    bool fErrorOccured = false;
    int32_t fCharInLineCount = 0;
};

class TBase64Stream : public TTransferEncodingStream {
public:
    TBase64Stream() { fSplitOnLen = 76; }
    TBase64Stream(TStream* Stream, int32_t StreamLen, int32_t SplitOnLen) {
        TBase64Stream::ReInit(Stream, StreamLen, SplitOnLen);
    }
    ~TBase64Stream() override { TBase64Stream::Flush(); }

    int32_t GetDefaultSplitOnLen() const override { return 76; }
    void ReInit(TStream* Stream, int32_t StreamLen, int32_t SplitOnLen) override;
    const char16_t* GetEncodingName() const override { return u"Base64"; }
    int32_t GetEncodedSize(int32_t SourceSize) const override;
    int32_t GetDecodedSize(int32_t SourceSize) const override;

    // Lines of 64 characters joined by CR LF, no break after the last; the last group waits for Flush.
    int64_t Write(const void* Buffer, int64_t Count) override;
    // Skips characters outside the alphabet; padding in mid-body ends a group and decoding goes on; an unpadded last
    // group still gives its bytes.
    int64_t Read(void* Buffer, int64_t Count) override;
    void Flush() override;

private:
    // Decodes source characters into `out`, which has room for three bytes for every four characters and five more;
    // answers the end of what it wrote. Whole groups go in one run; a group broken by a line end or "=" goes by
    // character.
    char* DecodeBlock(std::string_view text, char* out);
    // Answers the end of the decoded bytes of one block read from the source, or `out` when the source is done.
    char* ReadBlock(char* out, size_t room);
    // Emits an unpadded last group.
    char* FinishGroup(char* out);

    std::string fPending;    // up to two bytes that do not yet fill a group
    int32_t fLineChars = 0;  // characters on the current output line
    std::string fEncoded;    // encoder: the characters of one write, reused
    std::string fReadBuf;    // decoder: source characters of one block
    std::string fOutBuffer;  // decoded bytes not yet handed out
    size_t fOutStart = 0;
    size_t fOutEnd = 0;
    uint32_t fGroup = 0;  // decoder: bits of the characters of the current group
    int fGroupChars = 0;
    bool fWriteMode = false;
};

class TQuotedPrintableStream : public TTransferEncodingStream {
public:
    TQuotedPrintableStream() = default;
    TQuotedPrintableStream(TStream* Stream, int32_t StreamLen, int32_t SplitOnLen) {
        TQuotedPrintableStream::ReInit(Stream, StreamLen, SplitOnLen);
    }
    ~TQuotedPrintableStream() override { TQuotedPrintableStream::Flush(); }

    void ReInit(TStream* Stream, int32_t StreamLen, int32_t SplitOnLen) override;
    const char16_t* GetEncodingName() const override { return u"quoted-printable"; }
    int32_t GetEncodedSize(int32_t SourceSize) const override;
    int32_t GetDecodedSize(int32_t SourceSize) const override;

    // CR LF stays a line break; a lone CR or LF, and a blank at the end of a line, are escaped.
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Read(void* Buffer, int64_t Count) override;
    void Flush() override;

private:
    void Put(std::string_view piece);
    void PutByte(unsigned char c, bool escape = false);
    int Peek(size_t ahead);

    char fPendingBlank = 0;
    bool fPendingCR = false;
    std::string fOut;  // encoder: output of the current write
    std::string fIn;   // decoder: source bytes read ahead
    size_t fInStart = 0;
    bool fPadding = false;
};

class TSevenBitStream : public TTransferEncodingStream {
public:
    TSevenBitStream() = default;
    TSevenBitStream(TStream* Stream, int32_t StreamLen, int32_t SplitOnLen)
        : TTransferEncodingStream(Stream, StreamLen, SplitOnLen) {}

    void ReInit(TStream* Stream, int32_t StreamLen, int32_t SplitOnLen) override;
    const char16_t* GetEncodingName() const override { return u"7bit"; }
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Read(void* Buffer, int64_t Count) override;

    bool Passthrough() const { return FPassthrough; }
    void SetPassthrough(bool Value) { FPassthrough = Value; }

private:
    bool FPassthrough = false;
};

class TEightBitStream : public TTransferEncodingStream {
public:
    using TTransferEncodingStream::TTransferEncodingStream;
    const char16_t* GetEncodingName() const override { return u"8bit"; }
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Read(void* Buffer, int64_t Count) override { return ReadSource(Buffer, Count); }
};

class TBinaryStream : public TEightBitStream {
public:
    using TEightBitStream::TEightBitStream;
    const char16_t* GetEncodingName() const override { return u"binary"; }
};

// ---- Encoded words (RFC 2047) ----

enum class TEncodedWordKind { None, Q, B };

void SplitEncodedWord(std::string_view Word, std::u16string& Charset, std::string& Text);
void QDecodeText(std::string_view Text, std::string& Bytes);
void BDecodeText(std::string_view Text, std::string& Bytes);
void DecodeQEncodedWord(std::string_view Word, std::u16string& Charset, std::string& Bytes);
void DecodeBEncodedWord(std::string_view Word, std::u16string& Charset, std::string& Bytes);
void DecodeEncodedWordByKind(std::string_view Word, TEncodedWordKind Kind, std::u16string& Charset, std::string& Bytes);
// Appends the Q form of bytes from Position (0-based, advanced) up to Limit - 2 bytes, at least one.
void QEncodeText(std::string_view S, size_t& Position, size_t Limit, std::string& Output);
void QEncodeWideText(std::u16string_view S, size_t& Position, size_t Limit, std::u16string& Output);
// Base64; with L > 0 each full line of L characters is followed by CR LF.
std::string BEncodeText(std::string_view Bytes, int L);
std::string ByteToHex(uint8_t Byte);
inline constexpr char kHexDigits[] = "0123456789ABCDEF";
// 0..15 for a hexadecimal digit of either case, -1 for any other character.
constexpr int HexDigitValue(char16_t c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
}
uint8_t HexPairToByte(char A, char B);

}  // namespace orn
