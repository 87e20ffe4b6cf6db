/*
 * Byte streams around a position that Read and Write advance and Seek moves. TStream builds its
 * size, its whole reads and its whole writes out of those three calls. TMemoryStream keeps its
 * bytes in FOwned while they are being written and in FShared once Share has handed them out;
 * Writable copies them back before a change. TBlockStream spreads its bytes over blocks of equal
 * size and splits the position into a block number and an offset.
 */
#include "platform/runtime/stream.h"

#include <algorithm>

#include "platform/runtime/exception.h"

namespace orn {
namespace {

// A 64-bit size must not wrap around in a 32-bit process.
size_t ToMemorySize(int64_t size) {
    // A negative size turns into a huge unsigned number and fails the same test.
    if (static_cast<uint64_t>(size) > std::string().max_size()) throw std::bad_alloc();
    return static_cast<size_t>(size);
}

}  // namespace

void TStream::SetSize(int64_t) {}

int64_t TStream::Size() {
    // Must be noted before the seek to the end, which would lose it.
    const int64_t position = Position();
    const int64_t size = Seek(0, soEnd);
    SetPosition(position);
    return size;
}

// The buffer gets one byte more than the hint, so the end shows without growing it: with 100 bytes
// left it holds 101, and after 100 are read the next Read is offered one byte and answers 0.
TSharedBytes TStream::ReadToEnd() {
    constexpr size_t kBlock = 32 * 1024;
    // The size is a hint only: streams that decode on the fly do not know theirs.
    std::string bytes(ToMemorySize(std::max<int64_t>(Size() - Position(), 0) + 1), '\0');
    size_t filled = 0;
    for (int64_t count; (count = Read(bytes.data() + filled, bytes.size() - filled)) > 0;) {
        filled += count;
        // Read must not be offered an empty range, because its answer of 0 would end the loop too
        // early.
        if (filled == bytes.size()) bytes.resize(filled + kBlock);
    }
    bytes.resize(filled);
    return bytes;
}

void TStream::WriteBuffer(std::string_view Bytes) {
    while (!Bytes.empty()) {
        const int64_t count = Write(Bytes.data(), Bytes.size());
        if (count <= 0) throw EStreamError(u"Stream write error");
        Bytes.remove_prefix(count);
    }
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    const size_t count = View().copy(static_cast<char*>(Buffer), std::min(Count, Size()), FPosition);
    FPosition += count;
    return count;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    const size_t count = ToMemorySize(Count);
    // Overwrites what lies ahead and appends the rest: with 10 bytes and the position at 8,
    // writing 5 replaces 2 and leaves 13.
    Writable().replace(FPosition, count, static_cast<const char*>(Buffer), count);
    FPosition += count;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? static_cast<int64_t>(FPosition) : Size();
    // Clamping the offset before adding keeps the sum within 0 and the size and free of overflow:
    // in 10 bytes at position 4, a step of 100 becomes 6.
    FPosition = base + std::clamp(Offset, -base, Size() - base);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    Writable().resize(ToMemorySize(std::max<int64_t>(NewSize, 0)));
    FPosition = std::min(FPosition, FOwned.size());
}

TSharedBytes TMemoryStream::ReadToEnd() {
    const TSharedBytes rest = Share().Slice(FPosition);
    FPosition += rest.size();
    return rest;
}

TSharedBytes TMemoryStream::Share() {
    if (!FOwned.empty()) {
        FShared = std::move(FOwned);
        FOwned.clear();
    }
    return FShared;
}

std::string& TMemoryStream::Writable() {
    if (!FShared.empty()) {
        // Holders of the shared string keep seeing the old bytes, since the change goes to this
        // copy.
        FOwned = FShared.View();
        FShared = {};
    }
    return FOwned;
}

int64_t TBlockStream::Read(void* Buffer, int64_t Count) {
    auto* out = static_cast<char*>(Buffer);
    const size_t count = FPosition < FSize ? std::min<size_t>(std::max<int64_t>(Count, 0), FSize - FPosition) : 0;
    for (size_t done = 0; done < count;) {
        const size_t offset = FPosition % kBlockSize;
        // A piece ends where the block or the request ends, whichever comes first.
        const size_t piece = std::min(count - done, kBlockSize - offset);
        std::copy_n(FBlocks[FPosition / kBlockSize].get() + offset, piece, out + done);
        done += piece;
        FPosition += piece;
    }
    return static_cast<int64_t>(count);
}

int64_t TBlockStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    const auto* in = static_cast<const char*>(Buffer);
    const size_t count = ToMemorySize(Count);
    if (FPosition + count < FPosition) throw std::bad_alloc();
    for (size_t done = 0; done < count;) {
        const size_t offset = FPosition % kBlockSize;
        const size_t piece = std::min(count - done, kBlockSize - offset);
        // The position has reached the end of the last block, so the next one is added.
        if (FPosition / kBlockSize == FBlocks.size())
            FBlocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
        std::copy_n(in + done, piece, FBlocks[FPosition / kBlockSize].get() + offset);
        done += piece;
        FPosition += piece;
    }
    FSize = std::max(FSize, FPosition);
    return Count;
}

int64_t TBlockStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int64_t size = Size();
    const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? static_cast<int64_t>(FPosition) : size;
    FPosition = base + std::clamp(Offset, -base, size - base);
    return static_cast<int64_t>(FPosition);
}

void TBlockStream::SetSize(int64_t NewSize) {
    if (NewSize < 0 || static_cast<size_t>(NewSize) >= FSize) return;
    FSize = static_cast<size_t>(NewSize);
    // Rounds up, so a partly used block stays: 1,048,577 bytes keep two blocks, 0 bytes keep none.
    FBlocks.resize((FSize + kBlockSize - 1) / kBlockSize);
    FPosition = std::min(FPosition, FSize);
}

}  // namespace orn
