#include "mime/streams.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/file.h"
#include "platform/runtime/text.h"

namespace orn {
namespace {

size_t ToMemorySize(int64_t size) {
    if (size < 0 || static_cast<uint64_t>(size) > std::string().max_size()) throw std::bad_alloc();
    return static_cast<size_t>(size);
}

}  // namespace

// ---- TCustomMIMEStream ----

int64_t TCustomMIMEStream::Copy(TStream& reader, TStream& writer, int64_t Count, int64_t chunk) {
    if (Count < 0) return 0;
    if (Count == 0) reader.SetPosition(0);
    std::string buffer(ToMemorySize(chunk), '\0');
    int64_t total = 0;
    while (Count == 0 || total < Count) {
        const int64_t want = Count == 0 ? chunk : std::min(chunk, Count - total);
        const int64_t got = reader.Read(buffer.data(), want);
        if (got <= 0) break;
        for (int64_t written = 0; written < got;) {
            const int64_t count = writer.Write(buffer.data() + written, got - written);
            if (count <= 0) return total + written;
            written += count;
        }
        total += got;
    }
    return total;
}

int64_t TCustomMIMEStream::CopyFrom(TStream* SrcStream, int64_t Count) {
    if (!SrcStream || Count < 0) return 0;
    if (Count == 0) SrcStream->SetPosition(0);
    const int64_t rest = SrcStream->Size() - SrcStream->Position();
    return Copy(*SrcStream, *this, Count, rest > 0 ? std::min<int64_t>(rest, 1 << 20) : 32768);
}

int64_t TCustomMIMEStream::_CopyTo(TStream* DestStream, int64_t Count) {
    if (!DestStream || Count < 0) return 0;
    if (Count == 0) SetPosition(0);
    const int64_t rest = Size() - Position();
    return Copy(*this, *DestStream, Count, rest > 0 ? std::min<int64_t>(rest, 1 << 20) : 32768);
}

// ---- TNullMIMEStream ----

int64_t TNullMIMEStream::Read(void*, int64_t Count) {
    fPosition += Count;
    return Count;
}

int64_t TNullMIMEStream::Write(const void*, int64_t Count) {
    fPosition += Count;
    return Count;
}

int64_t TNullMIMEStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    fPosition = Origin == soBeginning ? Offset : fPosition + Offset;
    return fPosition;
}

int64_t TNullMIMEStream::Seek32(int32_t Offset, uint16_t Origin) {
    fPosition = Origin == 0 ? Offset : Origin == 1 ? fPosition + Offset : fSize + Offset;
    fSize = std::max(fSize, fPosition);
    return fPosition;
}

void TNullMIMEStream::SetSize(int64_t NewSize) {
    fSize = NewSize;
    fPosition = std::min(fPosition, fSize);
}

// ---- TCustomMemoryMIMEStream ----

TCustomMemoryMIMEStream::TCustomMemoryMIMEStream(int64_t ACapacity) {
    if (ACapacity > 0) SetCapacity(ACapacity);
}

std::string_view TCustomMemoryMIMEStream::View() const {
    return fMemory ? std::string_view(fMemory->data(), fSize) : std::string_view();
}

TSharedBytes TCustomMemoryMIMEStream::Share() const {
    if (!fMemory) return {};
    return TSharedBytes(std::const_pointer_cast<const std::string>(fMemory), View());
}

std::string& TCustomMemoryMIMEStream::Own(size_t capacity) {
    // Shared memory is copied before it changes, so that readers keep what they were given.
    if (!fMemory || fMemory.use_count() > 1 || fMemory->capacity() < capacity) {
        auto memory = std::make_shared<std::string>();
        memory->reserve(std::max<size_t>(capacity, fSize));
        if (fMemory) memory->append(fMemory->data(), fSize);
        fMemory = std::move(memory);
    }
    return *fMemory;
}

int64_t TCustomMemoryMIMEStream::Read(void* Buffer, int64_t Count) {
    if (Count < 0 || fPosition >= fSize) return 0;
    const int64_t count = std::min(Count, fSize - fPosition);
    std::memcpy(Buffer, fMemory->data() + fPosition, count);
    fPosition += count;
    return count;
}

int64_t TCustomMemoryMIMEStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0 || !Buffer) return 0;
    const int64_t end = fPosition + Count;
    if (end > fCapacity) {
        // Doubling, at least what is needed, rounded up by the delta.
        const int64_t delta = fMemoryDelta;
        const int64_t grown = std::max(fCapacity ? 2 * fCapacity : delta, end);
        fCapacity = (grown + delta - 1) / delta * delta;
    }
    std::string& memory = Own(ToMemorySize(fCapacity));
    const char* bytes = static_cast<const char*>(Buffer);
    const int64_t overwritten = std::min(Count, fSize - fPosition);
    std::memcpy(memory.data() + fPosition, bytes, overwritten);
    memory.append(bytes + overwritten, Count - overwritten);
    fPosition = end;
    fSize = std::max(fSize, end);
    return Count;
}

int64_t TCustomMemoryMIMEStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int64_t target = Origin == soBeginning ? Offset : Origin == soCurrent ? fPosition + Offset : fSize - Offset;
    fPosition = std::clamp<int64_t>(target, 0, fSize);
    return fPosition;
}

TSharedBytes TCustomMemoryMIMEStream::ReadToEnd() {
    const TSharedBytes rest = Share().Slice(fPosition);
    fPosition = fSize;
    return rest;
}

void TCustomMemoryMIMEStream::SetSize(int64_t NewSize) {
    NewSize = std::max<int64_t>(NewSize, 0);
    auto memory = std::make_shared<std::string>(View().substr(0, NewSize));
    memory->resize(ToMemorySize(NewSize));
    fMemory = std::move(memory);
    fSize = fCapacity = NewSize;
    if (fSize == 0)
        fPosition = 0;
    else if (fPosition > fSize - 1)
        fPosition = fSize - 1;
}

void TCustomMemoryMIMEStream::SetCapacity(int64_t Value) {
    if (Value < 0 || Value == Capacity()) return;
    if (Value < fSize) {
        SetSize(Value);
        return;
    }
    fCapacity = Value;
    Own(ToMemorySize(Value));
}

void TCustomMemoryMIMEStream::Reserve(int32_t Count) {
    if (Count <= 0 || Capacity() - fSize >= Count) return;
    SetCapacity(fSize + Count);
}

void TCustomMemoryMIMEStream::Clear(int64_t NewCapacity) {
    NewCapacity = std::max<int64_t>(NewCapacity, 0);
    fSize = 0;
    fPosition = 0;
    fMemory = nullptr;
    fCapacity = NewCapacity;
    if (NewCapacity) Own(ToMemorySize(NewCapacity));
}

void TCustomMemoryMIMEStream::SetMemory(std::string Value, int64_t ASize) {
    const int64_t length = Value.size();
    fSize = ASize > 0 && ASize <= length ? ASize : length;
    fCapacity = length;
    Value.resize(fSize);
    fMemory = std::make_shared<std::string>(std::move(Value));
    fPosition = 0;
}

int64_t TCustomMemoryMIMEStream::SaveToStream(TStream* Stream, int64_t Count) {
    if (!Stream || fSize == 0 || fPosition >= fSize) return 0;
    const int64_t position = fPosition;
    const int64_t count = Count < 0 ? fSize - fPosition : Count == 0 ? 0 : std::min(Count, fSize - fPosition);
    const int64_t written = _CopyTo(Stream, count);
    fPosition = position;
    return written;
}

int64_t TCustomMemoryMIMEStream::SaveToFileEx(const std::u16string& FileName, int64_t Count) {
    TFileStream file(FileName, fmCreate);
    return SaveToStream(&file, Count);
}

void TCustomMemoryMIMEStream::SaveToFile(const std::u16string& FileName) {
    const int64_t position = fPosition;
    fPosition = 0;
    int64_t written = 0;
    try {
        written = fSize ? SaveToFileEx(FileName, -1) : (TFileStream(FileName, fmCreate), 0);
    } catch (...) {
        fPosition = position;
        throw;
    }
    fPosition = position;
    if (written < fSize) throw EMimeStreamError(u"Stream write error");
}

int64_t TCustomMemoryMIMEStream::LoadFromStream(TStream* Stream, int64_t Count) {
    if (!Stream || Count == 0) return 0;
    const int64_t size = Stream->Size();
    if (size == 0 || Stream->Position() >= size) return 0;
    const int64_t n = Count > 0 && Count < size ? Count : size;
    SetCapacity(n);
    const int64_t position = fPosition;
    const int64_t copied = CopyStreamToMemoryStream(Stream, this, n);
    fPosition = position;
    return copied;
}

int64_t TCustomMemoryMIMEStream::LoadFromFileEx(const std::u16string& FileName, int64_t Count) {
    TFileStream file(FileName, fmOpenRead);
    return LoadFromStream(&file, Count);
}

void TCustomMemoryMIMEStream::LoadFromFile(const std::u16string& FileName) {
    try {
        fPosition = 0;
        LoadFromFileEx(FileName, -1);
        Squeeze();
        fPosition = 0;
    } catch (...) {
        Clear(0);
        throw;
    }
}

uint8_t TCustomMemoryMIMEStream::GetByte(int64_t Index) const {
    return Index >= 1 && Index <= fSize ? static_cast<uint8_t>((*fMemory)[Index - 1]) : 0;
}

void TCustomMemoryMIMEStream::SetByte(int64_t Index, uint8_t Value) {
    if (Index < 1 || Index > fSize) return;
    Own(fCapacity)[Index - 1] = static_cast<char>(Value);
}

uint16_t TCustomMemoryMIMEStream::GetWord(int64_t Index) const {
    const int64_t at = (Index - 1) * 2;
    if (Index < 1 || at >= fSize) return 0;
    const auto low = static_cast<uint8_t>((*fMemory)[at]);
    return at + 1 < fSize ? static_cast<uint16_t>(low | static_cast<uint8_t>((*fMemory)[at + 1]) << 8) : low;
}

void TCustomMemoryMIMEStream::SetWord(int64_t Index, uint16_t Value) {
    const int64_t at = (Index - 1) * 2;
    if (Index < 1 || at >= fSize) return;
    char* memory = Own(fCapacity).data();
    memory[at] = static_cast<char>(Value & 0xFF);
    if (at + 1 < fSize) memory[at + 1] = static_cast<char>(Value >> 8);
}

// ---- The text views ----

TAnsiStringMIMEStream::TAnsiStringMIMEStream(std::string sValue) {
    if (!sValue.empty()) SetMemory(std::move(sValue));
}

void TAnsiStringMIMEStream::SetAnsiData(std::string Value) {
    Clear(0);
    if (!Value.empty()) SetMemory(std::move(Value));
}

int64_t TAnsiStringMIMEStream::WriteString(std::string_view S) { return WriteAnsiToStream(S, this, -1, 1); }

TWideStringMIMEStream::TWideStringMIMEStream(std::u16string_view wsValue) {
    if (!wsValue.empty()) SetWideData(wsValue);
}

std::u16string TWideStringMIMEStream::WideData() const { return FromUtf16Bytes(View()); }

void TWideStringMIMEStream::SetWideData(std::u16string_view Value) {
    Clear(0);
    WriteWideToStream(Value, this);
    fPosition = 0;
}

void TWideStringMIMEStream::SetWideLength(int64_t Value) {
    if (Value >= 0) SetSize(Value * 2);
}

uint32_t TWideStringMIMEStream::CurrentWord() const {
    if (fPosition >= fSize) return 0;
    const auto low = static_cast<uint8_t>((*fMemory)[fPosition]);
    if (fPosition + 1 >= fSize) return low;
    return low | static_cast<uint32_t>(static_cast<uint8_t>((*fMemory)[fPosition + 1])) << 8;
}

void TWideStringMIMEStream::WriteWChar(char16_t ch) {
    const char bytes[2] = {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8)};
    Write(bytes, 2);
}

int64_t TWideStringMIMEStream::WriteWString(std::u16string_view S) { return WriteWideToStream(S, this); }

// ---- Unit routines ----

int64_t WriteBufferToStream(std::string_view Buffer, TStream* Stream, int64_t Count, int64_t StartIndex) {
    if (Buffer.empty() || !Stream || Count == 0 || StartIndex < 0) return 0;
    if (StartIndex >= static_cast<int64_t>(Buffer.size())) return 0;
    const int64_t rest = Buffer.size() - StartIndex;
    const int64_t count = Count < 0 || Count > rest ? rest : Count;
    return Stream->Write(Buffer.data() + StartIndex, count);
}

int64_t WriteAnsiToStream(std::string_view S, TStream* Stream, int64_t Count, int64_t StartIndex) {
    if (StartIndex < 1) return 0;
    return WriteBufferToStream(S, Stream, Count, StartIndex - 1);
}

int64_t WriteWideToStream(std::u16string_view S, TStream* Stream) {
    if (S.empty() || !Stream) return 0;
    const std::string bytes = ToUtf16Bytes(S);
    return Stream->Write(bytes.data(), bytes.size());
}

int64_t CopyStreamToMemoryStream(TStream* Source, TCustomMemoryMIMEStream* Dest, int64_t Count) {
    if (!Source || !Dest) return 0;
    const int64_t size = Source->Size();
    if (size == 0 || Source->Position() >= size) return 0;
    constexpr int64_t kChunk = 8192;
    char buffer[kChunk];
    int64_t total = 0;
    while (Count < 0 || total < Count) {
        const int64_t want = Count < 0 ? kChunk : std::min(kChunk, Count - total);
        const int64_t got = Source->Read(buffer, want);
        if (got <= 0) break;
        total += Dest->Write(buffer, got);
        if (got < want) break;
    }
    return total;
}

int64_t SeekStreamToEnd(TStream* Stream) { return Stream ? Stream->Seek(0, soEnd) : -1; }

}  // namespace orn
