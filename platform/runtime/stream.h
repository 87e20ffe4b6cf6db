#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/shared.h"

namespace orn {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a position. Read and Write answer how many bytes they moved.
class TStream {
public:
    virtual ~TStream() = default;

    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
    // Does nothing unless the stream can be resized.
    virtual void SetSize(int64_t NewSize);
    // Found by seeking to the end and back.
    virtual int64_t Size();
    // Everything from the position to the end. Streams in memory share their bytes instead of copying them.
    virtual TSharedBytes ReadToEnd();

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t Value) { Seek(Value, soBeginning); }

    // Writes all of `Bytes` or throws EStreamError.
    void WriteBuffer(std::string_view Bytes);
};

// A growing stream in memory. It shares its bytes with TSharedBytes until it is written to.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(TSharedBytes Bytes) : FShared(Bytes) {}

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;
    int64_t Size() override { return View().size(); }
    TSharedBytes ReadToEnd() override;

    // The whole content, whatever the position. The view lasts until the stream changes or is shared.
    std::string_view View() const { return FShared.empty() ? std::string_view(FOwned) : FShared.View(); }
    TSharedBytes Share();
    void Clear() { *this = {}; }

private:
    std::string& Writable();

    // At most one of the two holds bytes.
    std::string FOwned;
    TSharedBytes FShared;
    size_t FPosition = 0;
};

// A stream in memory held in blocks of 1 MiB, for large texts written once from front to back: growing it copies
// nothing and never needs room for the old and the new bytes at once, as one growing string does.
class TBlockStream : public TStream {
public:
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // Shrinks only: a writer takes back what it wrote last.
    void SetSize(int64_t NewSize) override;
    int64_t Size() override { return static_cast<int64_t>(FSize); }

private:
    static constexpr size_t kBlockSize = 1 << 20;

    std::vector<std::unique_ptr<char[]>> FBlocks;
    size_t FSize = 0;
    size_t FPosition = 0;
};

}  // namespace orn
