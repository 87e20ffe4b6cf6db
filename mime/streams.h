// The byte streams of the MIME engine: a counting stream, a growable memory stream, and views of it as 8-bit and as
// UTF-16 text. The engine builds all of its output in these.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/shared.h"
#include "platform/runtime/stream.h"
#include "platform/security/error.h"

namespace orn {

struct EMimeStreamError : ESecurityPackError {
    using ESecurityPackError::ESecurityPackError;
    ORN_HOST_EXCEPTION_CLASS(EMimeStreamError, ESecurityPackError)
};

// Adds capacity and the bulk copies. Capacity reads the size here; the other additions do nothing.
class TCustomMIMEStream : public TStream {
public:
    virtual int64_t Capacity() { return Size(); }
    virtual void SetCapacity(int64_t) {}
    virtual void Flush() {}
    // Count 0 copies all of the source from its first byte; a negative count copies nothing. Answers bytes written.
    virtual int64_t CopyFrom(TStream* SrcStream, int64_t Count);
    virtual int64_t _CopyTo(TStream* DestStream, int64_t Count);
    virtual void Squeeze() {}
    virtual void Reserve(int32_t) {}

protected:
    // The copy loop shared by CopyFrom and _CopyTo.
    static int64_t Copy(TStream& reader, TStream& writer, int64_t Count, int64_t chunk);
};

// Counts what is written and keeps nothing; measures encoded lengths.
class TNullMIMEStream : public TCustomMIMEStream {
public:
    TNullMIMEStream() = default;
    explicit TNullMIMEStream(int64_t ASize) : fSize(ASize < 0 ? 0 : ASize) {}

    int64_t Read(void*, int64_t Count) override;
    int64_t Write(const void*, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // The 32-bit form of the platform's seek, which also grows the size.
    int64_t Seek32(int32_t Offset, uint16_t Origin);
    void SetSize(int64_t NewSize) override;

private:
    int64_t fPosition = 0;
    int64_t fSize = 0;
};

// Memory that grows by doubling, rounded up by MemoryDelta. Its bytes are shared, not copied, when a reader takes
// all of them (ReadToEnd, Share), and copied only when the stream is written again afterwards.
class TCustomMemoryMIMEStream : public TCustomMIMEStream {
public:
    TCustomMemoryMIMEStream() = default;
    explicit TCustomMemoryMIMEStream(int64_t ACapacity);

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;
    int64_t Size() override { return fSize; }
    TSharedBytes ReadToEnd() override;

    int64_t Capacity() override { return fCapacity; }
    void SetCapacity(int64_t Value) override;
    void Squeeze() override { SetCapacity(fSize); }
    void Reserve(int32_t Count) override;

    void Clear(int64_t NewCapacity = 0);
    int64_t SizePos() const { return fSize - fPosition; }
    int32_t MemoryDelta() const { return fMemoryDelta; }
    void SetMemoryDelta(int32_t Value) { fMemoryDelta = Value <= 0 ? 8192 : Value; }

    // The content, whatever the position; valid until the stream changes.
    std::string_view View() const;
    // The content as a shared value; the stream copies its memory before it next changes it.
    TSharedBytes Share() const;
    // Adopts the bytes; the size is ASize when 0 < ASize <= their length, else their length. Position 0.
    void SetMemory(std::string Value, int64_t ASize = 0);

    int64_t SaveToStream(TStream* Stream, int64_t Count);
    int64_t SaveToFileEx(const std::u16string& FileName, int64_t Count);
    void SaveToFile(const std::u16string& FileName);
    int64_t LoadFromStream(TStream* Stream, int64_t Count);
    int64_t LoadFromFileEx(const std::u16string& FileName, int64_t Count);
    void LoadFromFile(const std::u16string& FileName);

    // 1-based byte and 16-bit access; 0 or nothing outside the data.
    uint8_t GetByte(int64_t Index) const;
    void SetByte(int64_t Index, uint8_t Value);
    uint16_t GetWord(int64_t Index) const;
    void SetWord(int64_t Index, uint16_t Value);

protected:
    // The memory, owned by this stream alone and able to hold `capacity` bytes without moving.
    std::string& Own(size_t capacity);

    int64_t fSize = 0;
    int64_t fPosition = 0;
    // Holds exactly the fSize bytes of data; the capacity is reserved behind them but never filled, so that growing
    // costs no clearing of memory.
    std::shared_ptr<std::string> fMemory;
    int64_t fCapacity = 0;
    int32_t fMemoryDelta = 8192;
};

class TMemoryMIMEStream : public TCustomMemoryMIMEStream {
public:
    using TCustomMemoryMIMEStream::TCustomMemoryMIMEStream;
};

// A memory stream read and written as an 8-bit string.
class TAnsiStringMIMEStream : public TCustomMemoryMIMEStream {
public:
    TAnsiStringMIMEStream() = default;
    // Takes the text without copying it; the position is 0.
    explicit TAnsiStringMIMEStream(std::string sValue);

    std::string AnsiData() const { return std::string(View()); }
    void SetAnsiData(std::string Value);
    int64_t AnsiLength() { return Size(); }
    void SetAnsiLength(int64_t Value) { SetSize(Value); }
    char GetChar(int64_t Index) const { return static_cast<char>(GetByte(Index)); }
    void SetChar(int64_t Index, char Value) { SetByte(Index, static_cast<uint8_t>(Value)); }
    void WriteChar(char ch) { Write(&ch, 1); }
    int64_t WriteString(std::string_view S);

    static std::unique_ptr<TAnsiStringMIMEStream> GetAnsiStringMIMEStream() {
        return std::make_unique<TAnsiStringMIMEStream>();
    }
};

// A memory stream read and written as UTF-16LE text.
class TWideStringMIMEStream : public TCustomMemoryMIMEStream {
public:
    TWideStringMIMEStream() = default;
    explicit TWideStringMIMEStream(std::u16string_view wsValue);

    std::u16string WideData() const;
    void SetWideData(std::u16string_view Value);
    int64_t WideLength() { return (Size() + 1) / 2; }
    void SetWideLength(int64_t Value);
    char16_t GetWChar(int64_t Index) const { return GetWord(Index); }
    void SetWChar(int64_t Index, char16_t Value) { SetWord(Index, Value); }
    // The code unit at the position, not consumed: 0 at the end, the lone byte when only one is left.
    uint32_t CurrentWord() const;
    void WriteWChar(char16_t ch);
    int64_t WriteWString(std::u16string_view S);
};

// Unit routines; each answers the number of bytes written or copied.
int64_t WriteBufferToStream(std::string_view Buffer, TStream* Stream, int64_t Count, int64_t StartIndex);
int64_t WriteAnsiToStream(std::string_view S, TStream* Stream, int64_t Count, int64_t StartIndex);
int64_t WriteWideToStream(std::u16string_view S, TStream* Stream);
int64_t CopyStreamToMemoryStream(TStream* Source, TCustomMemoryMIMEStream* Dest, int64_t Count);
int64_t SeekStreamToEnd(TStream* Stream);

}  // namespace orn
